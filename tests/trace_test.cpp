// Method tracing: the line shapes and the output at exit through a child
// program with the diagnostic variables set; the timing arithmetic in process
// through the clock seam, with chosen clock readings.
#include "ZEQKelTestSupport.h"
#include "ZEQKelTrace.h"
#include "ZEQKelTraceInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    EXPECT_EQ(result.output, "initial 0\n"
                             "returned 0 stored 0\n"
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

// ---- the trace event file and the folded stacks --------------------------
//
// The event file is checked against the trace event format with a small JSON
// reader of its own: every event's fields and their types, the nesting of the
// calls on each thread, the threads' tracks, and agreement with the text
// output. The folded file against the call paths and the timing summary.

namespace
{

struct Json
{
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;                          // Array
    std::vector<std::pair<std::string, Json>> fields; // Object

    const Json* Field(const std::string& name) const
    {
        for (const auto& field : fields)
            if (field.first == name)
                return &field.second;
        return nullptr;
    }
};

// A strict reader of RFC 8259 JSON (no trailing commas, no comments).
class JsonReader
{
public:
    explicit JsonReader(const std::string& text) : mText(text) {}

    bool ReadDocument(Json& value)
    {
        return ReadValue(value) && (SkipSpace(), mAt == mText.size());
    }

private:
    void SkipSpace()
    {
        while (mAt < mText.size() && std::strchr(" \t\r\n", mText[mAt]))
            ++mAt;
    }
    bool Take(char c)
    {
        SkipSpace();
        if (mAt < mText.size() && mText[mAt] == c)
        {
            ++mAt;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (mText.compare(mAt, length, word) != 0)
            return false;
        mAt += length;
        return true;
    }
    bool ReadString(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (mAt < mText.size())
        {
            const unsigned char c = static_cast<unsigned char>(mText[mAt++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                out += static_cast<char>(c);
                continue;
            }
            if (mAt >= mText.size())
                return false;
            const char escape = mText[mAt++];
            const char* simple = std::strchr("\"\\/bfnrt", escape);
            if (simple && escape)
            {
                static const char plain[] = "\"\\/\b\f\n\r\t";
                out += plain[simple - "\"\\/bfnrt"];
            }
            else if (escape == 'u' && mAt + 4 <= mText.size())
            {
                unsigned int code = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const char h = mText[mAt++];
                    if (!std::isxdigit(static_cast<unsigned char>(h)))
                        return false;
                    code = code * 16 + static_cast<unsigned int>(std::isdigit(h) ? h - '0' : (h | 32) - 'a' + 10);
                }
                if (code > 0xFF)
                    return false; // the writer only escapes single bytes
                out += static_cast<char>(code);
            }
            else
                return false;
        }
        return false;
    }
    bool ReadNumber(double& out)
    {
        const std::size_t begin = mAt;
        if (mAt < mText.size() && mText[mAt] == '-')
            ++mAt;
        const std::size_t digits = mAt;
        while (mAt < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mAt])))
            ++mAt;
        if (mAt == digits || (mText[digits] == '0' && mAt - digits > 1))
            return false;
        if (mAt < mText.size() && mText[mAt] == '.')
        {
            const std::size_t fraction = ++mAt;
            while (mAt < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mAt])))
                ++mAt;
            if (mAt == fraction)
                return false;
        }
        out = std::stod(mText.substr(begin, mAt - begin));
        return true;
    }
    bool ReadValue(Json& value)
    {
        SkipSpace();
        if (mAt >= mText.size())
            return false;
        const char c = mText[mAt];
        if (c == '{')
        {
            value.kind = Json::Object;
            ++mAt;
            if (Take('}'))
                return true;
            do
            {
                std::pair<std::string, Json> field;
                if (!ReadString(field.first) || !Take(':') || !ReadValue(field.second))
                    return false;
                value.fields.push_back(std::move(field));
            } while (Take(','));
            return Take('}');
        }
        if (c == '[')
        {
            value.kind = Json::Array;
            ++mAt;
            if (Take(']'))
                return true;
            do
            {
                value.items.emplace_back();
                if (!ReadValue(value.items.back()))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"')
        {
            value.kind = Json::String;
            return ReadString(value.text);
        }
        if (Word("true") || Word("false"))
        {
            value.kind = Json::Bool;
            return true;
        }
        if (Word("null"))
            return true;
        value.kind = Json::Number;
        return ReadNumber(value.number);
    }

    const std::string& mText;
    std::size_t mAt = 0;
};

std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// One complete event, with the path of calls it lies in on its thread.
struct CallEvent
{
    std::string name, file, path;
    long long ts = 0, dur = 0, selfCpu = 0, threadCpu = 0;
    long tid = 0;
};

struct EventFile
{
    long pid = 0;
    std::vector<CallEvent> calls;              // in file order
    std::map<long, std::string> threadNames;   // tid -> its name event
    std::string processName, limitLabel;
};

bool IsWholeNumber(const Json* value)
{
    return value && value->kind == Json::Number && value->number == std::floor(value->number) &&
           value->number >= 0;
}

const Json* StringField(const Json& object, const char* name)
{
    const Json* field = object.Field(name);
    return field && field->kind == Json::String ? field : nullptr;
}

// Checks the document against the format; fills `file`. Events of one thread
// must nest: a call lies wholly within the one it was called from.
void CheckEventFile(const std::string& text, EventFile& file)
{
    Json document;
    ASSERT_TRUE(JsonReader(text).ReadDocument(document)) << text.substr(0, 2000);
    ASSERT_EQ(document.kind, Json::Array);
    bool pidSeen = false;
    for (const Json& event : document.items)
    {
        ASSERT_EQ(event.kind, Json::Object);
        const Json* name = StringField(event, "name");
        const Json* phase = StringField(event, "ph");
        const Json* pid = event.Field("pid");
        const Json* tid = event.Field("tid");
        const Json* args = event.Field("args");
        ASSERT_TRUE(name && phase && IsWholeNumber(pid) && IsWholeNumber(tid));
        ASSERT_TRUE(args && args->kind == Json::Object);
        EXPECT_TRUE(!pidSeen || static_cast<long>(pid->number) == file.pid) << "two processes";
        file.pid = static_cast<long>(pid->number);
        pidSeen = true;
        if (phase->text == "M")
        {
            const Json* value = StringField(*args, name->text == "process_labels" ? "labels" : "name");
            ASSERT_NE(value, nullptr) << name->text;
            if (name->text == "thread_name")
            {
                EXPECT_TRUE(file.threadNames.emplace(static_cast<long>(tid->number), value->text).second)
                    << "a thread named twice";
            }
            else if (name->text == "process_name")
                file.processName = value->text;
            else if (name->text == "process_labels")
                file.limitLabel = value->text;
            else
                ADD_FAILURE() << "metadata " << name->text;
            continue;
        }
        ASSERT_EQ(phase->text, "X");
        const Json* ts = event.Field("ts");
        const Json* dur = event.Field("dur");
        const Json* sourceFile = StringField(*args, "file");
        const Json* selfCpu = args->Field("self_cpu_us");
        const Json* threadCpu = args->Field("thread_cpu_us");
        ASSERT_TRUE(IsWholeNumber(ts) && IsWholeNumber(dur) && sourceFile);
        ASSERT_TRUE(IsWholeNumber(selfCpu) && IsWholeNumber(threadCpu));
        CallEvent call;
        call.name = name->text;
        call.file = sourceFile->text;
        call.ts = static_cast<long long>(ts->number);
        call.dur = static_cast<long long>(dur->number);
        call.selfCpu = static_cast<long long>(selfCpu->number);
        call.threadCpu = static_cast<long long>(threadCpu->number);
        call.tid = static_cast<long>(tid->number);
        EXPECT_LE(call.selfCpu, call.threadCpu) << call.name;
        EXPECT_TRUE(file.threadNames.count(call.tid)) << "a track without a name before it";
        file.calls.push_back(call);
    }
    // Nesting: per thread, by start (the enclosing call first at equal starts).
    std::map<long, std::vector<CallEvent*>> byThread;
    for (CallEvent& call : file.calls)
        byThread[call.tid].push_back(&call);
    for (auto& thread : byThread)
    {
        std::vector<CallEvent*>& calls = thread.second;
        std::stable_sort(calls.begin(), calls.end(), [](const CallEvent* a, const CallEvent* b)
                         { return a->ts != b->ts ? a->ts < b->ts : a->dur > b->dur; });
        std::vector<const CallEvent*> open;
        for (CallEvent* call : calls)
        {
            // A call starting where the innermost open one ends follows it,
            // unless both take no time at that instant (then it is inside).
            while (!open.empty() && call->ts >= open.back()->ts + open.back()->dur &&
                   !(call->ts == open.back()->ts && call->dur == 0))
                open.pop_back();
            if (!open.empty())
            {
                ASSERT_LE(call->ts + call->dur, open.back()->ts + open.back()->dur)
                    << call->name << " overlaps " << open.back()->name << " without nesting";
            }
            call->path = open.empty() ? call->name : open.back()->path + ";" + call->name;
            open.push_back(call);
        }
    }
}

// Sums of the exit lines' elapsed seconds per method, and their counts.
std::map<std::string, std::pair<double, int>> ElapsedByMethod(const std::string& output)
{
    std::map<std::string, std::pair<double, int>> sums;
    std::size_t at = 0;
    for (std::size_t line; (line = output.find("ZEQ-D-Kel -", at)) != std::string::npos;)
    {
        std::size_t begin = output.find_first_not_of(' ', line + 11);
        std::size_t open = output.find(" (elapsed ", begin);
        std::size_t figure = open + 10;
        double seconds = 0;
        if (open == std::string::npos || !ReadSeconds(output, figure, &seconds))
            break;
        auto& sum = sums[output.substr(begin, open - begin)];
        sum.first += seconds;
        ++sum.second;
        at = figure;
    }
    return sums;
}

// "path count" lines.
std::map<std::string, long long> ReadFolded(const std::string& text)
{
    std::map<std::string, long long> paths;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    {
        const std::string line = text.substr(at, end - at);
        const std::size_t space = line.rfind(' ');
        EXPECT_NE(space, std::string::npos) << line;
        if (space == std::string::npos)
            continue;
        EXPECT_TRUE(paths.emplace(line.substr(0, space), std::stoll(line.substr(space + 1))).second)
            << "a path twice: " << line;
    }
    EXPECT_EQ(at, text.size()) << "an unfinished last line";
    return paths;
}

std::string LastFrame(const std::string& path)
{
    const std::size_t semicolon = path.rfind(';');
    return semicolon == std::string::npos ? path : path.substr(semicolon + 1);
}

// The summary lines' seconds by method.
std::map<std::string, double> SummaryByMethod(const std::string& output)
{
    std::map<std::string, double> summaries;
    std::size_t at = 0;
    for (std::size_t line; (line = output.find("ZEQ-D-Kel ", at)) != std::string::npos;)
    {
        at = output.find('\n', line);
        const std::string text = output.substr(line + 10, at - line - 10);
        const std::size_t colon = text.find(" : ");
        if (text[0] == '+' || text[0] == '-' || colon == std::string::npos || text.find(" [s] (") == std::string::npos)
            continue;
        summaries[text.substr(0, colon)] = std::stod(text.substr(colon + 3));
    }
    return summaries;
}

} // namespace

