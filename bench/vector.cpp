// The pointer vector against std::vector<void*>, side by side in one run:
// appending 10 million pointers to an empty vector, and inserting at the front
// of a vector of 20,000 pointers (each insertion is undone by pop_back, so the
// size stays).
#include "BenchSupport.h"
#include "ZEQKelVector.h"

#include <cstdint>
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
BENCHMARK(PushBack_ZEQKel)->Name("PushBack/ZEQKel")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(PushBack_std)->Name("PushBack/std")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(FrontInsert_ZEQKel)->Name("FrontInsert/ZEQKel");
BENCHMARK(FrontInsert_std)->Name("FrontInsert/std");

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
