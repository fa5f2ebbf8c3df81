// The pointer vector against std::vector<void*>, side by side in one run:
// appending 10 million pointers to an empty vector, and inserting at the front
// of a vector of 20,000 pointers (each insertion is undone by pop_back, so the
// size stays). After the table a summary prints, for each pair, how many
// times longer std::vector takes than the library: above 1, the library is
// faster.
#include "ZEQKelVector.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kPushes = 10000000;
constexpr int kFrontSize = 20000;

void* Pointer(std::uintptr_t i)
{
    return reinterpret_cast<void*>(i * 8);
}

void PushBack_ZEQKel(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZEQKelPVoidVector v;
        for (int i = 0; i < kPushes; ++i)
            v.push_back(Pointer(static_cast<std::uintptr_t>(i)));
        benchmark::DoNotOptimize(v.begin());
    }
    state.SetItemsProcessed(state.iterations() * kPushes);
}

void PushBack_std(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<void*> v;
        for (int i = 0; i < kPushes; ++i)
            v.push_back(Pointer(static_cast<std::uintptr_t>(i)));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kPushes);
}

void FrontInsert_ZEQKel(benchmark::State& state)
{
    ZEQKelPVoidVector v(kFrontSize, Pointer(1));
    v.reserve(kFrontSize + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v.insert(v.begin(), Pointer(2)));
        v.pop_back();
    }
}

void FrontInsert_std(benchmark::State& state)
{
    std::vector<void*> v(kFrontSize, Pointer(1));
    v.reserve(kFrontSize + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&*v.insert(v.begin(), Pointer(2)));
        v.pop_back();
    }
}

// Several rounds each, so that no side pays alone for the first touch of the
// heap's pages.
BENCHMARK(PushBack_ZEQKel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(PushBack_std)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(FrontInsert_ZEQKel);
BENCHMARK(FrontInsert_std);

// Keeps the time of every run for the summary of ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // "X_std" against "X_ZEQKel".
    void PrintRatios() const
    {
        std::printf("\nratios (std time / library time; above 1: the library is faster)\n");
        for (const auto& [name, time] : mTimes)
        {
            const std::size_t mark = name.find("_ZEQKel");
            if (mark == std::string::npos || time <= 0)
                continue;
            const auto peer = mTimes.find(name.substr(0, mark) + "_std" + name.substr(mark + 7));
            if (peer != mTimes.end())
                std::printf("  %-14s %7.2f\n", name.substr(0, mark).c_str(), peer->second / time);
        }
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
