// Render settings: defaults, shade-mode pairs, gamma ramps, modulate tables, scratch textures.
#include "engine/render/render_settings.h"
#include "engine/render/scratch_texture.h"
#include "engine/render/texture.h"
#include "tests/render/texture_fixture.h"

#include <limits>

using render::GRenderSettings;

// The setters at the end run in turn on one object, so each has to replace what the previous one
// left: after SetRenderFull (4, 5), SetRenderShaded must bring the scene back to 3 while the model
// stays at 5.
TEST(RenderSettings, DefaultsAndScriptPairs) {
    GRenderSettings s;
    EXPECT_EQ(s.m_SurfaceQuality, 1);
    EXPECT_EQ(s.m_SceneShadeMode, 4);
    EXPECT_EQ(s.m_ModelShadeMode, 5);
    EXPECT_EQ(s.m_Light2xMax, 1.0f);
    EXPECT_EQ(s.m_Gamma, 1.0f);
    // A value SetGamma itself refuses, so it cannot be confused with a gamma that was set.
    EXPECT_EQ(s.m_DefaultGamma, -1.0f);
    EXPECT_EQ(s.m_LodFactor, 1.0f);
    EXPECT_EQ(s.m_MaxAnisotropy, 0);
    EXPECT_EQ(s.m_FilterFlags, render::kFilter2xLighting);
    struct Case {
        void (GRenderSettings::*set)();
        int scene, model;
    };
    const Case cases[] = {{&GRenderSettings::SetRenderFlat, 3, 3},
                          {&GRenderSettings::SetRenderFull, 4, 5},
                          {&GRenderSettings::SetRenderShaded, 3, 5},
                          {&GRenderSettings::SetRenderWireframe, 1, 2},
                          {&GRenderSettings::SetRenderWireframeNoFill, 1, 1}};
    for (const Case& c : cases) {
        (s.*c.set)();
        EXPECT_EQ(s.m_SceneShadeMode, c.scene);
        EXPECT_EQ(s.m_ModelShadeMode, c.model);
    }
}

// Pins the three base curves at chosen entries, then checks the shape they share. Entries are
// whole levels times 256: red[64] = 13 * 256 = 3328, and the last one is 255 * 256 = 65280. Each
// colour leaves zero at its own index, so one curve cannot stand in for another.
TEST(RenderSettings, BaseRampsPassThroughTheirStoredRows) {
    const plat::GammaRamp& base = render::GetBaseGammaRamp();
    for (int i = 0; i <= 18; ++i)
        EXPECT_EQ(base.red[i], 0);
    EXPECT_EQ(base.red[19], 256);
    EXPECT_EQ(base.red[64], 3328);
    EXPECT_EQ(base.red[128], 15616);
    EXPECT_EQ(base.red[192], 36352);
    EXPECT_EQ(base.green[18], 256);
    EXPECT_EQ(base.green[64], 4352);
    EXPECT_EQ(base.green[128], 17152);
    EXPECT_EQ(base.green[192], 37632);
    for (int i = 0; i <= 19; ++i)
        EXPECT_EQ(base.blue[i], 0);
    EXPECT_EQ(base.blue[64], 3072);
    EXPECT_EQ(base.blue[128], 14592);
    EXPECT_EQ(base.blue[192], 35584);
    for (const auto* ramp : {&base.red, &base.green, &base.blue}) {
        EXPECT_EQ((*ramp)[254], 64768);
        EXPECT_EQ((*ramp)[255], 65280);
        // Starts at 1 because each entry is compared with the one before it; equal neighbours are
        // allowed, as in the run of zeros at the start.
        for (int i = 1; i < 256; ++i) {
            EXPECT_GE((*ramp)[i], (*ramp)[i - 1]);
            EXPECT_EQ((*ramp)[i] % 256, 0);
        }
    }
}

