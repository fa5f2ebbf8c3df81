// The string against std::string (and the hash against its bitwise form and
// std::hash, and a set of strings against std::set), side by side in one run;
// the string cache is measured in tree.cpp and the memory a string takes in
// memory.cpp.
#include "BenchSupport.h"
#include "ZEQKel3DVector.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Exactly 100 characters: 62 digits and letters, then 38 more. cText100 + 1 is used below as a
// second text, the same without its leading '0', so 99 characters long and different from the
// first character on.
const char cText100[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                        "-the-rest-of-a-hundred-characters.....";
// sizeof counts the terminating null, hence the minus 1. An edit that changes the length stops the
// build here.
static_assert(sizeof cText100 - 1 == 100, "a text of 100 characters");

// ---- copies, assignments, returns ----

void Copy_ZEQKel(benchmark::State& state)
{
    const ZEQKelString source(cText100);
    for (auto _ : state)
    {
        // The copy is made and destroyed inside the loop, so each iteration pays for both.
        ZEQKelString copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void Copy_std(benchmark::State& state)
{
    const std::string source(cText100);
    for (auto _ : state)
    {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

void Assign_ZEQKel(benchmark::State& state)
{
    // Sources of 100 and 99 characters, so that each assignment in the loop really changes the
    // target's text. One iteration is two assignments.
    const ZEQKelString a(cText100), b(cText100 + 1);
    ZEQKelString target;
    for (auto _ : state)
    {
        target = a;
        target = b;
        benchmark::DoNotOptimize(target.c_str());
    }
}

void Assign_std(benchmark::State& state)
{
    const std::string a(cText100), b(cText100 + 1);
    // Lives across iterations, so once it has room for 100 characters the later assignments can
    // reuse its buffer.
    std::string target;
    for (auto _ : state)
    {
        target = a;
        target = b;
        benchmark::DoNotOptimize(target.data());
    }
}

struct ZEQKelHolder
{
    // The default initializer also lets Return_ZEQKel declare a const holder without an
    // initializer of its own.
    ZEQKelString name{cText100};
};
struct StdHolder
{
    std::string name{cText100};
};

// Kept out of line so that the call and the return by value stay in the measurement. The member is
// reached through a const reference, so it is copied, not moved, and the copy is built directly in
// the caller's variable.
__attribute__((noinline)) ZEQKelString NameOf(const ZEQKelHolder& h)
{
    return h.name;
}
__attribute__((noinline)) std::string NameOf(const StdHolder& h)
{
    return h.name;
}

void Return_ZEQKel(benchmark::State& state)
{
    const ZEQKelHolder holder;
    for (auto _ : state)
    {
        ZEQKelString name = NameOf(holder);
        benchmark::DoNotOptimize(name.c_str());
    }
}

void Return_std(benchmark::State& state)
{
    const StdHolder holder;
    for (auto _ : state)
    {
        std::string name = NameOf(holder);
        benchmark::DoNotOptimize(name.data());
    }
}

// ---- construction, comparison, search, append ----

// From a text whose length neither side knows when compiling, as a text read
// at run time.
void Construct_ZEQKel(benchmark::State& state)
{
    const char* text = cText100;
    for (auto _ : state)
    {
        // Makes the compiler treat the pointer as unknown on each pass, so the length has to be
        // found at run time instead of being folded from the constant array.
        benchmark::DoNotOptimize(text);
        ZEQKelString s(text);
        benchmark::DoNotOptimize(s.c_str());
    }
}

void Construct_std(benchmark::State& state)
{
    const char* text = cText100;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text);
        std::string s(text);
        benchmark::DoNotOptimize(s.data());
    }
}

// Two strings of equal text in blocks of their own: the whole text is read.
void Equal_ZEQKel(benchmark::State& state)
{
    const ZEQKelString a(cText100), b(cText100);
    for (auto _ : state)
    {
        // Letting the address of a escape on each pass keeps the compiler from computing the
        // comparison once and reusing the result.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
}

void Equal_std(benchmark::State& state)
{
    const std::string a(cText100), b(cText100);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
}

// Texts of different lengths: the stored lengths tell them apart.
void Unequal_ZEQKel(benchmark::State& state)
{
    // The texts also differ in their first character, '0' against '1', so even a comparison of
    // characters would end at once.
    const ZEQKelString a(cText100), b(cText100 + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
}

void Unequal_std(benchmark::State& state)
{
    const std::string a(cText100), b(cText100 + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
}

void Compare_ZEQKel(benchmark::State& state)
{
    // Equal texts are the longest case for an ordering: no early difference ends the walk, and the
    // result is 0.
    const ZEQKelString a(cText100), b(cText100);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}

void Compare_std(benchmark::State& state)
{
    const std::string a(cText100), b(cText100);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}

void Find_ZEQKel(benchmark::State& state)
{
    // The match starts at index 85 of 100, so nearly the whole text is searched. The only earlier
    // 'c' is at index 12, in the alphabet.
    const ZEQKelString s(cText100);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find("characters"));
}

void Find_std(benchmark::State& state)
{
    const std::string s(cText100);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find("characters"));
}

// Appending builds an exact block every time (no spare room), where
// std::string grows geometrically: a known cost of the library's layout.
void Append_ZEQKel(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starts empty on each iteration, so no room is carried over. The ten appends go through
        // lengths 10, 20 and so on up to 100; with exact blocks, the old text copied along the way
        // adds up to 0 + 10 + ... + 90 = 450 characters.
        ZEQKelString s;
        for (int i = 0; i < 10; ++i)
            s += "0123456789";
        benchmark::DoNotOptimize(s.c_str());
    }
}

void Append_std(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += "0123456789";
        benchmark::DoNotOptimize(s.data());
    }
}

// ---- hash, in bytes per nanosecond ----

int BitwiseHash(const char* s)
{
    // Starts with all bits set. An empty text skips the loop and returns this value as an int, -1.
    unsigned int h = 0xFFFFFFFFu;
    const std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < n; i += 4)
    {
        unsigned int w = 0;
        // Packs up to four bytes, the first one highest. A short last group is not padded: "ab"
        // gives 0x61, then 0x61 * 256 + 0x62 = 0x6162. The cast to unsigned char keeps bytes of
        // 0x80 and above from being sign-extended into the higher ones.
        for (std::size_t j = i; j < n && j < i + 4; ++j)
            w = w * 256 + static_cast<unsigned char>(s[j]);
        h ^= w;
        // One step for each of the 32 bits. The top bit is tested before the shift, which discards
        // it, and decides whether the constant is mixed in.
        for (int step = 0; step < 32; ++step)
            h = (h & 0x80000000u) ? (h << 1) ^ 0x140A0405u : (h << 1);
    }
    return static_cast<int>(h);
}

// Repeats the 100-character text until it is long enough, then cuts it to the benchmark's
// argument: 12 gives "0123456789ab", and 4096 takes 41 repeats, 4100 characters, before the cut.
// Needs a benchmark registered with Arg.
std::string HashInput(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += cText100;
    text.resize(static_cast<std::size_t>(state.range(0)));
    return text;
}

// Call it after the timing loop, when the iteration count is complete.
void CountBytes(benchmark::State& state)
{
    const double bytes =
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
    // kIsRate divides by the measured seconds, and the factor 1e-9 turns that into nanoseconds:
    // 1,000,000 iterations of 64 bytes give 0.064, which over 0.004 s is 16 bytes per nanosecond.
    state.counters["bytes_per_ns"] = benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsRate);
}

