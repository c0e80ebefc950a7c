// Pictures drawn by the software 3D device compared with committed golden images (see
// device3d_fixture.h for how to regenerate them).
#include "tests/device3d/device3d_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace device3d_test {
namespace {

namespace dev = plat::device3d;
using namespace dev;

// Draws small scenes into 64x64 canvases and compares them with stored pictures, or with a second
// way of drawing the same scene. Begin clears to this colour and opens the scene, a draw function
// sets states and submits vertices, and End closes the scene before pixels are read. States stay
// on a canvas's device until changed, so helpers such as TextureModulate run first and a case
// overrides single states afterwards. Single-picture cases sit in a table run by one parameterised
// test; the two multi-pass checks have tests of their own.
constexpr uint32_t kBackground = 0xFF304860;

// Depth is cleared to 1.0, the far end, so the first geometry passes the depth test. Culling is
// off so that triangles of either winding appear. A failing ASSERT leaves only this helper, not
// the test that called it.
void Begin(Canvas& canvas, uint32_t color = kBackground) {
    SoftDevice3D& d = canvas.Device();
    ASSERT_EQ(d.Clear(0, nullptr, clearf::TARGET | clearf::ZBUFFER, color, 1.0f), err::OK);
    ASSERT_EQ(d.BeginScene(), err::OK);
    d.SetRenderState(rs::CULLMODE, cull::NONE);
}

void End(Canvas& canvas) {
    ASSERT_EQ(canvas.Device().EndScene(), err::OK);
}

// Texture times diffuse on stage 0, the device's usual textured set-up.
void TextureModulate(SoftDevice3D& d, const TextureView& tex, uint32_t filter) {
    // The view refers to texels owned by an OwnedTexture, so that object has to live until the
    // drawing is done.
    d.SetTexture(0, &tex);
    d.SetTextureStageState(0, tss::COLOROP, top::MODULATE);
    d.SetTextureStageState(0, tss::COLORARG1, ta::TEXTURE);
    d.SetTextureStageState(0, tss::COLORARG2, ta::DIFFUSE);
    // Alpha comes from the texture alone; vertex alpha has no part in the alpha test or blending
    // of cases that use this set-up.
    d.SetTextureStageState(0, tss::ALPHAOP, top::SELECTARG1);
    d.SetTextureStageState(0, tss::ALPHAARG1, ta::TEXTURE);
    // One value serves both filters, so this relies on the magf and minf constants for point and
    // linear having the same numbers.
    d.SetTextureStageState(0, tss::MAGFILTER, filter);
    d.SetTextureStageState(0, tss::MINFILTER, filter);
}

OwnedTexture Checker(int size, int cell, uint16_t a, uint16_t b) {
    OwnedTexture t(PixelFormat::Rgb565, size, size);
    // The cell holding texel (0, 0) gets b and its direct neighbours a: with cells of 4, texel (4,
    // 0) gives 1 + 0, which is odd, so a.
    t.Fill([=](int x, int y, int) { return ((x / cell + y / cell) & 1) ? a : b; });
    return t;
}

// An asymmetric 8x8 picture, so wrap, mirror and clamp each look different.
OwnedTexture Glyph() {
    OwnedTexture t(PixelFormat::Rgb565, 8, 8);
    // The stem is tested before the bars, so the texels they share, (1, 1) and (1, 3), are white.
    // The gradient behind them varies red with x and blue with y, which shows any shift or flip.
    t.Fill([](int x, int y, int) {
        if (x == 1 && y >= 1 && y <= 6)
            return Rgb565(255, 255, 255);
        if ((y == 1 && x >= 1 && x <= 5) || (y == 3 && x >= 1 && x <= 4))
            return Rgb565(255, 220, 0);
        return Rgb565(40 + x * 24, 30, 120 + y * 16);
    });
    return t;
}

// Each level a different colour with a darker cross, so the level in use is visible.
OwnedTexture LevelColoured(int size, int levels) {
    static const uint16_t kColors[] = {Rgb565(255, 64, 64),  Rgb565(64, 255, 64),
                                       Rgb565(64, 64, 255),  Rgb565(255, 255, 64),
                                       Rgb565(255, 64, 255), Rgb565(64, 255, 255)};
    OwnedTexture t(PixelFormat::Rgb565, size, size, levels);
    t.Fill([=](int x, int y, int l) {
        const int s = std::max(1, size >> l);
        // Levels smaller than 4 texels stay plain, as a cross would cover most of them: a size of
        // 32 has crosses on levels 0 to 3 and none on the 2x2 and 1x1 levels.
        const bool cross = s >= 4 && (x == s / 2 || y == s / 2);
        // Halves the three 565 channels at once. The shift moves the lowest bit of red and green
        // into the top of the next channel, and the mask clears those top bits: 0xFFFF becomes
        // 0x7FFF, then 0x7BEF.
        return cross ? static_cast<uint16_t>((kColors[l % 6] >> 1) & 0x7BEF) : kColors[l % 6];
    });
    return t;
}

void DrawFloor(SoftDevice3D& d) {
    // A floor from depth 1 to 16 seen in perspective, the texture repeating 8 times across and
    // along it: corners projected from camera space with x in -2..2.
    auto corner = [](float x, float z, float u, float v) {
        // At z = 1 the corners land at x = -32 and 96, y = 64, depth 0; at z = 16 at x = 28 and
        // 36, y = 7.75, depth 0.99. Depth is linear in 1/z, so it can be interpolated straight
        // across the screen, and 1/z is also passed as rhw for perspective-correct texturing.
        return Vertex(32 + x * 32 / z, 4 + 60 / z, 0.99f * (1 - 1 / z) / (1 - 1.0f / 16), 1 / z,
                      0xFFFFFFFF, u, v);
    };
    const TLVertex floor[4] = {corner(-2, 16, 0, 8), corner(2, 16, 8, 8), corner(2, 1, 8, 0),
                               corner(-2, 1, 0, 0)};
    // The near corners lie outside the 64-pixel target although DONOTCLIP is given, so the
    // rasteriser itself must stay within the target; the margin check in MatchesGolden covers
    // this.
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLEFAN, FVF_TLVERTEX2, floor, 4, dp::DONOTCLIP), err::OK);
}

