// The plain run paths (a texture alone, or modulated by the diffuse colour or a second texture,
// or the diffuse colour alone, written or multiplied into the target) give exactly the pixels and
// depths of the general cascade for the same states: the same overlapping triangles are drawn over
// the same noisy target and depth buffer once each way, and the buffers compared bit for bit.
#include "platform/device3d/primitive_raster.h"
#include "platform/device3d/span_shader.h"
#include "platform/device3d/texture_sampler.h"
#include "platform/display/d3d_codes.h"
#include "tests/device3d/device3d_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace plat::device3d;
using device3d_test::OwnedTexture;

// One row of states, with the plain colour ChoosePlainPath must pick for them. The states are
// drawn once as chosen and once with the choice taken away, so a new row covers a new combination
// without a change to the test.
struct PlainCase {
    const char* name;
    uint32_t op0, arg01, arg02; // stage 0
    // DISABLE here makes stageCount 1, and arg11 and arg12 are then not read. Any other operation
    // sets up stage 1 with the second texture.
    uint32_t op1, arg11, arg12; // stage 1 (DISABLE: one stage)
    bool blend;
    uint32_t src, dst;
    // kNone marks a combination that has to stay with the cascade. For such a row both drawings
    // take the same route, so its worth lies in the check of the choice.
    PlainColor expected;
};

// The blended plain rows come down to products of source s and target d: ZERO with SRCCOLOR gives
// s*0 + d*s, DESTCOLOR with ZERO gives s*d + d*0, and DESTCOLOR with SRCCOLOR gives s*d + d*s,
// twice the product. CURRENT in stage 0 stands for the diffuse colour, as no stage comes before
// it, so ModCurrent and CurrentModulatedIn expect diffuse paths.
constexpr PlainCase kCases[] = {
    {"Texture", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kTexture},
    {"TextureSecondArgument", top::SELECTARG2, ta::DIFFUSE, ta::TEXTURE, top::DISABLE, 0, 0, false,
     0, 0, PlainColor::kTexture},
    {"TextureModulatedIn", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::ZERO, blend::SRCCOLOR, PlainColor::kTexture},
    {"TextureDestColour", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::DESTCOLOR, blend::ZERO, PlainColor::kTexture},
    {"TextureModulatedTwice", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::DESTCOLOR, blend::SRCCOLOR, PlainColor::kTexture},
    {"ModDiffuse", top::MODULATE, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kTextureModDiffuse},
    {"ModCurrent", top::MODULATE, ta::CURRENT, ta::TEXTURE, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kTextureModDiffuse},
    {"Mod2xDiffuse", top::MODULATE2X, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kTextureModDiffuse},
    {"Mod4xDiffuseModulatedIn", top::MODULATE4X, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::ZERO, blend::SRCCOLOR, PlainColor::kTextureModDiffuse},
    {"ModTexture", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::MODULATE, ta::TEXTURE,
     ta::CURRENT, false, 0, 0, PlainColor::kTextureModTexture},
    {"Mod2xTexture", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::MODULATE2X, ta::CURRENT,
     ta::TEXTURE, false, 0, 0, PlainColor::kTextureModTexture},
    // An untextured figure: the diffuse colour alone, written or multiplied in.
    {"Diffuse", top::SELECTARG1, ta::DIFFUSE, ta::CURRENT, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kDiffuse},
    {"DiffuseSecondArgument", top::SELECTARG2, ta::CURRENT, ta::DIFFUSE, top::DISABLE, 0, 0, false,
     0, 0, PlainColor::kDiffuse},
    {"CurrentModulatedIn", top::SELECTARG1, ta::CURRENT, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::ZERO, blend::SRCCOLOR, PlainColor::kDiffuse},
    {"DiffuseDestColour", top::SELECTARG2, ta::CURRENT, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::DESTCOLOR, blend::ZERO, PlainColor::kDiffuse},
    {"DiffuseModulatedTwice", top::SELECTARG1, ta::DIFFUSE, ta::CURRENT, top::DISABLE, 0, 0, true,
     blend::DESTCOLOR, blend::SRCCOLOR, PlainColor::kDiffuse},
    // States the plain paths leave to the cascade.
    {"DiffuseWithATextureRead", top::SELECTARG1, ta::DIFFUSE, ta::TEXTURE, top::DISABLE, 0, 0,
     false, 0, 0, PlainColor::kNone},
    {"DiffuseThenATexture", top::SELECTARG1, ta::DIFFUSE, ta::CURRENT, top::MODULATE, ta::TEXTURE,
     ta::CURRENT, false, 0, 0, PlainColor::kNone},
    {"DiffuseAlphaBlended", top::SELECTARG1, ta::DIFFUSE, ta::CURRENT, top::DISABLE, 0, 0, true,
     blend::SRCALPHA, blend::INVSRCALPHA, PlainColor::kNone},
    {"AlphaBlend", top::SELECTARG1, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, true,
     blend::SRCALPHA, blend::INVSRCALPHA, PlainColor::kNone},
    {"ComplementedTexture", top::SELECTARG1, ta::TEXTURE | ta::COMPLEMENT, ta::DIFFUSE,
     top::DISABLE, 0, 0, false, 0, 0, PlainColor::kNone},
    {"AddDiffuse", top::ADD, ta::TEXTURE, ta::DIFFUSE, top::DISABLE, 0, 0, false, 0, 0,
     PlainColor::kNone},
};

