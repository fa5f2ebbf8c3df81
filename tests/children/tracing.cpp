// Child program for method tracing: run with "ZEQKelTrace" and
// "ZEQKelPrintTiming" set by the test, which reads its standard output.
//   tracing tree     a call tree: traced and untraced files, a call stack
//   tracing names    records with a null, an empty and a 70-character class name
//   tracing limit    one method called 1002 times
//   tracing status   status codes 0, positive, negative, beyond 32 bits
//   tracing spin     methods that use measurable CPU time, for the summaries
//   tracing threads  a call tree on the main thread and on two more threads,
//                    one after the other; prints "thread <id>" for each
//   tracing abort    many calls, then an abort inside a traced call
//   tracing abort-late  three calls and one of 300 ms, then the abort
#include "ZEQKel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

static const ZEQKelSourceFile cThisFile("/home/user/ZEQProduct/src/TraceDemo.cpp");
// A second file of the product that the filter "TraceDemo" does not select.
static const ZEQKelSourceFile cQuietFile("/home/user/ZEQProduct/src/Quiet.cpp");

namespace
{

void Leaf()
{
    static ZEQKelMethodName method("Model", "Leaf", cThisFile);
    ZEQKelTrace trace(method);
    trace.ShowCallStack();
}

void Untraced()
{
    static ZEQKelMethodName method("Quiet", "Relay", cQuietFile);
    ZEQKelTrace trace(method);
    Leaf();
}

void Root()
{
    static ZEQKelMethodName method("Model", "Root", cThisFile);
    ZEQKelTrace trace(method);
    Untraced();
    Leaf();
}

void Names()
{
    static const char longClass[] =
        "ClassNameOfSeventyCharacters_01234567890123456789012345678901234567890";
    static_assert(sizeof longClass == 71, "a class name of 70 characters");
    static ZEQKelMethodName nullClass(nullptr, "Plain", cThisFile);
    static ZEQKelMethodName emptyClass(ClassName(), "Free", cThisFile);
    static ZEQKelMethodName longName(longClass, "Run", cThisFile);
    static ZEQKelMethodName nothing(nullptr, nullptr, cThisFile);
    // One name per call: composed names share one buffer.
    for (const ZEQKelMethodName* record : {&nullClass, &emptyClass, &longName, &nothing})
        std::printf("name [%s]\n", record->Name());
    std::printf("method %s file %s\n", longName.MethodName(), longName.FileName());
    ZEQKelTrace outer(emptyClass);
    ZEQKelTrace inner(longName);
}

void Counted()
{
    static ZEQKelMethodName method("Model", "Counted", cThisFile);
    ZEQKelTrace trace(method);
    if (method.Count() == 1002)
        std::printf("count %d\n", method.Count());
}

void Status()
{
    static ZEQKelMethodName method("Model", "Open", cThisFile);
    ZEQKelTrace trace(method);
    ZEQKelPrintIfNotZero status(trace);
    std::printf("initial %ld\n", static_cast<long>(status));
    // The last value is 2^32 + 5 with a 64-bit long, 5 with a 32-bit one.
    const long values[] = {0, 42, -2147024894L, static_cast<long>(0x100000005LL)};
    for (long value : values)
    {
        long returned = (status = value);
        std::printf("returned %ld stored %ld\n", returned, static_cast<long>(status));
    }
}

// Uses at least `milliseconds` of the thread's CPU time.
void Burn(long milliseconds)
{
    timespec start{}, now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L <
           milliseconds);
}

void SpinInner()
{
    static ZEQKelMethodName method("Spin", "Inner", cThisFile);
    ZEQKelTrace trace(method);
    Burn(3);
}

void SpinOuter()
{
    static ZEQKelMethodName method("Spin", "Outer", cThisFile);
    ZEQKelTrace trace(method);
    Burn(3);
    SpinInner();
    SpinInner();
}

void PrintThreadId()
{
    std::printf("thread %ld\n", static_cast<long>(::syscall(SYS_gettid)));
}

// A call tree with CPU time and real time in it: Outer burns and sleeps and
// calls Inner twice, as Spin::Outer does.
void Work()
{
    static ZEQKelMethodName method("Work", "Step", cThisFile);
    ZEQKelTrace trace(method);
    SpinOuter();
    ::usleep(2000);
    Leaf();
}

void* Worker(void* name)
{
    if (name)
        ::pthread_setname_np(::pthread_self(), static_cast<const char*>(name));
    PrintThreadId();
    Work();
    return nullptr;
}

// Tracing is used by one thread at a time: each thread runs its calls and
// ends before the next starts.
void Threads()
{
    PrintThreadId();
    Work();
    static char named[] = "solver";
    for (char* name : {named, static_cast<char*>(nullptr)})
    {
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, Worker, name) != 0)
            return;
        ::pthread_join(thread, nullptr);
    }
}

void Aborting()
{
    static ZEQKelMethodName method("Model", "Abort", cThisFile);
    ZEQKelTrace trace(method);
    std::fflush(stdout);
    std::abort();
}

// Enough events to fill the event file's buffer several times, then an abort
// with calls open.
void Abort()
{
    static ZEQKelMethodName method("Model", "Busy", cThisFile);
    ZEQKelTrace trace(method);
    for (int i = 0; i < 1000; ++i)
        Counted();
    Aborting();
}

// Too few events to fill the buffer: the slow call's end writes them.
void AbortLate()
{
    static ZEQKelMethodName method("Model", "Busy", cThisFile);
    ZEQKelTrace trace(method);
    for (int i = 0; i < 3; ++i)
        Counted();
    {
        static ZEQKelMethodName slow("Model", "Slow", cThisFile);
        ZEQKelTrace slowTrace(slow);
        ::usleep(300000);
    }
    Aborting();
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "tree") == 0)
        Root();
    else if (std::strcmp(mode, "names") == 0)
        Names();
    else if (std::strcmp(mode, "limit") == 0)
        for (int i = 0; i < 1002; ++i)
            Counted();
    else if (std::strcmp(mode, "status") == 0)
        Status();
    else if (std::strcmp(mode, "spin") == 0)
        SpinOuter();
    else if (std::strcmp(mode, "threads") == 0)
        Threads();
    else if (std::strcmp(mode, "abort") == 0)
        Abort();
    else if (std::strcmp(mode, "abort-late") == 0)
        AbortLate();
    std::printf("end\n");
    return 0;
}
