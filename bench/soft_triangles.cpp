// The software triangle rasterizer's fill rate on a 640 x 480 5-6-5 target: two triangles
// covering the view per frame, flat, affine (modulated by a colour), perspective (modulated and
// colour-keyed) and in shadow mode, beside memset of the same colour bytes as the bandwidth
// bound. Every frame first resets the depth buffer (also a memset of as many bytes), so ours
// writes at least twice the peer's bytes: a ratio of 2 is the floor.
#include "bench/ratio_reporter.h"
#include "engine/render/render_context.h"
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/triangle_raster.h"

#include <cstring>
#include <vector>

namespace {

using namespace render;
using namespace render::soft;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

// The constructor points the global soft target and render context at this object. The target
// holds raw pointers into these vectors, so a Frame must stay alive, with its vectors unresized,
// for as long as anything draws.
struct Frame {
    std::vector<std::uint16_t> color = std::vector<std::uint16_t>(kPixels, 0x2146);
    std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kPixels, 0xFFFF);
    std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(256 * 256);
    GSoftTexture texture;
    GRenderVertex quad[4];

    Frame() {
        GSoftTarget& t = SoftTarget();
        t.color = color.data();
        t.depth = depth.data();
        // Pitches are in bytes: 640 pixels of two bytes make 1280 per row.
        t.colorPitch = t.depthPitch = kWidth * 2;
        t.width = kWidth;
        t.height = kHeight;
        t.view = GRect(0, 0, kWidth, kHeight);
        t.format = GetFormatInfo(plat::PixelFormat::Rgb565());
        GRenderContext& c = RenderContext();
        c.halfWidth = kWidth / 2;
        c.halfHeight = kHeight / 2;
        c.halfWidthF = kWidth / 2.0f;
        c.halfHeightF = kHeight / 2.0f;
        c.centreX = c.halfWidthF;
        c.centreY = c.halfHeightF;
        const float nearD = 1.0f, farD = 1000.0f;
        // With depth taken as depthA + depthB / z, the near plane gives 0 and the far plane 65535
        // * 0.99999, about 65534.3, which stays below the cleared value 0xFFFF. The quad's edges
        // at z 20 and 40 land near 62320 and 63960.
        c.depthA = 65535.0f * 0.99999f * farD / (farD - nearD);
        c.depthB = -c.depthA * nearD;
        // The width of 256 is a multiple of 8, so the key colour falls in the same columns (3, 11,
        // 19 and so on) of every row, as vertical stripes; the other texels get a multiplicative
        // hash of their index.
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = (i & 7) == 3 ? kModulateColorKey
                                     : static_cast<std::uint16_t>(i * 2654435761u >> 16);
        texture.levels[0] = {texels.data(), 256, 256, 256};
        texture.levelCount = 1;
        // A view-filling quad leaning away (its right side farther), the texture repeated.
        const auto at = [&](float sx, float sy, float z, float u, float v) {
            // Undoes the projection, so corners can be given in screen pixels: sx = 640 at z = 40
            // gives x = (640 - 320) * 40 / 320 = 40, and 40 / 40 * 320 + 320 is 640 again. It
            // reads the centre and half sizes, which must be set first.
            return GRenderVertex{(sx - c.centreX) * z / c.halfWidthF,
                                 (c.centreY - sy) * z / c.halfHeightF,
                                 z,
                                 1.0f,
                                 0xFFC0A080u,
                                 u,
                                 v,
                                 0,
                                 0};
        };
        quad[0] = at(0, 0, 20, 0, 0);
        quad[1] = at(kWidth, 0, 40, 4, 0);
        quad[2] = at(kWidth, kHeight, 40, 4, 3);
        quad[3] = at(0, kHeight, 20, 0, 3);
    }
    // Run calls this inside the timed loop, so each draw meets the same depth contents instead of
    // those left by the frame before.
    void ResetDepth() { std::memset(depth.data(), 0xFF, kPixels * 2); }
};

// Both triangles share the diagonal from corner 0 to corner 2 and run the same way round.
constexpr GTriangle kQuad[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};

// The Frame is built before the loop, so its set-up is not timed.
template <class Draw> void Run(benchmark::State& state, Draw&& draw) {
    Frame frame;
    for (auto _ : state) {
        frame.ResetDepth();
        draw(frame);
        benchmark::DoNotOptimize(frame.color.data());
    }
    // Only colour counts here, 307200 pixels or 614400 bytes an iteration, as in BM_Memset; the
    // depth writes add time but no bytes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 2));
}

void BM_SoftFlat(benchmark::State& state) {
    Run(state, [](Frame& f) { DrawFlatTriangles(f.quad, 4, kQuad, 2, 0, nullptr); });
}

void BM_SoftAffine(benchmark::State& state) {
    Run(state, [](Frame& f) { DrawAffineTriangles(f.quad, 4, kQuad, 2, 0, nullptr, f.texture); });
}

void BM_SoftPerspective(benchmark::State& state) {
    Run(state, [](Frame& f) {
        DrawPerspectiveTriangles(f.quad, 4, kQuad, 2, 0, nullptr, f.texture, false);
    });
}

void BM_SoftPerspectiveKeyed(benchmark::State& state) {
    Run(state, [](Frame& f) {
        // Set only around the draw; the unkeyed benchmarks draw the stripes' texels without
        // setting this flag.
        f.texture.keyed = true;
        DrawPerspectiveTriangles(f.quad, 4, kQuad, 2, 0, nullptr, f.texture, false);
        f.texture.keyed = false;
    });
}

void BM_SoftShadow(benchmark::State& state) {
    Run(state, [](Frame& f) {
        // The last argument is the only difference from BM_SoftPerspective.
        DrawPerspectiveTriangles(f.quad, 4, kQuad, 2, 0, nullptr, f.texture, true);
    });
}

void BM_Memset(benchmark::State& state) {
    std::vector<std::uint16_t> color(kPixels);
    int value = 0;
    for (auto _ : state) {
        // The fill byte changes each iteration, so no two successive fills are the same.
        std::memset(color.data(), ++value & 0xFF, kPixels * 2);
        benchmark::DoNotOptimize(color.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 2));
}

BENCHMARK(BM_SoftFlat);
BENCHMARK(BM_SoftAffine);
BENCHMARK(BM_SoftPerspective);
BENCHMARK(BM_SoftPerspectiveKeyed);
BENCHMARK(BM_SoftShadow);
BENCHMARK(BM_Memset);

} // namespace

int main(int argc, char** argv) {
    // Each pair names the measured benchmark, then its peer; the strings must match the registered
    // function names.
    return RunWithRatios(argc, argv,
                         {{"BM_SoftFlat", "BM_Memset"},
                          {"BM_SoftAffine", "BM_Memset"},
                          {"BM_SoftPerspective", "BM_Memset"},
                          {"BM_SoftPerspectiveKeyed", "BM_Memset"},
                          {"BM_SoftShadow", "BM_Memset"}});
}