TEST(TraceEventFile, ThreadedRunMatchesTheTextOutputAndTheTimingSummary)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("trace.json"), folded = dir.File("timing.folded");
    auto result = RunChild("tracing", {"threads"},
                           {{"ZEQKelTrace", "TraceDemo"}, {"ZEQKelPrintTiming", ""},
                            {"ZEQKelTraceFile", events}, {"ZEQKelTimingFolded", folded}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string text = ReadWholeFile(events);
    ASSERT_EQ(text.substr(text.size() - 3), "\n]\n"); // finished at program end
    EventFile file;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(text, file));

    EXPECT_EQ(file.processName, "zeqkel_child_tracing");
    EXPECT_NE(file.limitLabel.find("1000 calls"), std::string::npos) << file.limitLabel;

    // One track per thread that ran, in the order they ran, named.
    std::vector<long> ran;
    for (std::size_t at = 0; (at = result.output.find("thread ", at)) != std::string::npos; at += 7)
        ran.push_back(std::stol(result.output.substr(at + 7)));
    ASSERT_EQ(ran.size(), 3u) << result.output;
    EXPECT_EQ(ran[0], file.pid);
    std::vector<long> tracks;
    for (const CallEvent& call : file.calls)
        if (tracks.empty() || tracks.back() != call.tid)
            tracks.push_back(call.tid);
    EXPECT_EQ(tracks, ran);
    EXPECT_EQ(file.threadNames, (std::map<long, std::string>{
                                    {ran[0], "main"}, {ran[1], "solver"},
                                    {ran[2], "thread " + std::to_string(ran[2])}}));

    // Each thread's calls, in the order they ended, with their call paths.
    const std::vector<std::string> perThread = {
        "Work::Step;Spin::Outer;Spin::Inner", "Work::Step;Spin::Outer;Spin::Inner",
        "Work::Step;Spin::Outer", "Work::Step;Model::Leaf", "Work::Step"};
    ASSERT_EQ(file.calls.size(), 3 * perThread.size());
    for (std::size_t i = 0; i < file.calls.size(); ++i)
    {
        const CallEvent& call = file.calls[i];
        EXPECT_EQ(call.path, perThread[i % perThread.size()]) << i;
        EXPECT_EQ(call.file, "ZEQProduct/src/TraceDemo.cpp");
        if (call.name == "Spin::Inner")
        {
            EXPECT_GE(call.dur, 3000); // burns 3 ms of CPU time
            EXPECT_GE(call.selfCpu, 2900);
        }
        if (call.name == "Work::Step")
        {
            EXPECT_GE(call.dur, call.threadCpu + 1900); // sleeps 2 ms
        }
    }

    // Summed durations against the exit lines' elapsed seconds: each figure
    // has millisecond steps, so allow 2 ms a call.
    const auto elapsed = ElapsedByMethod(result.output);
    std::map<std::string, std::pair<long long, int>> durations;
    for (const CallEvent& call : file.calls)
    {
        durations[call.name].first += call.dur;
        ++durations[call.name].second;
    }
    ASSERT_EQ(elapsed.size(), durations.size());
    for (const auto& method : durations)
    {
        const auto found = elapsed.find(method.first);
        ASSERT_NE(found, elapsed.end()) << method.first;
        EXPECT_EQ(found->second.second, method.second.second) << method.first;
        EXPECT_NEAR(method.second.first * 1e-6, found->second.first, 0.002 * method.second.second)
            << method.first;
    }

    // Folded: the paths are the events' paths, each path's own CPU time is
    // the sum of its calls', and a method's paths add up to its summary.
    const auto paths = ReadFolded(ReadWholeFile(folded));
    std::map<std::string, long long> ownByPath;
    for (const CallEvent& call : file.calls)
        ownByPath[call.path] += call.selfCpu;
    for (auto it = ownByPath.begin(); it != ownByPath.end();)
        it = it->second == 0 ? ownByPath.erase(it) : std::next(it);
    EXPECT_EQ(paths, ownByPath);
    std::map<std::string, long long> byMethod;
    for (const auto& path : paths)
        byMethod[LastFrame(path.first)] += path.second;
    const auto summaries = SummaryByMethod(result.output);
    EXPECT_EQ(summaries.size(), byMethod.size()) << result.output;
    for (const auto& method : byMethod)
    {
        ASSERT_TRUE(summaries.count(method.first)) << method.first;
        EXPECT_NEAR(method.second * 1e-6, summaries.at(method.first), 0.0005 + 1e-9) << method.first;
    }
}

