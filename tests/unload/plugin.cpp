// A plugin as a host would load it: it links the library and offers one C
// function, so that the host needs neither the library's headers nor its
// symbols and can unload both.
#include "ZEQKelString.h"

#include <string>

// Makes and frees short and long strings (each thread its own, as strings
// may be used); returns the sum of their lengths, so that the host can check
// the work was done.
extern "C" __attribute__((visibility("default"))) long zeqkel_plugin_use_strings(int rounds)
{
    long total = 0;
    for (int round = 0; round < rounds; ++round)
    {
        ZEQKelString shortText(std::to_string(round).c_str());
        ZEQKelString copy(shortText);
        copy += "x";
        ZEQKelString longText(std::string(100, 'a').c_str());
        longText.erase(3);
        total += shortText.length() + copy.length() + longText.length();
    }
    return total;
}
