// The typed hash set against std::unordered_set<int> (and, when it is
// installed, an open-addressing flat set), side by side in one run, on 1
// million distinct pseudo-random ints: inserting them all into an empty set,
// finding each of them, erasing each of them, and the cost of one rehash of a
// full set to the next bucket count (reported per node). At the end it prints
// the heap bytes per element of each full set.
#include "BenchSupport.h"
#include "ZEQKelHashMap.h"

#include <malloc.h>

#include <cstdio>
#include <random>
#include <unordered_set>
#include <vector>

#ifdef ZEQKEL_BENCH_HAVE_ABSL
#include <absl/container/flat_hash_set.h>
#endif

namespace
{

constexpr int cKeys = 1000000;

const std::vector<int>& Keys()
{
    static const std::vector<int> keys = []
    {
        std::unordered_set<int> seen;
        std::vector<int> out;
        std::mt19937 random(20261222);
        while (out.size() < static_cast<std::size_t>(cKeys))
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
#ifdef ZEQKEL_BENCH_HAVE_ABSL
using FlatSet = absl::flat_hash_set<int>;
#endif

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
    state.SetItemsProcessed(state.iterations() * cKeys);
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
    state.SetItemsProcessed(state.iterations() * cKeys);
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
    state.SetItemsProcessed(state.iterations() * cKeys);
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
    state.SetItemsProcessed(state.iterations() * cKeys);
}

// Several rounds each, so that no side pays alone for the first touch of the
// heap's pages. The peers of a workload run right after the library's, so
// that a change in the shared machine's load falls on all sides alike.
#ifdef ZEQKEL_BENCH_HAVE_ABSL
#define ZEQKEL_BENCH_FLAT(Workload, Seconds)                                                       \
    BENCHMARK_TEMPLATE(Workload, FlatSet)                                                          \
        ->Name(#Workload "/absl")                                                                  \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->MinTime(Seconds);
#else
#define ZEQKEL_BENCH_FLAT(Workload, Seconds)
#endif
#define ZEQKEL_BENCH_SIDES(Workload, Seconds)                                                      \
    BENCHMARK_TEMPLATE(Workload, LibrarySet)                                                       \
        ->Name(#Workload "/ZEQKel")                                                                \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->MinTime(Seconds);                                                                        \
    BENCHMARK_TEMPLATE(Workload, StdSet)                                                           \
        ->Name(#Workload "/std")                                                                   \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->MinTime(Seconds);

ZEQKEL_BENCH_SIDES(Insert, 3.0)
ZEQKEL_BENCH_FLAT(Insert, 3.0)
ZEQKEL_BENCH_SIDES(Find, 0.5)
ZEQKEL_BENCH_FLAT(Find, 0.5)
ZEQKEL_BENCH_SIDES(Erase, 3.0)
ZEQKEL_BENCH_FLAT(Erase, 3.0)
ZEQKEL_BENCH_SIDES(Rehash, 3.0)

// The heap in use, as the C library counts it: chunks from its arenas and
// blocks mapped on their own, with their bookkeeping.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <typename Set> double BytesPerElement()
{
    const std::size_t before = HeapInUse();
    const Set* set = new Set(Filled<Set>());
    const double bytes = static_cast<double>(HeapInUse() - before) - sizeof(Set);
    delete set;
    return bytes / cKeys;
}

void PrintMemory()
{
    std::printf("\nheap bytes per element of a full set of %d ints\n", cKeys);
    const double library = BytesPerElement<LibrarySet>();
    const double peer = BytesPerElement<StdSet>();
    std::printf("  ZEQKel  %6.1f\n  std     %6.1f  (ratio %.2f)\n", library, peer, library / peer);
#ifdef ZEQKEL_BENCH_HAVE_ABSL
    const double flat = BytesPerElement<FlatSet>();
    std::printf("  absl    %6.1f  (ratio %.2f)\n", flat, library / flat);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // Warm the heap with both kinds of set before anything is timed.
    Filled<LibrarySet>();
    Filled<StdSet>();
    const int status = zeqkel_bench::RunWithRatioSummary(argc, argv);
    PrintMemory();
    return status;
}