TEST(TraceEventFile, AnAbortedRunLeavesAFileThatOnlyLacksItsBracket)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("trace.json"), folded = dir.File("timing.folded");
    auto result = RunChild("tracing", {"abort"},
                           {{"ZEQKelTrace", "TraceDemo"},
                            {"ZEQKelTraceFile", events},
                            {"ZEQKelTimingFolded", folded}});
    ASSERT_EQ(result.signal, SIGABRT) << result.output;
    const std::string text = ReadWholeFile(events);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), ']');
    EventFile file;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(text + "\n]", file));
    // The calls that ended before the last full buffer; the open ones are not
    // events, and the folded stacks come only at program end.
    EXPECT_GT(file.calls.size(), 100u);
    EXPECT_LE(file.calls.size(), 1000u);
    for (const CallEvent& call : file.calls)
        EXPECT_EQ(call.name, "Model::Counted");
    EXPECT_EQ(ReadWholeFile(folded), "");

    // Few events, the last a quarter of a second after the file's start:
    // written then, though the buffer is far from full.
    auto late = RunChild("tracing", {"abort-late"},
                         {{"ZEQKelTrace", "TraceDemo"}, {"ZEQKelTraceFile", events}});
    ASSERT_EQ(late.signal, SIGABRT) << late.output;
    EventFile lateFile;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events) + "\n]", lateFile));
    std::vector<std::string> names;
    for (const CallEvent& call : lateFile.calls)
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Model::Counted", "Model::Counted", "Model::Counted",
                                               "Model::Slow"}));
}

