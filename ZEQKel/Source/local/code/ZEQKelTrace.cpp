// Diagnostics for the library's callers: source-file objects, assertion
// reports, debugger breaks, method tracing and timing.
//
// All state is process-wide and unsynchronised (callers diagnose one thread at
// a time). The settings are read from the environment once, by the first
// source-file object built in the process, and only read afterwards.
//
// Tracing keeps a stack of the open ZEQKelTrace objects by linking each to its
// parent (no storage of its own), composes names in one shared buffer and
// prints with printf: nothing in it allocates. Its clocks sit behind function
// pointers (ZEQKelTraceInternal.h) so that the suite can drive them with
// chosen values. The trace event file and the folded stacks are written by
// ZEQKelTraceOutput.cpp through two hooks, called only while one is on.
#include "ZEQKelTrace.h"

#include "ZEQKelTraceInternal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const char cDiagnosticPrefix[] = "ZEQ-D-Kel ";

// The process-wide diagnostic settings: written once, when the first source
// file object is built, and only read afterwards.
struct DiagnosticSettings
{
    bool environmentRead = false;
    char breakName[64] = "";
    char traceFilter[100] = "this filename should not exist";
    int printTiming = 0;
    int disableAssertions = 0;
};

DiagnosticSettings gSettings;

// Copies at most `capacity - 1` bytes and always terminates.
void CopyCut(char* target, std::size_t capacity, const char* value)
{
    std::strncpy(target, value, capacity - 1);
    target[capacity - 1] = '\0';
}

void ProgramEndHook()
{
    ZEQKelDebugBreak("ProgramEnd");
}

void FinishTraceOutputsAtExit()
{
    detail::FinishTraceOutputs();
}

void ReadEnvironmentOnce()
{
    if (gSettings.environmentRead)
        return;
    gSettings.environmentRead = true;

    if (const char* value = std::getenv("ZEQKelDebugBreak"))
    {
        CopyCut(gSettings.breakName, sizeof gSettings.breakName, value);
        std::printf("%sBreak at '%s'\n", cDiagnosticPrefix, gSettings.breakName);
    }
    if (const char* value = std::getenv("ZEQKelTrace"))
    {
        CopyCut(gSettings.traceFilter, sizeof gSettings.traceFilter, value);
        std::printf("%sTrace methods from files with '%s' in path\n", cDiagnosticPrefix, value);
    }
    if (std::getenv("ZEQKelPrintTiming"))
    {
        std::printf("%sTime measurement enabled\n", cDiagnosticPrefix);
        gSettings.printTiming = 1;
    }
    if (const char* value = std::getenv("ZEQKelDisableAssertions"))
        gSettings.disableAssertions = std::atoi(value);

    std::atexit(ProgramEndHook);
    // Registered after the program-end hook, so run before it: after the
    // callers' method records have printed their summaries.
    if (detail::StartTraceOutputs(std::getenv("ZEQKelTraceFile"), std::getenv("ZEQKelTimingFolded")))
        std::atexit(FinishTraceOutputsAtExit);
}

bool AssertionsEnabled()
{
    return gSettings.disableAssertions == 0;
}

// A debugger is attached when the kernel names a tracer for this process.
// Reads /proc directly: no allocation, no stdio state.
bool DebuggerAttached()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    std::size_t used = 0;
    for (;;)
    {
        ssize_t got = ::read(fd, buffer + used, sizeof buffer - 1 - used);
        if (got <= 0)
            break;
        used += static_cast<std::size_t>(got);
        if (used == sizeof buffer - 1)
            break;
    }
    ::close(fd);
    buffer[used] = '\0';
    const char* field = std::strstr(buffer, "TracerPid:");
    if (!field)
        return false;
    return std::atoi(field + std::strlen("TracerPid:")) != 0;
}

} // namespace

// The settings above are constant-initialised, so any file's object may be the
// first to read the environment, this one included.
static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelTrace.cpp");

ZEQKelSourceFile::ZEQKelSourceFile(const char* path) : mName(""), mShouldTrace(0)
{
    if (path)
    {
        const char* from = std::strstr(path, "ZEQ");
        mName = from ? from : path;
    }
    ReadEnvironmentOnce();
    mShouldTrace = std::strstr(mName, gSettings.traceFilter) ? 1000u : 0u;
}

int ZEQKelSourceFile::PrintAssertion(const char* text, int line) const
{
    Assertion report(*this, line, text);
    return 1;
}

const ZEQKelSourceFile::Assertion ZEQKelSourceFile::FireAssertion(const char* text, int line) const
{
    return Assertion(*this, line, text);
}

