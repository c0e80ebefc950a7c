// Coverage, depth, scissoring and hostile input of the software 3D device's rasterizer.
#include "tests/device3d/device3d_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace device3d_test {
namespace {

namespace dev = plat::device3d;
using namespace dev;

// Untextured drawing in the vertex colour, added onto the target: every hit of a pixel adds
// one step of blue, so the target counts how often each pixel was drawn.
void CountingState(SoftDevice3D& d) {
    // Without culling a triangle counts whichever way it winds. A test about culling has to set
    // its own mode after this call.
    d.SetRenderState(rs::CULLMODE, cull::NONE);
    // With depth off, a second draw at the same z counts too, whatever the depth function is.
    d.SetRenderState(rs::ZENABLE, 0);
    d.SetRenderState(rs::ALPHABLENDENABLE, 1);
    // ONE and ONE make the result source + target, which is what turns a pixel into a counter.
    d.SetRenderState(rs::SRCBLEND, blend::ONE);
    d.SetRenderState(rs::DESTBLEND, blend::ONE);
    d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG2);
    d.SetTextureStageState(0, tss::COLORARG2, ta::DIFFUSE);
}
// Blue 8 becomes 8 >> 3 = 1 in RGB565, with red and green 0, so the whole pixel value reads as the
// number of hits. The count holds up to 31, where the blue channel is full.
constexpr uint32_t kOneHit = 0xFF000008; // blue 8: one step of the 5-bit channel

// Draws all the triangles in one indexed call with the counting state, then asks for exactly one
// hit at each pixel. Neighbouring triangles share their vertices by index, so a shared edge has
// the same end points on both sides.
TEST(RasterizerTest, SharedEdgesAreDrawnExactlyOnce) {
    // A jittered grid of quads, split along alternating diagonals, covering the whole target:
    // the top-left rule must give each pixel to exactly one triangle, including pixels whose
    // centres lie exactly on edges and vertices.
    Canvas canvas(64, 64);
    SoftDevice3D& d = canvas.Device();
    ASSERT_EQ(d.BeginScene(), err::OK);
    CountingState(d);
    constexpr int kCells = 7;
    std::vector<TLVertex> grid;
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so the grid is the same on each run. Its 15-bit value
    // is scaled to a shift from -2.5 up to just under 2.5: 0 gives -2.5 and 16384 gives 0. The
    // unsigned multiplication wraps around by definition.
    auto jitter = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32768.0f * 5.0f - 2.5f;
    };
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            // Border vertices stay unshifted, or the grid's outline would move inwards and leave
            // pixels uncovered.
            const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
            // Some vertices land exactly on pixel centres, the rest anywhere.
            const float jx = border ? 0.0f : ((i + j) % 3 == 0 ? std::round(jitter()) : jitter());
            const float jy = border ? 0.0f : ((i * j) % 4 == 0 ? std::round(jitter()) : jitter());
            // The grid runs from -0.5 at i = 0 to 64.5 at i = 7, so the centres 0 to 63 lie
            // strictly inside its outline. Vertices are about 9.29 pixels apart and move by at
            // most 3, so neighbours in a row or column keep their order.
            const float x = -0.5f + 65.0f * static_cast<float>(i) / kCells + jx;
            const float y = -0.5f + 65.0f * static_cast<float>(j) / kCells + jy;
            grid.push_back(Vertex(x, y, 0.5f, 1, kOneHit));
        }
    }
    std::vector<uint16_t> indices;
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // A row holds kCells + 1 = 8 vertices. For i = 2, j = 1 the corners are a = 10, b = 11
            // to its right, c = 18 below and e = 19 opposite a.
            const uint16_t a = static_cast<uint16_t>(j * (kCells + 1) + i), b = a + 1,
                           c = static_cast<uint16_t>(a + kCells + 1), e = c + 1;
            // Odd cells are split along a-e and even ones along b-c. This makes eight triangles
            // meet at some inner vertices and four at the others, so the fill rule is tried on
            // both kinds of corner.
            if ((i + j) & 1)
                indices.insert(indices.end(), {a, b, e, a, e, c});
            else
                indices.insert(indices.end(), {a, b, c, b, e, c});
        }
    }
    ASSERT_EQ(d.DrawIndexedPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, grid.data(),
                                     static_cast<uint32_t>(grid.size()), indices.data(),
                                     static_cast<uint32_t>(indices.size()), 0),
              err::OK);
    ASSERT_EQ(d.EndScene(), err::OK);
    // A 0 here is a gap between triangles and a 2 is a pixel drawn by two of them.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(canvas.Pixel(x, y), 1) << x << "," << y;
    EXPECT_TRUE(canvas.MarginsIntact());
}

