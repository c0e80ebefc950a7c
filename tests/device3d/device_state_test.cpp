// Creation, caps, states, scene brackets and ValidateDevice of the software 3D device.
#include "tests/device3d/device3d_fixture.h"

#include <gtest/gtest.h>

namespace device3d_test {
namespace {

namespace dev = plat::device3d;
using namespace dev;

// Tests of the software 3D device's interface rather than of its pictures: the result codes,
// stored states and capability bits it reports. The first test calls Create on raw surfaces, while
// the others reach a device through a Canvas that owns it. Setting a state and validating it are
// separate steps here: a setter checks that the stage and state exist, and ValidateDevice later
// judges whether the stored values can be drawn. Where a result must come from one set of states
// alone, a test builds a fresh Canvas, because states persist on a device.
TEST(DeviceStateTest, CreationNeedsA565TargetAndADepthSurfaceAtLeastAsLarge) {
    std::vector<uint16_t> color(64 * 64), depth(64 * 64);
    // The pitch is in bytes: 64 pixels of 2 bytes each give 128.
    const SurfaceView target{reinterpret_cast<uint8_t*>(color.data()), 128, 64, 64,
                             PixelFormat::Rgb565};
    SurfaceView z{reinterpret_cast<uint8_t*>(depth.data()), 128, 64, 64, PixelFormat::Depth16};
    // Starts at a value other than OK, so the check below shows that Create wrote the result.
    HResult hr = -1;
    EXPECT_NE(SoftDevice3D::Create(target, &z, &hr), nullptr);
    EXPECT_EQ(hr, err::OK);
    // Both the depth surface and the result pointer may be left out.
    EXPECT_NE(SoftDevice3D::Create(target, nullptr), nullptr);

    SurfaceView wrong = target;
    wrong.format = PixelFormat::Argb4444;
    EXPECT_EQ(SoftDevice3D::Create(wrong, &z, &hr), nullptr);
    EXPECT_EQ(hr, err::INVALIDPARAMS);
    SurfaceView small = z;
    // 32 rows cannot cover the target's 64, so the depth surface is refused.
    small.height = 32;
    EXPECT_EQ(SoftDevice3D::Create(target, &small), nullptr);
    SurfaceView narrowPitch = target;
    // A row of 64 pixels needs 128 bytes, so a pitch of 100 would make rows overlap.
    narrowPitch.pitch = 100;
    EXPECT_EQ(SoftDevice3D::Create(narrowPitch, &z), nullptr);
    EXPECT_EQ(SoftDevice3D::Create(SurfaceView{}, &z), nullptr);
}

TEST(DeviceStateTest, CapsOfferWhatTheDeviceRecordLooksFor) {
    Canvas canvas(2, 2);
    const DeviceCaps caps = canvas.Device().GetCaps();
    EXPECT_NE(caps.flags, 0u);
    // DESTCOLOR as source and SRCCOLOR as destination factor are the pair that gives a doubled
    // light-map pass by blending; SRCALPHA with INVSRCALPHA is ordinary transparency.
    EXPECT_TRUE(caps.triCaps.srcBlendCaps & capbits::BLEND_DESTCOLOR);
    EXPECT_TRUE(caps.triCaps.destBlendCaps & capbits::BLEND_SRCCOLOR);
    EXPECT_TRUE(caps.triCaps.srcBlendCaps & capbits::BLEND_SRCALPHA);
    EXPECT_TRUE(caps.triCaps.destBlendCaps & capbits::BLEND_INVSRCALPHA);
    EXPECT_EQ(caps.maxTextureBlendStages, 2);
    EXPECT_EQ(caps.maxSimultaneousTextures, 2);
    EXPECT_TRUE(caps.triCaps.textureFilterCaps & capbits::FILTER_MIPNEAREST);
    EXPECT_TRUE(caps.triCaps.textureFilterCaps & capbits::FILTER_LINEARMIPLINEAR);
    EXPECT_FALSE(caps.triCaps.textureCaps & capbits::TEXTURE_SQUAREONLY);
    EXPECT_GT(caps.maxTextureWidth, 0u);
    EXPECT_GT(caps.maxTextureHeight, 0u);
    EXPECT_EQ(caps.minTextureWidth, 1u);
    // The low 16 bits hold the number of texture coordinate sets, which matches the two sets of a
    // TLVertex and the two stages above.
    EXPECT_EQ(caps.fvfCaps & 0xFFFF, 2u);
    EXPECT_EQ(caps.maxAnisotropy, 0u);
    EXPECT_FALSE(caps.triCaps.rasterCaps & capbits::RASTER_ANISOTROPY);
}

class DeviceFixture : public ::testing::Test {
protected:
    // Must stay declared before the reference below, since members are initialised in declaration
    // order and the device belongs to the canvas. Each test gets its own fixture object, so no
    // state carries over between tests.
    Canvas canvas{16, 16};
    SoftDevice3D& d = canvas.Device();
};

TEST_F(DeviceFixture, ScenesBracketDrawsButNotClears) {
    const TLVertex v[3] = {Vertex(0, 0, 0.5f, 1, 0), Vertex(8, 0, 0.5f, 1, 0),
                           Vertex(0, 8, 0.5f, 1, 0)};
    // No scene is open yet, so drawing and EndScene both fail, while the Clear after them
    // succeeds.
    EXPECT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, v, 3, 0), err::SCENE_NOT_IN_SCENE);
    EXPECT_EQ(d.EndScene(), err::SCENE_NOT_IN_SCENE);
    EXPECT_EQ(d.Clear(0, nullptr, clearf::TARGET, 0xFFFFFFFF, 1.0f), err::OK);
    ASSERT_EQ(d.BeginScene(), err::OK);
    EXPECT_EQ(d.BeginScene(), err::SCENE_IN_SCENE);
    // From here a scene is open, so each refusal comes from the one bad argument: the vertex
    // format, the primitive type, the vertex pointer or the index pointer.
    EXPECT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, 0x1C4, v, 3, 0), err::INVALIDVERTEXFORMAT);
    EXPECT_EQ(d.DrawPrimitive(7, FVF_TLVERTEX2, v, 3, 0), err::INVALIDPRIMITIVETYPE);
    EXPECT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, nullptr, 3, 0), err::INVALIDPARAMS);
    EXPECT_EQ(d.DrawIndexedPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, v, 3, nullptr, 3, 0),
              err::INVALIDPARAMS);
    // Two vertices make no whole triangle; that counts as an empty draw and not as an error.
    EXPECT_EQ(d.DrawPrimitive(pt::TRIANGLELIST, FVF_TLVERTEX2, v, 2, 0), err::OK);
    EXPECT_EQ(d.EndScene(), err::OK);
}

