// Method tracing: the line shapes and the output at exit through a child
// program with the diagnostic variables set; the timing arithmetic in process
// through the clock seam, with chosen clock readings.
#include "ZEQKelTestSupport.h"
#include "ZEQKelTrace.h"
#include "ZEQKelTraceInternal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <string>

namespace
{

using zeqkel_test::RunChild;
using zeqkel_test::StandardOutputOf;

// Reads "<digits>.<three digits>" at `at`; advances past it.
bool ReadSeconds(const std::string& text, std::size_t& at, double* seconds = nullptr)
{
    const std::size_t begin = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == begin || at + 4 > text.size() || text[at] != '.')
        return false;
    for (std::size_t i = 1; i <= 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[at + i])))
            return false;
    at += 4;
    if (seconds)
        *seconds = std::stod(text.substr(begin, at - begin));
    return true;
}

bool ReadText(const std::string& text, std::size_t& at, const std::string& expected)
{
    if (text.compare(at, expected.size(), expected) != 0)
        return false;
    at += expected.size();
    return true;
}

// The exit lines' figures depend on the machine: "(elapsed x.xxx [s], user
// y.yyy [s])" is replaced by "(T)".
std::string WithoutTimes(const std::string& output)
{
    std::string result;
    std::size_t at = 0;
    for (std::size_t found; (found = output.find("(elapsed ", at)) != std::string::npos;)
    {
        result.append(output, at, found - at);
        std::size_t end = found;
        if (ReadText(output, end, "(elapsed ") && ReadSeconds(output, end) &&
            ReadText(output, end, " [s], user ") && ReadSeconds(output, end) &&
            ReadText(output, end, " [s])"))
            result += "(T)";
        else
            result.append(output, found, end - found);
        at = end;
    }
    return result + output.substr(at);
}

int CountLinesStartingWith(const std::string& output, const std::string& start)
{
    int count = 0;
    for (std::size_t at = 0; at < output.size();)
    {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(at, start.size(), start) == 0)
            ++count;
        at = end + 1;
    }
    return count;
}

// The seconds of the summary line "ZEQ-D-Kel <name> : s.sss [s] (<calls> called)"
// that starts at `at`; -1 when the text there is not that line.
double SummarySeconds(const std::string& output, std::size_t at, const std::string& name,
                      const std::string& calls)
{
    double seconds = 0;
    if (ReadText(output, at, "ZEQ-D-Kel " + name + " : ") && ReadSeconds(output, at, &seconds) &&
        ReadText(output, at, " [s] (" + calls + " called)\n"))
        return seconds;
    return -1.0;
}

} // namespace

TEST(TraceOutput, CallTreeIndentsByTrueDepthAndShowsTheStack)
{
    // Root -> Relay (a file the filter does not select) -> Leaf, then Root -> Leaf.
    // Leaf shows the call stack each time.
    auto result = RunChild("tracing", {"tree"}, {{"ZEQKelTrace", "TraceDemo"}});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(WithoutTimes(result.output),
              "ZEQ-D-Kel Trace methods from files with 'TraceDemo' in path\n"
              "ZEQ-D-Kel + Model::Root\n"
              "ZEQ-D-Kel +   Model::Leaf\n"
              "\nCallStack:\n  Model::Leaf\n  Quiet::Relay\n  Model::Root\n\n"
              "ZEQ-D-Kel -   Model::Leaf (T)\n"
              "ZEQ-D-Kel +  Model::Leaf\n"
              "\nCallStack:\n  Model::Leaf\n  Model::Root\n\n"
              "ZEQ-D-Kel -  Model::Leaf (T)\n"
              "ZEQ-D-Kel - Model::Root (T)\n"
              "end\n");
}

