// The software triangle rasterizer on its own: facing, depth test, colour keys, the shadow
// mode, level choice, clamping to the view and the buffers, large and foreign textures, lines.
#include "engine/render/frustum_clip.h"
#include "tests/render/soft_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace render;
using namespace render::soft;

// A texture in memory: one level per vector.
struct MemTexture {
    std::vector<std::vector<std::uint16_t>> levels;
    GSoftTexture soft;

    MemTexture(int width, int height, int count, GTexelLayout layout,
               const std::function<std::uint16_t(int, int, int)>& texel,
               const plat::PixelFormat& format = plat::PixelFormat::Rgb565()) {
        soft.layout = layout;
        soft.format = GetFormatInfo(format);
        for (int l = 0; l < count; ++l) {
            const int w = std::max(width >> l, 1), h = std::max(height >> l, 1);
            levels.emplace_back(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    levels.back()[static_cast<std::size_t>(y) * w + x] = texel(x, y, l);
            soft.levels[l] = {levels.back().data(), w, h, w};
        }
        soft.levelCount = count;
    }
};

std::uint16_t Rgb(int r5, int g6, int b5) {
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

class SoftTriangleTest : public SoftFixture {
protected:
    SoftTriangleTest() { Start(); }

    // A camera-space vertex that lands on screen point (sx, sy) at distance z.
    GRenderVertex At(float sx, float sy, float z, float u = 0, float v = 0,
                     std::uint32_t color = 0xFFFFFFFFu) const {
        const GRenderContext& c = RenderContext();
        return {(sx - c.centreX) * z / c.halfWidthF,
                (c.centreY - sy) * z / c.halfHeightF,
                z,
                1.0f,
                color,
                u,
                v,
                0,
                0};
    }
    // A screen-aligned rectangle as two clockwise triangles, u and v running 0..1.
    void Quad(float x0, float y0, float x1, float y1, float z, GRenderVertex out[4]) const {
        out[0] = At(x0, y0, z, 0, 0);
        out[1] = At(x1, y0, z, 1, 0);
        out[2] = At(x1, y1, z, 1, 1);
        out[3] = At(x0, y1, z, 0, 1);
    }
    static constexpr GTriangle kQuad[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};

    // The three triangle paths by name, with a texture for the textured ones.
    using Path = std::function<void(const GRenderVertex*, int, const GTriangle*, int, int,
                                    const std::uint32_t*)>;
    std::vector<std::pair<const char*, Path>> Paths(const GSoftTexture& texture) const {
        return {
            {"flat", [](auto v, int n, auto t, int c, int f,
                        auto col) { DrawFlatTriangles(v, n, t, c, f, col); }},
            {"affine", [&texture](auto v, int n, auto t, int c, int f,
                                  auto col) { DrawAffineTriangles(v, n, t, c, f, col, texture); }},
            {"perspective",
             [&texture](auto v, int n, auto t, int c, int f, auto col) {
                 DrawPerspectiveTriangles(v, n, t, c, f, col, texture, false);
             }},
        };
    }
};

TEST_F(SoftTriangleTest, BackFacingTrianglesDrawNothingAndAreNotCounted) {
    MemTexture tex(4, 4, 1, GTexelLayout::k565, [](int, int, int) { return Rgb(31, 0, 0); });
    for (auto& [name, draw] : Paths(tex.soft)) {
        SCOPED_TRACE(name);
        ClearSoft();
        const GRenderVertex front[3] = {At(20, 20, 10), At(60, 20, 10), At(20, 60, 10)};
        const GRenderVertex back[3] = {front[0], front[2], front[1]};
        const GTriangle one[1] = {{0, 1, 2, 0}};
        const std::uint32_t red = 0xFFFF0000u;
        RenderContext().trianglesDrawn = RenderContext().trianglesSubmitted = 0;
        draw(back, 3, one, 1, 0, &red);
        EXPECT_EQ(RenderContext().trianglesDrawn, 0);
        EXPECT_EQ(RenderContext().trianglesSubmitted, 1);
        EXPECT_EQ(SoftPixel(30, 30), kBackground);
        draw(front, 3, one, 1, 0, &red);
        EXPECT_EQ(RenderContext().trianglesDrawn, 1);
        EXPECT_EQ(SoftPixel(30, 30), 0xF800);
        EXPECT_LT(SoftDepth(30, 30), 0xFFFF);
    }
}

TEST_F(SoftTriangleTest, EqualDepthDoesNotDrawNearerDoes) {
    MemTexture green(4, 4, 1, GTexelLayout::k565, [](int, int, int) { return Rgb(0, 63, 0); });
    for (auto& [name, draw] : Paths(green.soft)) {
        SCOPED_TRACE(name);
        ClearSoft();
        GRenderVertex quad[4];
        Quad(10, 10, 70, 50, 20, quad);
        const std::uint32_t blue[2] = {0xFF0000FFu, 0xFF0000FFu};
        DrawFlatTriangles(quad, 4, kQuad, 2, 0, blue);
        ASSERT_EQ(SoftPixel(40, 30), 0x001F);
        draw(quad, 4, kQuad, 2, 0, nullptr); // the same depths: blue stays
        EXPECT_EQ(SoftPixel(40, 30), 0x001F);
        Quad(10, 10, 70, 50, 19, quad); // nearer
        draw(quad, 4, kQuad, 2, 0, nullptr);
        EXPECT_NE(SoftPixel(40, 30), 0x001F);
    }
}

TEST_F(SoftTriangleTest, KeyedTexelsLeaveColourAndDepth) {
    // Left half magenta (the key), right half white.
    MemTexture tex(8, 8, 1, GTexelLayout::k565,
                   [](int x, int, int) { return x < 4 ? kModulateColorKey : Rgb(31, 63, 31); });
    tex.soft.keyed = true;
    for (auto& [name, draw] : Paths(tex.soft)) {
        if (std::string(name) == "flat")
            continue;
        SCOPED_TRACE(name);
        ClearSoft(kBackground, 0xF000);
        GRenderVertex quad[4];
        Quad(0, 0, 80, 40, 20, quad);
        draw(quad, 4, kQuad, 2, 0, nullptr);
        EXPECT_EQ(SoftPixel(10, 20), kBackground);
        EXPECT_EQ(SoftDepth(10, 20), 0xF000);
        EXPECT_EQ(SoftPixel(70, 20), 0xFFFF);
        EXPECT_LT(SoftDepth(70, 20), 0xF000);
    }
    // Unkeyed, the magenta texels draw (modulated by white: unchanged).
    tex.soft.keyed = false;
    ClearSoft();
    GRenderVertex quad[4];
    Quad(0, 0, 80, 40, 20, quad);
    DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, false);
    EXPECT_EQ(SoftPixel(10, 20), kModulateColorKey);
}

TEST_F(SoftTriangleTest, ShadowModeMultipliesThePixelsBehind) {
    MemTexture tex(8, 8, 1, GTexelLayout::k565, [](int x, int, int) {
        return x < 4 ? std::uint16_t{0xFFFF} : std::uint16_t{0xFFDF};
    });
    ClearSoft(0xFFFF, 0xF000);
    GRenderVertex quad[4];
    Quad(0, 0, 80, 40, 20, quad);
    DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, true);
    EXPECT_EQ(SoftPixel(10, 20), 0xFFFF);          // the shade key leaves the pixel
    EXPECT_EQ(SoftPixel(70, 20), Rgb(30, 60, 30)); // 240 in every channel
    EXPECT_EQ(SoftDepth(70, 20), 0xF000);          // depth is not written
    DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, true);
    EXPECT_EQ(SoftPixel(70, 20), Rgb(29, 58, 29)); // twice darker
    // Behind what is nearer, no shadow.
    ClearSoft(0xFFFF, 0x0100);
    DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, true);
    EXPECT_EQ(SoftPixel(70, 20), 0xFFFF);
}