TEST(TraceEventFile, TheTextOutputIsTheSameWithTheFiles)
{
    zeqkel_test::TempDir dir;
    for (const char* mode : {"tree", "limit", "names"})
    {
        // Without timing: which tiny methods reach a summary line varies by run.
        const zeqkel_test::Environment plain = {{"ZEQKelTrace", "TraceDemo"}};
        zeqkel_test::Environment withFiles = plain;
        withFiles.push_back({"ZEQKelTraceFile", dir.File(std::string(mode) + ".json")});
        withFiles.push_back({"ZEQKelTimingFolded", dir.File(std::string(mode) + ".folded")});
        const auto without = RunChild("tracing", {mode}, plain, true);
        const auto with = RunChild("tracing", {mode}, withFiles, true);
        EXPECT_EQ(WithoutTimes(with.output), WithoutTimes(without.output)) << mode;
        EventFile file;
        ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(dir.File(std::string(mode) + ".json")), file));
        if (std::string(mode) == "limit") // the first 1000 of 1002 calls
        {
            EXPECT_EQ(file.calls.size(), 1000u);
        }
    }
}

TEST(TraceEventFile, AFileThatCannotBeOpenedIsReportedOnceAndTracingGoesOn)
{
    const auto plain = RunChild("tracing", {"tree"}, {{"ZEQKelTrace", "TraceDemo"}});
    const auto result = RunChild("tracing", {"tree"},
                                 {{"ZEQKelTrace", "TraceDemo"},
                                  {"ZEQKelTraceFile", "/nonexistent-folder/trace.json"},
                                  {"ZEQKelTimingFolded", "/nonexistent-folder/timing.folded"}},
                                 true);
    ASSERT_EQ(result.exitCode, 0);
    const std::string report =
        "ZEQ-D-Kel Cannot open the trace event file '/nonexistent-folder/trace.json': "
        "No such file or directory\n"
        "ZEQ-D-Kel Cannot open the folded timing file '/nonexistent-folder/timing.folded': "
        "No such file or directory\n";
    // Standard error is unbuffered: the reports come first, at load.
    ASSERT_EQ(result.output.compare(0, report.size(), report), 0) << result.output;
    EXPECT_EQ(WithoutTimes(result.output.substr(report.size())), WithoutTimes(plain.output));
}

TEST(TraceEventFile, AFileThatCannotBeWrittenIsReportedOnceAndLeftOff)
{
    // The null device that is always full takes no byte: the first write fails.
    const auto plain = RunChild("tracing", {"tree"}, {{"ZEQKelTrace", "TraceDemo"}});
    const auto result = RunChild("tracing", {"tree"},
                                 {{"ZEQKelTrace", "TraceDemo"}, {"ZEQKelTraceFile", "/dev/full"}},
                                 true);
    ASSERT_EQ(result.exitCode, 0);
    const std::string report =
        "ZEQ-D-Kel Cannot write the trace event file: No space left on device\n";
    ASSERT_EQ(result.output.compare(0, report.size(), report), 0) << result.output;
    EXPECT_EQ(WithoutTimes(result.output.substr(report.size())), WithoutTimes(plain.output));
}

// In process, through the clock seams: the exact bytes of both files.
namespace
{
long long gFakeMicroseconds = 0;
long long FakeMicroseconds()
{
    return gFakeMicroseconds;
}
} // namespace

