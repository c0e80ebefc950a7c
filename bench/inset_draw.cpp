// An inset of 20 alpha-masked plates drawn over its background through the interface, the
// whole screen and a dirty region of 4 rectangles, beside pixman compositing the same sprites
// with a8 masks through the same clip.
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/plate.h"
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

// Draws one scene of masked plates over a background in two ways, with the whole screen or four
// rectangles as the clip. Scene sets up the display, interface, sprites, masks and inset, and both
// RunOurs and RunPixman build their own, so the two sides work from the same layout. RunOurs draws
// through the interface manager. RunPixman takes the sprites, masks and positions out of the scene
// and composites them itself. The four small wrappers give each side and clip the name by which
// main pairs them.
constexpr int kPlates = 20;
constexpr int kPlateSize = 64;

// Members are built in declaration order, so the display exists before the app and before
// GetScreenRect is asked for the layer's size.
struct Scene {
    Scene() : app(nullptr, nullptr), layer(GetScreenRect()) {
        app.BuildInterface();
        layer.Show(true);
        app.mInterfaceMgr->Push(&layer, 2);
        Ventrix& engine = *display.engine;
        background = engine.CreateSprite("bench_inset", 640, 480, kKind565);
        engine.FillSprite(background, 0x405060, nullptr, 1.0f);
        engine.LockSprite(background);
        // The same name as the background sprite above; change the two together.
        data.mName = "bench_inset";
        // The fixed seed repeats the same sequence for each Scene, so both sides get the same
        // plates. The ranges include their ends, 576 and 416, which keeps a 64-pixel plate wholly
        // on the screen.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> x(0, 640 - kPlateSize), y(0, 480 - kPlateSize);
        for (int i = 0; i < kPlates; ++i) {
            const std::string name = "plate" + std::to_string(i);
            const std::uint32_t sprite =
                engine.CreateSprite(name.c_str(), kPlateSize, kPlateSize, kKind565);
            // Five colours in turn: plate 0 gets 0x203040, plate 1 0x406080, and plate 5 starts
            // again.
            engine.FillSprite(sprite, 0x203040u * (i % 5 + 1), nullptr, 1.0f);
            engine.LockSprite(sprite);
            const std::uint32_t mask =
                engine.CreateBitmap8((name + "_op").c_str(), kPlateSize, kPlateSize);
            int stride = 0;
            std::uint8_t* bits = engine.LockBitmap8Pixels(mask, &stride);
            // A soft round mask: opaque in the middle, fading to the corners.
            for (int py = 0; py < kPlateSize; ++py)
                for (int px = 0; px < kPlateSize; ++px) {
                    const int dx = px - kPlateSize / 2, dy = py - kPlateSize / 2;
                    // The divisor, 2,048, is the squared distance from the middle to a corner (32
                    // x 32 + 32 x 32). So the middle gives 255, the middle of the left edge 255 -
                    // 127 = 128, and the top left corner 0.
                    const int d = 255 - (dx * dx + dy * dy) * 255 / (kPlateSize * kPlateSize / 2);
                    // Rows lie stride bytes apart, which need not equal the plate's width.
                    bits[py * stride + px] = static_cast<std::uint8_t>(d < 0 ? 0 : d);
                }
            engine.UnlockBitmap8(mask);
            masks.push_back(mask);
            SpritePlateSpec desc;
            desc.name = name;
            desc.pos = GPoint(x(rng), y(rng));
            data.mCyclers.push_back(desc);
        }
        // Made once the data holds its plates, as Load builds the inset's plates from it.
        inset = std::make_unique<Inset>(&data);
        inset->Load();
        for (std::size_t i = 0; i < inset->mPlates.size(); ++i) {
            // Set after Load, when the plates exist. The index pairs plate i with mask i, so it
            // relies on the plates keeping the order in which they were added to the data.
            GBlitFx& fx = inset->mPlates[i]->mSequence->mBlitFx;
            fx.mFunction = kBlitAdd;
            fx.mAlphaChannel = masks[i];
        }
        layer.AddChildBack(inset.get());
    }
    // The layer holds a plain pointer to the inset, so the inset is taken out before it is
    // deleted. The layer in turn leaves the interface before it is destroyed as a member.
    ~Scene() {
        layer.RemoveChild(inset.get());
        inset.reset();
        app.mInterfaceMgr->Pop(false);
    }
    BenchDisplay display;
    App app;
    Layer layer;
    InsetData data;
    std::unique_ptr<Inset> inset;
    std::uint32_t background = 0;
    std::vector<std::uint32_t> masks;
};