TEST_F(SoftTriangleTest, LevelChoiceFollowsTheAreas) {
    MemTexture tex(256, 256, 4, GTexelLayout::k565, [](int, int, int l) { return Rgb(l, 0, 0); });
    // E = 256 x 256 x 0.7 x 0.01 = 458.75 over 100 pixels: two steps down.
    EXPECT_EQ(SelectTriangleLevel(tex.soft, 100.0f, 0.01f), 2);
    EXPECT_EQ(SelectTriangleLevel(tex.soft, 500.0f, 0.01f), 0);
    EXPECT_EQ(SelectTriangleLevel(tex.soft, 0.001f, 1.0f), 3); // stops at the last level
    MemTexture single(256, 256, 1, GTexelLayout::k565, [](int, int, int) { return Rgb(1, 0, 0); });
    EXPECT_EQ(SelectTriangleLevel(single.soft, 0.001f, 1.0f), 0);
    // A small quad showing the whole texture draws from a small level.
    GRenderVertex quad[4];
    Quad(10, 10, 42, 42, 20, quad);
    DrawAffineTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft);
    EXPECT_EQ(SoftPixel(20, 20) >> 11, 3);
}

TEST_F(SoftTriangleTest, RowsAndColumnsStayInsideTheViewAndTheBuffers) {
    MemTexture tex(16, 16, 1, GTexelLayout::k565, [](int x, int y, int) { return Rgb(x, y, 7); });
    // Vertices far past every edge, handed over as "all inside" (clip flags 0).
    for (const GRect view : {GRect(0, 0, kWidth, kHeight), GRect(10, 12, 100, 80),
                             GRect(-50, -50, kWidth + 50, kHeight + 50)}) {
        for (auto& [name, draw] : Paths(tex.soft)) {
            SCOPED_TRACE(name);
            Bind(view);
            ClearSoft();
            GRenderVertex quad[4];
            Quad(-300, -200, kWidth + 300, kHeight + 200, 20, quad);
            draw(quad, 4, kQuad, 2, 0, nullptr);
            const GRect inside(std::max(view.left, 0), std::max(view.top, 0),
                               std::min(view.right, kWidth), std::min(view.bottom, kHeight));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool in = x >= inside.left && x < inside.right && y >= inside.top &&
                                    y < inside.bottom;
                    ASSERT_EQ(SoftDepth(x, y) != 0xFFFF, in) << x << "," << y;
                }
            EXPECT_TRUE(MarginsIntact());
        }
    }
    // Rounding at the bottom edge: a vertex 0.4 below the last row's centre line.
    Bind(GRect(0, 0, kWidth, kHeight));
    ClearSoft();
    const GRenderVertex tri[3] = {At(10, kHeight - 20, 20), At(60, kHeight - 0.4f, 20),
                                  At(-10, kHeight + 0.45f, 20)};
    const GTriangle one[1] = {{0, 1, 2, 0}};
    DrawFlatTriangles(tri, 3, one, 1, 0, nullptr);
    EXPECT_TRUE(MarginsIntact());
    EXPECT_NE(SoftPixel(30, kHeight - 1), kBackground);
}