TEST_F(TraceClockTest, EventAndFoldedFilesExactly)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json"), folded = dir.File("f.folded");
    const detail::MicrosecondClock clock = detail::SetTraceMicroseconds(FakeMicroseconds);
    gFakeMicroseconds = 5000000;
    detail::SetPrintTiming(0); // the files' own times do not need the summary's
    {
        static const ZEQKelSourceFile file(SelectedPath());
        static const ZEQKelSourceFile quiet("ZEQTest/Never selected \x01.cpp");
        ZEQKelMethodName outer("Esc\"ape\\", "Run\n", file);
        ZEQKelMethodName inner(nullptr, "a;b", file);
        ZEQKelMethodName hidden("Quiet", "Work", quiet);
        ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), folded.c_str()));
        {
            ZEQKelTrace outerTrace(outer);
            gFakeMicroseconds += 10;
            gFakeCpuTime += 1;
            {
                ZEQKelTrace innerTrace(inner);
                gFakeMicroseconds += 250;
                gFakeCpuTime += 2;
                ZEQKelTrace hiddenTrace(hidden); // never an event, always a path
                gFakeCpuTime += 4;
            }
            gFakeMicroseconds += 7;
        }
        {
            ZEQKelTrace again(inner); // a second path of the same method
            gFakeMicroseconds += 1;
            gFakeCpuTime += 8;
        }
        detail::FinishTraceOutputs();
        detail::SetPrintTiming(0); // no summaries from these records
    }
    detail::SetTraceMicroseconds(clock);
    const bool selectsAll = detail::TraceFilter()[0] == '\0';
    std::string text = ReadWholeFile(events);
    // The ids vary: name them P and T.
    const std::string pid = std::to_string(::getpid());
    const std::string tid = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    for (const std::string& id : {"\"pid\":" + pid, "\"tid\":" + tid, "\"tid\":" + pid})
        for (std::size_t at; (at = text.find(id + ",")) != std::string::npos;)
            text.replace(at + 6, id.size() - 6, id.compare(1, 3, "pid") == 0 ? "P" : "T");
    const std::string head =
        "[\n"
        "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":P,\"tid\":T,\"args\":{\"name\":\"" +
        std::string(program_invocation_short_name) +
        "\"}},\n"
        "{\"name\":\"process_labels\",\"ph\":\"M\",\"pid\":P,\"tid\":T,\"args\":{\"labels\":"
        "\"each method's first 1000 calls are recorded\"}},\n"
        "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":P,\"tid\":T,\"args\":{\"name\":\"";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    const std::string fileName = std::string(SelectedPath());
    const std::string calls =
        "{\"name\":\"a;b\",\"ph\":\"X\",\"pid\":P,\"tid\":T,\"ts\":10,\"dur\":250,\"args\":{\"file\":\"" +
        fileName +
        "\",\"self_cpu_us\":200,\"thread_cpu_us\":600}},\n"
        "{\"name\":\"Esc\\\"ape\\\\::Run\\u000a\",\"ph\":\"X\",\"pid\":P,\"tid\":T,\"ts\":0,\"dur\":267,"
        "\"args\":{\"file\":\"" +
        fileName +
        "\",\"self_cpu_us\":100,\"thread_cpu_us\":700}},\n"
        "{\"name\":\"a;b\",\"ph\":\"X\",\"pid\":P,\"tid\":T,\"ts\":267,\"dur\":1,\"args\":{\"file\":\"" +
        fileName + "\",\"self_cpu_us\":800,\"thread_cpu_us\":800}}\n]\n";
    if (!selectsAll)
    {
        ASSERT_GE(text.size(), calls.size());
        EXPECT_EQ(text.substr(text.size() - calls.size()), calls);
    }
    EXPECT_EQ(ReadWholeFile(folded), "Esc\"ape\\::Run_ 100\n"
                                     "Esc\"ape\\::Run_;a_b 200\n"
                                     "Esc\"ape\\::Run_;a_b;Quiet::Work 400\n"
                                     "a_b 800\n");
    EventFile file;
    EXPECT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), file));
}

// Each start of the outputs is a session of its own: finishing closes its
// files for good, and a call opened before a start is none of its calls.
TEST_F(TraceClockTest, FinishedOutputsStayClosedAndLaterStartsOwnOnlyTheirCalls)
{
    zeqkel_test::TempDir dir;
    auto descriptors = []
    {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd)
            count += ::fcntl(fd, F_GETFD) != -1;
        return count;
    };
    const int descriptorsBefore = descriptors();
    const detail::MicrosecondClock clock = detail::SetTraceMicroseconds(FakeMicroseconds);
    detail::SetPrintTiming(0);
    static const ZEQKelSourceFile file(SelectedPath());
    ZEQKelMethodName method(nullptr, "Step", file);
    gFakeMicroseconds = 1000;
    ASSERT_TRUE(detail::StartTraceOutputs(dir.File("1.json").c_str(), dir.File("1.folded").c_str()));
    {
        ZEQKelTrace trace(method);
        gFakeMicroseconds += 5;
        gFakeCpuTime += 3;
    }
    detail::FinishTraceOutputs();
    EXPECT_FALSE(detail::gTraceOutputsOn);
    const std::string firstEvents = ReadWholeFile(dir.File("1.json"));
    EXPECT_EQ(ReadWholeFile(dir.File("1.folded")), "Step 300\n");
    {
        ZEQKelTrace openedBefore(method);
        ASSERT_TRUE(
            detail::StartTraceOutputs(dir.File("2.json").c_str(), dir.File("2.folded").c_str()));
        gFakeMicroseconds += 5;
        gFakeCpuTime += 4;
    }
    detail::FinishTraceOutputs();
    EXPECT_FALSE(detail::StartTraceOutputs(nullptr, nullptr));
    EXPECT_FALSE(detail::gTraceOutputsOn);
    EXPECT_EQ(descriptors(), descriptorsBefore); // every file closed, nothing else
    // The first files are as the first session left them.
    EXPECT_EQ(ReadWholeFile(dir.File("1.json")), firstEvents);
    EXPECT_EQ(ReadWholeFile(dir.File("1.folded")), "Step 300\n");
    EventFile second;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(dir.File("2.json")), second));
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(ReadWholeFile(dir.File("2.folded")), "");
    detail::SetTraceMicroseconds(clock);
}

// Names and file names beyond what an event keeps are cut, not lost: a method
// name to 128 bytes, a file name to 256, escapes counted as the byte they stand for.
TEST_F(TraceClockTest, LongNamesAreCutInTheEvents)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json");
    detail::SetPrintTiming(0);
    static const std::string path =
        std::string(SelectedPath()) + "/" + std::string(300, 'f');
    static const ZEQKelSourceFile file(path.c_str());
    const std::string longName = std::string(127, 'm') + "\"" + std::string(50, 'n');
    ZEQKelMethodName method(nullptr, longName.c_str(), file);
    ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), nullptr));
    {
        ZEQKelTrace trace(method);
    }
    detail::FinishTraceOutputs();
    EventFile parsed;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), parsed));
    ASSERT_EQ(parsed.calls.size(), 1u);
    EXPECT_EQ(parsed.calls[0].name, longName.substr(0, 128));
    EXPECT_EQ(parsed.calls[0].file, std::string(file.Name()).substr(0, 256));

    // Delete and the bytes above ASCII are escaped like the control bytes.
    ZEQKelMethodName odd(nullptr, "a\x7f\xe9\x1f~", file);
    ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), nullptr));
    {
        ZEQKelTrace trace(odd);
    }
    detail::FinishTraceOutputs();
    const std::string text = ReadWholeFile(events);
    EXPECT_NE(text.find("{\"name\":\"a\\u007f\\u00e9\\u001f~\",\"ph\":\"X\""), std::string::npos)
        << text;
}

