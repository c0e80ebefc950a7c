// The same frames of the room through the 3D device and through the software scene: both
// paths must draw nearly alike, so a gross error in either (a missing surface, a wrong light
// map, a mirrored texture) shows as a large difference somewhere.
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/soft_target.h"
#include "tests/render/scene_draw_fixture.h"
#include "tests/render/soft_scene_assets.h"

#include <cstdlib>

namespace {

using namespace render::soft;

class SoftSceneDevice : public SceneDrawFixture {
protected:
    SoftSceneDevice() : color(kWidth * kHeight, 0), depth(kWidth * kHeight, 0) {
        saved = SoftTarget();
        SoftTarget() = soft_scene_assets::BufferTarget(color, depth, kWidth, kHeight);
        savedTables = ColorTables();
        // The device modulates once (no double-intensity light maps in these frames).
        BuildGammaModulateTables(ColorTables(), 1.0f, GetFormatInfo(plat::PixelFormat::Rgb565()),
                                 false);
        settings.lighting2x = false;
    }
    ~SoftSceneDevice() override {
        soft.reset();
        FlushSurfaceCache();
        SoftTarget() = saved;
        ColorTables() = savedTables;
    }

    std::vector<std::uint16_t> Software() {
        render::RenderHooks().device3D = false;
        if (!soft) {
            soft = std::make_unique<GSoftwareScene>("room", nullptr);
            soft->Load();
        }
        render::StartRender(camera, GRect(0, 0, kWidth, kHeight), settings);
        soft->Render(0);
        render::EndRender();
        render::RenderHooks().device3D = true;
        return color;
    }

    std::unique_ptr<GSoftwareScene> soft;
    std::vector<std::uint16_t> color, depth;
    GSoftTarget saved;
    GColorTables savedTables;
};

// The mean absolute difference of the 8-bit channels over a rectangle.
double MeanDifference(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b,
                      int width, const GRect& r) {
    double sum = 0.0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint16_t p = a[y * width + x], q = b[y * width + x];
            sum += std::abs((p >> 11) - (q >> 11)) * 255.0 / 31.0 +
                   std::abs(((p >> 5) & 63) - ((q >> 5) & 63)) * 255.0 / 63.0 +
                   std::abs((p & 31) - (q & 31)) * 255.0 / 31.0;
        }
    return sum / (3.0 * (r.right - r.left) * (r.bottom - r.top));
}

TEST_F(SoftSceneDevice, BothPathsDrawTheRoomNearlyAlike) {
    ASSERT_NE(LoadRoom(), nullptr);
    struct View {
        GVector3 eye, target;
    };
    const View views[] = {{{40, 170, 30}, {330, 150, 470}}, {{256, 560, -120}, {256, 0, 300}}};
    for (const View& view : views) {
        Look(view.eye, view.target);
        Draw();
        const std::vector<std::uint16_t> device = Pixels();
        const std::vector<std::uint16_t> software = Software();
        // Filtering and mip levels differ (the device filters, the software scene caches
        // surfaces at a level by distance), so the whole frame may differ a little...
        const double whole = MeanDifference(device, software, kWidth, GRect(0, 0, kWidth, kHeight));
        EXPECT_LT(whole, 12.0);
        // ... but no region may be missing or wrongly lit in either.
        for (int y = 0; y < kHeight; y += 20)
            for (int x = 0; x < kWidth; x += 20)
                EXPECT_LT(MeanDifference(device, software, kWidth, GRect(x, y, x + 20, y + 20)),
                          40.0)
                    << "block " << x << "," << y;
        RecordProperty("mean difference", std::to_string(whole));
        std::printf("mean difference %.2f\n", whole);
    }
}

} // namespace
