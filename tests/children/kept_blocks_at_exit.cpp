// Child program: the blocks the main thread keeps for reuse go back to the C
// heap when the program ends. The handler below is registered before the
// thread keeps its first block (which sets up the library's end of keeping),
// so it runs after that end; it prints how far the heap in use then lies
// above what it was before the blocks were made. Run it with the C heap's
// per-thread cache of freed chunks turned off, so that only real chunks count.
#include "../support/ZEQKelHeapCount.h"

#include "ZEQKelString.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static long long gBefore = 0;
// Made before main and destroyed after the handler, so that nothing but the
// kept blocks is freed between the two measures.
static std::vector<std::string> gNumbers;

static void ReportAtExit()
{
    std::printf("kept at exit: %lld\n", zeqkel_test::GlibcHeapBytesInUse() - gBefore);
    std::fflush(stdout);
}

int main()
{
    for (int i = 0; i < 40; ++i)
        gNumbers.push_back(std::to_string(i));
    std::atexit(ReportAtExit);
    std::printf("start\n"); // the stream's buffer exists from here on
    gBefore = zeqkel_test::GlibcHeapBytesInUse();
    {
        std::vector<ZEQKelString> strings;
        strings.reserve(gNumbers.size());
        for (const std::string& number : gNumbers)
            strings.emplace_back(number.c_str());
        std::printf("made %zu\n", strings.size());
    }
    std::printf("freed: %lld\n", zeqkel_test::GlibcHeapBytesInUse() - gBefore);
    return 0;
}