// Two textured, perspective, Gouraud triangles that pass through each other in depth.
const TLVertex kOverlap[6] = {
    Vertex(4, 4, 0.2f, 1.0f, 0xFFFF8080, 0, 0),   Vertex(60, 10, 0.8f, 0.4f, 0xFF80FF80, 2, 0),
    Vertex(12, 60, 0.5f, 0.7f, 0xFF8080FF, 0, 2), Vertex(58, 58, 0.2f, 1.0f, 0xFFFFFFFF, 2, 2),
    Vertex(2, 28, 0.7f, 0.5f, 0xFFFFFF40, 0, 1),  Vertex(50, 3, 0.6f, 0.6f, 0xFF40FFFF, 2, 0)};

// The second pass redraws the scene in plain green over the kept depth buffer. A pixel stays
// unchanged if its recomputed depth comes out even slightly greater, so the test demands exactly
// repeatable interpolation.
TEST(GoldenImageTest, OverlappingTrianglesAndAnExactSecondPass) {
    Canvas canvas(64, 64);
    SoftDevice3D& d = canvas.Device();
    const OwnedTexture tex = Checker(16, 4, Rgb565(250, 250, 250), Rgb565(90, 60, 30));
    Begin(canvas);
    TextureModulate(d, tex.View(), magf::LINEAR);
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, kOverlap, 6, dp::DONOTCLIP),
              err::OK);
    End(canvas);
    ExpectMatchesGolden(canvas, "overlap");

    // The same vertices again, handed over in another order and as an indexed list: with
    // LESSEQUAL every pixel of the first pass passes, and the depths stay as they were.
    const std::vector<uint16_t> first = canvas.Pixels();
    std::vector<uint16_t> depths;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            depths.push_back(canvas.Depth(x, y));
    // The scene is opened directly and not through Begin, which would clear the depths the second
    // pass is tested against.
    ASSERT_EQ(d.BeginScene(), err::OK);
    d.SetRenderState(rs::ZFUNC, cmp::LESSEQUAL);
    // Stage 0 now outputs this constant, so a redrawn pixel is pure green whatever the texture or
    // vertex colours are.
    d.SetRenderState(rs::TEXTUREFACTOR, 0xFF00FF00);
    d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG1);
    d.SetTextureStageState(0, tss::COLORARG1, ta::TFACTOR);
    // Each triangle starts at another vertex but keeps its winding: 0, 1, 2 becomes 1, 2, 0 and 3,
    // 4, 5 becomes 5, 3, 4. Results that depended on the starting vertex would show up as depth
    // differences.
    const uint16_t rotated[6] = {1, 2, 0, 5, 3, 4};
    ASSERT_EQ(d.DrawIndexedPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, kOverlap, 6, rotated, 6,
                                     dp::DONOTCLIP),
              err::OK);
    End(canvas);
    const uint16_t background = Rgb565(0x30, 0x48, 0x60);
    int drawn = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const size_t i = static_cast<size_t>(y) * 64 + x;
            // Pixels still in the background colour count as not drawn. This needs the clear
            // colour and Rgb565 to reduce to the same 16 bits.
            if (first[i] == background)
                continue;
            ++drawn;
            EXPECT_EQ(canvas.Pixel(x, y), Rgb565(0, 255, 0)) << x << "," << y;
            EXPECT_EQ(canvas.Depth(x, y), depths[i]) << x << "," << y;
        }
    }
    // Guards against an empty first pass, with which the loop above would check nothing.
    EXPECT_GT(drawn, 1500);
}

