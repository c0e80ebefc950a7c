// GRegion::AddRect against pixman's region union over the same 1,000 rectangles, scattered
// over a screen and clustered around a few spots (as dirty areas of a frame tend to be). Each
// iteration is a frame: the region is emptied and refilled, as a screen layer's is.
#include "bench/ratio_reporter.h"
#include "engine/core/region.h"

#include <pixman.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kRects = 1000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The fixed seed gives both libraries the same rectangles. The corner lies on the screen and the
// size is at least 1, so clipping never leaves an empty one: l = 1000 with size 96 ends at 1024,
// still 24 wide.
std::vector<GRect> Scattered() {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), size(1, 96);
    std::vector<GRect> rects;
    for (int i = 0; i < kRects; ++i) {
        int l = x(rng), t = y(rng);
        rects.emplace_back(l, t, std::min(kWidth, l + size(rng)), std::min(kHeight, t + size(rng)));
    }
    return rects;
}

// Deals the rectangles out to eight centres in turn, 125 to each, so those of one centre overlap
// heavily. Offsets are cut toward zero: a centre at 100 with -30.7 gives l = 70. Unlike the
// scattered set, nothing is clipped to the screen.
std::vector<GRect> Clustered() {
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> cx(100, kWidth - 100), cy(100, kHeight - 100), size(4, 48);
    std::normal_distribution<float> spread(0.0f, 24.0f);
    int centres[8][2];
    for (auto& c : centres) {
        c[0] = cx(rng);
        c[1] = cy(rng);
    }
    std::vector<GRect> rects;
    for (int i = 0; i < kRects; ++i) {
        const int* c = centres[i % 8];
        int l = c[0] + static_cast<int>(spread(rng)), t = c[1] + static_cast<int>(spread(rng));
        rects.emplace_back(l, t, l + size(rng), t + size(rng));
    }
    return rects;
}

void RunRegion(benchmark::State& state, const std::vector<GRect>& rects) {
    int count = 0;
    GRegion region;
    for (auto _ : state) {
        region.Clear();
        for (const GRect& r : rects)
            region.AddRect(r);
        count = region.GetCount();
        benchmark::DoNotOptimize(count);
    }
    // The count from the last iteration. It shows into how many rectangles each library splits the
    // same area, which helps to explain a difference in time.
    state.counters["rects_out"] = count;
}

void RunPixman(benchmark::State& state, const std::vector<GRect>& rects) {
    int count = 0;
    pixman_region32_t region;
    pixman_region32_init(&region);
    for (auto _ : state) {
        pixman_region32_clear(&region);
        // The union is done in place, with region as both source and result. The casts need right
        // >= left and bottom >= top, which both generators ensure; a negative size would wrap to a
        // huge one.
        for (const GRect& r : rects)
            pixman_region32_union_rect(&region, &region, r.left, r.top,
                                       static_cast<unsigned>(r.right - r.left),
                                       static_cast<unsigned>(r.bottom - r.top));
        count = pixman_region32_n_rects(&region);
        benchmark::DoNotOptimize(count);
    }
    pixman_region32_fini(&region);
    state.counters["rects_out"] = count;
}

void BM_RegionScattered(benchmark::State& state) {
    // The list is made before the call and lives until it returns, so generating it is not timed.
    RunRegion(state, Scattered());
}
void BM_PixmanScattered(benchmark::State& state) {
    RunPixman(state, Scattered());
}
void BM_RegionClustered(benchmark::State& state) {
    RunRegion(state, Clustered());
}
void BM_PixmanClustered(benchmark::State& state) {
    RunPixman(state, Clustered());
}
BENCHMARK(BM_RegionScattered);
BENCHMARK(BM_PixmanScattered);
BENCHMARK(BM_RegionClustered);
BENCHMARK(BM_PixmanClustered);

} // namespace

int main(int argc, char** argv) {
    // Each pair compares the two libraries on one kind of input, never scattered against
    // clustered.
    return RunWithRatios(argc, argv,
                         {{"BM_RegionScattered", "BM_PixmanScattered"},
                          {"BM_RegionClustered", "BM_PixmanClustered"}});
}
