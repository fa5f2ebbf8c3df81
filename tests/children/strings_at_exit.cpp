// Child program: strings used after the empty constant string is destroyed at
// exit. The handler below is registered before the empty string exists, so it
// runs after that string's destruction.
#include "ZEQKelString.h"

#include <cstdio>
#include <cstdlib>

static ZEQKelString* gLateSharer = nullptr;

static void UseStringsAtExit()
{
    ZEQKelString made;
    ZEQKelString copy(made);
    copy += "late";
    copy += *gLateSharer;
    std::printf("at exit: '%s' %u empty %d\n", copy.c_str(), copy.length(), made.empty());
    delete gLateSharer;
    std::fflush(stdout);
}

int main()
{
    std::atexit(UseStringsAtExit);
    gLateSharer = new ZEQKelString; // shares the empty constant string
    std::printf("made\n");
    return 0;
}