// A base texture modulated by a light map: (a) two stages in one pass, (b) a base pass plus a
// blended light-map pass. The base is point-sampled so the first pass's 565 write loses
// nothing the single pass keeps.
struct LightMapped {
    OwnedTexture base = Checker(32, 4, Rgb565(248, 200, 120), Rgb565(96, 160, 232));
    OwnedTexture light{PixelFormat::Rgb565, 4, 4};
    TLVertex quad[4];
    LightMapped() {
        // Red rises with x, green with y, and blue falls with x, so a swapped or flipped
        // coordinate changes the picture.
        light.Fill(
            [](int x, int y, int) { return Rgb565(60 + x * 60, 90 + y * 50, 250 - x * 40); });
        // A trapezoid with perspective: the top edge is farther away.
        quad[0] = Vertex(16, 4, 0.6f, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0);
        // The first coordinate set runs to 2 and repeats the base twice; the second runs to 1 and
        // stretches the light map once over the quad.
        quad[1] = Vertex(48, 4, 0.6f, 0.5f, 0xFFFFFFFF, 2, 0, 1, 0);
        quad[2] = Vertex(62, 60, 0.3f, 1.0f, 0xFFFFFFFF, 2, 2, 1, 1);
        quad[3] = Vertex(2, 60, 0.3f, 1.0f, 0xFFFFFFFF, 0, 2, 0, 1);
    }
    void Draw(SoftDevice3D& d) const {
        ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLEFAN, FVF_TLVERTEX2, quad, 4, dp::DONOTCLIP), err::OK);
    }
    void SetBaseStage(SoftDevice3D& d) const {
        d.SetTexture(0, &base.View());
        d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG1);
        d.SetTextureStageState(0, tss::COLORARG1, ta::TEXTURE);
        d.SetTextureStageState(0, tss::MAGFILTER, magf::POINT);
        d.SetTextureStageState(0, tss::MINFILTER, minf::POINT);
    }
    // Works for either stage: 1 in the single pass, 0 in the blended one. Coordinate set 1 is
    // chosen explicitly so that the same vertices serve both. The colour operation is left to the
    // caller, and clamping keeps the linear filter from mixing in texels of the opposite edge.
    void SetLightStage(SoftDevice3D& d, uint32_t stage) const {
        d.SetTexture(stage, &light.View());
        d.SetTextureStageState(stage, tss::TEXCOORDINDEX, 1);
        d.SetTextureStageState(stage, tss::ADDRESS, tadd::CLAMP);
        d.SetTextureStageState(stage, tss::MAGFILTER, magf::LINEAR);
        d.SetTextureStageState(stage, tss::MINFILTER, minf::LINEAR);
    }
};

