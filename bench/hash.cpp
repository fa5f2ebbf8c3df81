// The typed hash set against std::unordered_set<int>, side by side in one run,
// on 1 million distinct pseudo-random ints: inserting them all into an empty
// set, finding each of them, erasing each of them, and the cost of one rehash
// of a full set to the next bucket count (reported per node).
#include "BenchSupport.h"
#include "ZEQKelHashMap.h"

#include <random>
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
    // Counted per node: the table's rate is nodes moved per second.
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Several rounds each, so that no side pays alone for the first touch of the
// heap's pages.
BENCHMARK_TEMPLATE(Insert, LibrarySet)
    ->Name("Insert/ZEQKel")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_TEMPLATE(Insert, StdSet)->Name("Insert/std")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(Find, LibrarySet)->Name("Find/ZEQKel")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Find, StdSet)->Name("Find/std")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Erase, LibrarySet)
    ->Name("Erase/ZEQKel")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_TEMPLATE(Erase, StdSet)->Name("Erase/std")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(Rehash, LibrarySet)
    ->Name("Rehash/ZEQKel")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_TEMPLATE(Rehash, StdSet)->Name("Rehash/std")->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    // Warm the heap with both kinds of set before anything is timed.
    Filled<LibrarySet>();
    Filled<StdSet>();
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