int ZEQKelSourceFile::Assertion::count = 0;

ZEQKelSourceFile::Assertion::Assertion(const ZEQKelSourceFile& file, int line, const char* text)
    : mLinkA(this), mLinkB(this)
{
    ++count;
    if (text && AssertionsEnabled())
    {
        std::printf("\nZEQ-E-Kel Assertion failed in %s(%d)\n", file.Name(), line);
        std::printf("%c          %s\n", 7, text);
    }
}

ZEQKelSourceFile::Assertion::Assertion(const Assertion&) : mLinkA(this), mLinkB(this)
{
    ++count;
}

ZEQKelSourceFile::Assertion::~Assertion()
{
    if (--count == 0 && AssertionsEnabled())
        ZEQKelDebugBreak("ASSERT");
    mLinkA = nullptr;
    mLinkB = nullptr;
}

namespace
{
const char cValueIndent[] = "              "; // 14 spaces
}

#define ZEQKEL_PRINT_VALUE(format)                                                                 \
    do                                                                                             \
    {                                                                                              \
        if (name && AssertionsEnabled())                                                           \
            std::printf("%s%s = " format "\n", cValueIndent, name, value);                         \
        return this;                                                                               \
    } while (0)

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(int value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%d");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(unsigned int value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%u");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(long value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%ld");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(unsigned long value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%lu");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(const void* value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%p");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(const double& value,
                                                                      const char* name) const
{
    ZEQKEL_PRINT_VALUE("%g");
}

#undef ZEQKEL_PRINT_VALUE

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(const char* value,
                                                                      const char* name) const
{
    if (name && name[0] == '"')
        return msg(value);
    if (name && AssertionsEnabled())
        std::printf("%s%s = %s\n", cValueIndent, name, value ? value : "(null)");
    return this;
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::msg(const char* text) const
{
    if (text && AssertionsEnabled())
        std::printf("%s%s\n", cValueIndent, text);
    return this;
}

void ZEQKelDebugBreak(const char* name)
{
    if (!name || std::strcmp(name, gSettings.breakName) != 0)
        return;
    if (!DebuggerAttached())
        return;
    std::fflush(stdout); // the debugger's user sees every line before the stop
    std::raise(SIGTRAP);
}

void AbortProcCAA(const char*) {}

// ---- method tracing -------------------------------------------------------

namespace
{

// Real elapsed time in milliseconds. A monotonic clock: the C library's clock()
// counts processor time on this platform, not real time.
long SystemMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000L + static_cast<long>(now.tv_nsec / 1000000L);
}

// The calling thread's kernel plus user time, in units of 100 microseconds:
// nanoseconds to 100-nanosecond units, then divided by 1000, then kept in the
// low 32 bits as an int (differences of such readings stay correct across a
// wrap, see CpuTimeSince).
int SystemThreadCpuTime()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    const unsigned long long hundredNanoseconds =
        static_cast<unsigned long long>(now.tv_sec) * 10000000ULL +
        static_cast<unsigned long long>(now.tv_nsec) / 100ULL;
    return static_cast<int>(static_cast<unsigned int>(hundredNanoseconds / 1000ULL));
}

// Real elapsed time in microseconds, for the trace event file.
long long SystemMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000L;
}

detail::TraceClocks gClocks = {SystemMilliseconds, SystemThreadCpuTime};
detail::MicrosecondClock gMicroseconds = SystemMicroseconds;

// The stack of open traces: the innermost and the count.
const ZEQKelTrace* gTraceTop = nullptr;
int gTraceDepth = 0;

// Composed names; valid until the next composition (any record).
char gNameBuffer[128];

// CPU time since `start`, in the 32-bit units, computed without signed overflow.
int CpuTimeSince(int start)
{
    const unsigned int now = static_cast<unsigned int>(gClocks.threadCpuTime());
    return static_cast<int>(now - static_cast<unsigned int>(start));
}

const double cCpuUnitsPerSecond = 10000.0;

} // namespace

