#pragma once
// The software rasterizer's target for the render tests: colour and depth buffers of the draw
// fixture's size inside larger allocations whose margins hold a sentinel (writes outside the
// buffers are caught), bound as the software target, with the entry points installed. The 3D
// device of the draw fixture stays available for drawing the same frame through it.
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/triangle_raster.h"
#include "tests/render/draw_fixture.h"
#include "tq5_paths.h"

#include <cstdint>
#include <vector>

class SoftFixture : public DrawFixture {
protected:
    static constexpr int kMargin = 8;
    static constexpr std::uint16_t kSentinel = 0xA55A;
    static constexpr int kPitch = kWidth + 2 * kMargin;
    static constexpr std::uint16_t kBackground = 0x2146; // 0x202830 in 5-6-5

    SoftFixture()
        : color(static_cast<std::size_t>(kPitch) * (kHeight + 2 * kMargin), kSentinel),
          depth(color.size(), kSentinel) {
        savedRaster = render::SoftwareRaster();
        render::soft::InstallSoftwareRaster();
        UseSoftware();
        ClearSoft();
    }
    ~SoftFixture() override {
        render::SoftwareRaster() = savedRaster;
        render::soft::SoftTarget() = render::soft::GSoftTarget{};
    }

    // Frames drawn from now on go through the software rasterizer.
    void UseSoftware() {
        render::RenderHooks().device3D = false;
        Bind(GRect(0, 0, kWidth, kHeight));
    }
    // ... or through the 3D device.
    void UseDevice() { render::RenderHooks().device3D = true; }

    void Bind(const GRect& view) {
        render::soft::GSoftTarget& t = render::soft::SoftTarget();
        t.color = &color[Index(0, 0)];
        t.depth = &depth[Index(0, 0)];
        t.colorPitch = t.depthPitch = kPitch * 2;
        t.width = kWidth;
        t.height = kHeight;
        t.view = view;
        t.format = GetFormatInfo(plat::PixelFormat::Rgb565());
    }
    void ClearSoft(std::uint16_t pixel = kBackground, std::uint16_t z = 0xFFFF) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                color[Index(x, y)] = pixel;
                depth[Index(x, y)] = z;
            }
    }

    static std::size_t Index(int x, int y) {
        return static_cast<std::size_t>(y + kMargin) * kPitch +
               static_cast<std::size_t>(x + kMargin);
    }
    std::uint16_t SoftPixel(int x, int y) const { return color[Index(x, y)]; }
    std::uint16_t SoftDepth(int x, int y) const { return depth[Index(x, y)]; }
    std::vector<std::uint16_t> SoftPixels() const {
        std::vector<std::uint16_t> out;
        out.reserve(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.push_back(SoftPixel(x, y));
        return out;
    }
    // Every margin pixel of both buffers still holds the sentinel.
    bool MarginsIntact() const {
        for (int y = -kMargin; y < kHeight + kMargin; ++y)
            for (int x = -kMargin; x < kWidth + kMargin; ++x) {
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                    continue;
                if (color[Index(x, y)] != kSentinel || depth[Index(x, y)] != kSentinel)
                    return false;
            }
        return true;
    }
    void ExpectSoftGolden(const char* name) {
        device3d_test::ExpectMatchesGolden(TQ5_RENDER_GOLDEN, name, kWidth, kHeight, SoftPixels());
    }

    std::vector<std::uint16_t> color, depth;
    render::GSoftwareRaster savedRaster;
};
