// What the application benchmarks share: each is one program written twice,
// once on the library and once on the C++ standard library, that must compute
// the same bits and write the same bytes. This header holds the pieces that
// do not depend on the program: a seeded generator, a digest of results, the
// number conversions both sides use alike, and the driver that runs each side
// in a child process of its own (so that one side's peak memory is not the
// other's), alternates them, takes medians and prints phase ratios.
//
// A program describes itself with an ApplicationProgram: its phase names, the
// costs its library side carries by definition, and how to run one side. A
// side hands its result back as a trivially copyable SideResult, whose counts
// (rows read, names kept, ...) must agree between the sides.
#ifndef ZEQKEL_BENCH_APPLICATION_SUPPORT_H
#define ZEQKEL_BENCH_APPLICATION_SUPPORT_H

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zeqkel_bench
{

// splitmix64: small, fast and the same everywhere, unlike the distributions
// of the standard library.
class Generator
{
public:
    explicit Generator(std::uint64_t seed) : mState(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform below n (n > 0); the bias of a 64-bit remainder does not matter here.
    unsigned int Below(unsigned int n) { return static_cast<unsigned int>(Next() % n); }
    // Uniform in [0, 1) with 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t mState;
};

// A 64-bit digest of the results, word by word.
class Digest
{
public:
    void Add(std::uint64_t word)
    {
        mHash ^= word;
        mHash *= 0x100000001B3ull;
        mHash ^= mHash >> 29;
    }
    void Add(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    void Add(int value) { Add(static_cast<std::uint64_t>(static_cast<unsigned int>(value))); }
    // Every value of a container of ints or doubles, in order.
    template <typename Values> void AddAll(const Values& values)
    {
        for (const auto& value : values)
            Add(value);
    }
    void Add(const char* text)
    {
        for (; *text; ++text)
            Add(static_cast<std::uint64_t>(static_cast<unsigned char>(*text)));
        Add(std::uint64_t{0x100});
    }
    std::uint64_t Value() const { return mHash; }

private:
    std::uint64_t mHash = 0xCBF29CE484222325ull;
};

inline double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Integers in the reports are written the same way on both sides: neither
// library has anything to say about them.
inline char* AppendDecimal(char* out, long value)
{
    return std::to_chars(out, out + 24, value).ptr;
}

// Numbers are read the same way on both sides too, for the same reason.
// Each answers whether the whole text was a number.
inline bool ReadInt(const char* first, const char* last, int& value)
{
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}
inline bool ReadDouble(const char* first, const char* last, double& value)
{
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}
inline int IntOf(const char* first, const char* last)
{
    int value = 0;
    std::from_chars(first, last, value);
    return value;
}
inline double DoubleOf(const char* first, const char* last)
{
    double value = 0.0;
    std::from_chars(first, last, value);
    return value;
}
inline int IntOf(std::string_view text)
{
    return IntOf(text.data(), text.data() + text.size());
}
inline double DoubleOf(std::string_view text)
{
    return DoubleOf(text.data(), text.data() + text.size());
}

// The most phases a program may have.
constexpr int cMostPhases = 8;

// What one side hands back to the parent through a pipe.
struct SideResult
{
    double seconds[cMostPhases];
    std::uint64_t digest;
    unsigned int counts[6]; // the program's own counts; both sides must agree
    int completed;
};

// Runs one phase of a side and takes its time into result.seconds[phase].
template <typename Step> void TimePhase(SideResult& result, int phase, Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    result.seconds[phase] = Seconds(start);
}

// One side of a program: fills in the result from the input file, writing
// its report to the report file.
using SideRunner = SideResult (*)(const std::string& input, const std::string& report);

struct ApplicationProgram
{
    const char* name;                     // "application", "postprocessor"
    int phaseCount;                       // at most cMostPhases
    const char* const* phaseNames;        // phaseCount of them
    const char* const* fixedCosts;        // phaseCount, null where there is none
    const char* const* countNames;        // the six counts' names, null where unused
    SideRunner library;
    SideRunner standard;
};

// Runs one side in a child process; its peak resident set in KiB into peakKiB.
inline bool RunInChild(SideRunner run, const std::string& input, const std::string& report,
                       SideResult& result, long& peakKiB)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        close(channel[0]);
        const SideResult mine = run(input, report);
        const bool sent = write(channel[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    result = SideResult{};
    const bool received = read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(channel[0]);
    int status = 0;
    struct rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    peakKiB = usage.ru_maxrss;
    return received && result.completed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Whether two files hold the same bytes; their size into bytes.
inline bool SameBytes(const std::string& a, const std::string& b, long long& bytes)
{
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    bytes = 0;
    static char bufferA[1 << 16], bufferB[1 << 16];
    while (same)
    {
        const std::size_t na = std::fread(bufferA, 1, sizeof bufferA, fa);
        const std::size_t nb = std::fread(bufferB, 1, sizeof bufferB, fb);
        same = na == nb && std::memcmp(bufferA, bufferB, na) == 0;
        bytes += static_cast<long long>(na);
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

inline long long FileSize(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// The options every application benchmark takes; a program's own sizes come
// through its option reader.
struct DriverOptions
{
    std::uint64_t seed = 20260101;
    int runs = 1;
    bool keep = false;
    std::string dir;
    std::string json;
    int onlySide = -1; // 0 or 1 to run one side alone, for profiling
};

// Takes the shared option at argv[i] (and its value), advancing i; false when
// it is none of them.
inline bool TakeDriverOption(int argc, char** argv, int& i, DriverOptions& options)
{
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--keep")
        options.keep = true;
    else if (option == "--seed" && hasValue)
        options.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (option == "--runs" && hasValue)
        options.runs = std::max(1, std::atoi(argv[++i]));
    else if (option == "--dir" && hasValue)
        options.dir = argv[++i];
    else if (option == "--json" && hasValue)
        options.json = argv[++i];
    else if (option == "--side" && hasValue &&
             (argv[i + 1] == std::string("ZEQKel") || argv[i + 1] == std::string("std")))
        options.onlySide = argv[++i] == std::string("ZEQKel") ? 0 : 1;
    else
        return false;
    return true;
}

inline const char* const cDriverUsage =
    "[--seed S] [--runs R] [--keep] [--dir DIR] [--json FILE] [--side ZEQKel|std]";

// A program's own option: a count it sets ("--nodes N").
struct CountOption
{
    const char* name;
    unsigned int* value;
};

// Reads the options: the program's counts, --small (which calls small()) and
// the shared ones into driver; false, with the usage on standard error, for
// any other.
template <std::size_t N, typename Small>
bool ReadOptions(int argc, char** argv, const CountOption (&counts)[N], Small small,
                 DriverOptions& driver)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        bool taken = option == "--small";
        if (taken)
            small();
        for (std::size_t c = 0; !taken && c < N; ++c)
            if (option == counts[c].name && i + 1 < argc)
            {
                *counts[c].value = static_cast<unsigned int>(std::strtoul(argv[++i], nullptr, 10));
                taken = true;
            }
        if (!taken && !TakeDriverOption(argc, argv, i, driver))
        {
            std::fprintf(stderr, "usage: %s", argv[0]);
            for (const CountOption& count : counts)
                std::fprintf(stderr, " [%s N]", count.name);
            std::fprintf(stderr, " [--small] %s\n", cDriverUsage);
            return false;
        }
    }
    return true;
}

// Medians of every phase and of the whole run, for both sides, and the
// peak memory of each side's own process.
struct Comparison
{
    double library[cMostPhases + 1];
    double peer[cMostPhases + 1];
    long peakKiB[2];
};

inline void WriteJson(const ApplicationProgram& program, const DriverOptions& options,
                      const std::string& sizes, const Comparison& comparison, bool identical)
{
    std::FILE* json = std::fopen(options.json.c_str(), "w");
    if (!json)
    {
        std::fprintf(stderr, "cannot write %s\n", options.json.c_str());
        return;
    }
    std::fprintf(json, "{\n  \"program\": \"%s\",\n%s  \"runs\": %d,\n  \"identical\": %s,\n"
                       "  \"phases\": [\n",
                 program.name, sizes.c_str(), options.runs, identical ? "true" : "false");
    for (int p = 0; p <= program.phaseCount; ++p)
        std::fprintf(json,
                     "    {\"name\": \"%s\", \"library_seconds\": %.6f, \"peer_seconds\": %.6f, "
                     "\"ratio\": %.4f}%s\n",
                     p < program.phaseCount ? program.phaseNames[p] : "whole run",
                     comparison.library[p], comparison.peer[p],
                     comparison.library[p] / comparison.peer[p], p < program.phaseCount ? "," : "");
    std::fprintf(json,
                 "  ],\n  \"peak_memory_kib\": {\"library\": %ld, \"peer\": %ld, \"ratio\": %.4f},\n"
                 "  \"library\": \"ZEQKel\",\n  \"peer\": \"std\"\n}\n",
                 comparison.peakKiB[0], comparison.peakKiB[1],
                 static_cast<double>(comparison.peakKiB[0]) /
                     static_cast<double>(comparison.peakKiB[1]));
    std::fclose(json);
}

inline double WholeRun(const ApplicationProgram& program, const SideResult& result)
{
    double whole = 0.0;
    for (int p = 0; p < program.phaseCount; ++p)
        whole += result.seconds[p];
    return whole;
}

// Runs one side in this process and prints its phase times, for a profiler.
inline int RunOneSide(const ApplicationProgram& program, int side, const std::string& input,
                      const std::string& report)
{
    const SideResult result = (side == 0 ? program.library : program.standard)(input, report);
    for (int p = 0; p < program.phaseCount; ++p)
        std::printf("  %-10s  %10.3f s\n", program.phaseNames[p], result.seconds[p]);
    std::printf("  %-10s  %10.3f s  (%s side alone, digest %016llx)\n", "whole run",
                WholeRun(program, result), side == 0 ? "ZEQKel" : "std",
                static_cast<unsigned long long>(result.digest));
    return 0;
}

inline void PrintComparison(const ApplicationProgram& program, const Comparison& comparison)
{
    std::printf("  %-10s  %10s  %10s  %6s\n", "phase", "ZEQKel s", "std s", "ratio");
    for (int p = 0; p <= program.phaseCount; ++p)
        std::printf("  %-10s  %10.3f  %10.3f  %6.2f\n",
                    p < program.phaseCount ? program.phaseNames[p] : "whole run",
                    comparison.library[p], comparison.peer[p],
                    comparison.library[p] / comparison.peer[p]);
    std::printf("  %-10s  %7.1f MiB  %6.1f MiB  %6.2f\n", "peak RSS",
                static_cast<double>(comparison.peakKiB[0]) / 1024.0,
                static_cast<double>(comparison.peakKiB[1]) / 1024.0,
                static_cast<double>(comparison.peakKiB[0]) /
                    static_cast<double>(comparison.peakKiB[1]));
    std::printf("\nratio: ZEQKel time / std time (below 1: the library is faster); peak RSS of each "
                "side's own process\n");
    std::printf("fixed by the library's definition:\n");
    for (int p = 0; p < program.phaseCount; ++p)
        if (program.fixedCosts[p])
            std::printf("  %s: %s\n", program.phaseNames[p], program.fixedCosts[p]);
}

// A working directory: the one named, or a new one under TMPDIR; empty when
// none could be made.
inline std::string WorkDirectory(const DriverOptions& options, const char* program)
{
    if (!options.dir.empty())
    {
        mkdir(options.dir.c_str(), 0777); // an existing directory is fine
        return options.dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/zeqkel-" + program + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        return std::string();
    }
    return pattern;
}

// Writes the input with makeInput(path), then runs both sides `runs` times,
// alternating, compares their results and reports, and prints the ratios.
// The exit code: 0 when both sides agreed, 1 when they did not or one
// failed, 2 when the input could not be made.
template <typename MakeInput>
int RunApplication(const ApplicationProgram& program, const DriverOptions& options,
                   const std::string& sizes, const char* inputName, MakeInput makeInput)
{
    const std::string dir = WorkDirectory(options, program.name);
    if (dir.empty())
        return 2;
    const std::string input = dir + "/" + inputName;
    const std::string reports[2] = {dir + "/report-ZEQKel.txt", dir + "/report-std.txt"};
    if (!makeInput(input))
    {
        std::fprintf(stderr, "cannot write the input %s\n", input.c_str());
        return 2;
    }

    // Removes the files unless they are to be kept.
    auto cleanUp = [&](int exitCode) {
        if (options.keep)
            std::printf("kept %s, %s and %s\n", input.c_str(), reports[0].c_str(),
                        reports[1].c_str());
        else
        {
            std::remove(input.c_str());
            std::remove(reports[0].c_str());
            std::remove(reports[1].c_str());
            if (options.dir.empty())
                rmdir(dir.c_str());
        }
        return exitCode;
    };
    if (options.onlySide >= 0)
        return cleanUp(RunOneSide(program, options.onlySide, input, reports[options.onlySide]));

    std::vector<double> times[2][cMostPhases + 1];
    Comparison comparison{};
    SideResult reference{};
    bool identical = true;
    for (int run = 0; run < options.runs; ++run)
        for (int turn = 0; turn < 2; ++turn)
        {
            const int side = (run + turn) % 2; // 0 the library, 1 the standard library
            SideResult result;
            long kib = 0;
            if (!RunInChild(side == 0 ? program.library : program.standard, input, reports[side],
                            result, kib))
            {
                std::fprintf(stderr, "the %s side failed\n", side == 0 ? "ZEQKel" : "std");
                return cleanUp(1);
            }
            for (int p = 0; p < program.phaseCount; ++p)
                times[side][p].push_back(result.seconds[p]);
            times[side][program.phaseCount].push_back(WholeRun(program, result));
            comparison.peakKiB[side] = std::max(comparison.peakKiB[side], kib);
            if (run == 0 && turn == 0)
                reference = result;
            identical = identical && result.digest == reference.digest &&
                        std::memcmp(result.counts, reference.counts, sizeof result.counts) == 0;
        }

    long long reportBytes = 0;
    const bool sameReports = SameBytes(reports[0], reports[1], reportBytes);
    for (int p = 0; p <= program.phaseCount; ++p)
    {
        comparison.library[p] = Median(times[0][p]);
        comparison.peer[p] = Median(times[1][p]);
    }
    std::printf("input %.1f MB:", static_cast<double>(FileSize(input)) / 1e6);
    const char* separator = " ";
    for (int c = 0; c < 6; ++c)
        if (program.countNames[c])
        {
            std::printf("%s%u %s", separator, reference.counts[c], program.countNames[c]);
            separator = ", ";
        }
    std::printf("; report %.1f MB\n\n", static_cast<double>(reportBytes) / 1e6);
    PrintComparison(program, comparison);

    const bool ok = identical && sameReports;
    std::printf("\nresults %s (digest %016llx); reports %s\n", identical ? "bit-identical" : "DIFFER",
                static_cast<unsigned long long>(reference.digest),
                sameReports ? "byte-identical" : "DIFFER");
    if (!options.json.empty())
        WriteJson(program, options, sizes, comparison, ok);
    return cleanUp(ok ? 0 : 1);
}

} // namespace zeqkel_bench

#endif