TEST(RasterizerTest, PixelCentresAreAtIntegerCoordinatesWithTopLeftFill) {
    // A quad from (0, 0) to (4, 4) covers centres 0..3 in each direction: the left and top
    // edges are in, the right and bottom ones out.
    Canvas canvas(8, 8);
    SoftDevice3D& d = canvas.Device();
    ASSERT_EQ(d.BeginScene(), err::OK);
    CountingState(d);
    DrawQuad(d, 0, 0, 4, 4, 0, 0, 0, 0, 0.5f, kOneHit);
    ASSERT_EQ(d.EndScene(), err::OK);
    // Column 4 and row 4 decide the test, since their centres lie exactly on the right and bottom
    // edges. A pixel inside that was hit twice would read 2 and fail as well.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.Pixel(x, y), (x < 4 && y < 4) ? 1 : 0) << x << "," << y;
}

TEST(RasterizerTest, CullModesFollowScreenWinding) {
    // Clockwise on the screen (y down) is the front: CCW culling keeps it, CW culling drops it.
    const TLVertex clockwise[3] = {Vertex(0, 0, 0.5f, 1, kOneHit), Vertex(8, 0, 0.5f, 1, kOneHit),
                                   Vertex(0, 8, 0.5f, 1, kOneHit)};
    // Swapping the last two corners keeps the same area and only reverses the winding.
    const TLVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        uint32_t mode;
        const TLVertex* tri;
        bool drawn;
    } cases[] = {{cull::CCW, clockwise, true},
                 {cull::CCW, counter, false},
                 {cull::CW, clockwise, false},
                 {cull::CW, counter, true},
                 {cull::NONE, counter, true}};
    // Each case gets a fresh canvas, as the counts add up and a hit from an earlier case would
    // stay.
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        SoftDevice3D& d = canvas.Device();
        ASSERT_EQ(d.BeginScene(), err::OK);
        CountingState(d);
        // Must follow CountingState, which turns culling off.
        d.SetRenderState(rs::CULLMODE, c.mode);
        ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, c.tri, 3, 0), err::OK);
        ASSERT_EQ(d.EndScene(), err::OK);
        // Pixel (1, 1) lies well inside the triangle, so the answer depends on culling alone and
        // not on the fill rule.
        EXPECT_EQ(canvas.Pixel(1, 1), c.drawn ? 1 : 0) << "mode " << c.mode;
    }
}