TEST(GoldenImageTest, TwoStagesInOnePassEqualABaseAndALightMapPass) {
    const LightMapped scene;
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "modulate 2x" : "modulate");
        Canvas one(64, 64), two(64, 64);
        Begin(one);
        scene.SetBaseStage(one.Device());
        scene.SetLightStage(one.Device(), 1);
        one.Device().SetTextureStageState(1, tss::COLOROP, twice ? top::MODULATE2X : top::MODULATE);
        one.Device().SetTextureStageState(1, tss::COLORARG1, ta::TEXTURE);
        // CURRENT is the result of stage 0, here the base texel, so this stage multiplies it by
        // the light map.
        one.Device().SetTextureStageState(1, tss::COLORARG2, ta::CURRENT);
        one.Device().SetTextureStageState(1, tss::ALPHAOP, top::SELECTARG2);
        scene.Draw(one.Device());
        End(one);
        ExpectMatchesGolden(one, twice ? "lightmap_2x" : "lightmap");

        SoftDevice3D& d = two.Device();
        Begin(two);
        scene.SetBaseStage(d);
        scene.Draw(d);
        // Stage 0 keeps SELECTARG1 with TEXTURE from SetBaseStage, so the plain light-map colour
        // reaches the blender.
        scene.SetLightStage(d, 0);
        d.SetRenderState(rs::ALPHABLENDENABLE, 1);
        // The second pass has the same depths as the first and passes under the default LESSEQUAL,
        // so depth writes are not needed.
        d.SetRenderState(rs::ZWRITEENABLE, 0);
        // ZERO with SRCCOLOR gives light * base; DESTCOLOR with SRCCOLOR gives light * base + base
        // * light, twice that. With both at 0.5 the results are 0.25 and 0.5, as for MODULATE and
        // MODULATE2X.
        d.SetRenderState(rs::SRCBLEND, twice ? blend::DESTCOLOR : blend::ZERO);
        d.SetRenderState(rs::DESTBLEND, blend::SRCCOLOR);
        scene.Draw(d);
        End(two);
        // An exact comparison: stage arithmetic and blending have to round to the same 565 value.
        EXPECT_EQ(one.Pixels(), two.Pixels());
    }
}

// The name is both the golden file's name and the test's suffix, so it must be unique and use only
// letters, digits and underscores. The function is called inside an open scene on a cleared 64x64
// canvas.
struct GoldenCase {
    const char* name;
    void (*draw)(SoftDevice3D& d);
};

void AlphaTest(SoftDevice3D& d) {
    OwnedTexture t(PixelFormat::Argb4444, 16, 16);
    t.Fill([](int x, int y, int) {
        const int r2 = (x - 8) * (x - 8) + (y - 8) * (y - 8);
        // Alpha falls with the squared distance from (8, 8): 25 gives 130 and 26 gives 125 before
        // reduction to 4 bits, so the reference of 128 cuts out a disc. The max stops it going
        // negative from 52 on.
        return Argb4444(std::max(0, 255 - r2 * 5), 255, 150, 40);
    });
    TextureModulate(d, t.View(), magf::POINT);
    d.SetRenderState(rs::ALPHATESTENABLE, 1);
    d.SetRenderState(rs::ALPHAREF, 128);
    d.SetRenderState(rs::ALPHAFUNC, cmp::GREATER);
    DrawQuad(d, 0, 0, 64, 64, 0, 0, 1, 1);
}

void ColorKey(SoftDevice3D& d) {
    OwnedTexture t(PixelFormat::Rgb565, 16, 16);
    const uint16_t key = Rgb565(255, 0, 255);
    t.Fill([=](int x, int y, int) {
        const int r2 = (x - 7) * (x - 7) + (y - 7) * (y - 7);
        // The other texels have green at 200 while the key has 0, so only the disc can match the
        // key.
        return r2 < 20 ? key : Rgb565(x * 16, 200, 255 - y * 16);
    });
    // The key is set before the view is handed to the device, and it takes effect together with
    // COLORKEYENABLE below.
    t.SetColorKey(key);
    TextureModulate(d, t.View(), magf::LINEAR);
    d.SetRenderState(rs::COLORKEYENABLE, 1);
    DrawQuad(d, 2, 2, 62, 62, 0, 0, 1, 1);
}