// A program may run with its standard input closed: a file that then opens
// at descriptor 0 is a file like any other.
TEST_F(TraceClockTest, AFileAtDescriptorZeroIsNoFailure)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json"), errors = dir.File("stderr");
    detail::SetPrintTiming(0);
    static const ZEQKelSourceFile file(SelectedPath());
    ZEQKelMethodName method(nullptr, "Zero", file);
    std::fflush(stderr);
    const int savedInput = ::dup(0), savedErrors = ::dup(2);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(errorFile, 0);
    ::dup2(errorFile, 2);
    ::close(errorFile);
    ::close(0);
    const bool started = detail::StartTraceOutputs(events.c_str(), nullptr);
    {
        ZEQKelTrace trace(method);
    }
    detail::FinishTraceOutputs();
    ::dup2(savedInput, 0);
    ::dup2(savedErrors, 2);
    ::close(savedInput);
    ::close(savedErrors);
    EXPECT_TRUE(started);
    EXPECT_EQ(ReadWholeFile(errors), "");
    EventFile parsed;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), parsed));
    EXPECT_EQ(parsed.calls.size(), 1u);
}

// Events reach the file a quarter of a second after the last write at the
// latest (the file's start counts as one), without waiting for the buffer to
// fill or the program to end, and not before.
TEST_F(TraceClockTest, EventsAreWrittenOnceAQuarterSecondHasPassed)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json");
    const detail::MicrosecondClock clock = detail::SetTraceMicroseconds(FakeMicroseconds);
    detail::SetPrintTiming(0);
    static const ZEQKelSourceFile file(SelectedPath());
    ZEQKelMethodName quick(nullptr, "Quick", file), slow(nullptr, "Slow", file);
    gFakeMicroseconds = 1000000;
    ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), nullptr));
    const std::string head = ReadWholeFile(events);
    const std::string opening = "[\n{\"name\":\"process_name\"";
    EXPECT_EQ(head.compare(0, opening.size(), opening), 0) << head; // there from the start
    auto call = [](ZEQKelMethodName& method, long long duration)
    {
        ZEQKelTrace trace(method);
        gFakeMicroseconds += duration;
    };
    call(quick, 10);
    const std::string afterQuick = ReadWholeFile(events);
    call(slow, 250000);
    const std::string afterSlow = ReadWholeFile(events);
    call(quick, 10); // within the quarter second of that write
    const std::string afterAnother = ReadWholeFile(events);
    detail::FinishTraceOutputs();
    detail::SetTraceMicroseconds(clock);
    EXPECT_EQ(afterQuick, head);
    EXPECT_NE(afterSlow.find("\"name\":\"Quick\",\"ph\":\"X\""), std::string::npos) << afterSlow;
    EXPECT_NE(afterSlow.find("\"name\":\"Slow\",\"ph\":\"X\""), std::string::npos) << afterSlow;
    EXPECT_NE(afterSlow.find("\"dur\":250000,"), std::string::npos) << afterSlow;
    EXPECT_EQ(afterAnother, afterSlow);
    EventFile parsed;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), parsed));
    EXPECT_EQ(parsed.calls.size(), 3u);
}

// ---- the system's clocks --------------------------------------------------
//
// The other in-process tests drive fake clocks; these check the real ones
// against the kernel's, with a known sleep and a known spin, within margins
// that a loaded machine keeps.

namespace
{

long long KernelNanoseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The thread's CPU time in the tracing unit (100 microseconds), 32 bits wide.
unsigned int KernelCpuUnits()
{
    return static_cast<unsigned int>(KernelNanoseconds(CLOCK_THREAD_CPUTIME_ID) / 100000);
}

void SpinCpu(long long nanoseconds)
{
    const long long start = KernelNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    while (KernelNanoseconds(CLOCK_THREAD_CPUTIME_ID) - start < nanoseconds)
    {
    }
}

detail::TraceClocks SystemClocks()
{
    const detail::TraceClocks installed = detail::SetTraceClocks({nullptr, nullptr});
    const detail::TraceClocks system = detail::SetTraceClocks(installed);
    return system;
}

} // namespace

TEST(TraceRealClocks, ReadTheKernelsClocksInTheirUnits)
{
    const detail::TraceClocks system = SystemClocks();
    for (int round = 0; round < 3; ++round)
    {
        const long long msBefore = KernelNanoseconds(CLOCK_MONOTONIC) / 1000000;
        const long ms = system.milliseconds();
        const long long msAfter = KernelNanoseconds(CLOCK_MONOTONIC) / 1000000;
        EXPECT_LE(msBefore, ms);
        EXPECT_LE(ms, msAfter);

        const long long usBefore = KernelNanoseconds(CLOCK_MONOTONIC) / 1000;
        const long long us = detail::TraceMicroseconds();
        const long long usAfter = KernelNanoseconds(CLOCK_MONOTONIC) / 1000;
        EXPECT_LE(usBefore, us);
        EXPECT_LE(us, usAfter);

        SpinCpu(300000); // a reading away from the last one
        const unsigned int cpuBefore = KernelCpuUnits();
        const unsigned int cpu = static_cast<unsigned int>(system.threadCpuTime());
        const unsigned int cpuAfter = KernelCpuUnits();
        EXPECT_LE(cpu - cpuBefore, cpuAfter - cpuBefore); // between them, across a wrap too
    }

    // A sleep of 200 ms: real time passes, hardly any CPU time.
    const long ms0 = system.milliseconds();
    const int cpu0 = system.threadCpuTime();
    ::usleep(200000);
    const long slept = system.milliseconds() - ms0;
    EXPECT_GE(slept, 200);
    EXPECT_LT(slept, 2000);
    EXPECT_LT(system.threadCpuTime() - cpu0, 200); // 20 ms

    // A spin of 100 ms of the thread's CPU time: 1000 units, and as much real time.
    const long ms1 = system.milliseconds();
    const int cpu1 = system.threadCpuTime();
    SpinCpu(100000000);
    const int spun = system.threadCpuTime() - cpu1;
    EXPECT_GE(spun, 999);
    EXPECT_LE(spun, 1010);
    EXPECT_GE(system.milliseconds() - ms1, 99);
}