TEST_F(DeviceFixture, StatesStoreWhatIsSetAndStartAtTheUsualDefaults) {
    // Each read is an ASSERT, because after a failed one the value left from the previous read
    // would be compared.
    uint32_t value = 0;
    ASSERT_EQ(d.GetRenderState(rs::ZFUNC, &value), err::OK);
    EXPECT_EQ(value, cmp::LESSEQUAL);
    ASSERT_EQ(d.GetRenderState(rs::ZENABLE, &value), err::OK);
    EXPECT_EQ(value, 1u) << "a depth surface is attached";
    ASSERT_EQ(d.GetTextureStageState(0, tss::COLOROP, &value), err::OK);
    EXPECT_EQ(value, top::MODULATE);
    ASSERT_EQ(d.GetTextureStageState(1, tss::COLOROP, &value), err::OK);
    EXPECT_EQ(value, top::DISABLE);
    ASSERT_EQ(d.GetTextureStageState(1, tss::TEXCOORDINDEX, &value), err::OK);
    EXPECT_EQ(value, 1u);

    // Unknown but in-range states are accepted and kept (dithering, wrap flags, fog...).
    EXPECT_EQ(d.SetRenderState(rs::DITHERENABLE, 1), err::OK);
    EXPECT_EQ(d.SetRenderState(rs::WRAP0 + 2, 0), err::OK);
    EXPECT_EQ(d.SetRenderState(rs::TEXTUREMAPBLEND, 2), err::OK);
    ASSERT_EQ(d.GetRenderState(rs::TEXTUREMAPBLEND, &value), err::OK);
    EXPECT_EQ(value, 2u);
    // Zero and COUNT are the first values outside the accepted range on either side.
    EXPECT_EQ(d.SetRenderState(0, 1), err::INVALIDPARAMS);
    EXPECT_EQ(d.SetRenderState(rs::COUNT, 1), err::INVALIDPARAMS);
    // Stages are 0 and 1, so 2 is just past the end; the next line does the same for the stage
    // state index.
    EXPECT_EQ(d.SetTextureStageState(2, tss::COLOROP, top::DISABLE), err::INVALIDPARAMS);
    EXPECT_EQ(d.SetTextureStageState(0, 24, 0), err::INVALIDPARAMS);

    // ADDRESS sets both directions.
    ASSERT_EQ(d.SetTextureStageState(1, tss::ADDRESS, tadd::CLAMP), err::OK);
    ASSERT_EQ(d.GetTextureStageState(1, tss::ADDRESSV, &value), err::OK);
    EXPECT_EQ(value, tadd::CLAMP);

    OwnedTexture tex(PixelFormat::Argb4444, 4, 4);
    EXPECT_EQ(d.SetTexture(1, &tex.View()), err::OK);
    ASSERT_NE(d.GetTexture(1), nullptr);
    EXPECT_EQ(d.GetTexture(1)->levels[0].format, PixelFormat::Argb4444);
    EXPECT_EQ(d.SetTexture(1, nullptr), err::OK);
    EXPECT_EQ(d.GetTexture(1), nullptr);
    TextureView mixed = tex.View();
    // Level 1 is a copy of level 0 with only its format changed, so the view mixes two formats
    // that are each accepted alone.
    mixed.levelCount = 2;
    mixed.levels[1] = mixed.levels[0];
    mixed.levels[1].format = PixelFormat::Rgb565;
    EXPECT_EQ(d.SetTexture(0, &mixed), err::WRONGTEXTUREFORMAT);
    // The same view was accepted on stage 1 above, so the stage number is what fails here.
    EXPECT_EQ(d.SetTexture(2, &tex.View()), err::INVALIDPARAMS);
}

