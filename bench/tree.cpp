// The ordered containers side by side with their standard peers: insertion
// of 200,000 distinct keys, an in-order walk, lookup of every key, and erasure
// of every key during a walk, for int keys (ZEQKelSet<int> against
// std::set<int>) and 16-character string keys (ZEQKelSet<ZEQKelString>
// against std::set<std::string>), inserted as copies of ready keys (a
// library string's copy shares its text) and as keys made from the texts; and
// the string cache against inserting the same texts into a
// std::set<std::string>. The memory an element costs is in memory.cpp.
#include "BenchSupport.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int cKeyCount = 200000;

// Distinct keys in a scrambled order: i times an odd constant is a bijection
// on 64-bit words.
std::vector<int> IntKeys()
{
    std::vector<int> keys;
    for (int i = 0; i < cKeyCount; ++i)
        keys.push_back(static_cast<int>((static_cast<unsigned>(i) * 2654435761u) & 0x7FFFFFFF));
    return keys;
}

std::vector<std::string> TextKeys(int count)
{
    std::vector<std::string> keys;
    char text[17];
    for (int i = 0; i < count; ++i)
    {
        unsigned long long mixed = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull;
        std::snprintf(text, sizeof text, "%016llX", mixed);
        keys.push_back(text);
    }
    return keys;
}

const std::vector<int>& Ints()
{
    static const std::vector<int> keys = IntKeys();
    return keys;
}

const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> keys = TextKeys(cKeyCount);
    return keys;
}

const std::vector<ZEQKelString>& Strings()
{
    static const std::vector<ZEQKelString> keys = []
    {
        std::vector<ZEQKelString> strings;
        for (const std::string& text : Texts())
            strings.emplace_back(text.c_str());
        return strings;
    }();
    return keys;
}

// The keys of each kind, in the order in which the workloads meet them.
template <typename Key> const std::vector<Key>& KeysOf();
template <> const std::vector<int>& KeysOf<int>()
{
    return Ints();
}
template <> const std::vector<std::string>& KeysOf<std::string>()
{
    return Texts();
}
template <> const std::vector<ZEQKelString>& KeysOf<ZEQKelString>()
{
    return Strings();
}

template <typename Set> std::unique_ptr<Set> Filled(const std::vector<typename Set::key_type>& keys)
{
    std::unique_ptr<Set> set(new Set);
    for (const auto& key : keys)
        set->insert(key);
    return set;
}

// The library's sets, with the names the standard set's interface uses.
template <typename Key> struct LibrarySet : ZEQKelSet<Key>
{
    using key_type = Key;
};

template <typename Set> void Insert(benchmark::State& state)
{
    const auto& keys = KeysOf<typename Set::key_type>();
    for (auto _ : state)
    {
        std::unique_ptr<Set> set(new Set);
        for (const auto& key : keys)
            set->insert(key);
        benchmark::DoNotOptimize(set.get());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(keys.size()));
}

// Inserts a key made fresh from each text's characters, so that every
// element holds its own copy of its text, as a parser's names do.
template <typename Set> void InsertFromTexts(benchmark::State& state)
{
    using Key = typename Set::key_type;
    const std::vector<std::string>& texts = Texts();
    for (auto _ : state)
    {
        std::unique_ptr<Set> set(new Set);
        for (const std::string& text : texts)
            set->insert(Key(text.c_str()));
        benchmark::DoNotOptimize(set.get());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}

template <typename Set> void Walk(benchmark::State& state)
{
    std::unique_ptr<Set> set = Filled<Set>(KeysOf<typename Set::key_type>());
    for (auto _ : state)
    {
        unsigned long visited = 0;
        for (auto it = set->begin(); it != set->end(); ++it)
        {
            benchmark::DoNotOptimize(*it);
            ++visited;
        }
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set->size()));
}

template <typename Set> void Lookup(benchmark::State& state)
{
    const auto& keys = KeysOf<typename Set::key_type>();
    std::unique_ptr<Set> set = Filled<Set>(keys);
    for (auto _ : state)
    {
        unsigned long found = 0;
        for (const auto& key : keys)
            found += set->find(key) != set->end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(keys.size()));
}

template <typename Set> void EraseDuringWalk(benchmark::State& state)
{
    const auto& keys = KeysOf<typename Set::key_type>();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Set> set = Filled<Set>(keys);
        state.ResumeTiming();
        for (auto it = set->begin(); it != set->end();)
            it = set->erase(it);
        benchmark::DoNotOptimize(set.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(keys.size()));
}

// 200,000 texts: 100,000 distinct ones, each twice, in a scrambled order.
const std::vector<std::string>& CacheTexts()
{
    static const std::vector<std::string> texts = []
    {
        std::vector<std::string> distinct = TextKeys(cKeyCount / 2);
        std::vector<std::string> all(distinct);
        all.insert(all.end(), distinct.begin(), distinct.end());
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        return all;
    }();
    return texts;
}

void CacheInsert_ZEQKel(benchmark::State& state)
{
    const std::vector<std::string>& texts = CacheTexts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(&ZEQKelString::CreateInCache(text.c_str()));
        state.PauseTiming();
        ZEQKelString::CheckCache();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}

void CacheInsert_std(benchmark::State& state)
{
    const std::vector<std::string>& texts = CacheTexts();
    for (auto _ : state)
    {
        std::unique_ptr<std::set<std::string>> set(new std::set<std::string>);
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(&*set->insert(std::string(text.c_str())).first);
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}

#define ZEQKEL_BENCH_PAIR(Workload, Label, LibraryKey, StdKey)                                     \
    BENCHMARK_TEMPLATE(Workload, LibrarySet<LibraryKey>)                                           \
        ->Name(#Label "/ZEQKel")                                                                   \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_TEMPLATE(Workload, std::set<StdKey>)                                                 \
        ->Name(#Label "/std")                                                                      \
        ->Unit(benchmark::kMillisecond);

ZEQKEL_BENCH_PAIR(Insert, IntInsert, int, int)
ZEQKEL_BENCH_PAIR(Walk, IntWalk, int, int)
ZEQKEL_BENCH_PAIR(Lookup, IntLookup, int, int)
ZEQKEL_BENCH_PAIR(EraseDuringWalk, IntEraseDuringWalk, int, int)
ZEQKEL_BENCH_PAIR(Insert, StringInsert, ZEQKelString, std::string)
ZEQKEL_BENCH_PAIR(InsertFromTexts, StringInsertFromTexts, ZEQKelString, std::string)
ZEQKEL_BENCH_PAIR(Walk, StringWalk, ZEQKelString, std::string)
ZEQKEL_BENCH_PAIR(Lookup, StringLookup, ZEQKelString, std::string)
ZEQKEL_BENCH_PAIR(EraseDuringWalk, StringEraseDuringWalk, ZEQKelString, std::string)
BENCHMARK(CacheInsert_ZEQKel)->Name("CacheInsert/ZEQKel")->Unit(benchmark::kMillisecond);
BENCHMARK(CacheInsert_std)->Name("CacheInsert/std")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
