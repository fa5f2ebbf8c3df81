// Files: a small index file with stored positions, read back line by line.
#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

void ShowFiles()
{
    char pattern[] = "/tmp/zeqkel-tour-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0)
        return;
    close(descriptor);
    const ZEQKelString path(pattern);

    // Positions beyond 4 GiB in their three forms.
    ZEQKelFilePos far(16, 1);
    unsigned int low;
    int high;
    far.Get(low, high);
    std::printf("position 4 GiB + 16: low %u, high %d, text '%s'\n", low, high, far.Get().c_str());
    std::cout << "a stream prints the same text: '" << far << "'" << std::endl;
    ZEQKelFilePos back;
    back.Set("!10");
    back.Get(low, high);
    std::printf("text '!10' reads as low 0x%08X, high %d (that is -64)\n", low, high);

    // Write three lines, then a stored position after them.
    {
        ZEQKelFile file(path, "wb");
        file.PrintF("title: %s\r\n", "bracket");
        file.PrintF("mass: %.1f kg\t\n", 12.5);
        ZEQKelFilePos partsLine;
        file.GetPos(partsLine);
        file.PrintF("parts: %d\n", 3);
        partsLine.WriteToFile(file);
        // GetPos() and GetLinePos() share one text buffer: one call per use.
        std::printf("the file ends at position text '%s' (48)", file.GetPos());
        std::printf(", the mark at '%s' (the 8 bytes of Write)\n", file.GetLinePos());
    }

    // Read the lines back whole and trimmed, remembering where each begins.
    ZEQKelFile file(path, "rb");
    ZEQKelString text;
    for (int i = 0; i < 3 && file.GetLine(text, 1); ++i)
    {
        file.GetWritePos().Get(low, high);
        std::printf("line at byte %u, text '%s': '%s'\n", low, file.GetLinePos(), text.c_str());
    }

    // The stored position at the end tells where the third line starts.
    file.SetPos(ZEQKelFilePos(static_cast<unsigned int>(ZEQKelFile::Size(path)) - 8, 0));
    // A line into a fixed buffer: a longer line would come in pieces.
    char line[64];
    ZEQKelFilePos stored;
    if (stored.ReadFromFile(file) && file.SetPos(stored) && file.GetLine(line, sizeof line, 0))
        std::printf("stored position '%s' leads to '%s'\n", stored.Get().c_str(), line);
    file.Close();

    // Big-endian numbers as another program stored them.
    const unsigned char bigEndian[4] = {0x00, 0x00, 0x01, 0x02};
    int raw;
    std::memcpy(&raw, bigEndian, sizeof raw);
    int value;
    ZEQKelFormatConversion::ConvInt(raw, value);
    int version;
    std::memcpy(&raw, "V2.5", sizeof raw);
    ZEQKelFormatConversion::ConvString(raw, version);
    std::printf("stored bytes 00 00 01 02 read as %d; version field 'V2.5' as %d\n", value,
                version);

    ZEQKelString owner;
    if (ZEQKelFile::OwnerName(path, owner) == 0)
        std::printf("size %.0f bytes, owner '%s', exists %d\n", ZEQKelFile::Size(path),
                    owner.c_str(), ZEQKelFile::Exists(path));
    ZEQKelFile::Remove(path);
    std::printf("after Remove: exists %d\n", ZEQKelFile::Exists(path));
    ZEQKelFile missing(path, "rb"); // prints why it cannot be opened
}