TEST_F(SoftTriangleTest, ClippedTrianglesKeepInsideTheFrustum) {
    // One corner behind the camera: the clipper cuts it, nothing is written past the buffers.
    ClearSoft();
    GRenderVertex tri[3] = {At(20, 20, 20), At(140, 30, 20), At(80, 100, 20)};
    tri[2].z = -5.0f;
    const GTriangle one[1] = {{0, 1, 2, 0}};
    DrawFlatTriangles(tri, 3, one, 1, kClipCompute, nullptr);
    EXPECT_TRUE(MarginsIntact());
    EXPECT_NE(SoftPixel(60, 24), kBackground);
}

TEST_F(SoftTriangleTest, AffineTexturesOverSixtyFiveThousandTexels) {
    // 512 x 256 (131072 texels): red from x, green from y, blue marks the right half.
    const auto texel = [](int x, int y, int) {
        return Rgb((x >> 4) & 31, (y >> 2) & 63, x >= 256 ? 31 : 0);
    };
    MemTexture tex(512, 256, 1, GTexelLayout::k565, texel);
    // Pixels sample at their integer coordinates: the half-pixel offset puts each pixel in the
    // middle of its 4 x 4 texels.
    GRenderVertex quad[4];
    Quad(-0.5f, -0.5f, 127.5f, 63.5f, 20, quad);
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "affine");
        ClearSoft();
        if (perspective)
            DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, false);
        else
            DrawAffineTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft);
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                wrong += SoftPixel(x, y) != texel(x * 4 + 2, y * 4 + 2, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(MarginsIntact());
    }
}

