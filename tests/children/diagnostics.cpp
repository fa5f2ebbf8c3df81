// Child program for the load-time settings and assertion reports.
//   diagnostics                 only what the library prints at load
//   diagnostics trace           ShouldTrace() of library and caller files
//   diagnostics assert          one report with two values, then "after"
//   diagnostics assert-quoted   a report with a quoted message and a null name
//   diagnostics print-assertion a report without values
//   diagnostics assert-count    the live report count through copies, and
//                               every kind of value line
#include "ZEQKel.h"

#include <cstdio>
#include <cstring>

static const ZEQKelSourceFile cThisFile("/home/user/ZEQProduct/src/StringTools.cpp");
static const ZEQKelSourceFile cOtherFile("/home/user/product/Other.cpp");
// A long name, for the cut of the trace filter to 99 characters.
static const ZEQKelSourceFile cLongFile("/src/"
                                        "ZEQaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.cpp");

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "trace") == 0)
    {
        std::printf("%s %u\n", cThisFile.Name(), cThisFile.ShouldTrace());
        std::printf("%s %u\n", cOtherFile.Name(), cOtherFile.ShouldTrace());
        std::printf("long %u\n", cLongFile.ShouldTrace());
        const ZEQKelSourceFile& library = detail::ZEQKelMallocAllocatorBase().GetSourceFile();
        std::printf("%s %u\n", library.Name(), library.ShouldTrace());
    }
    else if (std::strcmp(mode, "assert") == 0)
    {
        int width = 3;
        long height = -4;
        cThisFile.FireAssertion("width > height", 42)
            .print(width, "width")
            ->mLinkB->print(height, "height");
        std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
        std::printf("after\n");
    }
    else if (std::strcmp(mode, "assert-quoted") == 0)
    {
        cThisFile.FireAssertion("ok", 7)
            .print("read failed", "\"read failed\"")
            ->print("v", nullptr)
            ->msg("done");
    }
    else if (std::strcmp(mode, "print-assertion") == 0)
    {
        int result = cThisFile.PrintAssertion("p != 0", 9);
        std::printf("result %d count %d\n", result, ZEQKelSourceFile::Assertion::Count());
    }
    else if (std::strcmp(mode, "assert-count") == 0)
    {
        {
            const ZEQKelSourceFile::Assertion report = cThisFile.FireAssertion("counted", 5);
            std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
            {
                const ZEQKelSourceFile::Assertion copy(report);
                std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
                int marker = 0;
                copy.print(7u, "unsigned")
                    ->print(4294967295ul, "unsigned long")
                    ->print(-9L, "long")
                    ->print(2.5, "double")
                    ->print("a text", "text")
                    ->print(static_cast<const char*>(nullptr), "null text")
                    ->print(static_cast<const void*>(nullptr), "pointer")
                    ->print(marker, nullptr); // no line without a name
            }
            std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
        }
        std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
    }
    std::printf("end\n");
    return 0;
}