namespace detail
{

long long TraceMicroseconds()
{
    return gMicroseconds();
}

MicrosecondClock SetTraceMicroseconds(MicrosecondClock clock)
{
    const MicrosecondClock previous = gMicroseconds;
    gMicroseconds = clock ? clock : SystemMicroseconds;
    return previous;
}

TraceClocks SetTraceClocks(TraceClocks clocks)
{
    const TraceClocks previous = gClocks;
    gClocks.milliseconds = clocks.milliseconds ? clocks.milliseconds : SystemMilliseconds;
    gClocks.threadCpuTime = clocks.threadCpuTime ? clocks.threadCpuTime : SystemThreadCpuTime;
    return previous;
}

int SetPrintTiming(int on)
{
    const int previous = gSettings.printTiming;
    gSettings.printTiming = on ? 1 : 0;
    return previous;
}

const char* TraceFilter()
{
    return gSettings.traceFilter;
}

const ZEQKelTrace* CurrentTrace()
{
    return gTraceTop;
}

int CurrentTraceDepth()
{
    return gTraceDepth;
}

} // namespace detail

ZEQKelMethodName::ZEQKelMethodName(const char* className, const char* methodName,
                                   const ZEQKelSourceFile& file)
    : mTracesLeft(file.ShouldTrace()), mClassName(className), mMethodName(methodName), mFile(&file),
      mTime(0), mCount(0)
{
}

ZEQKelMethodName::~ZEQKelMethodName()
{
    if (gSettings.printTiming && mTime != 0)
        std::printf("%s%s : %.3f [s] (%dx called)\n", cDiagnosticPrefix, Name(),
                    mTime / cCpuUnitsPerSecond, mCount);
}

const char* ZEQKelMethodName::Name() const
{
    if (!mClassName)
        return mMethodName ? mMethodName : "";
    std::snprintf(gNameBuffer, sizeof gNameBuffer, "%.60s::%.60s", mClassName,
                  mMethodName ? mMethodName : "");
    return gNameBuffer;
}

const char* ZEQKelMethodName::FileName() const
{
    return mFile ? mFile->Name() : "";
}

ZEQKelTrace::ZEQKelTrace(ZEQKelMethodName& method)
    : mMethod(&method), mParent(gTraceTop), mStartTicks(0), mStartTime(gClocks.threadCpuTime()),
      mChildTime(0), mEntryPrinted(false)
{
    gTraceTop = this;
    ++gTraceDepth;
    ++method.mCount;
    if (method.mTracesLeft != 0)
    {
        --method.mTracesLeft;
        const char* name = method.Name();
        std::printf("%s+%*s%s\n", cDiagnosticPrefix, gTraceDepth, "", name);
        ZEQKelDebugBreak(name);
        mEntryPrinted = true;
        mStartTicks = gClocks.milliseconds();
    }
    if (detail::gTraceOutputsOn)
        detail::TraceOpened(&method, method.mClassName, method.mMethodName, gTraceDepth,
                            mEntryPrinted);
}

ZEQKelTrace::~ZEQKelTrace()
{
    const int spent = CpuTimeSince(mStartTime); // callees included
    const bool outputs = detail::gTraceOutputsOn;
    if ((gSettings.printTiming || outputs) && mParent)
        mParent->mChildTime += spent;
    const int own = spent - mChildTime;
    if (gSettings.printTiming)
        mMethod->mTime += own;
    const char* name = nullptr;
    if (mEntryPrinted)
    {
        const long elapsed = gClocks.milliseconds() - mStartTicks;
        name = Name();
        std::printf("%s-%*s%s (elapsed %.3f [s], user %.3f [s])\n", cDiagnosticPrefix, gTraceDepth,
                    "", name, elapsed * 0.001, spent / cCpuUnitsPerSecond);
    }
    if (outputs)
        detail::TraceClosed(mMethod, mMethod->mClassName, mMethod->mMethodName, gTraceDepth,
                            mEntryPrinted, spent, own, name,
                            mEntryPrinted ? mMethod->FileName() : nullptr);
    --gTraceDepth;
    gTraceTop = mParent;
    mParent = nullptr;
}

void ZEQKelTrace::ShowCallStack() const
{
    std::printf("\nCallStack:\n");
    for (const ZEQKelTrace* trace = this; trace; trace = trace->mParent)
        std::printf("  %s\n", trace->Name());
    std::printf("\n");
}

long ZEQKelPrintIfNotZero::operator=(long value)
{
    mValue = value;
    if (value != 0)
    {
        // The decimal form is the whole long; the hexadecimal one the 32-bit
        // pattern of a status code, so negative codes show their two's complement.
        std::printf("%s%s = %ld (%08X) in %s\n", cDiagnosticPrefix, "HRESULT", value,
                    static_cast<unsigned int>(static_cast<unsigned long>(value) & 0xFFFFFFFFUL),
                    mTrace ? mTrace->Name() : "");
        ZEQKelDebugBreak("HRESULT");
    }
    return mValue;
}
