// The same frames of the room through the 3D device and through the software scene: both
// paths must draw the same room, texel for texel within filtering, so that a coarser mip
// level, a lost shadow or a missing surface in either shows in the blocks it spoils.
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/soft_target.h"
#include "tests/render/scene_draw_fixture.h"
#include "tests/render/soft_scene_assets.h"

#include "tests/device3d/device3d_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace render::soft;

// Lowest structural similarity of any 16 x 16 block of the blurred luminance, and the blurred
// luminance difference that at most one pixel in 400 may exceed. Surfaces cached at too coarse
// a level (flat blocks where the device shows the checker and the light maps' gradients) give
// blocks near 0.85 and hundreds of such pixels; the two paths' filtering stays above both.
constexpr int kBlock = 16;
constexpr double kMinSimilarity = 0.89;
constexpr double kPixelDifference = 24.0;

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

// Luminance (0..255) of 5-6-5 pixels.
std::vector<double> Luminance(const std::vector<std::uint16_t>& pixels) {
    std::vector<double> y(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint16_t p = pixels[i];
        y[i] = 0.299 * ((p >> 11) * 255.0 / 31.0) + 0.587 * (((p >> 5) & 63) * 255.0 / 63.0) +
               0.114 * ((p & 31) * 255.0 / 31.0);
    }
    return y;
}

// Structural similarity of two luminance images over one block (the usual constants for
// 8-bit values): near 1 where both show the same pattern, low where one is flat and the
// other is not, or where their patterns disagree.
double BlockSimilarity(const std::vector<double>& a, const std::vector<double>& b, int width,
                       const GRect& r) {
    const double n = static_cast<double>((r.right - r.left) * (r.bottom - r.top));
    double ma = 0, mb = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ma += a[y * width + x], mb += b[y * width + x];
    ma /= n, mb /= n;
    double va = 0, vb = 0, cov = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const double da = a[y * width + x] - ma, db = b[y * width + x] - mb;
            va += da * da, vb += db * db, cov += da * db;
        }
    va /= n - 1, vb /= n - 1, cov /= n - 1;
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    return (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
}

// A 3 x 3 box blur (edges repeat), so that a texel that lands one pixel over in the other
// path does not count as a difference.
std::vector<double> Blur(const std::vector<double>& in, int width, int height) {
    std::vector<double> out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += in[std::clamp(y + dy, 0, height - 1) * width +
                              std::clamp(x + dx, 0, width - 1)];
            out[y * width + x] = sum / 9.0;
        }
    return out;
}

// Where TQ5_DIFF_DIR is set, both frames are written there to be looked at side by side.
void KeepFrames(const std::string& name, int width, int height,
                const std::vector<std::uint16_t>& device, const std::vector<std::uint16_t>& soft) {
    const char* dir = std::getenv("TQ5_DIFF_DIR");
    if (dir == nullptr)
        return;
    device3d_test::WritePng565(std::string(dir) + "/" + name + ".device.png", width, height,
                               device);
    device3d_test::WritePng565(std::string(dir) + "/" + name + ".software.png", width, height,
                               soft);
}

TEST_F(SoftSceneDevice, BothPathsDrawTheSameRoom) {
    ASSERT_NE(LoadRoom(), nullptr);
    struct View {
        const char* name;
        GVector3 eye, target;
    };
    const View views[] = {{"corner", {40, 170, 30}, {330, 150, 470}},
                          {"above", {256, 560, -120}, {256, 0, 300}},
                          {"fence", {350, 90, 200}, {350, 0, 420}}};
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        Look(view.eye, view.target);
        Draw();
        const std::vector<std::uint16_t> device = Pixels();
        const std::vector<std::uint16_t> software = Software();
        KeepFrames(std::string("room_") + view.name, kWidth, kHeight, device, software);
        const std::vector<double> a = Luminance(device), b = Luminance(software);
        // Structure: every block shows the same pattern in both (the checker's squares, the
        // fence's bars, the edges of the light and the shadows), not merely the same mean. A
        // small blur first lets an edge fall a pixel over without counting as another pattern.
        const std::vector<double> ba = Blur(a, kWidth, kHeight), bb = Blur(b, kWidth, kHeight);
        double worst = 1.0;
        for (int y = 0; y + kBlock <= kHeight; y += kBlock)
            for (int x = 0; x + kBlock <= kWidth; x += kBlock) {
                const double s =
                    BlockSimilarity(ba, bb, kWidth, GRect(x, y, x + kBlock, y + kBlock));
                worst = std::min(worst, s);
                EXPECT_GT(s, kMinSimilarity) << "block " << x << "," << y;
            }
        // Per pixel, once a texel's worth of placement is blurred away, the two agree.
        double largest = 0.0;
        int over = 0;
        for (std::size_t i = 0; i < ba.size(); ++i) {
            const double d = std::abs(ba[i] - bb[i]);
            largest = std::max(largest, d);
            over += d > kPixelDifference;
        }
        EXPECT_LE(over, static_cast<int>(ba.size() / 400));
        std::printf("%s: worst block similarity %.3f, largest blurred difference %.1f, "
                    "%d pixels over %.0f\n",
                    view.name, worst, largest, over, kPixelDifference);
    }
}

} // namespace
