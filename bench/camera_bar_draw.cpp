// The camera bar's first draw in the running demo: a right click in the cellar, the bar's
// camera button, and every thumbnail rendered at 2 x 2 its size by the software path and
// reduced. Beside the reductions alone (the box filter of each rendered frame down to its
// thumbnail), a plain 2 x 2 box filter of the same frames.
#include "app/screens/camera_bar.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "bench/bench_box_filter.h"
#include "bench/demo_game.h"
#include "bench/ratio_reporter.h"
#include "engine/core/region.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <vector>

namespace {

// The cellar with the right-click bar up and its camera bar open.
class CellarCameraBar {
public:
    CellarCameraBar() {
        RCBarPopper* popper = RCBarPopper::Get();
        if (mGame.Error().empty() && popper != nullptr) {
            popper->OnRightClick(GPoint(320, 120), 0);
            if (RCBar* bar = popper->GetRCBar()) {
                bar->ToggleCameraBar();
                mBar = &bar->mCameraBar;
            }
        }
        if (mGame.Error().empty() && (mBar == nullptr || !mBar->mThumbs[0]->IsVisible()))
            mGame.Fail("the camera bar did not open in the cellar");
    }
    const std::string& Error() const { return mGame.Error(); }
    CameraBar& Bar() { return *mBar; }
    // Every shown thumbnail renders again, as when the bar first opens.
    void FirstDraw() {
        for (auto& thumb : mBar->mThumbs)
            thumb->ForceRedraw();
        GRegion clip;
        clip.AddRect(mBar->GetRect());
        mBar->Draw(GetDisplayState().mScreenSprite, &clip);
    }
    // The shown thumbnails' rectangles.
    std::vector<GRect> Thumbs() const {
        std::vector<GRect> out;
        for (const auto& thumb : mBar->mThumbs)
            if (thumb->IsVisible())
                out.push_back(thumb->GetRect());
        return out;
    }

private:
    DemoGame mGame;
    CameraBar* mBar = nullptr;
};

void BM_CameraBarFirstDraw(benchmark::State& state) {
    CellarCameraBar cellar;
    if (!cellar.Error().empty()) {
        state.SkipWithError(cellar.Error().c_str());
        return;
    }
    for (auto _ : state)
        cellar.FirstDraw();
    state.counters["thumbnails"] = static_cast<double>(cellar.Thumbs().size());
}

// Frames twice each thumbnail's size, with the room's pixels the bar rendered into its screen.
struct Frames {
    explicit Frames(CellarCameraBar& cellar) {
        cellar.FirstDraw();
        plat::Surface& screen = *GetDisplayState().mScreen;
        const plat::SurfaceMemory m = screen.Memory();
        for (const GRect& r : cellar.Thumbs()) {
            const int w = r.GetSize().cx * 2, h = r.GetSize().cy * 2;
            std::vector<std::uint16_t> frame(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    frame[static_cast<std::size_t>(y) * w + x] =
                        reinterpret_cast<const std::uint16_t*>(
                            m.bits + (y % screen.Height()) * m.pitch)[x % screen.Width()];
            sizes.push_back(r.GetSize());
            frames.push_back(std::move(frame));
            thumbs.emplace_back(static_cast<std::size_t>(r.GetSize().cx) * r.GetSize().cy);
        }
    }
    std::vector<GSize> sizes;
    std::vector<std::vector<std::uint16_t>> frames;
    std::vector<std::vector<std::uint16_t>> thumbs;
};

void BM_ThumbnailReductions(benchmark::State& state) {
    CellarCameraBar cellar;
    if (!cellar.Error().empty()) {
        state.SkipWithError(cellar.Error().c_str());
        return;
    }
    Frames f(cellar);
    for (auto _ : state)
        for (std::size_t i = 0; i < f.frames.size(); ++i) {
            const GSize size = f.sizes[i];
            DownSample2x2(f.thumbs[i].data(), size, size.cx * 2, f.frames[i].data(), size.cx * 4,
                          kKindScreen);
            benchmark::DoNotOptimize(f.thumbs[i].data());
        }
}

void BM_BoxThumbnailReductions(benchmark::State& state) {
    CellarCameraBar cellar;
    if (!cellar.Error().empty()) {
        state.SkipWithError(cellar.Error().c_str());
        return;
    }
    Frames f(cellar);
    for (auto _ : state)
        for (std::size_t i = 0; i < f.frames.size(); ++i) {
            const GSize size = f.sizes[i];
            BoxHalf565(f.thumbs[i].data(), size.cx, f.frames[i].data(), size.cx * 2, size.cx,
                       size.cy);
            benchmark::DoNotOptimize(f.thumbs[i].data());
        }
}

BENCHMARK(BM_CameraBarFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailReductions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxThumbnailReductions)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_ThumbnailReductions", "BM_BoxThumbnailReductions"}});
}