// What changes around a PlainCase: the first texture's format and sampling, the depth state and
// the lighting. Each variant runs against the whole of kCases.
struct Variant {
    PixelFormat format;
    bool linear;
    bool clamp;
    bool zWrite;
    uint32_t zFunc;
    uint32_t diffuse; // every corner's colour; 0: a colour of its own at each corner
    // The flat variant has diffuse 0, so its corners differ in colour: if just one of the two ways
    // blended them across the triangle, the buffers would differ.
    bool flat;
};

// Picked combinations, not the full product of the settings. The formats with alpha bits matter to
// the rows that blend by SRCALPHA, which then get differing alphas from the texture.
constexpr Variant kVariants[] = {
    {PixelFormat::Rgb565, true, false, true, cmp::LESSEQUAL, 0, false},
    {PixelFormat::Rgb565, false, true, true, cmp::LESS, 0, false},
    {PixelFormat::Rgb565, true, true, false, cmp::LESSEQUAL, 0, false},
    {PixelFormat::Argb1555, true, false, true, cmp::GREATER, 0, false},
    {PixelFormat::Argb4444, false, false, false, cmp::LESSEQUAL, 0, false},
    // Evenly lit surfaces: white, which leaves the texture as it is, and a tint.
    {PixelFormat::Rgb565, false, false, true, cmp::LESSEQUAL, 0xFFFFFFFF, false},
    {PixelFormat::Rgb565, true, false, true, cmp::LESSEQUAL, 0xFF80C040, false},
    {PixelFormat::Rgb565, true, true, true, cmp::LESSEQUAL, 0, true},
};

// Width and height of both the target and the depth buffer. Each holds 16-bit values, so the pitch
// is kSize * 2 = 192 bytes.
constexpr int kSize = 96;

// Fills one stage from a case's colour operation and a variant's sampling. The sampler keeps the
// address of the texture view, so the view has to live until the last triangle is drawn.
void SetStage(StageSetup& st, uint32_t op, uint32_t a1, uint32_t a2, const TextureView& texture,
              int coordSet, const Variant& v) {
    st.colorOp = op;
    st.colorArg1 = a1;
    st.colorArg2 = a2;
    st.alphaOp = top::SELECTARG1;
    st.alphaArg1 = ta::TEXTURE;
    st.alphaArg2 = ta::CURRENT;
    // SELECTMASK strips the modifier bits, so TEXTURE | COMPLEMENT still counts as the texture.
    // Being named is enough: DiffuseWithATextureRead gets true for its second argument although
    // SELECTARG1 takes the first, while Diffuse gets false.
    st.usesTexture = (a1 & ta::SELECTMASK) == ta::TEXTURE || (a2 & ta::SELECTMASK) == ta::TEXTURE;
    st.coordSet = coordSet;
    st.sampler.texture = &texture;
    st.sampler.addressU = st.sampler.addressV = v.clamp ? tadd::CLAMP : tadd::WRAP;
    st.sampler.magLinear = st.sampler.minLinear = v.linear;
    st.sampler.mipFilter = mipf::NONE;
    // Has to come last, as the fast sampler is made from the sampler fields set above.
    st.hasFast = MakeFastSampler(st.sampler, st.fast);
}