// Uses the texture's own alpha, which TextureModulate selects, to mix it with the background; both
// alpha formats share this path.
void BlendedTexture(SoftDevice3D& d, const OwnedTexture& t) {
    TextureModulate(d, t.View(), magf::POINT);
    d.SetRenderState(rs::ALPHABLENDENABLE, 1);
    d.SetRenderState(rs::SRCBLEND, blend::SRCALPHA);
    d.SetRenderState(rs::DESTBLEND, blend::INVSRCALPHA);
    DrawQuad(d, 4, 4, 60, 60, 0, 0, 1, 1);
}

void Texture1555(SoftDevice3D& d) {
    OwnedTexture t(PixelFormat::Argb1555, 8, 8);
    // Alpha is 0 where x + y is a multiple of 3, so the background shows through on every third
    // diagonal.
    t.Fill([](int x, int y, int) { return Argb1555((x + y) % 3 != 0, 255 - x * 30, 80, y * 30); });
    BlendedTexture(d, t);
}

void Texture4444(SoftDevice3D& d) {
    OwnedTexture t(PixelFormat::Argb4444, 8, 8);
    // Alpha climbs from 0 at x = 0 to 252 at x = 7, giving steps from transparent to nearly
    // opaque.
    t.Fill([](int x, int y, int) { return Argb4444(x * 36, 255, 255 - y * 32, 64); });
    BlendedTexture(d, t);
}

void Addressing(SoftDevice3D& d, uint32_t mode) {
    static const OwnedTexture t = Glyph();
    TextureModulate(d, t.View(), magf::POINT);
    d.SetTextureStageState(0, tss::ADDRESS, mode);
    // Coordinates from -1 to 2 over 60 pixels give three tiles of 20 each way; the middle one is
    // the plain picture and the outer ones show the address mode.
    DrawQuad(d, 2, 2, 62, 62, -1, -1, 2, 2);
}

void Magnified(SoftDevice3D& d, uint32_t filter) {
    OwnedTexture t(PixelFormat::Rgb565, 4, 4);
    // Blue alternates between 0 and 255 on neighbouring texels, which makes the difference between
    // point and linear filtering plain.
    t.Fill([](int x, int y, int) { return Rgb565(x * 80, y * 80, ((x + y) & 1) * 255); });
    TextureModulate(d, t.View(), filter);
    DrawQuad(d, 4, 4, 60, 60, 0, 0, 1, 1);
}

void MipLevels(SoftDevice3D& d) {
    // The full 32x32 texture on quads of 32, 16, 8, 4, 2 and 1 pixels picks levels 0 to 5.
    const OwnedTexture t = LevelColoured(32, 6);
    TextureModulate(d, t.View(), magf::POINT);
    d.SetTextureStageState(0, tss::MIPFILTER, mipf::POINT);
    float x = 0;
    // The quads stand side by side and take 32 + 16 + 8 + 4 + 2 + 1 = 63 pixels, so they fit the
    // canvas.
    for (int size = 32; size >= 1; size /= 2) {
        DrawQuad(d, x, 16, x + static_cast<float>(size), 16 + static_cast<float>(size), 0, 0, 1, 1);
        x += static_cast<float>(size);
    }
}

void MipFloor(SoftDevice3D& d, uint32_t mip) {
    const OwnedTexture t = LevelColoured(32, 6);
    TextureModulate(d, t.View(), magf::LINEAR);
    d.SetTextureStageState(0, tss::MIPFILTER, mip);
    DrawFloor(d);
}

void GouraudAndFlat(SoftDevice3D& d) {
    d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG2);
    d.SetTextureStageState(0, tss::COLORARG2, ta::DIFFUSE);
    d.SetTextureStageState(0, tss::ALPHAOP, top::SELECTARG2);
    d.SetTextureStageState(0, tss::ALPHAARG2, ta::DIFFUSE);
    const TLVertex tri[6] = {
        Vertex(2, 2, 0.5f, 1, 0xFFFF0000),   Vertex(62, 2, 0.5f, 1, 0xFF00FF00),
        Vertex(2, 40, 0.5f, 1, 0xFF0000FF),  Vertex(62, 20, 0.5f, 1, 0xFFFFFF00),
        Vertex(62, 62, 0.5f, 1, 0xFF00FFFF), Vertex(20, 62, 0.5f, 1, 0xFFFF00FF)};
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, tri, 3, 0), err::OK);
    // The first triangle used the default shade mode; the change affects only the draw that
    // follows.
    d.SetRenderState(rs::SHADEMODE, shade::FLAT);
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, tri + 3, 3, 0), err::OK);
}

