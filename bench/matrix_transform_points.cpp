// GMatrix::TransformPoints over a vertex batch against copying the same bytes: the copy is
// the memory-bandwidth bound that the transform can at best reach.
#include "bench/ratio_reporter.h"
#include "engine/core/matrix.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kVertices = 100000;

std::vector<GVector3> MakePoints() {
    // The fixed seed gives both benchmarks the same points in each run, so their times differ by
    // the work and not by the data.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    std::vector<GVector3> points(kVertices);
    for (GVector3& p : points)
        p = GVector3(d(rng), d(rng), d(rng));
    return points;
}

void BM_TransformPoints(benchmark::State& state) {
    const std::vector<GVector3> in = MakePoints();
    std::vector<GVector3> out(in.size());
    GMatrix m;
    m.BuildFromEuler(GVector3(1.5f, 1.5f, 1.5f), GVector3(0.3f, 0.7f, -0.2f), GVector3(10, 20, 30));
    for (auto _ : state) {
        // The stride equals the size of a GVector3, so the points lie packed, the same layout the
        // copy benchmark moves.
        m.TransformPoints(out.data(), in.data(), kVertices, sizeof(GVector3));
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read by someone else, so the stores of each
        // iteration can't be dropped as dead.
        benchmark::ClobberMemory();
    }
    // Each point is counted twice, once read and once written. The copy benchmark counts the same
    // way, which keeps the two rates comparable.
    state.SetBytesProcessed(state.iterations() * kVertices * int64_t(2 * sizeof(GVector3)));
}
BENCHMARK(BM_TransformPoints);

void BM_CopySameBytes(benchmark::State& state) {
    const std::vector<GVector3> in = MakePoints();
    std::vector<GVector3> out(in.size());
    for (auto _ : state) {
        // The cast to void* tells the compiler that writing raw bytes over objects of a class type
        // is meant here.
        std::memcpy(static_cast<void*>(out.data()), in.data(), in.size() * sizeof(GVector3));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kVertices * int64_t(2 * sizeof(GVector3)));
}
BENCHMARK(BM_CopySameBytes);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_TransformPoints", "BM_CopySameBytes"}});
}