// The six stage set-ups a device record validates: each on top of the default stage states.
struct ShaderBlock {
    const char* name;
    std::vector<std::array<uint32_t, 3>> states; // stage, state, value
};

TEST_F(DeviceFixture, ValidateDeviceAcceptsTheSixShaderBlocks) {
    const std::vector<std::array<uint32_t, 3>> linear = {{0, tss::MAGFILTER, magf::LINEAR},
                                                         {0, tss::MINFILTER, minf::LINEAR}};
    // Takes the list by value and appends the linear filters to that copy, so the shared list
    // stays as it is for the next block.
    auto with = [&](std::vector<std::array<uint32_t, 3>> extra) {
        extra.insert(extra.end(), linear.begin(), linear.end());
        return extra;
    };
    const ShaderBlock blocks[] = {
        {"ShaderDiffuse",
         {{0, tss::COLOROP, top::SELECTARG2},
          {0, tss::COLORARG2, ta::DIFFUSE},
          {0, tss::ALPHAOP, top::SELECTARG2},
          {0, tss::ALPHAARG2, ta::DIFFUSE}}},
        {"ShaderTex", with({{0, tss::COLOROP, top::SELECTARG1}})},
        {"ShaderTexModDiffuse", with({{0, tss::COLORARG2, ta::DIFFUSE}})},
        {"ShaderTexMod2xDiffuse",
         with({{0, tss::COLORARG2, ta::DIFFUSE}, {0, tss::COLOROP, top::MODULATE2X}})},
        {"ShaderTexModTex", with({{0, tss::COLOROP, top::SELECTARG1},
                                  {1, tss::COLOROP, top::MODULATE},
                                  {1, tss::ALPHAOP, top::SELECTARG2}})},
        {"ShaderTexMod2xTex", with({{0, tss::COLOROP, top::SELECTARG1},
                                    {1, tss::COLOROP, top::MODULATE2X},
                                    {1, tss::ALPHAOP, top::SELECTARG2}})},
    };
    OwnedTexture tex(PixelFormat::Rgb565, 16, 16);
    ASSERT_EQ(d.SetTexture(0, &tex.View()), err::OK);
    ASSERT_EQ(d.SetTexture(1, &tex.View()), err::OK);
    for (const ShaderBlock& block : blocks) {
        // A new device for each block, so that states set by one block cannot help or spoil the
        // next.
        Canvas fresh(4, 4);
        SoftDevice3D& device = fresh.Device();
        device.SetTexture(0, &tex.View());
        device.SetTexture(1, &tex.View());
        // The record's defaults put TEXCOORDINDEX 0 on both stages.
        device.SetTextureStageState(1, tss::TEXCOORDINDEX, 0);
        // Applied in list order on top of the defaults; a state the block leaves out keeps its
        // default, such as MODULATE on stage 0 for ShaderTexModDiffuse.
        for (const auto& [stage, state, value] : block.states)
            ASSERT_EQ(device.SetTextureStageState(stage, state, value), err::OK);
        // Starts at 0, so a count of 1 shows that ValidateDevice filled it in.
        uint32_t passes = 0;
        EXPECT_EQ(device.ValidateDevice(&passes), err::OK) << block.name;
        EXPECT_EQ(passes, 1u) << block.name;
    }
}