void Hash_ZEQKel(benchmark::State& state)
{
    const std::string text = HashInput(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZEQKelString::HashValue(text.c_str()));
    CountBytes(state);
}

void Hash_bitwise(benchmark::State& state)
{
    const std::string text = HashInput(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(BitwiseHash(text.c_str()));
    CountBytes(state);
}

void Hash_std(benchmark::State& state)
{
    const std::string text = HashInput(state);
    const std::hash<std::string_view> hash;
    // The view is built from a bare pointer on each pass, so finding the length is part of the
    // time, as it is in BitwiseHash.
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(std::string_view(text.c_str())));
    CountBytes(state);
}

// The member hash of a string, which knows its length, against the standard
// hash of a view, which knows its length too.
void MemberHash_ZEQKel(benchmark::State& state)
{
    const ZEQKelString s(HashInput(state).c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&s);
        benchmark::DoNotOptimize(s.HashValue());
    }
    CountBytes(state);
}

void MemberHash_std(benchmark::State& state)
{
    const std::string text = HashInput(state);
    // Points into text, which must outlive it. The length is taken once here, outside the loop,
    // unlike in Hash_std.
    const std::string_view view(text);
    const std::hash<std::string_view> hash;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&view);
        benchmark::DoNotOptimize(hash(view));
    }
    CountBytes(state);
}

// ---- the string cache and a set of strings ----

constexpr int cSetSize = 200000;

// Distinct 16-character texts in a scrambled order.
std::vector<std::string> DistinctTexts(int count)
{
    std::vector<std::string> texts;
    // Sixteen hexadecimal digits and the terminating null.
    char text[17];
    for (int i = 0; i < count; ++i)
    {
        // Multiplying by an odd number modulo 2^64 maps different values of i to different
        // results, so no text repeats. The wraparound scrambles the order: 1 gives
        // 9E3779B97F4A7C15, while 2 overflows to 3C6EF372FE94F82A, which sorts before it.
        const unsigned long long mixed = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull;
        std::snprintf(text, sizeof text, "%016llX", mixed);
        texts.push_back(text);
    }
    return texts;
}

// Builds the list once for each Text type, on the first call, and returns a reference that stays
// valid for the rest of the run. Text must be constructible from a C string.
template <typename Text> const std::vector<Text>& SetTexts()
{
    static const std::vector<Text> texts = []
    {
        std::vector<Text> all;
        for (const std::string& text : DistinctTexts(cSetSize))
            all.emplace_back(text.c_str());
        return all;
    }();
    return texts;
}

