#pragma once

// Console output plus a closing line per pair of benchmarks: our time over the peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            // With --benchmark_repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                mMedians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    // Prints "ratio ours / peer: x" when both ran (a filter may have skipped either).
    void PrintRatio(const std::string& ours, const std::string& peer) const {
        const auto& times = mMedians.count(ours) && mMedians.count(peer) ? mMedians : mTimes;
        auto a = times.find(ours), b = times.find(peer);
        if (a == times.end() || b == times.end() || b->second <= 0.0)
            return;
        std::printf("ratio %s / %s: %.3f\n", ours.c_str(), peer.c_str(), a->second / b->second);
    }

private:
    std::map<std::string, double> mTimes;
    std::map<std::string, double> mMedians;
};

// Runs the registered benchmarks and prints the ratio of each pair.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, peer] : pairs)
        reporter.PrintRatio(ours, peer);
    benchmark::Shutdown();
    return 0;
}
