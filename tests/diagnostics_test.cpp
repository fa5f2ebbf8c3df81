// The diagnostic settings read at load, assertion reports and debugger breaks,
// observed through child programs.
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using zeqkel_test::ChildResult;
using zeqkel_test::Environment;
using zeqkel_test::RunChild;

namespace
{

// The whole text that the child's "assert" mode prints for its failed assertion, shared by the
// tests that compare complete output. The leading newline, the bell character before the message
// and the indentation all count, because the comparison is byte for byte.
const std::string cReport = "\nZEQ-E-Kel Assertion failed in ZEQProduct/src/StringTools.cpp(42)\n"
                            "\a          width > height\n"
                            "              width = 3\n"
                            "              height = -4\n";

// Runs the child without a mode, so that its output is the setting lines followed by "end". A
// child is needed because the settings are read at load: a variable set in this process would come
// too late. A nonzero exit code is recorded as a failure, but the output is still returned for the
// caller to compare.
std::string Settings(const Environment& environment)
{
    ChildResult result = RunChild("diagnostics", {}, environment);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

} // namespace

TEST(DiagnosticSettings, EachLineOnceInOrder)
{
    EXPECT_EQ(Settings({}), "end\n");
    // Three of the four variables announce themselves. ZEQKelDisableAssertions adds no line, and
    // an empty ZEQKelPrintTiming is enough to turn timing on.
    EXPECT_EQ(Settings({{"ZEQKelDebugBreak", "ASSERT"},
                        {"ZEQKelTrace", "String"},
                        {"ZEQKelPrintTiming", ""},
                        {"ZEQKelDisableAssertions", "1"}}),
              "ZEQ-D-Kel Break at 'ASSERT'\n"
              "ZEQ-D-Kel Trace methods from files with 'String' in path\n"
              "ZEQ-D-Kel Time measurement enabled\n"
              "end\n");
    // Being set is what counts for timing, so "0" enables it too. ZEQKelDisableAssertions differs:
    // there the number decides.
    EXPECT_EQ(Settings({{"ZEQKelPrintTiming", "0"}}), "ZEQ-D-Kel Time measurement enabled\nend\n");
}

TEST(DiagnosticSettings, LongValuesAreCut)
{
    // 70 characters go in and 63 are expected back, so the announced break name is the shortened
    // one, unlike the trace filter below.
    const std::string breakName(70, 'B');
    EXPECT_EQ(Settings({{"ZEQKelDebugBreak", breakName}}),
              "ZEQ-D-Kel Break at '" + std::string(63, 'B') + "'\nend\n");

    // The filter keeps 99 characters (the line shows the whole value): the
    // tail that would not match is cut away, so the long file matches.
    const std::string filter = "ZEQ" + std::string(96, 'a') + "bbbb";
    // The filter is 3 + 96 + 4 = 103 characters long, so a cut after 99 drops exactly the four
    // b's.
    ChildResult result = RunChild("diagnostics", {"trace"}, {{"ZEQKelTrace", filter}});
    EXPECT_NE(result.output.find("with '" + filter + "' in path\n"), std::string::npos);
    EXPECT_NE(result.output.find("long 1000\n"), std::string::npos);
}

TEST(DiagnosticSettings, TraceFilterSelectsFiles)
{
    // The number after each path shows whether the filter selected it: 1000 for a match, 0
    // otherwise. The unset and the empty filter are opposites: unset selects no file, while an
    // empty text is contained in every path and selects all four.
    struct Case
    {
        const char* what;
        Environment environment;
        const char* expected;
    } cases[] = {
        {"unset",
         {},
         "ZEQProduct/src/StringTools.cpp 0\n/home/user/product/Other.cpp 0\nlong 0\n"
         "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp 0\nend\n"},
        {"String",
         {{"ZEQKelTrace", "String"}},
         "ZEQ-D-Kel Trace methods from files with 'String' in path\n"
         "ZEQProduct/src/StringTools.cpp 1000\n/home/user/product/Other.cpp 0\nlong 0\n"
         "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp 0\nend\n"},
        {"empty",
         {{"ZEQKelTrace", ""}},
         "ZEQ-D-Kel Trace methods from files with '' in path\n"
         "ZEQProduct/src/StringTools.cpp 1000\n/home/user/product/Other.cpp 1000\nlong 1000\n"
         "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp 1000\nend\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunChild("diagnostics", {"trace"}, c.environment).output, c.expected) << c.what;
}

TEST(Assertions, ReportIsPrintedByteForByte)
{
    ChildResult result = RunChild("diagnostics", {"assert"});
    EXPECT_EQ(result.exitCode, 0);
    // "after" shows that the program runs on past a failed assertion, and "count 0" that no report
    // object is left by then.
    EXPECT_EQ(result.output, cReport + "count 0\nafter\nend\n");
}

TEST(Assertions, QuotedMessagesNullNamesAndReportsWithoutValues)
{
    // The lines below the message carry text alone, with no "name =" in front.
    EXPECT_EQ(RunChild("diagnostics", {"assert-quoted"}).output,
              "\nZEQ-E-Kel Assertion failed in ZEQProduct/src/StringTools.cpp(7)\n"
              "\a          ok\n"
              "              read failed\n"
              "              done\n"
              "end\n");
    // A report without values ends right after its message line, and the count is back at 0.
    EXPECT_EQ(RunChild("diagnostics", {"print-assertion"}).output,
              "\nZEQ-E-Kel Assertion failed in ZEQProduct/src/StringTools.cpp(9)\n"
              "\a          p != 0\n"
              "result 1 count 0\nend\n");
}

TEST(Assertions, DisablingFollowsAtoi)
{
    // The values follow atoi: "no" and "" give 0 and leave assertions on, "-1" is nonzero and
    // silences them, and " 2x" gives 2 because leading white space is skipped and reading stops at
    // the x.
    struct Case
    {
        const char* value;
        bool silenced;
    } cases[] = {{"0", false}, {"no", false}, {"", false},
                 {"1", true},  {"-1", true},  {" 2x", true}};
    for (const Case& c : cases)
    {
        ChildResult result =
            RunChild("diagnostics", {"assert"}, {{"ZEQKelDisableAssertions", c.value}});
        // Silencing removes the report and nothing else: the lines that the child prints itself
        // must still come.
        EXPECT_EQ(result.output, (c.silenced ? std::string() : cReport) + "count 0\nafter\nend\n")
            << "ZEQKelDisableAssertions='" << c.value << "'";
    }
}

TEST(DebugBreak, NothingHappensWithoutADebugger)
{
    for (const char* name : {"ASSERT", "ProgramEnd"})
    {
        ChildResult result = RunChild("diagnostics", {"assert"}, {{"ZEQKelDebugBreak", name}});
        // A trap raised with no debugger attached would end the child by a signal, so the signal
        // is checked as well as the exit code.
        EXPECT_EQ(result.signal, 0) << name;
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_NE(result.output.find("after\nend\n"), std::string::npos) << name;
    }
}

namespace
{

// Lets the tests below skip, not fail, on a machine where gdb cannot be run.
bool HaveGdb()
{
    return zeqkel_test::RunProgram({"gdb", "--version"}).exitCode == 0;
}

// Runs the child under gdb, which continues once after a stop, so the program
// runs to its end either way. Returns gdb's and the child's output together.
std::string UnderGdb(const std::string& mode, const Environment& environment)
{
    Environment withSanitizerQuiet = environment;
    // The leak checker needs to trace the process itself, which it cannot
    // while gdb does.
    withSanitizerQuiet.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    // -nx keeps the user's gdb start-up files from changing the output, and -batch makes gdb quit
    // after the last command. There is a single "continue", so a second stop would not be resumed.
    ChildResult result =
        zeqkel_test::RunProgram({"gdb", "-nx", "-batch", "-ex", "run", "-ex", "bt", "-ex",
                                 "continue", "--args", zeqkel_test::ChildPath("diagnostics"), mode},
                                withSanitizerQuiet, true);
    return result.output;
}

} // namespace

TEST(DebugBreak, AssertStopsAfterTheLastValueLineUnderGdb)
{
    if (!HaveGdb())
        GTEST_SKIP() << "gdb is not installed";
    std::string output = UnderGdb("assert", {{"ZEQKelDebugBreak", "ASSERT"}});
    std::size_t lastValue = output.find("height = -4");
    std::size_t trap = output.find("SIGTRAP");
    std::size_t after = output.find("after\n");
    // All three positions must exist before they are compared: npos is the largest std::size_t, so
    // a missing trap would pass as coming after the last value, and trap + 1 would wrap to 0.
    ASSERT_NE(lastValue, std::string::npos) << output;
    ASSERT_NE(trap, std::string::npos) << output;
    ASSERT_NE(after, std::string::npos) << output;
    EXPECT_LT(lastValue, trap) << output;
    EXPECT_LT(trap, after) << output;
    EXPECT_EQ(output.find("SIGTRAP", trap + 1), std::string::npos) << "one break per report\n"
                                                                   << output;
}

// Copies of a report count as reports: the break comes when the last one
// ends, and never while assertions are off.
TEST(DebugBreak, OneBreakWhenTheLastCopyOfAReportEndsUnderGdb)
{
    if (!HaveGdb())
        GTEST_SKIP() << "gdb is not installed";
    std::string output = UnderGdb("assert-count", {{"ZEQKelDebugBreak", "ASSERT"}});
    const std::size_t trap = output.find("SIGTRAP");
    ASSERT_NE(trap, std::string::npos) << output;
    // "count 0" is printed once the last copy has gone, so a trap before it belongs to the end of
    // the report.
    const std::size_t last = output.find("count 0\n");
    ASSERT_NE(last, std::string::npos) << output;
    EXPECT_LT(trap, last) << output;
    EXPECT_EQ(output.find("SIGTRAP", trap + 1), std::string::npos) << output;
    EXPECT_NE(output.find("exited normally"), std::string::npos) << output;

    // The same break name with assertions disabled: without a report there is nothing to break on.
    output = UnderGdb("assert-count",
                      {{"ZEQKelDebugBreak", "ASSERT"}, {"ZEQKelDisableAssertions", "1"}});
    EXPECT_EQ(output.find("SIGTRAP"), std::string::npos) << output;
    EXPECT_NE(output.find("exited normally"), std::string::npos) << output;
}

TEST(DebugBreak, ProgramEndStopsAtExitUnderGdb)
{
    if (!HaveGdb())
        GTEST_SKIP() << "gdb is not installed";
    std::string output = UnderGdb("assert", {{"ZEQKelDebugBreak", "ProgramEnd"}});
    std::size_t end = output.find("end\n");
    std::size_t trap = output.find("SIGTRAP");
    ASSERT_NE(trap, std::string::npos) << output;
    // A missing "end" needs no check of its own: npos is not less than the trap's position, so
    // this comparison fails.
    EXPECT_LT(end, trap) << output;
    EXPECT_NE(output.find("exit", trap), std::string::npos) << "the stop is in the exit handlers\n"
                                                            << output;
}

TEST(DebugBreak, NoBreakUnderGdbWithoutAMatchingName)
{
    if (!HaveGdb())
        GTEST_SKIP() << "gdb is not installed";
    for (const Environment& environment :
         {Environment{}, Environment{{"ZEQKelDebugBreak", "Other"}}})
    {
        std::string output = UnderGdb("assert", environment);
        EXPECT_EQ(output.find("SIGTRAP"), std::string::npos) << output;
        // Shows that the program really ran to its end under gdb; otherwise a failed start would
        // also pass as "no SIGTRAP".
        EXPECT_NE(output.find("exited normally"), std::string::npos) << output;
    }
}

TEST(Assertions, TheCountFollowsEveryReportObjectAndEveryValueKindPrints)
{
    ChildResult result = RunChild("diagnostics", {"assert-count"});
    ASSERT_EQ(result.exitCode, 0);
    // A null pointer prints as the C library's %p prints it.
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(nullptr));
    // The count rises to 2 while a copy exists and falls back to 0 as the objects end. The values
    // are printed once, between those steps, although two objects share the report. 4294967295 is
    // 2^32 - 1, which fits an unsigned long of 32 bits as well as one of 64.
    EXPECT_EQ(result.output, "\nZEQ-E-Kel Assertion failed in ZEQProduct/src/StringTools.cpp(5)\n"
                             "\a          counted\n"
                             "count 1\n"
                             "count 2\n"
                             "              unsigned = 7\n"
                             "              unsigned long = 4294967295\n"
                             "              long = -9\n"
                             "              double = 2.5\n"
                             "              text = a text\n"
                             "              null text = (null)\n"
                             "              pointer = " +
                                 std::string(pointer) +
                                 "\n"
                                 "count 1\n"
                                 "count 0\n"
                                 "end\n");
}

TEST(DiagnosticSettings, ALongSettingStaysInItsOwnPlace)
{
    // A break name and a trace filter past their room: each is cut in its
    // own place, and the settings stored after them keep their values.
    const std::string longBreak(200, 'B');
    // Only 63 of the 200 characters may be kept. If the rest ran into the trace filter, a filter
    // line or a 1000 could appear; the four zeros show that tracing is still unset.
    EXPECT_EQ(RunChild("diagnostics", {"trace"}, {{"ZEQKelDebugBreak", longBreak}}).output,
              "ZEQ-D-Kel Break at '" + std::string(63, 'B') +
                  "'\n"
                  "ZEQProduct/src/StringTools.cpp 0\n/home/user/product/Other.cpp 0\nlong 0\n"
                  "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp 0\nend\n");
    const std::string longFilter(300, 'F');
    const std::string assertion = RunChild("diagnostics", {"assert"}, {{"ZEQKelTrace", longFilter}}).output;
    // The setting line shows all 300 characters, and the report still appears, so the long filter
    // has not switched assertions off.
    EXPECT_EQ(assertion, "ZEQ-D-Kel Trace methods from files with '" + longFilter + "' in path\n" +
                             cReport + "count 0\nafter\nend\n");
    // Timing stays off: no summary lines from a traced run.
    const auto spin = RunChild("tracing", {"spin"}, {{"ZEQKelTrace", longFilter}});
    EXPECT_EQ(spin.output, "ZEQ-D-Kel Trace methods from files with '" + longFilter + "' in path\nend\n");
}
