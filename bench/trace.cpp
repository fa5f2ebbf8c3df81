// The cost of one traced call: untraced (the stack and the count only), with
// the event file, with the folded stacks. Peers: what a developer writes by
// hand for the same output, a scope that reads the thread's CPU clock at both
// ends and, for the timeline, also the steady clock, printing the text lines
// and the event with printf and fprintf.
//
// Linked with the library's objects, not the shared library, to switch the
// files on and off between benchmarks (they are read from the environment at
// load otherwise). Reported calls print their text lines; those go to
// /dev/null while a benchmark runs.
#include "BenchSupport.h"

#include "ZEQKelTrace.h"
#include "ZEQKelTraceInternal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const ZEQKelSourceFile cQuietFile("ZEQBench/Quiet.cpp");

// A file that the environment's trace filter selects.
const ZEQKelSourceFile& SelectedFile()
{
    static std::string path = std::string("ZEQBench/") + detail::TraceFilter() + ".cpp";
    static const ZEQKelSourceFile file(path.c_str());
    return file;
}

// Standard output to /dev/null while the object lives.
class QuietOutput
{
public:
    QuietOutput()
    {
        std::fflush(stdout);
        mSaved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        ::dup2(mSaved, 1);
        ::close(mSaved);
    }

private:
    int mSaved;
};

// Records of one method, each good for 1000 reported calls: a new one is
// made in place when the one in use is spent.
class ReportedMethod
{
public:
    explicit ReportedMethod(const ZEQKelSourceFile& file) : mFile(file) { Renew(); }
    ~ReportedMethod() { Record().~ZEQKelMethodName(); }
    ZEQKelMethodName& Next()
    {
        if (++mCalls > 1000)
            Renew();
        return Record();
    }

private:
    ZEQKelMethodName& Record() { return *std::launder(reinterpret_cast<ZEQKelMethodName*>(mStorage)); }
    void Renew()
    {
        if (mCalls != 0)
            Record().~ZEQKelMethodName();
        new (mStorage) ZEQKelMethodName("Bench", "Step", mFile);
        mCalls = 1;
    }
    const ZEQKelSourceFile& mFile;
    alignas(ZEQKelMethodName) unsigned char mStorage[sizeof(ZEQKelMethodName)];
    int mCalls = 0;
};

std::string ScratchFile(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/zeqkel-bench-" + name;
}

void Call_ZEQKel(benchmark::State& state)
{
    static ZEQKelMethodName method("Bench", "Quiet", cQuietFile);
    for (auto _ : state)
    {
        ZEQKelTrace trace(method);
        benchmark::ClobberMemory();
    }
}

// The thread's CPU time in microseconds, as the library reads it.
long long ThreadCpuMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

// The CPU time of a scope by hand: the thread's CPU clock at both ends.
void Call_clock(benchmark::State& state)
{
    long long total = 0;
    for (auto _ : state)
    {
        const long long start = ThreadCpuMicroseconds();
        benchmark::ClobberMemory();
        total += ThreadCpuMicroseconds() - start;
    }
    benchmark::DoNotOptimize(total);
}

void FoldedCall_ZEQKel(benchmark::State& state)
{
    static ZEQKelMethodName outer("Bench", "Outer", cQuietFile);
    static ZEQKelMethodName inner("Bench", "Inner", cQuietFile);
    const std::string folded = ScratchFile("timing.folded");
    detail::StartTraceOutputs(nullptr, folded.c_str());
    {
        ZEQKelTrace outerTrace(outer);
        for (auto _ : state)
        {
            ZEQKelTrace trace(inner);
            benchmark::ClobberMemory();
        }
    }
    detail::FinishTraceOutputs();
    std::remove(folded.c_str());
}

// Reported calls: the text lines, and with the file the events too.
void ReportedCall(benchmark::State& state, bool events)
{
    const std::string file = ScratchFile("trace.json");
    if (events)
        detail::StartTraceOutputs(file.c_str(), nullptr);
    {
        QuietOutput quiet;
        ReportedMethod method(SelectedFile());
        for (auto _ : state)
        {
            ZEQKelTrace trace(method.Next());
            benchmark::ClobberMemory();
        }
    }
    detail::FinishTraceOutputs();
    std::remove(file.c_str());
}

void ReportedCall_ZEQKel(benchmark::State& state)
{
    ReportedCall(state, false);
}

void EventCall_ZEQKel(benchmark::State& state)
{
    ReportedCall(state, true);
}

// The same lines and event written by hand.
void EventCall_fprintf(benchmark::State& state)
{
    const std::string name = ScratchFile("peer.json");
    FILE* file = std::fopen(name.c_str(), "w");
    if (!file)
    {
        state.SkipWithError("no scratch file");
        return;
    }
    const auto origin = std::chrono::steady_clock::now();
    {
        QuietOutput quiet;
        for (auto _ : state)
        {
            const long long cpuStart = ThreadCpuMicroseconds();
            std::printf("ZEQ-D-Kel + %s\n", "Bench::Step");
            const auto start = std::chrono::steady_clock::now();
            benchmark::ClobberMemory();
            const auto end = std::chrono::steady_clock::now();
            const long long cpu = ThreadCpuMicroseconds() - cpuStart;
            std::printf("ZEQ-D-Kel - %s (elapsed %.3f [s], user %.3f [s])\n", "Bench::Step",
                        std::chrono::duration<double>(end - start).count(), cpu * 1e-6);
            using std::chrono::duration_cast;
            using std::chrono::microseconds;
            std::fprintf(file,
                         ",\n{\"name\":\"%s\",\"ph\":\"X\",\"pid\":%d,\"tid\":%d,\"ts\":%lld,"
                         "\"dur\":%lld,\"args\":{\"file\":\"%s\",\"self_cpu_us\":%lld,"
                         "\"thread_cpu_us\":%lld}}",
                         "Bench::Step", 1, 1,
                         static_cast<long long>(duration_cast<microseconds>(start - origin).count()),
                         static_cast<long long>(duration_cast<microseconds>(end - start).count()),
                         "ZEQBench/Bench.cpp", cpu, cpu);
        }
    }
    std::fclose(file);
    std::remove(name.c_str());
}

BENCHMARK(Call_ZEQKel)->Name("Call/ZEQKel");
BENCHMARK(Call_clock)->Name("Call/clock");
BENCHMARK(FoldedCall_ZEQKel)->Name("FoldedCall/ZEQKel");
BENCHMARK(Call_clock)->Name("FoldedCall/clock");
BENCHMARK(ReportedCall_ZEQKel)->Name("ReportedCall/ZEQKel");
BENCHMARK(EventCall_ZEQKel)->Name("EventCall/ZEQKel");
BENCHMARK(EventCall_fprintf)->Name("EventCall/fprintf");

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
