// The pointer vector against std::vector<void*>, side by side in one run:
// appending 10 million pointers to an empty vector, and inserting at the front
// of a vector of 20,000 pointers (each insertion is undone by pop_back, so the
// size stays); and the typed vector of characters against std::vector<char>,
// appending runs of 4 to 24 characters, as a reader gathers the fields of a
// line.
#include "BenchSupport.h"
#include "ZEQKelVector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int cPushes = 10000000;
constexpr int cFrontSize = 20000;
constexpr int cRuns = 4096;

// cRuns runs of 4 to 24 characters, laid end to end, with their offsets.
struct CharacterRuns
{
    std::string text;
    std::vector<std::size_t> starts; // cRuns + 1 offsets into text

    CharacterRuns()
    {
        std::uint32_t state = 12345u;
        starts.push_back(0);
        for (int run = 0; run < cRuns; ++run)
        {
            state = state * 1103515245u + 12345u;
            const std::size_t length = 4 + (state >> 16) % 21;
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>('a' + (run + i) % 26));
            starts.push_back(text.size());
        }
    }
};

const CharacterRuns& Runs()
{
    static const CharacterRuns runs;
    return runs;
}

void* Pointer(std::uintptr_t i)
{
    return reinterpret_cast<void*>(i * 8);
}

void PushBack_ZEQKel(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZEQKelPVoidVector v;
        for (int i = 0; i < cPushes; ++i)
            v.push_back(Pointer(static_cast<std::uintptr_t>(i)));
        benchmark::DoNotOptimize(v.begin());
    }
    state.SetItemsProcessed(state.iterations() * cPushes);
}

void PushBack_std(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<void*> v;
        for (int i = 0; i < cPushes; ++i)
            v.push_back(Pointer(static_cast<std::uintptr_t>(i)));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * cPushes);
}

void FrontInsert_ZEQKel(benchmark::State& state)
{
    ZEQKelPVoidVector v(cFrontSize, Pointer(1));
    v.reserve(cFrontSize + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v.insert(v.begin(), Pointer(2)));
        v.pop_back();
    }
}

void FrontInsert_std(benchmark::State& state)
{
    std::vector<void*> v(cFrontSize, Pointer(1));
    v.reserve(cFrontSize + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&*v.insert(v.begin(), Pointer(2)));
        v.pop_back();
    }
}

void CharRunInsert_ZEQKel(benchmark::State& state)
{
    const CharacterRuns& runs = Runs();
    const char* text = runs.text.data();
    ZEQKelVector<char> v;
    for (auto _ : state)
    {
        v.clear();
        for (int run = 0; run < cRuns; ++run)
            v.insert(v.end(), text + runs.starts[run], text + runs.starts[run + 1]);
        benchmark::DoNotOptimize(v.begin());
    }
    state.SetItemsProcessed(state.iterations() * cRuns);
}

void CharRunInsert_std(benchmark::State& state)
{
    const CharacterRuns& runs = Runs();
    const char* text = runs.text.data();
    std::vector<char> v;
    for (auto _ : state)
    {
        v.clear();
        for (int run = 0; run < cRuns; ++run)
            v.insert(v.end(), text + runs.starts[run], text + runs.starts[run + 1]);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * cRuns);
}

// Several rounds each, so that no side pays alone for the first touch of the
// heap's pages.
BENCHMARK(PushBack_ZEQKel)->Name("PushBack/ZEQKel")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(PushBack_std)->Name("PushBack/std")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(FrontInsert_ZEQKel)->Name("FrontInsert/ZEQKel");
BENCHMARK(FrontInsert_std)->Name("FrontInsert/std");
BENCHMARK(CharRunInsert_ZEQKel)->Name("CharRunInsert/ZEQKel");
BENCHMARK(CharRunInsert_std)->Name("CharRunInsert/std");

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
