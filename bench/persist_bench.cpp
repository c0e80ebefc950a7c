// Saving and loading a graph of 50,000 registered objects in both forms, and the binary
// writer against a string growing by the same values.
//
// On the shared 8-core development VM (Release), where a fresh page costs some 15 us:
//               save binary  save text  load binary  load text
//   before          128 ms     260 ms        85 ms     800 ms (300 ms on a warm heap)
//   after           116 ms     266 ms       107 ms     215 ms
// The text load stopped building an ini file of the 20 MB save (list nodes and strings for
// 630,000 lines, 140 MB) and indexes it in place. About half of the text save is the output
// string growing to 20 MB; most of the binary times and the rest of the text load are the
// graph's maps and the class registry; the binary paths were not changed (their spread is
// the shared machine's and the graph code's, which moved at the same time).
// Later, profiled with perf on the same (heavily loaded) machine, the text load spent a quarter
// of its time reading the maps and 7% in instance look-ups by address (tree walks that miss
// the cache). The loader now indexes placed instances in a hash table keyed by (class id,
// instance id), checks that an object is still alive by the serial it was placed with (a hash
// look-up), finds just-made objects through the class's last-added entry, and splits member
// lines in place: the load's CPU time went from 311 ms to 258-277 ms (medians of three runs on
// a machine with a load average near 25; a best-of-seven standalone load took 145-175 ms).
#include "bench/ratio_reporter.h"
#include "tests/support/persist_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 50000;

void BM_SaveGraph(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    PCore core;
    PGhost ghost;
    persist_fixture::Graph graph;
    persist_fixture::Build(graph, kObjects, &core, &ghost);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string data = persist_fixture::Save(text);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["save bytes"] = static_cast<double>(bytes);
    state.SetLabel(text ? "text" : "binary");
}
BENCHMARK(BM_SaveGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadGraph(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    PCore core;
    std::string data;
    {
        PGhost ghost;
        persist_fixture::Graph graph;
        persist_fixture::Build(graph, kObjects, &core, &ghost);
        data = persist_fixture::Save(text);
    }
    for (auto _ : state) {
        GPersistLoader loader;
        const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
        if (!r.objects)
            state.SkipWithError("load failed");
        state.PauseTiming();
        persist_fixture::DestroyCreated(loader);
        state.ResumeTiming();
    }
    state.SetLabel(text ? "text" : "binary");
}
BENCHMARK(BM_LoadGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same 12-byte records (an int, a point) written through the binary writer and copied.
void BM_BinaryWriter(benchmark::State& state) {
    std::vector<int> values(static_cast<std::size_t>(kObjects) * 3);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i * 2654435761u);
    for (auto _ : state) {
        GStringOutputStream out;
        GBinaryPersistWriter writer(nullptr, out);
        for (std::size_t i = 0; i < values.size(); ++i)
            PersistInt(writer, "v", values[i], 0);
        benchmark::DoNotOptimize(out.GetData().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(values.size() * sizeof(int)));
}
BENCHMARK(BM_BinaryWriter);

// The peer: the same values appended one by one to a string that grows from empty, as the
// writer's output does.
void BM_StringAppendPeer(benchmark::State& state) {
    std::vector<int> values(static_cast<std::size_t>(kObjects) * 3);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i * 2654435761u);
    for (auto _ : state) {
        std::string out;
        for (int v : values) {
            const auto u = static_cast<std::uint32_t>(v);
            const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8),
                                   static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
            out.append(bytes, sizeof bytes);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(values.size() * sizeof(int)));
}
BENCHMARK(BM_StringAppendPeer);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_BinaryWriter", "BM_StringAppendPeer"}});
}
