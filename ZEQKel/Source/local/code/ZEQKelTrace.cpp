#include "ZEQKelTrace.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

#define ZEQKEL_PRINT_VALUE(format)                                                                \
    do                                                                                            \
    {                                                                                             \
        if (name && AssertionsEnabled())                                                          \
            std::printf("%s%s = " format "\n", cValueIndent, name, value);                        \
        return this;                                                                              \
    } while (0)

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(int value, const char* name) const
{
    ZEQKEL_PRINT_VALUE("%d");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(unsigned int value,
                                                                     const char* name) const
{
    ZEQKEL_PRINT_VALUE("%u");
}

const ZEQKelSourceFile::Assertion* ZEQKelSourceFile::Assertion::print(long value, const char* name) const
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