TEST(RasterizerTest, DepthFunctionsBiasAndWrites) {
    Canvas canvas(8, 8);
    SoftDevice3D& d = canvas.Device();
    ASSERT_EQ(d.BeginScene(), err::OK);
    // CountingState would switch the depth test off and blending on, so only the states for
    // drawing in the vertex colour are set. The depth states start as the device has them.
    d.SetRenderState(rs::CULLMODE, cull::NONE);
    d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG2);
    d.SetTextureStageState(0, tss::COLORARG2, ta::DIFFUSE);
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.5f, 0xFFFF0000);
    const uint16_t depth = canvas.Depth(3, 3);
    // Depth is scaled by 65535 and cut, not rounded: 0.5 gives 32767.5 and is stored as 32767.
    EXPECT_EQ(depth, static_cast<uint16_t>(0.5f * 65535.0f));

    // Coplanar and LESS: hidden, unless ZBIAS pulls it toward the eye.
    d.SetRenderState(rs::ZFUNC, cmp::LESS);
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.5f, 0xFF00FF00);
    EXPECT_EQ(canvas.Pixel(3, 3), Rgb565(255, 0, 0));
    d.SetRenderState(rs::ZBIAS, 2);
    // With writes off the biased quad can change the colour but not the stored depth, which the
    // next steps still compare against.
    d.SetRenderState(rs::ZWRITEENABLE, 0);
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.5f, 0xFF00FF00);
    EXPECT_EQ(canvas.Pixel(3, 3), Rgb565(0, 255, 0));
    EXPECT_EQ(canvas.Depth(3, 3), depth) << "z writes were off";

    // GREATER passes only the farther quad; with z disabled everything passes and nothing is
    // written to the z-buffer.
    d.SetRenderState(rs::ZBIAS, 0);
    // Writes have to be on again, or the farther quad below would not leave the depth that far
    // records.
    d.SetRenderState(rs::ZWRITEENABLE, 1);
    d.SetRenderState(rs::ZFUNC, cmp::GREATER);
    // 0.25 comes to 16383, which is not greater than the stored 32767, so green stays. The 0.75 of
    // the next quad comes to 49151 and passes.
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.25f, 0xFF0000FF);
    EXPECT_EQ(canvas.Pixel(3, 3), Rgb565(0, 255, 0));
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.75f, 0xFF0000FF);
    EXPECT_EQ(canvas.Pixel(3, 3), Rgb565(0, 0, 255));
    const uint16_t far = canvas.Depth(3, 3);
    d.SetRenderState(rs::ZENABLE, 0);
    // 0.9 would pass GREATER too, so the colour alone proves little. The unchanged depth shows
    // that ZENABLE 0 also stops the writes, although ZWRITEENABLE is still 1.
    DrawQuad(d, 0, 0, 8, 8, 0, 0, 0, 0, 0.9f, 0xFFFFFFFF);
    EXPECT_EQ(canvas.Pixel(3, 3), 0xFFFF);
    EXPECT_EQ(canvas.Depth(3, 3), far);
    ASSERT_EQ(d.EndScene(), err::OK);
}