TEST(RenderSettings, GammaRamps) {
    const plat::GammaRamp two = render::ComputeGammaRamp(2.0f);
    // Agrees with raising the base entry, as a fraction of 65535, to the power 1 / gamma: 65535 *
    // sqrt(65280 / 65535) is about 65407.4. Unlike base entries, the result is no multiple of 256.
    EXPECT_EQ(two.red[255], 65407);
    EXPECT_EQ(two.red[0], 0);
    const plat::GammaRamp one = render::ComputeGammaRamp(1.0f);
    // Gamma 1 has to return the base rows exactly, with no rounding drift.
    EXPECT_EQ(one.red, render::GetBaseGammaRamp().red);
    EXPECT_EQ(one.blue, render::GetBaseGammaRamp().blue);
    // MeasureGamma undoes ComputeGammaRamp, but only within a tolerance, since the ramp holds
    // integers.
    EXPECT_NEAR(render::MeasureGamma(two), 2.0f, 0.05f);
    EXPECT_NEAR(render::MeasureGamma(one), 1.0f, 0.01f);
}

TEST(RenderSettings, ModulateTables) {
    render::GModulateTables tables{};
    render::BuildModulateTables(tables, GetFormatInfo(plat::PixelFormat::Rgb565()));
    // Each colour has 1024 entries, indexed by two 5-bit values as a * 32 + b; this is the last,
    // 31 and 31. Their product over 4 is 961 / 4 = 240, which is then cut to the channel's width
    // and shifted into place: green gives (240 >> 2) << 5 = 1920.
    const int last = 31 * 32 + 31;
    EXPECT_EQ(tables[0 * 1024 + last], (240u >> 3) << 11);
    EXPECT_EQ(tables[1 * 1024 + last], 1920u);
    EXPECT_EQ(tables[2 * 1024 + last], 240u >> 3);
    // Small products vanish: 2 * 3 = 6, 6 / 4 = 1, and 1 >> 2 leaves 0.
    EXPECT_EQ(tables[1 * 1024 + 2 * 32 + 3], ((6u / 4) >> 2) << 5);
}

// Replaces the display hooks with recorders, so tests can see whether SetGamma refreshed the
// display or rebuilt the software tables. The records are static because lambdas without captures
// cannot reach instance members, and SetUp must therefore clear them before each test.
class RenderSettingsDisplay : public TextureFixture {
protected:
    static int refreshes;
    static float tableGamma;
    void SetUp() override {
        refreshes = 0;
        tableGamma = 0.0f;
        settings.mHooks.refreshDisplay = [] { ++refreshes; };
        settings.mHooks.buildGammaModulateTables = [](float g) { tableGamma = g; };
    }
    GRenderSettings settings;
};
int RenderSettingsDisplay::refreshes = 0;
float RenderSettingsDisplay::tableGamma = 0.0f;

