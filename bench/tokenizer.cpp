// The tokenizer against the split loop a user writes with std::string_view
// (find_first_not_of and find_first_of over the delimiter set, or find for a
// single delimiter) and against StrTok, on the same texts, side by side in
// one run. StrTok writes into its text, so each of its rounds first copies
// the text into a buffer; the copy is a small part of its time.
#include "BenchSupport.h"
#include "ZEQKelString.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{

struct Text
{
    std::string text;
    std::string delimiters;
};

// The texts, by the benchmark's argument: 0 a mesh file's numbers split at
// blanks and line ends, 1 a table split at commas alone, 2 long path-like
// tokens split at slashes and blanks.
const Text& TextFor(int which)
{
    static const std::vector<Text> texts = []
    {
        std::mt19937 random(22);
        std::string mesh, table, paths;
        char number[32];
        while (mesh.size() < (1u << 16))
        {
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(random() % 100000));
            mesh += number;
            mesh += random() % 8 == 0 ? "\n" : (random() % 3 == 0 ? "  " : " ");
        }
        while (table.size() < (1u << 16))
        {
            std::snprintf(number, sizeof number, "%.3f", (random() % 100000) / 7.0);
            table += number;
            table += random() % 10 == 0 ? ",," : ",";
        }
        while (paths.size() < (1u << 16))
        {
            paths += std::string(8 + random() % 40, static_cast<char>('a' + random() % 26));
            paths += random() % 4 == 0 ? " " : "/";
        }
        return std::vector<Text>{{mesh, " \n"}, {table, ","}, {paths, "/ "}};
    }();
    return texts[static_cast<std::size_t>(which)];
}

void Report(benchmark::State& state, const Text& input, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.text.size()));
    benchmark::DoNotOptimize(bytes);
}

void Split_ZEQKel(benchmark::State& state)
{
    const Text& input = TextFor(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        ZEQKelTokenizer tokenizer(input.text, input.delimiters);
        std::string_view token;
        while (tokenizer.Next(token))
            bytes += token.size();
        benchmark::DoNotOptimize(bytes);
    }
    Report(state, input, bytes);
}

void Split_std(benchmark::State& state)
{
    const Text& input = TextFor(static_cast<int>(state.range(0)));
    const std::string_view text = input.text;
    const std::string_view delimiters = input.delimiters;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        std::size_t start = text.find_first_not_of(delimiters);
        while (start != std::string_view::npos)
        {
            const std::size_t stop = delimiters.size() == 1 ? text.find(delimiters[0], start)
                                                            : text.find_first_of(delimiters, start);
            const std::string_view token =
                text.substr(start, stop == std::string_view::npos ? stop : stop - start);
            bytes += token.size();
            if (stop == std::string_view::npos)
                break;
            start = text.find_first_not_of(delimiters, stop);
        }
        benchmark::DoNotOptimize(bytes);
    }
    Report(state, input, bytes);
}

void Split_StrTok(benchmark::State& state)
{
    const Text& input = TextFor(static_cast<int>(state.range(0)));
    std::vector<char> buffer(input.text.size() + 1);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), input.text.c_str(), buffer.size());
        for (const char* token = ZEQKelString::StrTok(buffer.data(), input.delimiters.c_str());
             token; token = ZEQKelString::StrTok(nullptr, input.delimiters.c_str()))
            bytes += std::strlen(token);
        benchmark::DoNotOptimize(bytes);
    }
    Report(state, input, bytes);
}

} // namespace

BENCHMARK(Split_ZEQKel)->Name("Split/ZEQKel")->DenseRange(0, 2);
BENCHMARK(Split_std)->Name("Split/std")->DenseRange(0, 2);
BENCHMARK(Split_StrTok)->Name("Split/StrTok")->DenseRange(0, 2);

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