// Works in two parts. First come draws that must leave the canvas black, checked pixel by pixel,
// then draws that may colour it but must not write beyond it. The order matters, as the second
// part would spoil the pixel check of the first.
TEST(RasterizerTest, HostileVerticesDrawNothingWrongAndStayInTheTarget) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // White, so that one stray pixel differs from the black canvas.
    const uint32_t c = 0xFFFFFFFF;
    // Each row is a triangle that must draw nothing at all.
    const TLVertex nothing[][3] = {
        {Vertex(nan, 0, 0.5f, 1, c), Vertex(60, 0, 0.5f, 1, c), Vertex(0, 60, 0.5f, 1, c)},
        {Vertex(0, 0, 0.5f, 1, c), Vertex(inf, 0, 0.5f, 1, c), Vertex(0, 60, 0.5f, 1, c)},
        {Vertex(0, 0, 0.5f, 1, c), Vertex(60, -inf, 0.5f, 1, c), Vertex(0, 60, 0.5f, 1, c)},
        {Vertex(0, 0, nan, 1, c), Vertex(60, 0, 0.5f, 1, c), Vertex(0, 60, 0.5f, 1, c)},
        {Vertex(0, 0, 0.5f, inf, c), Vertex(60, 0, 0.5f, 1, c), Vertex(0, 60, 0.5f, 1, c)},
        {Vertex(-1e30f, -1e30f, 0.5f, 1, c), Vertex(1e30f, 0, 0.5f, 1, c),
         Vertex(0, 1e30f, 0.5f, 1, c)},
        {Vertex(-3e9f, 10, 0.5f, 1, c), Vertex(3e9f, 10, 0.5f, 1, c), Vertex(0, 3e9f, 0.5f, 1, c)},
        // Degenerate: a point, a line, a sliver thinner than the snapping.
        {Vertex(5, 5, 0.5f, 1, c), Vertex(5, 5, 0.5f, 1, c), Vertex(5, 5, 0.5f, 1, c)},
        {Vertex(0, 0, 0.5f, 1, c), Vertex(30, 30, 0.5f, 1, c), Vertex(60, 60, 0.5f, 1, c)},
        {Vertex(0, 0, 0.5f, 1, c), Vertex(60, 60, 0.5f, 1, c),
         Vertex(60.0001f, 60.0001f, 0.5f, 1, c)},
        // Entirely off the target, beyond every side.
        {Vertex(-90, -90, 0.5f, 1, c), Vertex(-70, -90, 0.5f, 1, c), Vertex(-90, -70, 0.5f, 1, c)},
        {Vertex(900, 900, 0.5f, 1, c), Vertex(990, 900, 0.5f, 1, c), Vertex(900, 990, 0.5f, 1, c)},
    };
    Canvas canvas(64, 48);
    SoftDevice3D& d = canvas.Device();
    ASSERT_EQ(d.BeginScene(), err::OK);
    d.SetRenderState(rs::CULLMODE, cull::NONE);
    // Three vertices make one triangle both as a list and as a fan, so each row goes through both
    // kinds of draw. Culling is off, so a row cannot pass just by winding the wrong way.
    for (const auto& tri : nothing) {
        for (const uint32_t type : {pt::TRIANGLELIST, pt::TRIANGLEFAN})
            ASSERT_EQ(d.DrawPrimitive(type, FVF_TLVERTEX2, tri, 3, 0), err::OK);
    }
    // Lines and points with a non-finite or far-away end draw nothing either.
    const TLVertex badLines[][2] = {
        {Vertex(nan, 0, 0.5f, 1, c), Vertex(10, 10, 0.5f, 1, c)},
        {Vertex(5, 5, 0.5f, 1, c), Vertex(10, inf, 0.5f, 1, c)},
        {Vertex(5, 5, 0.5f, nan, c), Vertex(10, 10, 0.5f, 1, c)},
        {Vertex(-3e9f, 10, 0.5f, 1, c), Vertex(3e9f, 10, 0.5f, 1, c)},
        {Vertex(1e30f, 10, 0.5f, 1, c), Vertex(1e30f, 10, 0.5f, 1, c)},
    };
    // The call must still return OK: a bad vertex costs only its own primitive and does not turn
    // into an error for the caller.
    for (const auto& line : badLines)
        ASSERT_EQ(d.DrawPrimitive(pt::LINESTRIP, FVF_TLVERTEX2, line, 2, 0), err::OK);
    const TLVertex badPoints[] = {Vertex(nan, 0, 0.5f, 1, c), Vertex(3, inf, 0.5f, 1, c),
                                  Vertex(5, 5, inf, 1, c), Vertex(-3e9f, 10, 0.5f, 1, c)};
    ASSERT_EQ(d.DrawPrimitive(pt::POINTLIST, FVF_TLVERTEX2, badPoints, 4, 0), err::OK);
    // Indices past the vertex count drop their triangles and lines, not the draw.
    const TLVertex four[4] = {Vertex(0, 0, 0.5f, 1, c), Vertex(20, 0, 0.5f, 1, c),
                              Vertex(0, 20, 0.5f, 1, c), Vertex(20, 20, 0.5f, 1, c)};
    // Used in two pieces: {0, 4, 1} with two vertices given, and {65535, 2} with four.
    const uint16_t past[] = {0, 4, 1, 65535, 2};
    for (const uint32_t type : {pt::TRIANGLELIST, pt::TRIANGLEFAN, pt::LINESTRIP}) {
        // Index 4 is past the two vertices. It belongs to the only triangle and to both segments
        // of the strip, 0-4 and 4-1, so nothing is left to draw.
        ASSERT_EQ(d.DrawIndexedPrimitive(type, FVF_TLVERTEX2, four, 2, past, 3, 0), err::OK);
        // Two indices make no triangle, so only the line strip has something to drop here, the
        // segment from 65535 to 2.
        ASSERT_EQ(d.DrawIndexedPrimitive(type, FVF_TLVERTEX2, four, 4, past + 3, 2, 0), err::OK);
    }
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(canvas.Pixel(x, y), 0) << x << "," << y;

    // Huge and non-finite texture coordinates and w on an otherwise good triangle, and
    // triangles reaching far outside the target: drawn, clipped, never outside.
    OwnedTexture tex(PixelFormat::Rgb565, 8, 8, 4);
    tex.Fill([](int x, int y, int) { return Rgb565(x * 30, y * 30, 128); });
    d.SetTexture(0, &tex.View());
    d.SetTextureStageState(0, tss::MAGFILTER, magf::LINEAR);
    d.SetTextureStageState(0, tss::MINFILTER, minf::LINEAR);
    // Linear filtering within and between mip levels, so the extreme coordinates reach the choice
    // of level as well as that of the texels.
    d.SetTextureStageState(0, tss::MIPFILTER, mipf::LINEAR);
    // Each address mode folds a coordinate into the texture in its own way, so each has to cope
    // with the infinite and huge values by itself.
    for (const uint32_t address : {tadd::WRAP, tadd::MIRROR, tadd::CLAMP}) {
        d.SetTextureStageState(0, tss::ADDRESS, address);
        // Besides the coordinates, the fourth value runs from -1 over 0 and 1e-30 to 1e30, and z
        // leaves the range 0 to 1 with -5 and 7. Six vertices make two triangles as a list, four
        // as a fan and five lines as a strip.
        const TLVertex wild[] = {Vertex(-1000, -1000, 0.5f, 1, c, nan, 1e30f),
                                 Vertex(2000, -5, 0.5f, 1e-30f, c, inf, -inf),
                                 Vertex(-5, 3000, 0.5f, -1, c, -1e38f, 3),
                                 Vertex(1e6f, 1e6f, -5, 0, c, 1, 1),
                                 Vertex(-1e6f, 1e6f, 7, 1e30f, c, 0, 0),
                                 Vertex(32, -1e6f, 0.5f, 1, c, 1e10f, 1e10f)};
        ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, wild, 6, 0), err::OK);
        ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLEFAN, FVF_TLVERTEX2, wild, 6, 0), err::OK);
        ASSERT_EQ(d.DrawPrimitive(pt::LINESTRIP, FVF_TLVERTEX2, wild, 6, 0), err::OK);
    }
    ASSERT_EQ(d.EndScene(), err::OK);
    // Which pixels the wild draws colour is left open; the memory around the picture is what must
    // be unchanged.
    EXPECT_TRUE(canvas.MarginsIntact());
}