namespace
{
ZEQKelMethodName* gRealMethod = nullptr;
}

TEST(TraceRealClocks, ExitLineAndOwnTimeOfASleepAndASpin)
{
    const int timing = detail::SetPrintTiming(1);
    static const ZEQKelSourceFile file(SelectedPath());
    ZEQKelMethodName method("Real", "Clock", file);
    gRealMethod = &method;
    const std::string output = StandardOutputOf(
        []
        {
            ZEQKelTrace trace(*gRealMethod);
            ::usleep(150000);
            SpinCpu(100000000);
        });
    detail::SetPrintTiming(0); // no summary from this record at its end
    detail::SetPrintTiming(timing);
    const std::string exit = "ZEQ-D-Kel - Real::Clock (elapsed ";
    const std::size_t at = output.find(exit);
    ASSERT_NE(at, std::string::npos) << output;
    std::size_t figure = at + exit.size();
    double elapsed = 0, user = 0;
    ASSERT_TRUE(ReadSeconds(output, figure, &elapsed) && ReadText(output, figure, " [s], user ") &&
                ReadSeconds(output, figure, &user))
        << output;
    EXPECT_GE(elapsed, 0.249) << output;
    EXPECT_LT(elapsed, 5.0) << output;
    EXPECT_GE(user, 0.0999) << output;
    EXPECT_LE(user, 0.12) << output;
    EXPECT_GE(method.Time(), 999);
    EXPECT_LE(method.Time(), 1200);
    EXPECT_EQ(method.Count(), 1);
}

namespace
{
ZEQKelMethodName* gDeepMethod = nullptr;
void Recurse(int levels)
{
    ZEQKelTrace trace(*gDeepMethod);
    gFakeCpuTime += 1;
    if (levels > 1)
        Recurse(levels - 1);
}
} // namespace

TEST_F(TraceClockTest, CallsDeeperThanTheKeptStackCountOnTheirCallersPath)
{
    // 1030 nested calls: the first 1024 are events; on the folded paths the
    // deeper ones are callees of the call at depth 1024.
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json"), folded = dir.File("f.folded");
    static const ZEQKelSourceFile source(SelectedPath());
    ZEQKelMethodName method(nullptr, "R", source);
    gDeepMethod = &method;
    ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), folded.c_str()));
    StandardOutputOf([] { Recurse(1030); });
    detail::FinishTraceOutputs();
    detail::SetPrintTiming(0);
    EventFile file;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), file));
    EXPECT_EQ(file.calls.size(), 1000u); // the method's reported calls
    const auto paths = ReadFolded(ReadWholeFile(folded));
    std::string path1024 = "R";
    for (int i = 1; i < 1024; ++i)
        path1024 += ";R";
    std::map<std::string, long long> expected;
    for (int depth = 1; depth <= 1024; ++depth)
        expected[path1024.substr(0, 2 * depth - 1)] = 100;
    expected[path1024 + ";R"] = 600; // six calls deeper, one unit each
    EXPECT_EQ(paths, expected);
}

TEST(TraceNames, NullTextsNameAndPrintNothing)
{
    const std::string output = StandardOutputOf(
        []
        {
            static const ZEQKelSourceFile unnamed(nullptr);
            std::printf("file [%s] %d\n", unnamed.Name(), ZEQKelSourceFile::Assertion::Count());
            unnamed.FireAssertion(nullptr, 3).msg(nullptr)->print(1, nullptr)->dummy();
            ZEQKelDebugBreak(nullptr);
            AbortProcCAA(nullptr);
            const ZEQKelMethodName method("Cls", nullptr, unnamed);
            std::printf("name [%s] method %s file [%s]\n", method.Name(),
                        method.MethodName() ? "set" : "null", method.FileName());
            std::printf("count %d\n", ZEQKelSourceFile::Assertion::Count());
        });
    EXPECT_EQ(output, "file [] 0\nname [Cls::] method null file []\ncount 0\n");
}