// For each variant and case, one setup is built and judged by ChoosePlainPath, then copied with
// plainColor reset to kNone, and the same triangles go through both into separate buffers. The
// seeds are fixed, so a failure comes back with the same pixels.
TEST(PlainPathTest, MatchesTheGeneralCascadeBitForBit) {
    OwnedTexture first(PixelFormat::Rgb565, 32, 16), second(PixelFormat::Rgb565, 8, 8);
    std::mt19937 noise(7);
    for (const Variant& v : kVariants) {
        OwnedTexture base(v.format, 32, 16);
        // Raw 16-bit noise fills the alpha bits of a texel as well as its colour bits.
        base.Fill([&](int, int, int) { return static_cast<uint16_t>(noise()); });
        second.Fill([&](int, int, int) { return static_cast<uint16_t>(noise()); });
        for (const PlainCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " format " +
                         std::to_string(static_cast<int>(v.format)) +
                         (v.linear ? " linear" : " point"));
            std::vector<uint16_t> color(kSize * kSize), depth(kSize * kSize);
            for (uint16_t& p : color)
                p = static_cast<uint16_t>(noise());
            // With random depths a triangle can pass at one pixel and fail at the next, so the
            // depth test breaks up its spans in the middle and not just at their ends.
            for (uint16_t& d : depth)
                d = static_cast<uint16_t>(noise() % 65536);
            RasterSetup s;
            s.target = SurfaceView{reinterpret_cast<uint8_t*>(color.data()), kSize * 2, kSize,
                                   kSize, PixelFormat::Rgb565};
            s.depth = SurfaceView{reinterpret_cast<uint8_t*>(depth.data()), kSize * 2, kSize, kSize,
                                  PixelFormat::Depth16};
            s.hasDepth = true;
            // Corners lie up to 20 pixels outside on each side, so the clip is what holds the
            // writes within the 96 by 96 buffers.
            s.clipX1 = s.clipY1 = kSize;
            s.zTest = true;
            s.zWrite = v.zWrite;
            s.zFunc = v.zFunc;
            s.blend = c.blend;
            s.srcBlend = c.src;
            s.dstBlend = c.dst;
            s.cullMode = cull::NONE;
            s.flat = v.flat;
            s.stageCount = c.op1 == top::DISABLE ? 1 : 2;
            SetStage(s.stages[0], c.op0, c.arg01, c.arg02, base.View(), 0, v);
            if (s.stageCount == 2)
                SetStage(s.stages[1], c.op1, c.arg11, c.arg12, second.View(), 1, v);
            // Comes after the other states, since it judges the finished setup, and before the
            // copy, so that general differs only in the choice and its buffers.
            ChoosePlainPath(s);
            // A wrong choice ends the test here, because the buffers could still agree and hide
            // that the intended path was not taken.
            ASSERT_EQ(s.plainColor, c.expected);
            RasterSetup general = s;
            general.plainColor = PlainColor::kNone;

            const std::vector<uint16_t> before = color;
            // Copied before anything is drawn: the depth test and the blend read what is there, so
            // both ways must start from the same noise.
            std::vector<uint16_t> color2 = color, depth2 = depth;
            general.target.bits = reinterpret_cast<uint8_t*>(color2.data());
            general.depth.bits = reinterpret_cast<uint8_t*>(depth2.data());
            // Seeded anew for each case, so the cases of one variant all get the same 24
            // triangles.
            std::mt19937 shapes(11);
            std::uniform_real_distribution<float> pos(-20.0f, kSize + 20.0f), unit(0.0f, 1.0f);
            for (int t = 0; t < 24; ++t) {
                TLVertex corners[3];
                for (TLVertex& p : corners) {
                    // Initialisers in braces are evaluated from left to right, which fixes the
                    // order of the random numbers. The first coordinate set runs from -1 to 2,
                    // past both ends of the texture, so wrapping and clamping give different
                    // texels.
                    p = TLVertex{pos(shapes),
                                 pos(shapes),
                                 unit(shapes),
                                 0.25f + unit(shapes),
                                 v.diffuse != 0 ? v.diffuse : static_cast<uint32_t>(shapes()),
                                 3.0f * unit(shapes) - 1.0f,
                                 3.0f * unit(shapes) - 1.0f,
                                 2.0f * unit(shapes),
                                 2.0f * unit(shapes)};
                }
                RasterTriangle(s, corners[0], corners[1], corners[2], corners[0].diffuse);
                RasterTriangle(general, corners[0], corners[1], corners[2], corners[0].diffuse);
            }
            // The triangles reached the target, unless all they did was multiply white into it.
            const bool whiteMultiplied = c.expected == PlainColor::kDiffuse && c.blend &&
                                         !(c.src == blend::DESTCOLOR && c.dst == blend::SRCCOLOR) &&
                                         v.diffuse == 0xFFFFFFFF;
            // White multiplied in once leaves d*1 = d, so no change can be asked for. Multiplied
            // in twice it gives 2d, which does change the noise, so that case stays in the check.
            if (!whiteMultiplied) {
                EXPECT_NE(color, before);
            }
            EXPECT_EQ(color, color2);
            EXPECT_EQ(depth, depth2);
        }
    }
}

} // namespace
