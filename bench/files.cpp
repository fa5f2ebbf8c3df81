// The file class and file positions beside their standard peers, each pair in
// one process:
//   GetLine         lines into a buffer, against fgets on the same kind of
//                   stream, then the same trimming of the line end ("fgets")
//                   or none ("fgets_untrimmed"), and against std::getline on
//                   an std::ifstream;
//   WholeLine       lines into a string, against std::getline into a
//                   std::string;
//   BlockRead       block reads against std::ifstream::read;
//   PositionTextGet the position text of a value as a string, against
//                   std::to_chars in base 10 into a std::string;
//   PositionText    the text there and back, against std::to_chars and
//                   std::from_chars in base 32.
#include "BenchSupport.h"
#include "ZEQKel.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

// A text file of 20000 lines of 20 to 140 characters, made once per process.
const std::string& TextFile()
{
    static const std::string path = []
    {
        char pattern[] = "/tmp/zeqkel-bench-files-XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0)
            close(descriptor);
        std::ofstream out(pattern, std::ios::binary);
        std::mt19937 random(1);
        for (int i = 0; i < 20000; ++i)
            out << std::string(20 + random() % 121, static_cast<char>('a' + i % 26))
                << (i % 3 ? "\n" : "\r\n");
        return std::string(pattern);
    }();
    return path;
}

void RemoveTextFile()
{
    std::remove(TextFile().c_str());
}

void LibraryGetLine(benchmark::State& state)
{
    const ZEQKelString path(TextFile().c_str());
    char line[256];
    for (auto _ : state)
    {
        ZEQKelFile file(path, "rb");
        std::size_t characters = 0;
        while (file.GetLine(line, sizeof line, 0))
            characters += std::char_traits<char>::length(line);
        benchmark::DoNotOptimize(characters);
    }
}

// What a caller of fgets writes to get GetLine's result.
void FgetsGetLine(benchmark::State& state)
{
    char line[256];
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(TextFile().c_str(), "rb");
        std::size_t characters = 0;
        while (std::fgets(line, sizeof line, file) != nullptr)
        {
            std::size_t length = std::strlen(line);
            while (length > 0 && static_cast<unsigned char>(line[length - 1]) < 32)
                --length;
            line[length] = '\0';
            characters += std::char_traits<char>::length(line);
        }
        std::fclose(file);
        benchmark::DoNotOptimize(characters);
    }
}

// fgets alone, the line end left on.
void BareFgetsGetLine(benchmark::State& state)
{
    char line[256];
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(TextFile().c_str(), "rb");
        std::size_t characters = 0;
        while (std::fgets(line, sizeof line, file) != nullptr)
            characters += std::char_traits<char>::length(line);
        std::fclose(file);
        benchmark::DoNotOptimize(characters);
    }
}

void StdGetLine(benchmark::State& state)
{
    std::string line;
    for (auto _ : state)
    {
        std::ifstream file(TextFile(), std::ios::binary);
        std::size_t characters = 0;
        while (std::getline(file, line))
        {
            // The same trimming of the line end as GetLine's.
            while (!line.empty() && static_cast<unsigned char>(line.back()) < 32)
                line.pop_back();
            characters += line.size();
        }
        benchmark::DoNotOptimize(characters);
    }
}

void LibraryWholeLine(benchmark::State& state)
{
    const ZEQKelString path(TextFile().c_str());
    ZEQKelString line;
    for (auto _ : state)
    {
        ZEQKelFile file(path, "rb");
        std::size_t characters = 0;
        while (file.GetLine(line, 0))
            characters += line.length();
        benchmark::DoNotOptimize(characters);
    }
}

void LibraryBlockRead(benchmark::State& state)
{
    const ZEQKelString path(TextFile().c_str());
    std::vector<char> block(4096);
    for (auto _ : state)
    {
        ZEQKelFile file(path, "rb");
        std::size_t bytes = 0;
        while (unsigned int got =
                   file.ReadAndReturnSize(block.data(), static_cast<unsigned int>(block.size())))
            bytes += got;
        benchmark::DoNotOptimize(bytes);
    }
}

void StdBlockRead(benchmark::State& state)
{
    std::vector<char> block(4096);
    for (auto _ : state)
    {
        std::ifstream file(TextFile(), std::ios::binary);
        std::size_t bytes = 0;
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               file.gcount() > 0)
            bytes += static_cast<std::size_t>(file.gcount());
        benchmark::DoNotOptimize(bytes);
    }
}

std::vector<long long> PositionValues()
{
    std::mt19937_64 random(3);
    std::vector<long long> values(1024);
    for (long long& v : values)
        v = static_cast<long long>(random() >> (random() % 64));
    return values;
}

void LibraryPositionTextGet(benchmark::State& state)
{
    const std::vector<long long> values = PositionValues();
    for (auto _ : state)
    {
        std::size_t characters = 0;
        for (long long v : values)
        {
            const ZEQKelFilePos pos(static_cast<unsigned int>(v), static_cast<int>(v >> 32));
            characters += pos.Get().length();
        }
        benchmark::DoNotOptimize(characters);
    }
}

void ToCharsPositionTextGet(benchmark::State& state)
{
    const std::vector<long long> values = PositionValues();
    for (auto _ : state)
    {
        std::size_t characters = 0;
        for (long long v : values)
        {
            char digits[24];
            const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, v);
            characters += std::string(digits, made.ptr).size();
        }
        benchmark::DoNotOptimize(characters);
    }
}

void LibraryPositionText(benchmark::State& state)
{
    const std::vector<long long> values = PositionValues();
    for (auto _ : state)
    {
        long long sum = 0;
        for (long long v : values)
        {
            const ZEQKelFilePos pos(static_cast<unsigned int>(v), static_cast<int>(v >> 32));
            ZEQKelFilePos back;
            back.Set(pos.Get().c_str());
            unsigned int low;
            int high;
            back.Get(low, high);
            sum += low;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void StdPositionText(benchmark::State& state)
{
    const std::vector<long long> values = PositionValues();
    for (auto _ : state)
    {
        long long sum = 0;
        for (long long v : values)
        {
            // A string as Get() returns one, then the number back.
            char digits[24];
            const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, v, 32);
            const std::string text(digits, made.ptr);
            long long back = 0;
            std::from_chars(text.data(), text.data() + text.size(), back, 32);
            sum += static_cast<unsigned int>(back);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(LibraryGetLine)->Name("GetLine/ZEQKel");
BENCHMARK(FgetsGetLine)->Name("GetLine/fgets");
BENCHMARK(BareFgetsGetLine)->Name("GetLine/fgets_untrimmed");
BENCHMARK(StdGetLine)->Name("GetLine/std");
BENCHMARK(LibraryWholeLine)->Name("WholeLine/ZEQKel");
// The whole-line form's peer is the same std::getline loop.
BENCHMARK(StdGetLine)->Name("WholeLine/std");
BENCHMARK(LibraryBlockRead)->Name("BlockRead/ZEQKel");
BENCHMARK(StdBlockRead)->Name("BlockRead/std");
BENCHMARK(LibraryPositionTextGet)->Name("PositionTextGet/ZEQKel");
BENCHMARK(ToCharsPositionTextGet)->Name("PositionTextGet/to_chars");
BENCHMARK(LibraryPositionText)->Name("PositionText/ZEQKel");
BENCHMARK(StdPositionText)->Name("PositionText/std");

} // namespace

int main(int argc, char** argv)
{
    const int status = zeqkel_bench::RunWithRatioSummary(argc, argv);
    RemoveTextFile();
    return status;
}