TEST(TraceOutput, NothingIsTracedWithoutTheVariable)
{
    auto result = RunChild("tracing", {"tree"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(CountLinesStartingWith(result.output, "ZEQ-D-Kel "), 0) << result.output;
    // The call stack is kept all the same.
    EXPECT_NE(result.output.find("CallStack:\n  Model::Leaf\n  Quiet::Relay\n  Model::Root\n"),
              std::string::npos);
}

TEST(TraceOutput, ComposedNames)
{
    auto result = RunChild("tracing", {"names"}, {{"ZEQKelTrace", ""}});
    ASSERT_EQ(result.exitCode, 0);
    const std::string cut60 = "ClassNameOfSeventyCharacters_0123456789012345678901234567890";
    ASSERT_EQ(cut60.size(), 60u);
    EXPECT_EQ(WithoutTimes(result.output), "ZEQ-D-Kel Trace methods from files with '' in path\n"
                                           "name [Plain]\nname [::Free]\nname [" +
                                               cut60 +
                                               "::Run]\nname []\n"
                                               "method Run file ZEQProduct/src/TraceDemo.cpp\n"
                                               "ZEQ-D-Kel + ::Free\n"
                                               "ZEQ-D-Kel +  " +
                                               cut60 +
                                               "::Run\n"
                                               "ZEQ-D-Kel -  " +
                                               cut60 +
                                               "::Run (T)\n"
                                               "ZEQ-D-Kel - ::Free (T)\n"
                                               "end\n");
}

TEST(TraceOutput, OnlyTheFirstThousandCallsAreReportedAllAreCounted)
{
    auto result = RunChild("tracing", {"limit"}, {{"ZEQKelTrace", "TraceDemo"}});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(CountLinesStartingWith(result.output, "ZEQ-D-Kel + Model::Counted"), 1000);
    EXPECT_EQ(CountLinesStartingWith(result.output, "ZEQ-D-Kel - Model::Counted (elapsed "), 1000);
    EXPECT_NE(result.output.find("count 1002\nend\n"), std::string::npos);
}

TEST(TraceOutput, StatusCodesThatAreNotZero)
{
    auto result = RunChild("tracing", {"status"});
    ASSERT_EQ(result.exitCode, 0);
    // The decimal is the whole long, the hexadecimal its low 32 bits: 2^32 + 5
    // exists only where long has 64 bits.
    const std::string wide = sizeof(long) > 4 ? "4294967301" : "5";
    EXPECT_EQ(result.output, "returned 0 stored 0\n"
                             "ZEQ-D-Kel HRESULT = 42 (0000002A) in Model::Open\n"
                             "returned 42 stored 42\n"
                             "ZEQ-D-Kel HRESULT = -2147024894 (80070002) in Model::Open\n"
                             "returned -2147024894 stored -2147024894\n"
                             "ZEQ-D-Kel HRESULT = " +
                                 wide +
                                 " (00000005) in Model::Open\n"
                                 "returned " +
                                 wide + " stored " + wide +
                                 "\n"
                                 "end\n");
}

TEST(TraceOutput, TimingSummariesAtExit)
{
    // Timing without tracing: no entry or exit lines, one summary per method
    // after the program's own output.
    auto result = RunChild("tracing", {"spin"}, {{"ZEQKelPrintTiming", ""}});
    ASSERT_EQ(result.exitCode, 0);
    const std::string head = "ZEQ-D-Kel Time measurement enabled\nend\n";
    ASSERT_EQ(result.output.compare(0, head.size(), head), 0) << result.output;
    // Records die in the reverse order of their first calls; each burns 3 ms
    // of CPU time per call.
    const std::size_t second = result.output.find('\n', head.size()) + 1;
    EXPECT_GE(SummarySeconds(result.output, head.size(), "Spin::Inner", "2x"), 0.006)
        << result.output;
    EXPECT_GE(SummarySeconds(result.output, second, "Spin::Outer", "1x"), 0.003) << result.output;
    EXPECT_EQ(CountLinesStartingWith(result.output, "ZEQ-D-Kel "), 3); // nothing else
}

TEST(TraceOutput, BreaksAtATracedMethodAndAtAStatusCodeUnderGdb)
{
    if (zeqkel_test::RunProgram({"gdb", "--version"}).exitCode != 0)
        GTEST_SKIP() << "gdb is not installed";
    struct Case
    {
        const char* mode;
        const char* breakName;
        const char* before; // printed before the stop
        const char* after;  // printed after it
    } cases[] = {
        {"tree", "Model::Root", "+ Model::Root\n", "+   Model::Leaf"},
        {"status", "HRESULT", "HRESULT = 42 ", "returned 42 "},
    };
    for (const Case& c : cases)
    {
        // gdb continues once after the first stop; the leak checker cannot
        // trace a process that gdb traces.
        auto result =
            zeqkel_test::RunProgram({"gdb", "-nx", "-batch", "-ex", "run", "-ex", "continue",
                                     "--args", zeqkel_test::ChildPath("tracing"), c.mode},
                                    {{"ZEQKelTrace", "TraceDemo"},
                                     {"ZEQKelDebugBreak", c.breakName},
                                     {"ASAN_OPTIONS", "detect_leaks=0"}},
                                    true);
        const std::string& output = result.output;
        const std::size_t before = output.find(c.before);
        const std::size_t trap = output.find("SIGTRAP");
        const std::size_t after = output.find(c.after);
        ASSERT_NE(before, std::string::npos) << output;
        ASSERT_NE(trap, std::string::npos) << output;
        ASSERT_NE(after, std::string::npos) << output;
        EXPECT_LT(before, trap) << output;
        EXPECT_LT(trap, after) << output;
    }
}

// ---- in process, through the clock seam -----------------------------------

namespace
{

// Clocks that read what the test sets.
long gFakeMilliseconds = 0;
int gFakeCpuTime = 0;
long FakeMilliseconds()
{
    return gFakeMilliseconds;
}
int FakeCpuTime()
{
    return gFakeCpuTime;
}

class TraceClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeMilliseconds = 0;
        gFakeCpuTime = 0;
        mClocks = detail::SetTraceClocks({FakeMilliseconds, FakeCpuTime});
        mTiming = detail::SetPrintTiming(1);
    }
    void TearDown() override
    {
        detail::SetTraceClocks(mClocks);
        detail::SetPrintTiming(mTiming);
    }

    detail::TraceClocks mClocks{};
    int mTiming = 0;
};

// A source file that the suite's trace filter selects, whatever it is; and one
// that it does not select (unless the filter is empty).
const char* SelectedPath()
{
    static char path[128];
    std::snprintf(path, sizeof path, "ZEQTest/%s.cpp", detail::TraceFilter());
    return path;
}

} // namespace