TEST_F(RenderSettingsDisplay, SetGammaRefusesNonPositiveAndSkipsTheSameValue) {
    // NaN compares false with everything, so a plain "<= 0" check would let it through; infinity
    // is positive and needs refusing too.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(settings.SetGamma(bad, true));
        EXPECT_EQ(settings.m_Gamma, 1.0f);
    }
    // The same value without force counts as success but does no work, hence no refresh.
    EXPECT_TRUE(settings.SetGamma(1.0f, false));
    EXPECT_EQ(refreshes, 0);
    // Without gamma control the software tables are rebuilt.
    EXPECT_TRUE(settings.SetGamma(1.5f, false));
    EXPECT_EQ(settings.m_Gamma, 1.5f);
    EXPECT_EQ(tableGamma, 1.5f);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RenderSettingsDisplay, SetGammaWithGammaControlSetsThePrimaryRamp) {
    GDisplayState& d = GetDisplayState();
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(d.mDirectDraw->CreateSurface(desc, d.mPrimary), plat::DD_OK);
    // The primary surface also serves as the gamma control. It and the hardware flag are in place
    // before the first SetGamma, which then takes the device path.
    d.mGammaControl = d.mPrimary;
    engine.m_DisplayFlags |= kDisplayHardwareGamma;
    // Gamma is already 1, so without the true this call would be skipped and the surface would not
    // receive the base ramp.
    EXPECT_TRUE(settings.SetGamma(1.0f, true));
    plat::GammaRamp ramp;
    ASSERT_EQ(d.mPrimary->GetGammaRamp(ramp), plat::DD_OK);
    EXPECT_EQ(ramp.green, render::GetBaseGammaRamp().green);
    EXPECT_TRUE(settings.SetGamma(2.0f, false));
    ASSERT_EQ(d.mPrimary->GetGammaRamp(ramp), plat::DD_OK);
    EXPECT_EQ(ramp.red[255], 65407);
    // Still the value from SetUp: with hardware gamma the software tables are left alone.
    EXPECT_EQ(tableGamma, 0.0f);
    // The default gamma is measured from the device's ramp once and then kept.
    EXPECT_NEAR(settings.GetDefaultGamma(), 2.0f, 0.05f);
    // The ramp now measures as 1, yet the default stays 2, so the moment of the first
    // GetDefaultGamma call decides its value.
    EXPECT_TRUE(settings.SetGamma(1.0f, false));
    EXPECT_NEAR(settings.GetDefaultGamma(), 2.0f, 0.05f);
    EXPECT_TRUE(settings.IsGammaAdjustable());
}

// "Incremental Rendering" starts on unless the 3D device's record says otherwise or the
// display cannot put its depth buffer back, which incremental frames need.
TEST_F(RenderSettingsDisplay, IncrementalRenderingDefaultFollowsTheDeviceAndItsDepthBuffer) {
    struct Case {
        bool device, recordAllows, keepsDepth, expected;
    };
    // With no device the answer is true even though the depth flag is clear. With a device both
    // conditions must hold, and the last two rows each drop one of them.
    const Case cases[] = {{false, false, false, true},
                          {true, true, true, true},
                          {true, false, true, false},
                          {true, true, false, false}};
    for (const Case& c : cases) {
        // The device and the display flags live outside settings and outlast a pass of the loop,
        // so each case sets or clears both.
        SetRenderDevice(nullptr);
        if (c.device) {
            auto record = std::make_unique<GRenderDevice>();
            record->mDefaultIncRendering = c.recordAllows;
            SetRenderDevice(std::move(record));
        }
        if (c.keepsDepth)
            engine.m_DisplayFlags |= kDisplayZSaveRestore;
        else
            engine.m_DisplayFlags &= ~kDisplayZSaveRestore;
        EXPECT_EQ(settings.GetDefaultIncRendering(), c.expected)
            << "device " << c.device << ", record " << c.recordAllows << ", depth " << c.keepsDepth;
    }
}

TEST_F(RenderSettingsDisplay, ScratchTexturesBySizeClass) {
    struct Case {
        int width, height;
        const char* name;
    };
    // At two bytes a texel 256 x 256 takes 128K, and the next two sizes 64K and 32K. 127 x 128 is
    // not rounded up to the 128 x 128 class.
    const Case cases[] = {{256, 256, "TexMgr128K"},
                          {256, 128, "TexMgr64K"},
                          {128, 128, "TexMgr32K"},
                          {127, 128, "TexMgrOther"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(render::GetScratchTextureName(c.width, c.height), c.name);
        render::GTexture* t = render::GetScratchTexture(engine, c.width, c.height);
        ASSERT_NE(t, nullptr);
        // Compared through a second texture built from the same text, so the check holds whatever
        // form the constructor gives the name.
        EXPECT_STREQ(t->GetName(), render::GTexture(c.name).GetName());
        EXPECT_FALSE(t->IsLoaded());
        // A repeated request returns the same object, so users of one size class share its
        // contents.
        EXPECT_EQ(render::GetScratchTexture(engine, c.width, c.height), t);
    }
}