// The four rectangles do not overlap and cover 71,800 of the screen's 307,200 pixels, about 23
// percent.
GRegion Clip(bool whole) {
    GRegion region;
    if (whole) {
        region.AddRect(GRect(0, 0, 640, 480));
        return region;
    }
    region.AddRect(GRect(20, 30, 180, 150));
    region.AddRect(GRect(300, 40, 420, 120));
    region.AddRect(GRect(100, 300, 260, 420));
    region.AddRect(GRect(450, 320, 620, 460));
    return region;
}

void RunOurs(benchmark::State& state, bool whole) {
    Scene scene;
    const GRegion clip = Clip(whole);
    // Read after the Scene is built, since its display sets up the screen.
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    for (auto _ : state)
        scene.app.mInterfaceMgr->Draw(screen, &clip);
}

void RunPixman(benchmark::State& state, bool whole) {
    Scene scene;
    Ventrix& engine = *scene.display.engine;
    const GRegion clip = Clip(whole);
    pixman_image_t* target = ImageOf(*GetDisplayState().mScreen);
    pixman_region32_t region;
    ClipTo(target, clip, region);
    pixman_image_t* back =
        ImageOf(*engine.GetSprite(scene.background)->GetSurface()->GetPlatformSurface());
    struct Source {
        pixman_image_t* image;
        pixman_image_t* mask;
        GPoint at;
    };
    std::vector<Source> sources;
    for (std::size_t i = 0; i < scene.inset->mPlates.size(); ++i) {
        Plate* plate = scene.inset->mPlates[i];
        const std::uint32_t sprite = engine.TryLoadSprite(plate->mName.c_str(), 0);
        int stride = 0;
        std::uint8_t* bits = engine.LockBitmap8Pixels(scene.masks[i], &stride);
        // pixman reads the engine's mask bytes in place and does not own them, so the bitmap stays
        // locked until the timing is over. The cast merely suits pixman's parameter type; the
        // stride is in bytes.
        pixman_image_t* mask = pixman_image_create_bits(
            PIXMAN_a8, kPlateSize, kPlateSize, reinterpret_cast<std::uint32_t*>(bits), stride);
        // The position comes from the plate itself, so the peer draws where the inset placed it.
        sources.push_back({ImageOf(*engine.GetSprite(sprite)->GetSurface()->GetPlatformSurface()),
                           mask, GPoint(plate->GetRect().left, plate->GetRect().top)});
    }
    for (auto _ : state) {
        // Replaces the last frame within the clip; otherwise the plates would blend onto their own
        // earlier result.
        pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, target, 0, 0, 0, 0, 0, 0, 640, 480);
        // Back to front: the last plate lies lowest.
        for (auto it = sources.rbegin(); it != sources.rend(); ++it)
            pixman_image_composite32(PIXMAN_OP_OVER, it->image, it->mask, target, 0, 0, 0, 0,
                                     it->at.x, it->at.y, kPlateSize, kPlateSize);
    }
    // The mask image is released before its bitmap is unlocked, because it points into those
    // bytes.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        pixman_image_unref(sources[i].image);
        pixman_image_unref(sources[i].mask);
        engine.UnlockBitmap8(scene.masks[i]);
    }
    pixman_image_unref(back);
    // The region was filled by ClipTo but belongs to this function, which must free its storage.
    pixman_region32_fini(&region);
    pixman_image_unref(target);
}

void BM_InsetWhole(benchmark::State& s) {
    RunOurs(s, true);
}
void BM_PixmanInsetWhole(benchmark::State& s) {
    RunPixman(s, true);
}
void BM_InsetDirty4(benchmark::State& s) {
    RunOurs(s, false);
}
void BM_PixmanInsetDirty4(benchmark::State& s) {
    RunPixman(s, false);
}

BENCHMARK(BM_InsetWhole);
BENCHMARK(BM_PixmanInsetWhole);
BENCHMARK(BM_InsetDirty4);
BENCHMARK(BM_PixmanInsetDirty4);

} // namespace

int main(int argc, char** argv) {
    // The names must match the registered functions exactly, with ours first and its pixman peer
    // second.
    return RunWithRatios(
        argc, argv,
        {{"BM_InsetWhole", "BM_PixmanInsetWhole"}, {"BM_InsetDirty4", "BM_PixmanInsetDirty4"}});
}
