#pragma once

// Console output plus a closing line per pair of benchmarks: the median time of ours over the
// median time of the peer, over every repetition, and the same of their CPU times (on a loaded
// machine the wall times wait on other programs' turns; the CPU times do not), with how far
// each side's repetitions lay apart. Colour codes are
// written only to a terminal, so output redirected to a file stays plain text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            mUnitsPerSecond[name] = benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration) {
                mTimes[name].push_back(run.GetAdjustedRealTime());
                mCpuTimes[name].push_back(run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                mMedians[name] = run.GetAdjustedRealTime();
                mCpuMedians[name] = run.GetAdjustedCPUTime();
            }
        }
    }

    // The median time of a benchmark; 0 when it did not run (a filter may skip either side).
    double Median(const std::string& name) const { return Median(name, mMedians, mTimes); }
    double CpuMedian(const std::string& name) const { return Median(name, mCpuMedians, mCpuTimes); }

    // Prints "median ratio ours / peer: x (CPU time: y)" when both ran.
    void PrintRatio(const std::string& ours, const std::string& peer) const {
        const double a = Median(ours), b = Median(peer);
        if (a <= 0.0 || b <= 0.0)
            return;
        std::printf("median ratio %s / %s: %.3f", ours.c_str(), peer.c_str(), a / b);
        const double ca = CpuMedian(ours), cb = CpuMedian(peer);
        if (ca > 0.0 && cb > 0.0)
            std::printf(" (CPU time: %.3f)", ca / cb);
        // How far each side's repetitions lay apart: a ratio is no surer than these.
        const double sa = Spread(ours), sb = Spread(peer);
        if (sa >= 0.0 && sb >= 0.0)
            std::printf("; spread of the repetitions ours %.1f %%, peer %.1f %%", sa, sb);
        std::printf("\n");
    }

    // Prints "<name>: median <time> (CPU time: <time>); no peer: <why>" when it ran: a figure
    // with no library doing the same work beside it.
    void PrintNoPeer(const std::string& name, const std::string& why) const {
        const double a = Median(name);
        const auto unit = mUnitsPerSecond.find(name);
        if (a <= 0.0 || unit == mUnitsPerSecond.end())
            return;
        const double toMicroseconds = 1e6 / unit->second;
        std::printf("%s: median %.3f us", name.c_str(), a * toMicroseconds);
        if (const double ca = CpuMedian(name); ca > 0.0)
            std::printf(" (CPU time: %.3f us)", ca * toMicroseconds);
        std::printf("; no peer: %s\n", why.c_str());
    }

    // The slowest repetition's time less the fastest's, in per cent of the median; -1 with
    // fewer than two repetitions.
    double Spread(const std::string& name) const {
        auto t = mTimes.find(name);
        const double median = Median(name);
        if (t == mTimes.end() || t->second.size() < 2 || median <= 0.0)
            return -1.0;
        const auto [low, high] = std::minmax_element(t->second.begin(), t->second.end());
        return (*high - *low) / median * 100.0;
    }

private:
    using Medians = std::map<std::string, double>;
    using Times = std::map<std::string, std::vector<double>>;

    static double Median(const std::string& name, const Medians& medians, const Times& all) {
        if (auto m = medians.find(name); m != medians.end())
            return m->second;
        auto t = all.find(name);
        if (t == all.end() || t->second.empty())
            return 0.0;
        std::vector<double> times = t->second;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    }

    Times mTimes, mCpuTimes;
    Medians mMedians, mCpuMedians;
    // Each benchmark's time unit, as units in a second.
    Medians mUnitsPerSecond;
};

namespace bench_detail {

// The value of "--name=value" among the arguments, or null.
inline const char* FlagValue(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return argv[i] + length + 1;
    }
    return nullptr;
}

// Colour as --benchmark_color asks; "auto" (the default) means only on a terminal.
inline bool WantsColour(int argc, char** argv) {
    const char* value = FlagValue(argc, argv, "--benchmark_color");
    if (value == nullptr || std::strcmp(value, "auto") == 0) {
        const char* term = std::getenv("TERM");
        return isatty(STDOUT_FILENO) != 0 && term != nullptr && std::strcmp(term, "dumb") != 0;
    }
    return std::strcmp(value, "true") == 0 || std::strcmp(value, "yes") == 0 ||
           std::strcmp(value, "1") == 0 || std::strcmp(value, "always") == 0;
}

} // namespace bench_detail

// A benchmark with no peer, and why none: where no packaged library does the same work, its
// figure is given alone instead of a ratio to something else.
struct NoPeer {
    std::string name;
    std::string why;
};

// Runs the registered benchmarks and prints the median ratio of each pair, and the figures of
// those with no peer. Unless the command line says otherwise each benchmark runs five times, so
// one disturbed run cannot decide it.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs,
                         const std::vector<NoPeer>& noPeers = {}) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    if (bench_detail::FlagValue(argc, argv, "--benchmark_repetitions") == nullptr)
        args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    const bool colour = bench_detail::WantsColour(count, args.data());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, peer] : pairs)
        reporter.PrintRatio(ours, peer);
    for (const NoPeer& alone : noPeers)
        reporter.PrintNoPeer(alone.name, alone.why);
    // Out before anything at exit can end the process without flushing (a sanitizer's report on
    // a peer library's leftovers), so a redirected output keeps its ratios.
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
