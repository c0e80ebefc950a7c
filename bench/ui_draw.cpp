// The interface manager drawing a layer of sprite controls into the dirty region, beside pixman
// compositing the same sprites through the same clip (the dirty region at three numbers of
// sprites, to show how the draw grows with them); and a mouse move routed through a layer of
// controls beside a flat hit test over their rectangles.
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "bench/bench_display.h"
#include "bench/bench_pixman.h"
#include "bench/ratio_reporter.h"
#include "engine/core/region.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"

#include <pixman.h>

#include <random>
#include <vector>

namespace {

// Measures how fast the interface manager draws and hit-tests a screen of sprite controls, with
// pixman and a flat loop as the peers. Scene puts a given number of controls on one pushed layer,
// and Clip gives the region to draw. Both use fixed seeds, so the two benchmarks of a pair work on
// the same positions and clip. The thin drawing benchmarks choose only the count and the clip for
// RunOurs and RunPixman, which build the scene outside the timed loop.
constexpr int kSpriteSize = 48;

struct Scene {
    // Members are built in declaration order, so the display exists before the app, and both
    // before the layer asks for the screen rectangle.
    explicit Scene(int count) : app(nullptr, nullptr), layer(GetScreenRect()) {
        app.BuildInterface();
        layer.Show(true);
        app.mInterfaceMgr->Push(&layer, 2);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> x(0, 640 - kSpriteSize), y(0, 480 - kSpriteSize);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t sprite = display.engine->CreateSprite(
                ("s" + std::to_string(i)).c_str(), kSpriteSize, kSpriteSize, kKind565);
            display.engine->FillSprite(sprite, 0x102030u * (i % 7 + 1), nullptr, 1.0f);
            display.engine->LockSprite(sprite);
            auto control = std::make_unique<SpriteControl>(GPoint(x(rng), y(rng)), sprite);
            control->Show(true);
            // The layer gets a bare pointer and the vector keeps ownership. Each control goes
            // behind those added before it, so the first in the vector is the front one.
            layer.AddChildBack(control.get());
            controls.push_back(std::move(control));
        }
    }
    // Runs before the members are destroyed: the children leave the layer while they still exist,
    // and the layer leaves the manager before it and the app go.
    ~Scene() {
        for (auto& c : controls)
            layer.RemoveChild(c.get());
        app.mInterfaceMgr->Pop(false);
    }
    BenchDisplay display;
    App app;
    Layer layer;
    std::vector<std::unique_ptr<SpriteControl>> controls;
};

GRegion Clip(bool whole) {
    GRegion region;
    if (whole) {
        region.AddRect(GRect(0, 0, 640, 480));
        return region;
    }
    std::mt19937 rng(3);
    // The furthest corner is 560 + 80 = 640 across and 400 + 80 = 480 down, so each rectangle
    // stays on the screen. Rectangles may overlap.
    std::uniform_int_distribution<int> x(0, 560), y(0, 400), size(20, 80);
    for (int i = 0; i < 10; ++i) {
        const int l = x(rng), t = y(rng);
        region.AddRect(GRect(l, t, l + size(rng), t + size(rng)));
    }
    return region;
}

void RunOurs(benchmark::State& state, int count, bool whole) {
    Scene scene(count);
    const GRegion clip = Clip(whole);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    for (auto _ : state)
        scene.app.mInterfaceMgr->Draw(screen, &clip);
}

void RunPixman(benchmark::State& state, int count, bool whole) {
    Scene scene(count);
    const GRegion clip = Clip(whole);
    pixman_image_t* target = ImageOf(*GetDisplayState().mScreen);
    pixman_region32_t region;
    // pixman confines every composite onto target to this region, the counterpart of the clip
    // passed to Draw. The region is released after the loop.
    ClipTo(target, clip, region);
    std::vector<std::pair<pixman_image_t*, GPoint>> sources;
    for (auto& c : scene.controls) {
        GSprite* sprite = scene.display.engine->GetSprite(c->GetSprite());
        sources.emplace_back(ImageOf(*sprite->GetSurface()->GetPlatformSurface()),
                             GPoint(c->GetRect().left, c->GetRect().top));
    }
    for (auto _ : state)
        // Back to front, as the layer draws its children.
        for (auto it = sources.rbegin(); it != sources.rend(); ++it)
            pixman_image_composite32(PIXMAN_OP_SRC, it->first, nullptr, target, 0, 0, 0, 0,
                                     it->second.x, it->second.y, kSpriteSize, kSpriteSize);
    for (auto& s : sources)
        pixman_image_unref(s.first);
    pixman_region32_fini(&region);
    pixman_image_unref(target);
}