TEST_F(TraceClockTest, OwnTimeExcludesTracedCallees)
{
    static const ZEQKelSourceFile file("ZEQTest/Split.cpp");
    ZEQKelMethodName outer("Split", "Outer", file);
    ZEQKelMethodName inner("Split", "Inner", file);
    {
        gFakeCpuTime = 100000;
        ZEQKelTrace outerTrace(outer);
        gFakeCpuTime += 1000; // 0.1 s in Outer
        {
            ZEQKelTrace innerTrace(inner);
            EXPECT_EQ(innerTrace.Parent(), &outerTrace);
            EXPECT_EQ(detail::CurrentTrace(), &innerTrace);
            EXPECT_EQ(detail::CurrentTraceDepth(), 2);
            gFakeCpuTime += 2000; // 0.2 s in Inner
        }
        EXPECT_EQ(detail::CurrentTrace(), &outerTrace);
        gFakeCpuTime += 2000; // another 0.2 s in Outer
    }
    EXPECT_EQ(detail::CurrentTrace(), nullptr);
    EXPECT_EQ(detail::CurrentTraceDepth(), 0);
    EXPECT_EQ(outer.Time(), 3000);
    EXPECT_EQ(inner.Time(), 2000);
    EXPECT_EQ(outer.Count(), 1);
    EXPECT_EQ(inner.Count(), 1);

    // Over several calls, and across the wrap of the 32-bit reading.
    gFakeCpuTime = 0x7FFFFF00;
    {
        ZEQKelTrace again(inner);
        gFakeCpuTime = static_cast<int>(0x80000100u); // 512 units later
    }
    EXPECT_EQ(inner.Time(), 2512);
    EXPECT_EQ(inner.Count(), 2);

    detail::SetPrintTiming(0); // no summary lines from this test's records
    {
        ZEQKelTrace untimed(outer);
        gFakeCpuTime += 5000;
    }
    EXPECT_EQ(outer.Time(), 3000); // no time collected with timing off
    EXPECT_EQ(outer.Count(), 2);
}

TEST_F(TraceClockTest, ExitLineFiguresAndAnEntryAtClockZero)
{
    std::string output = StandardOutputOf(
        []
        {
            static const ZEQKelSourceFile file(SelectedPath());
            ZEQKelMethodName method("Clock", "Zero", file);
            {
                gFakeMilliseconds = 0; // the clock's first millisecond
                ZEQKelTrace trace(method);
                gFakeMilliseconds = 1250;
                gFakeCpuTime = 3000;
            }
            gFakeCpuTime = 0; // the summary of this record: its time only
        });
    EXPECT_EQ(output, "ZEQ-D-Kel + Clock::Zero\n"
                      "ZEQ-D-Kel - Clock::Zero (elapsed 1.250 [s], user 0.300 [s])\n"
                      "ZEQ-D-Kel Clock::Zero : 0.300 [s] (1x called)\n");
}

TEST_F(TraceClockTest, SummaryOnlyForCollectedTime)
{
    std::string output = StandardOutputOf(
        []
        {
            static const ZEQKelSourceFile file("ZEQTest/Quiet.cpp");
            ZEQKelMethodName timed("Solver", "Step", file);
            ZEQKelMethodName idle(nullptr, "Idle", file);
            for (int call = 0; call < 2; ++call)
            {
                ZEQKelTrace trace(timed);
                gFakeCpuTime += 1250;
            }
            ZEQKelTrace idleTrace(idle); // under one unit: no summary line
        });
    // Tracing lines appear only if the suite's filter selects every file.
    const std::string summary = "ZEQ-D-Kel Solver::Step : 0.250 [s] (2x called)\n";
    ASSERT_GE(output.size(), summary.size());
    EXPECT_EQ(output.substr(output.size() - summary.size()), summary);
    EXPECT_EQ(output.find("Idle :"), std::string::npos);
}
