// The integer sort against std::sort, qsort and (when its header is there)
// Boost's pdqsort, on 1,000,000 ints of six shapes; each shape is a pair of
// the summary, with every other sorter a peer. Sorted and reversed input also
// at 16,000,000 ints against std::sort, where a pivot drawn from only part of
// each range would show as a ratio growing with n, and 1,500,000 separate
// ranges of 8 ints, as an element's node numbers are sorted one element at a
// time.
#include "BenchSupport.h"
#include "ZEQKelSortAndSearch.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<boost/sort/pdqsort/pdqsort.hpp>)
#include <boost/sort/pdqsort/pdqsort.hpp>
#define ZEQKEL_BENCH_HAVE_PDQSORT 1
#endif

namespace
{

const std::size_t cElements = 1000000;
const std::size_t cLargeElements = 16000000;
const std::size_t cShortRanges = 1500000;
const int cShortRangeLength = 8;

struct Shape
{
    const char* name;
    std::vector<int> (*make)();
};

std::vector<int> RandomInts()
{
    std::mt19937 random(1);
    std::vector<int> v(cElements);
    for (int& e : v)
        e = static_cast<int>(random());
    return v;
}

std::vector<int> AscendingOf(std::size_t n)
{
    std::vector<int> v(n);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int>(i);
    return v;
}

std::vector<int> Ascending()
{
    return AscendingOf(cElements);
}

std::vector<int> Descending()
{
    std::vector<int> v = Ascending();
    std::reverse(v.begin(), v.end());
    return v;
}

std::vector<int> AscendingLarge()
{
    return AscendingOf(cLargeElements);
}

std::vector<int> DescendingLarge()
{
    std::vector<int> v = AscendingLarge();
    std::reverse(v.begin(), v.end());
    return v;
}

std::vector<int> AllEqual()
{
    return std::vector<int>(cElements, 7);
}

std::vector<int> SixteenValues()
{
    std::mt19937 random(2);
    std::vector<int> v(cElements);
    for (int& e : v)
        e = static_cast<int>(random() % 16);
    return v;
}

// Rising to the middle, then falling.
std::vector<int> OrganPipe()
{
    std::vector<int> v(cElements);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int>(std::min(i, v.size() - 1 - i));
    return v;
}

const Shape cShapes[] = {{"random", RandomInts},       {"sorted", Ascending},
                         {"reversed", Descending},     {"all_equal", AllEqual},
                         {"16_values", SixteenValues}, {"organ_pipe", OrganPipe}};

// Compared with std::sort alone: the other sorters add nothing here but time.
const Shape cLargeShapes[] = {{"sorted_16M", AscendingLarge}, {"reversed_16M", DescendingLarge}};

int CompareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

struct Sorter
{
    const char* name;
    void (*sort)(int* array, int n);
};

const Sorter cSorters[] = {
    {zeqkel_bench::cLibrarySide, [](int* a, int n) { ZEQKelSortInt(a, n); }},
    {"std::sort", [](int* a, int n) { std::sort(a, a + n); }},
    {"qsort",
     [](int* a, int n) { std::qsort(a, static_cast<std::size_t>(n), sizeof(int), CompareInts); }},
#ifdef ZEQKEL_BENCH_HAVE_PDQSORT
    {"pdqsort", [](int* a, int n) { boost::sort::pdqsort(a, a + n); }},
#endif
};

// Sorts a fresh copy of the input on each iteration; only the sort is timed.
void SortBenchmark(benchmark::State& state, const std::vector<int>* input, const Sorter* sorter)
{
    std::vector<int> work(input->size());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input->begin(), input->end(), work.begin());
        state.ResumeTiming();
        sorter->sort(work.data(), static_cast<int>(work.size()));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    if (!std::is_sorted(work.begin(), work.end()))
        state.SkipWithError("the result is not sorted");
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(input->size()));
}

// Sorts each of the short ranges of a fresh copy of the input by itself.
void ShortRangesBenchmark(benchmark::State& state, const std::vector<int>* input,
                          const Sorter* sorter)
{
    std::vector<int> work(input->size());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input->begin(), input->end(), work.begin());
        state.ResumeTiming();
        for (std::size_t at = 0; at < work.size(); at += cShortRangeLength)
            sorter->sort(work.data() + at, cShortRangeLength);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    for (std::size_t at = 0; at < work.size(); at += cShortRangeLength)
        if (!std::is_sorted(work.begin() + static_cast<long>(at),
                            work.begin() + static_cast<long>(at) + cShortRangeLength))
        {
            state.SkipWithError("a range is not sorted");
            break;
        }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(input->size()));
}

std::vector<int> ShortRanges()
{
    std::mt19937 random(3);
    std::vector<int> v(cShortRanges * cShortRangeLength);
    for (int& e : v)
        e = static_cast<int>(random() % 2000000);
    return v;
}

// "<shape>/<sorter>", as the summary pairs them.
std::string BenchmarkName(const Shape& shape, const Sorter& sorter)
{
    return std::string(shape.name) + "/" + sorter.name;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::vector<int>> inputs;
    for (const Shape& shape : cShapes)
        inputs.push_back(shape.make());
    for (std::size_t s = 0; s < std::size(cShapes); ++s)
        for (const Sorter& sorter : cSorters)
            benchmark::RegisterBenchmark(BenchmarkName(cShapes[s], sorter).c_str(), SortBenchmark,
                                         &inputs[s], &sorter)
                ->Unit(benchmark::kMillisecond);

    const Sorter* const libraryAndStd[] = {&cSorters[0], &cSorters[1]};
    std::vector<std::vector<int>> largeInputs;
    for (const Shape& shape : cLargeShapes)
        largeInputs.push_back(shape.make());
    for (std::size_t s = 0; s < std::size(cLargeShapes); ++s)
        for (const Sorter* sorter : libraryAndStd)
            benchmark::RegisterBenchmark(BenchmarkName(cLargeShapes[s], *sorter).c_str(),
                                         SortBenchmark, &largeInputs[s], sorter)
                ->Unit(benchmark::kMillisecond);

    const std::vector<int> shortRanges = ShortRanges();
    for (const Sorter* sorter : libraryAndStd)
        benchmark::RegisterBenchmark((std::string("ranges_of_8/") + sorter->name).c_str(),
                                     ShortRangesBenchmark, &shortRanges, sorter)
            ->Unit(benchmark::kMillisecond);

    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