void LinesWithDepth(SoftDevice3D& d) {
    d.SetTextureStageState(0, tss::COLOROP, top::SELECTARG2);
    d.SetTextureStageState(0, tss::COLORARG2, ta::DIFFUSE);
    DrawQuad(d, 16, 16, 48, 48, 0, 0, 0, 0, 0.5f, 0xFF406040);
    TLVertex strip[9];
    for (int i = 0; i < 9; ++i) {
        const float angle = static_cast<float>(i) * 2.7925268f; // 160 degrees: a star
        // Ends alternate between depth 0.8 and 0.2, so each segment crosses the quad's 0.5 at its
        // middle, about 5 pixels from the centre and thus over the quad. One half is hidden there
        // and the other lies in front.
        strip[i] = Vertex(32 + 29 * std::cos(angle), 32 + 29 * std::sin(angle),
                          (i & 1) ? 0.2f : 0.8f, 1, i & 1 ? 0xFFFFFF00 : 0xFFFF4040);
    }
    ASSERT_EQ(d.DrawPrimitive(pt::LINESTRIP, FVF_TLVERTEX2, strip, 9, 0), err::OK);
}

void Modulate2xDiffuse(SoftDevice3D& d) {
    static const OwnedTexture t = Checker(8, 2, Rgb565(200, 180, 160), Rgb565(60, 90, 140));
    TextureModulate(d, t.View(), magf::LINEAR);
    // Has to follow TextureModulate, which sets MODULATE. Doubling makes 0x80 leave a texel about
    // as it is and 0x40 halve it, while white turns 200 into 400, which saturates at 255.
    d.SetTextureStageState(0, tss::COLOROP, top::MODULATE2X);
    const TLVertex quad[4] = {
        Vertex(2, 2, 0.5f, 1, 0xFF808080, 0, 0), Vertex(62, 2, 0.5f, 1, 0xFFFFFFFF, 1, 0),
        Vertex(62, 62, 0.5f, 1, 0xFF404040, 1, 1), Vertex(2, 62, 0.5f, 1, 0xFFC06020, 0, 1)};
    ASSERT_EQ(d.DrawPrimitive(pt::TRIANGLEFAN, FVF_TLVERTEX2, quad, 4, 0), err::OK);
}

// The lambdas capture nothing, so they convert to the plain function pointer in GoldenCase.
// Renaming an entry also means renaming its golden image.
const GoldenCase kCases[] = {
    {"alpha_test", AlphaTest},
    {"color_key", ColorKey},
    {"texture_1555", Texture1555},
    {"texture_4444", Texture4444},
    {"address_wrap", [](SoftDevice3D& d) { Addressing(d, tadd::WRAP); }},
    {"address_mirror", [](SoftDevice3D& d) { Addressing(d, tadd::MIRROR); }},
    {"address_clamp", [](SoftDevice3D& d) { Addressing(d, tadd::CLAMP); }},
    {"filter_point", [](SoftDevice3D& d) { Magnified(d, magf::POINT); }},
    {"filter_linear", [](SoftDevice3D& d) { Magnified(d, magf::LINEAR); }},
    {"mip_levels", MipLevels},
    {"mip_point_floor", [](SoftDevice3D& d) { MipFloor(d, mipf::POINT); }},
    {"mip_linear_floor", [](SoftDevice3D& d) { MipFloor(d, mipf::LINEAR); }},
    {"gouraud_flat", GouraudAndFlat},
    {"lines_depth", LinesWithDepth},
    {"modulate2x_diffuse", Modulate2xDiffuse},
};

class GoldenTable : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTable, MatchesGolden) {
    // A new canvas for each case, so states such as blending or the colour key do not leak into
    // the next picture.
    Canvas canvas(64, 64);
    Begin(canvas);
    GetParam().draw(canvas.Device());
    End(canvas);
    ExpectMatchesGolden(canvas, GetParam().name);
    EXPECT_TRUE(canvas.MarginsIntact());
}

INSTANTIATE_TEST_SUITE_P(States, GoldenTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace device3d_test