// Times filling an empty set with all the texts, so one iteration is cSetSize insertions. Text is
// the element type of Set; it also selects the list that SetTexts returns.
template <typename Set, typename Text> void SetInsert(benchmark::State& state)
{
    const std::vector<Text>& texts = SetTexts<Text>();
    for (auto _ : state)
    {
        // Held by pointer so that the set can be destroyed at a chosen moment, while the clock is
        // stopped. Leaving it to the end of the scope would add the freeing of all its nodes to
        // the insertion time.
        std::unique_ptr<Set> set(new Set);
        for (const Text& text : texts)
            set->insert(text);
        benchmark::DoNotOptimize(set.get());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}

void SetInsert_ZEQKel(benchmark::State& state)
{
    SetInsert<ZEQKelSet<ZEQKelString>, ZEQKelString>(state);
}

void SetInsert_std(benchmark::State& state)
{
    SetInsert<std::set<std::string>, std::string>(state);
}

// ---- number formatting ----

void Format_ZEQKel(benchmark::State& state)
{
    char buffer[64];
    double value = 123.456;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            ZEQKelConvertDoubleToString(value, buffer, sizeof buffer, 6, -1, ' ', 0, 0, 0));
        // A new value on each pass, 123.456, then 124.706 and so on, so that the conversion cannot
        // be done once and reused.
        value += 1.25;
    }
}

void Format_std(benchmark::State& state)
{
    char buffer[64];
    double value = 123.456;
    for (auto _ : state)
    {
        // Scientific form with 6 digits after the point: 123.456 becomes "1.234560e+02", 12
        // characters and a null, well within the buffer.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.*e", 6, value));
        value += 1.25;
    }
}

// These lines register the benchmarks during static initialization, before main runs. Both sides
// of a pair share the part of the name before the slash.
BENCHMARK(Copy_ZEQKel)->Name("Copy/ZEQKel");
BENCHMARK(Copy_std)->Name("Copy/std");
BENCHMARK(Assign_ZEQKel)->Name("Assign/ZEQKel");
BENCHMARK(Assign_std)->Name("Assign/std");
BENCHMARK(Return_ZEQKel)->Name("Return/ZEQKel");
BENCHMARK(Return_std)->Name("Return/std");
BENCHMARK(Construct_ZEQKel)->Name("Construct/ZEQKel");
BENCHMARK(Construct_std)->Name("Construct/std");
BENCHMARK(Equal_ZEQKel)->Name("Equal/ZEQKel");
BENCHMARK(Equal_std)->Name("Equal/std");
BENCHMARK(Unequal_ZEQKel)->Name("Unequal/ZEQKel");
BENCHMARK(Unequal_std)->Name("Unequal/std");
BENCHMARK(Compare_ZEQKel)->Name("Compare/ZEQKel");
BENCHMARK(Compare_std)->Name("Compare/std");
BENCHMARK(Find_ZEQKel)->Name("Find/ZEQKel");
BENCHMARK(Find_std)->Name("Find/std");
BENCHMARK(Append_ZEQKel)->Name("Append/ZEQKel");
BENCHMARK(Append_std)->Name("Append/std");
// One length after another, each side right after the other, so that the
// load of a shared machine drifts less between the two sides of a ratio.
#define ZEQKEL_BENCH_HASH_LENGTH(n)                                                                \
    BENCHMARK(Hash_ZEQKel)->Name("Hash/ZEQKel")->Arg(n);                                           \
    BENCHMARK(Hash_bitwise)->Name("Hash/bitwise")->Arg(n);                                         \
    BENCHMARK(Hash_std)->Name("Hash/std")->Arg(n);
// The argument reaches the functions as state.range(0). No semicolon follows, as the macro ends
// with its own.
ZEQKEL_BENCH_HASH_LENGTH(12)
ZEQKEL_BENCH_HASH_LENGTH(16)
ZEQKEL_BENCH_HASH_LENGTH(64)
ZEQKEL_BENCH_HASH_LENGTH(4096)
BENCHMARK(MemberHash_ZEQKel)->Name("MemberHash/ZEQKel")->Arg(12);
BENCHMARK(MemberHash_std)->Name("MemberHash/std")->Arg(12);
// The same functions and names as for 12; the library appends the argument to the reported name,
// which keeps the two lengths apart.
BENCHMARK(MemberHash_ZEQKel)->Name("MemberHash/ZEQKel")->Arg(64);
BENCHMARK(MemberHash_std)->Name("MemberHash/std")->Arg(64);
BENCHMARK(Format_ZEQKel)->Name("Format/ZEQKel");
BENCHMARK(Format_std)->Name("Format/std");
// Reported in milliseconds, since one iteration fills a whole set.
BENCHMARK(SetInsert_ZEQKel)->Name("SetInsert/ZEQKel")->Unit(benchmark::kMillisecond);
BENCHMARK(SetInsert_std)->Name("SetInsert/std")->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks are already registered by now, so only the command line is passed on, and the
// result becomes the exit status.
int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