TEST(RasterizerTest, DrawsAreScissoredToTheViewport) {
    Canvas canvas(32, 32);
    SoftDevice3D& d = canvas.Device();
    // Starts at (8, 4) and is 10 wide and 20 high, so columns 8 to 17 and rows 4 to 23 may be
    // drawn.
    ASSERT_EQ(d.SetViewport(Viewport{8, 4, 10, 20}), err::OK);
    ASSERT_EQ(d.BeginScene(), err::OK);
    CountingState(d);
    DrawQuad(d, -100, -100, 100, 100, 0, 0, 0, 0, 0.5f, kOneHit);
    // The line enters and leaves the viewport sideways. It adds a second hit along row 10, so that
    // row reads 2 inside and still 0 outside.
    const TLVertex line[2] = {Vertex(-50, 10, 0.5f, 1, kOneHit), Vertex(80, 10, 0.5f, 1, kOneHit)};
    ASSERT_EQ(d.DrawPrimitive(pt::LINESTRIP, FVF_TLVERTEX2, line, 2, 0), err::OK);
    ASSERT_EQ(d.EndScene(), err::OK);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 8 && x < 18 && y >= 4 && y < 24;
            EXPECT_EQ(canvas.Pixel(x, y), inside ? (y == 10 ? 2 : 1) : 0) << x << "," << y;
        }
    }
    // A viewport reaching past the target is clipped to it.
    ASSERT_EQ(d.SetViewport(Viewport{20, 20, 1000, 1000}), err::OK);
    ASSERT_EQ(d.BeginScene(), err::OK);
    // The counting state is still in force in the new scene. Pixel (31, 31) lay outside the first
    // viewport and held 0, so it must now read exactly 1.
    DrawQuad(d, -100, -100, 100, 100, 0, 0, 0, 0, 0.5f, kOneHit);
    ASSERT_EQ(d.EndScene(), err::OK);
    EXPECT_EQ(canvas.Pixel(31, 31), 1);
    EXPECT_TRUE(canvas.MarginsIntact());
}