TEST_F(DeviceFixture, ValidateDeviceNamesWhatItCannotDraw) {
    // Each row changes one state of a default device, and the expected code tells which kind of
    // setting was refused.
    struct Case {
        uint32_t stage, state, value;
        HResult expected;
    } cases[] = {
        {0, tss::COLOROP, 22, err::UNSUPPORTEDCOLOROPERATION}, // bump mapping
        {0, tss::COLORARG1, 4, err::UNSUPPORTEDCOLORARG},      // specular
        {0, tss::ALPHAOP, 13, err::UNSUPPORTEDALPHAOPERATION},
        {0, tss::ALPHAARG2, 0x40, err::UNSUPPORTEDALPHAARG},
        {0, tss::MAGFILTER, 3, err::UNSUPPORTEDTEXTUREFILTER}, // flat cubic
        {0, tss::MIPFILTER, 4, err::UNSUPPORTEDTEXTUREFILTER},
        {0, tss::TEXCOORDINDEX, 2, err::INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        Canvas fresh(4, 4);
        // The setter takes the value although it cannot be drawn; the refusal comes from
        // ValidateDevice, which also accepts a null pass count.
        ASSERT_EQ(fresh.Device().SetTextureStageState(c.stage, c.state, c.value), err::OK);
        EXPECT_EQ(fresh.Device().ValidateDevice(nullptr), c.expected) << c.state << "=" << c.value;
    }
    // A disabled stage ends the cascade: what follows it is not looked at.
    ASSERT_EQ(d.SetTextureStageState(0, tss::COLOROP, top::DISABLE), err::OK);
    // The same operation is refused on stage 0 in the table above, so OK here shows that stage 1
    // was skipped.
    ASSERT_EQ(d.SetTextureStageState(1, tss::COLOROP, 22), err::OK);
    EXPECT_EQ(d.ValidateDevice(nullptr), err::OK);
}

} // namespace
} // namespace device3d_test