void BM_Draw50Whole(benchmark::State& s) {
    RunOurs(s, 50, true);
}
void BM_Pixman50Whole(benchmark::State& s) {
    RunPixman(s, 50, true);
}
void BM_Draw500Whole(benchmark::State& s) {
    RunOurs(s, 500, true);
}
void BM_Pixman500Whole(benchmark::State& s) {
    RunPixman(s, 500, true);
}
void BM_Draw50Dirty(benchmark::State& s) {
    RunOurs(s, 50, false);
}
void BM_Pixman50Dirty(benchmark::State& s) {
    RunPixman(s, 50, false);
}
void BM_Draw150Dirty(benchmark::State& s) {
    RunOurs(s, 150, false);
}
void BM_Pixman150Dirty(benchmark::State& s) {
    RunPixman(s, 150, false);
}
void BM_Draw500Dirty(benchmark::State& s) {
    RunOurs(s, 500, false);
}
void BM_Pixman500Dirty(benchmark::State& s) {
    RunPixman(s, 500, false);
}

void BM_MouseMove500(benchmark::State& state) {
    Scene scene(500);
    int i = 0;
    for (auto _ : state) {
        // 37 shares no factor with 640, nor 53 with 480, so the points scatter over the screen and
        // repeat after 1920 moves. At i = 10 the pointer is at (370, 50). BM_FlatHitTest500 uses
        // the same points.
        const GPoint p((i * 37) % 640, (i * 53) % 480);
        scene.app.mInterfaceMgr->OnMouseMove(p);
        ++i;
    }
}

void BM_FlatHitTest500(benchmark::State& state) {
    Scene scene(500);
    std::vector<GRect> rects;
    for (auto& c : scene.controls)
        rects.push_back(c->GetRect());
    int i = 0;
    for (auto _ : state) {
        const GPoint p((i * 37) % 640, (i * 53) % 480);
        const GRect* hit = nullptr;
        // The vector runs front to back, so the first hit is the topmost control and the search
        // can stop. Right and bottom edges are outside: a rectangle from 100 to 148 covers x = 100
        // to 147. A miss tests all 500 and leaves hit null.
        for (const GRect& r : rects)
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                hit = &r;
                break;
            }
        benchmark::DoNotOptimize(hit);
        ++i;
    }
}

BENCHMARK(BM_Draw50Whole);
BENCHMARK(BM_Pixman50Whole);
BENCHMARK(BM_Draw500Whole);
BENCHMARK(BM_Pixman500Whole);
BENCHMARK(BM_Draw50Dirty);
BENCHMARK(BM_Pixman50Dirty);
BENCHMARK(BM_Draw150Dirty);
BENCHMARK(BM_Pixman150Dirty);
BENCHMARK(BM_Draw500Dirty);
BENCHMARK(BM_Pixman500Dirty);
BENCHMARK(BM_MouseMove500);
BENCHMARK(BM_FlatHitTest500);

} // namespace

// Each pair names the engine's benchmark first and its peer second, under the names registered
// above.
int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_Draw50Whole", "BM_Pixman50Whole"},
                          {"BM_Draw500Whole", "BM_Pixman500Whole"},
                          {"BM_Draw50Dirty", "BM_Pixman50Dirty"},
                          {"BM_Draw150Dirty", "BM_Pixman150Dirty"},
                          {"BM_Draw500Dirty", "BM_Pixman500Dirty"},
                          {"BM_MouseMove500", "BM_FlatHitTest500"}});
}