TEST(RasterizerTest, ClearsRectanglesOfTargetAndDepthInsideTheViewport) {
    Canvas canvas(16, 16);
    SoftDevice3D& d = canvas.Device();
    // Both rectangles stick out of the target: the first is cut to pixels 0 to 3 and the second to
    // 10 to 15. Right and bottom are exclusive, which is why (4, 4) stays black.
    const Rect rects[2] = {{-5, -5, 4, 4}, {10, 10, 100, 100}};
    ASSERT_EQ(d.Clear(2, rects, clearf::TARGET, 0xFF00FF00, 0.0f), err::OK);
    EXPECT_EQ(canvas.Pixel(0, 0), Rgb565(0, 255, 0));
    EXPECT_EQ(canvas.Pixel(3, 3), Rgb565(0, 255, 0));
    EXPECT_EQ(canvas.Pixel(4, 4), 0);
    EXPECT_EQ(canvas.Pixel(15, 15), Rgb565(0, 255, 0));
    EXPECT_EQ(canvas.Depth(0, 0), 0xFFFF) << "only the target was cleared";
    ASSERT_EQ(d.SetViewport(Viewport{2, 2, 4, 4}), err::OK);
    // With no rectangles the whole viewport is cleared, here pixels 2 to 5 each way. (5, 5) is its
    // last pixel and (6, 6) the first one left alone. The depth 0.25 is stored as 16383.
    ASSERT_EQ(d.Clear(0, nullptr, clearf::ZBUFFER | clearf::TARGET, 0xFFFF0000, 0.25f), err::OK);
    EXPECT_EQ(canvas.Depth(2, 2), static_cast<uint16_t>(0.25f * 65535.0f));
    EXPECT_EQ(canvas.Pixel(5, 5), Rgb565(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(6, 6), 0);
    EXPECT_EQ(canvas.Depth(6, 6), 0xFFFF);
    // Only the depth is named this time, and 1.0 brings it back to 0xFFFF.
    ASSERT_EQ(d.Clear(0, nullptr, clearf::ZBUFFER, 0, 1.0f), err::OK);
    EXPECT_EQ(canvas.Depth(2, 2), 0xFFFF);
    EXPECT_TRUE(canvas.MarginsIntact());
}

TEST(RasterizerTest, ClipStatusExtentsGrowWithEveryDrawnVertex) {
    Canvas canvas(16, 16);
    SoftDevice3D& d = canvas.Device();
    ClipStatus reset;
    reset.flags = clipstatus::EXTENTS2;
    // Minimum above maximum is an empty range, so the first vertex drawn sets both ends. Starting
    // from 0 would hide a smallest y of 2.25.
    reset.minx = reset.miny = 1000;
    reset.maxx = reset.maxy = -1000;
    ASSERT_EQ(d.SetClipStatus(reset), err::OK);
    ASSERT_EQ(d.BeginScene(), err::OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TLVertex v[4] = {Vertex(3.5f, 7, 0.5f, 1, 0), Vertex(-20, 9, 0.5f, 1, 0),
                           Vertex(12, 2.25f, 0.5f, 1, 0), Vertex(nan, 1e30f, 0.5f, 1, 0)};
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, v, 3, 0), err::OK);
    ClipStatus got;
    ASSERT_EQ(d.GetClipStatus(&got), err::OK);
    // The vertex at x = -20 lies off the 16 pixel target and still counts: the extents follow the
    // vertices as given, not the pixels drawn.
    EXPECT_EQ(got.minx, -20);
    EXPECT_EQ(got.maxx, 12);
    EXPECT_EQ(got.miny, 2.25f);
    EXPECT_EQ(got.maxy, 9);
    // DONOTUPDATEEXTENTS leaves them; a non-finite vertex is left out; indexed draws count the
    // vertices they use.
    const TLVertex far[1] = {Vertex(500, 500, 0.5f, 1, 0)};
    // Without the flag this point would move both maxima to 500.
    ASSERT_EQ(d.DrawPrimitive(pt::POINTLIST, FVF_TLVERTEX2, far, 1, dp::DONOTUPDATEEXTENTS),
              err::OK);
    // Only x is NaN in this vertex while y is a finite 1e30, so maxy staying 9 shows that the
    // vertex is dropped as a whole.
    ASSERT_EQ(d.DrawPrimitive(pt::POINTLIST, FVF_TLVERTEX2, v + 3, 1, 0), err::OK);
    const uint16_t idx[2] = {2, 7};
    // Both indices lie past the single vertex, so nothing is drawn. The vertex at (500, 500) is in
    // the array but not named by an index, and must not count.
    ASSERT_EQ(d.DrawIndexedPrimitive(pt::LINESTRIP, FVF_TLVERTEX2, far, 1, idx, 2, 0), err::OK);
    ASSERT_EQ(d.GetClipStatus(&got), err::OK);
    EXPECT_EQ(got.maxx, 12);
    EXPECT_EQ(got.maxy, 9);
    ASSERT_EQ(d.EndScene(), err::OK);
}

} // namespace
} // namespace device3d_test
