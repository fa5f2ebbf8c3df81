#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <unordered_map>

void ShowStrings()
{
    const ZEQKelString path("/models/Bracket.model");
    ZEQKelString copy(path); // shares the characters: no allocation
    std::printf("copy shares the text: %s\n", copy.c_str() == path.c_str() ? "yes" : "no");
    copy.UpCase(); // the first change makes a private copy
    std::printf("'%s' upper-cased is '%s'\n", path.c_str(), copy.c_str());

    const unsigned int slash = path.rfind('/');
    const ZEQKelString name(path.c_str() + slash + 1, path.find(".", slash) - slash - 1);
    std::printf("name '%s', extension at %u, equal ignoring case to 'BRACKET': %d\n", name.c_str(),
                path.find(".model"), name.icompare("BRACKET") == 0);

    ZEQKelString title = "Part: " + name + " (rev. 2)";
    std::printf("'%s', %u characters, hash 0x%08X\n", title.c_str(), title.length(),
                static_cast<unsigned int>(title.HashValue()));

    // The standard library's forms: a view, a key of an unordered map, a stream.
    const std::string_view view = title; // no copy: the string's own characters
    std::unordered_map<ZEQKelString, int> revisions{{name, 2}};
    std::cout << "view of " << view.size() << " characters; " << name << " is at revision "
              << revisions[ZEQKelString(view.substr(6, name.length()))] << '\n';

    ZEQKelString spaced("   load   case   7  ");
    spaced.RemoveBlanks(1 | 2 | 4 | 8); // leading, inside and trailing, each run kept as one
    std::printf("blanks removed: '%s'\n", spaced.c_str());

    const ZEQKelStringPair setting("units", "mm");
    const ZEQKelUnicodeString label("Länge");
    std::printf("pair %s=%s; a %s of %u bytes\n", setting.first.c_str(), setting.second.c_str(),
                label.IsA(), label.length());

    char buffer[32];
    const double values[] = {123.456, -0.000123, 1.0e100};
    for (double value : values)
        if (ZEQKelConvertDoubleToString(value, buffer, sizeof buffer, 3, 14, '.', 0, 1, 0) > 0)
            std::printf("[%s]\n", buffer);
}
