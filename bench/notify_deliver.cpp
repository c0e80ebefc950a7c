// Delivery of 10,000 queued notifications of which a tenth go to targets that have gone away,
// against the floor: copying the same 8-byte entries and making one indirect call for each.
#include "bench/ratio_reporter.h"
#include "engine/core/notify.h"
#include "engine/core/notify_queue.h"

#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 10000;

struct Counter : GNotifyTarget {
    long long sum = 0;
    void Notify(int code) override { sum += code; }
};

void DeliverWithDeadTargets(benchmark::State& state) {
    std::vector<std::unique_ptr<Counter>> targets;
    std::vector<GNotification> entries;
    for (int i = 0; i < kEntries; ++i) {
        targets.push_back(std::make_unique<Counter>());
        entries.emplace_back(targets.back().get(), i);
    }
    for (int i = 0; i < kEntries; i += 10)
        targets[static_cast<std::size_t>(i)].reset();
    GNotifyQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        // Posting refuses dead targets: fill the queue directly, as a save load would.
        queue.Entries() = entries;
        state.ResumeTiming();
        queue.Deliver();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(DeliverWithDeadTargets)->Unit(benchmark::kMicrosecond);

struct Sink {
    virtual ~Sink() = default;
    virtual void Take(int code) = 0;
};
struct CountingSink : Sink {
    long long sum = 0;
    void Take(int code) override { sum += code; }
};

void CopyAndCallFloor(benchmark::State& state) {
    std::vector<std::unique_ptr<Sink>> sinks;
    struct Entry {
        std::uint32_t target;
        int code;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < kEntries; ++i) {
        sinks.push_back(std::make_unique<CountingSink>());
        entries.push_back({static_cast<std::uint32_t>(i), i});
    }
    std::vector<Entry> queue;
    for (auto _ : state) {
        state.PauseTiming();
        queue = entries;
        state.ResumeTiming();
        for (const Entry& e : queue)
            sinks[e.target]->Take(e.code);
        queue.clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(CopyAndCallFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"DeliverWithDeadTargets", "CopyAndCallFloor"}});
}