TEST_F(TraceClockTest, PathsBeyondTheTableAreAddedUpOnOneLine)
{
    // 9000 methods at top level, one unit each: 8190 paths fit the table
    // (two of its places are its own), the others share one line.
    zeqkel_test::TempDir dir;
    const std::string folded = dir.File("f.folded");
    static const ZEQKelSourceFile quiet("ZEQTest/Quiet.cpp");
    static char names[9000][16];
    std::vector<std::unique_ptr<ZEQKelMethodName>> methods;
    for (int i = 0; i < 9000; ++i)
    {
        std::snprintf(names[i], sizeof names[i], "M%d", i);
        methods.push_back(std::make_unique<ZEQKelMethodName>("Many", names[i], quiet));
    }
    detail::SetPrintTiming(0);
    ASSERT_TRUE(detail::StartTraceOutputs(nullptr, folded.c_str()));
    for (int round = 0; round < 2; ++round) // the second round finds every path again
        for (const auto& method : methods)
        {
            ZEQKelTrace trace(*method);
            gFakeCpuTime += 1;
        }
    detail::FinishTraceOutputs();
    const auto paths = ReadFolded(ReadWholeFile(folded));
    ASSERT_EQ(paths.size(), 8191u);
    for (int i = 0; i < 8190; ++i)
        EXPECT_EQ(paths.at("Many::M" + std::to_string(i)), 200) << i;
    EXPECT_EQ(paths.at("[further call paths]"), (9000 - 8190) * 2 * 100);

    // The next file starts with an empty table and nothing further.
    ASSERT_TRUE(detail::StartTraceOutputs(nullptr, folded.c_str()));
    {
        ZEQKelTrace trace(*methods[8500]);
        gFakeCpuTime += 3;
    }
    detail::FinishTraceOutputs();
    EXPECT_EQ(ReadWholeFile(folded), "Many::M8500 300\n");
}

// A thread's name event carries the name the program gave it, however short,
// and "thread <id>" for one it left with the program's name.
TEST_F(TraceClockTest, ThreadsAreNamedAsTheProgramNamedThem)
{
    zeqkel_test::TempDir dir;
    const std::string events = dir.File("e.json");
    detail::SetPrintTiming(0);
    static const ZEQKelSourceFile file(SelectedPath());
    static ZEQKelMethodName method(nullptr, "Work", file);
    const std::size_t programLength = std::min<std::size_t>(std::strlen(program_invocation_short_name), 15);
    const std::string sameLength(programLength, program_invocation_short_name[0] == 'x' ? 'y' : 'x');
    // The program's name and one more byte, or, where it fills the 15 bytes,
    // with its last byte changed.
    const std::string prefixed = programLength < 15
                                     ? std::string(program_invocation_short_name, programLength) + "2"
                                     : std::string(program_invocation_short_name, 14) + "_";
    struct Case
    {
        std::string given; // empty: none given
        long tid;
    } cases[] = {{"w", 0}, {sameLength, 0}, {prefixed, 0}, {"", 0}};
    ASSERT_TRUE(detail::StartTraceOutputs(events.c_str(), nullptr));
    for (Case& c : cases)
    {
        std::thread thread(
            [&c]
            {
                if (!c.given.empty())
                    ::pthread_setname_np(::pthread_self(), c.given.c_str());
                c.tid = static_cast<long>(::syscall(SYS_gettid));
                ZEQKelTrace trace(method);
            });
        thread.join();
    }
    detail::FinishTraceOutputs();
    EventFile parsed;
    ASSERT_NO_FATAL_FAILURE(CheckEventFile(ReadWholeFile(events), parsed));
    // A thread given no name has its process's name from the system: the
    // program's, or, under a tool that runs the program (a memory checker),
    // the tool's, which is then a name of its own.
    char inherited[16] = {};
    ::pthread_getname_np(::pthread_self(), inherited, sizeof inherited);
    const bool programsName = std::string(inherited) == std::string(program_invocation_short_name, programLength);
    for (const Case& c : cases)
    {
        const std::string unnamed = programsName ? "thread " + std::to_string(c.tid) : std::string(inherited);
        const std::string expected = c.given.empty() ? unnamed : c.given;
        EXPECT_EQ(parsed.threadNames[c.tid], expected) << c.given;
    }
}

namespace
{

// A seeded random call tree of a few methods, and the folded stacks a simple
// model expects from it.
struct RandomTree
{
    std::vector<std::unique_ptr<ZEQKelMethodName>> methods;
    std::vector<std::string> names;
    std::map<std::string, long long> expected; // path -> own microseconds
    unsigned int state = 12345;

    unsigned int Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }

    // One call of a random method under `path`, with random callees.
    void Call(const std::string& path, int depth)
    {
        const std::size_t which = Next() % methods.size();
        const std::string here = path.empty() ? names[which] : path + ";" + names[which];
        ZEQKelTrace trace(*methods[which]);
        const int before = static_cast<int>(Next() % 3), after = static_cast<int>(Next() % 3);
        gFakeCpuTime += before;
        const unsigned int callees = depth < 7 ? Next() % 4 : 0;
        for (unsigned int i = 0; i < callees; ++i)
            Call(here, depth + 1);
        gFakeCpuTime += after;
        expected[here] += 100LL * (before + after);
    }
};

} // namespace

TEST_F(TraceClockTest, FoldedStacksOfARandomCallTreeMatchAModel)
{
    zeqkel_test::TempDir dir;
    const std::string folded = dir.File("f.folded");
    static const ZEQKelSourceFile quiet("ZEQTest/Quiet.cpp");
    static char names[40][16];
    RandomTree tree;
    for (int i = 0; i < 40; ++i)
    {
        std::snprintf(names[i], sizeof names[i], "F%d", i);
        tree.methods.push_back(std::make_unique<ZEQKelMethodName>(nullptr, names[i], quiet));
        tree.names.push_back(names[i]);
    }
    detail::SetPrintTiming(0);
    ASSERT_TRUE(detail::StartTraceOutputs(nullptr, folded.c_str()));
    for (int i = 0; i < 300; ++i)
        tree.Call("", 1);
    detail::FinishTraceOutputs();
    for (auto it = tree.expected.begin(); it != tree.expected.end();)
        it = it->second == 0 ? tree.expected.erase(it) : std::next(it);
    ASSERT_GT(tree.expected.size(), 2000u); // enough paths to share index places
    ASSERT_LT(tree.expected.size(), 8000u); // and all of them in the table
    EXPECT_EQ(ReadFolded(ReadWholeFile(folded)), tree.expected);
}