TEST_F(SoftTriangleTest, TexturesInOtherLayoutsAreConverted) {
    // 5-5-5 texels (pure red, and the 5-5-5 magenta as a key) read as 5-6-5.
    MemTexture tex(
        8, 8, 1, GTexelLayout::kOther,
        [](int x, int, int) { return x < 4 ? std::uint16_t{0x7C1F} : std::uint16_t{0x7C00}; },
        plat::PixelFormat::Rgb555());
    tex.soft.keyed = true;
    GRenderVertex quad[4];
    Quad(0, 0, 80, 40, 20, quad);
    DrawPerspectiveTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft, false);
    EXPECT_EQ(SoftPixel(10, 20), kBackground);
    EXPECT_EQ(SoftPixel(70, 20), 0xF800);
    ClearSoft();
    DrawAffineTriangles(quad, 4, kQuad, 2, 0, nullptr, tex.soft);
    EXPECT_EQ(SoftPixel(70, 20), 0xF800);
    // A level whose size is no power of two wraps inside its texels.
    MemTexture odd(6, 3, 1, GTexelLayout::k565, [](int, int, int) { return Rgb(0, 63, 0); });
    ClearSoft();
    GRenderVertex wide[4];
    Quad(0, 0, 150, 100, 20, wide);
    for (GRenderVertex& v : wide) {
        v.tu0 *= 7.3f;
        v.tv0 *= 5.1f;
    }
    DrawAffineTriangles(wide, 4, kQuad, 2, 0, nullptr, odd.soft);
    DrawPerspectiveTriangles(wide, 4, kQuad, 2, 0, nullptr, odd.soft, false);
    EXPECT_EQ(SoftPixel(75, 50), Rgb(0, 63, 0));
}

TEST_F(SoftTriangleTest, LinesAreDepthTestedAndCutToTheView) {
    Bind(GRect(10, 10, 100, 80));
    ClearSoft();
    // Projected ends: screen x, y and depth.
    GRenderVertex line[2] = {{-40, 40, 1000, 1, 0xFF0000, 0, 0, 0, 0},
                             {200, 40, 1000, 1, 0xFF0000, 0, 0, 0, 0}};
    DrawLines(line, 2);
    EXPECT_EQ(SoftPixel(50, 40), 0xF800);
    EXPECT_EQ(SoftDepth(50, 40), 1000);
    EXPECT_EQ(SoftPixel(5, 40), kBackground);
    EXPECT_EQ(SoftPixel(100, 40), kBackground);
    EXPECT_TRUE(MarginsIntact());
    // Behind what is there: not drawn.
    line[0].diffuse = 0x0000FF;
    line[0].z = line[1].z = 2000;
    DrawLines(line, 2);
    EXPECT_EQ(SoftPixel(50, 40), 0xF800);
}

} // namespace
