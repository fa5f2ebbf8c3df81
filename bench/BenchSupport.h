// What every benchmark program shares: the naming of its benchmarks, and a
// console reporter that prints a summary of ratios after the usual table.
//
// Each benchmark is named "<pair>/<side>": the pair says what is measured, the
// side who does it, "ZEQKel" for the library and the peer's own name for a
// peer ("std", "qsort", ...). Benchmarks of one pair (and of the same
// arguments) are compared: the summary prints, for each pair and each of its
// peers, the library's time divided by the peer's, so that below 1 the
// library is faster. With --benchmark_repetitions the median of the
// repetitions stands for a benchmark, else its one run.
#ifndef ZEQKEL_BENCH_SUPPORT_H
#define ZEQKEL_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zeqkel_bench
{

// The side name of the library's benchmarks.
inline const char* const cLibrarySide = "ZEQKel";

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                Record(run, median);
        }
    }

    void PrintRatios() const
    {
        std::vector<std::pair<const Measured*, const Measured*>> comparisons;
        std::size_t pairWidth = 4, peerWidth = 4;
        for (const Measured& library : mMeasured)
        {
            if (library.side != cLibrarySide || library.seconds <= 0)
                continue;
            for (const Measured& peer : mMeasured)
                if (peer.pair == library.pair && peer.side != cLibrarySide && peer.seconds > 0)
                {
                    comparisons.emplace_back(&library, &peer);
                    pairWidth = std::max(pairWidth, library.pair.size());
                    peerWidth = std::max(peerWidth, peer.side.size());
                }
        }
        if (comparisons.empty())
            return;
        std::printf("\nlibrary time / peer time (below 1: the library is faster)\n");
        std::printf("  %-*s  %-*s  ratio\n", static_cast<int>(pairWidth), "pair",
                    static_cast<int>(peerWidth), "peer");
        for (const auto& [library, peer] : comparisons)
            std::printf("  %-*s  %-*s  %5.2f\n", static_cast<int>(pairWidth), library->pair.c_str(),
                        static_cast<int>(peerWidth), peer->side.c_str(),
                        library->seconds / peer->seconds);
    }

private:
    struct Measured
    {
        std::string pair; // with the arguments, as in "Hash/4096"
        std::string side;
        double seconds; // per iteration
        bool fromMedian;
    };

    // Splits "<pair>/<side>" and its arguments; keeps the benchmarks in the
    // order in which they ran. A median replaces the repetitions' last run.
    void Record(const Run& run, bool median)
    {
        const std::string& name = run.run_name.function_name;
        const std::string::size_type slash = name.rfind('/');
        if (slash == std::string::npos)
            return;
        std::string pair = name.substr(0, slash);
        if (!run.run_name.args.empty())
            pair += "/" + run.run_name.args;
        const std::string side = name.substr(slash + 1);
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (Measured& known : mMeasured)
            if (known.pair == pair && known.side == side)
            {
                if (median || !known.fromMedian)
                    known = Measured{pair, side, seconds, median};
                return;
            }
        mMeasured.push_back(Measured{pair, side, seconds, median});
    }

    std::vector<Measured> mMeasured;
};

// Runs the benchmarks the command line selects and prints the summary; the
// exit code for main.
inline int RunWithRatioSummary(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

} // namespace zeqkel_bench

#endif
