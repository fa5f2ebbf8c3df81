// The typed hash set against std::unordered_set<int>, side by side in one run,
// on 1 million distinct pseudo-random ints: inserting them all into an empty
// set, finding each of them, erasing each of them, and the cost of one rehash
// of a full set to the next bucket count (reported per node). After the table
// a summary prints, for each pair, how many times longer std::unordered_set
// takes than the library: above 1, the library is faster.
#include "ZEQKelHashMap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

constexpr int kKeys = 1000000;

const std::vector<int>& Keys()
{
    static const std::vector<int> keys = []
    {
        std::unordered_set<int> seen;
        std::vector<int> out;
        std::mt19937 random(20261222);
        while (out.size() < static_cast<std::size_t>(kKeys))
        {
            const int key = static_cast<int>(random());
            if (seen.insert(key).second)
                out.push_back(key);
        }
        return out;
    }();
    return keys;
}

template <typename Set> Set Filled()
{
    Set set;
    for (int key : Keys())
        set.insert(key);
    return set;
}

using LibrarySet = ZEQKelHashSet<int>;
using StdSet = std::unordered_set<int>;

// Destroying the filled set is not part of the insertions.
template <typename Set> void Insert(benchmark::State& state)
{
    for (auto _ : state)
    {
        Set set;
        for (int key : Keys())
            set.insert(key);
        benchmark::DoNotOptimize(set.size());
        state.PauseTiming();
        set = Set();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

template <typename Set> void Find(benchmark::State& state)
{
    const Set set = Filled<Set>();
    for (auto _ : state)
    {
        std::size_t found = 0;
        for (int key : Keys())
            found += set.find(key) != set.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

template <typename Set> void Erase(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Set set = Filled<Set>();
        state.ResumeTiming();
        for (int key : Keys())
            set.erase(key);
        benchmark::DoNotOptimize(set.size());
        state.PauseTiming();
        set = Set();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// One rehash of a full set into the next (about twice as many) buckets.
void GrowBuckets(LibrarySet& set)
{
    set.resize(set.bucket_count() + 1);
}
void GrowBuckets(StdSet& set)
{
    set.rehash(set.bucket_count() * 2);
}

template <typename Set> void Rehash(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Set set = Filled<Set>();
        state.ResumeTiming();
        GrowBuckets(set);
        benchmark::DoNotOptimize(set.bucket_count());
        state.PauseTiming();
        set = Set();
        state.ResumeTiming();
    }
    // Nodes per second; the summary turns it into time per node.
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void Insert_ZEQKel(benchmark::State& s)
{
    Insert<LibrarySet>(s);
}
void Insert_std(benchmark::State& s)
{
    Insert<StdSet>(s);
}
void Find_ZEQKel(benchmark::State& s)
{
    Find<LibrarySet>(s);
}
void Find_std(benchmark::State& s)
{
    Find<StdSet>(s);
}
void Erase_ZEQKel(benchmark::State& s)
{
    Erase<LibrarySet>(s);
}
void Erase_std(benchmark::State& s)
{
    Erase<StdSet>(s);
}
void Rehash_ZEQKel(benchmark::State& s)
{
    Rehash<LibrarySet>(s);
}
void Rehash_std(benchmark::State& s)
{
    Rehash<StdSet>(s);
}

// Several rounds each, so that no side pays alone for the first touch of the
// heap's pages.
BENCHMARK(Insert_ZEQKel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Insert_std)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Find_ZEQKel)->Unit(benchmark::kMillisecond);
BENCHMARK(Find_std)->Unit(benchmark::kMillisecond);
BENCHMARK(Erase_ZEQKel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Erase_std)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Rehash_ZEQKel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Rehash_std)->Unit(benchmark::kMillisecond)->MinTime(3.0);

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

    // "X_std" against "X_ZEQKel", with the time per key (times are in
    // milliseconds for 1 million keys).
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
                std::printf("  %-8s %7.2f   (library %6.1f ns per key, std %6.1f ns per key)\n",
                            name.substr(0, mark).c_str(), peer->second / time, time * 1e6 / kKeys,
                            peer->second * 1e6 / kKeys);
        }
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Warm the heap with both kinds of set before anything is timed.
    Filled<LibrarySet>();
    Filled<StdSet>();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
