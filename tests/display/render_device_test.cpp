// The device record: render-state cache, texture-stage flushing and shader validation.
#include "engine/core/debug_category.h"
#include "engine/display/hardware_config.h"
#include "engine/display/render_device.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture_table.h"
#include "platform/display/display_device.h"
#include "tests/display/display_fixture.h"

using namespace plat;

namespace {

// The tests drive a GRenderDevice whose 3D device is a recorder, so a state that gets past the
// record's own caches shows up as an entry in Calls(). SetUp builds the driver description, hands
// the recorder to the record and creates a separate DisplayDevice for shader validation. Render
// states are sent at once, while texture-stage states collect in mPending until FlushStageStates
// sends them and mCurrent takes them over. Shader validation is read back through the valid flags
// and the lines in the engine's error log.
class RenderDevice : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        driver = MakePrimaryDriver(1024, 768);
        Device3DTarget target;
        target.driver = &driver;
        target.kind = kHalDeviceGuid;
        auto made = std::make_unique<RecordingDevice3D>(target);
        // The raw pointer has to be taken before the move, because the record owns the device from
        // Attach on.
        recorder = made.get();
        record.Attach(std::move(made));
        ASSERT_EQ(DisplayDevice::Create(nullptr, display), DD_OK);
    }

    // Declared ahead of the record so that it is destroyed after it: the device was given a
    // pointer to this description, and a test may still change it after SetUp.
    DisplayDriverDesc driver;
    RecordingDevice3D* recorder = nullptr;
    GRenderDevice record;
    std::unique_ptr<DisplayDevice> display;
};

TEST_F(RenderDevice, AStateSetTwiceIsSentOnceAndAFailedSetIsTriedAgain) {
    EXPECT_EQ(record.SetRenderState(D3DRENDERSTATE_ZENABLE, 1), 0);
    EXPECT_EQ(record.SetRenderState(D3DRENDERSTATE_ZENABLE, 1), 0);
    EXPECT_EQ(recorder->Calls().size(), 1u);
    recorder->FailRenderStates(DDERR_GENERIC);
    EXPECT_EQ(record.SetRenderState(D3DRENDERSTATE_ZFUNC, 4), DDERR_GENERIC);
    // A failed set leaves the entry at -1, meaning unknown. Had the cache kept 4, the retry below
    // would be taken for a repeat and never sent.
    EXPECT_EQ(record.mRenderStateCache[D3DRENDERSTATE_ZFUNC], -1);
    recorder->FailRenderStates(0);
    EXPECT_EQ(record.SetRenderState(D3DRENDERSTATE_ZFUNC, 4), 0);
    ASSERT_EQ(recorder->Calls().size(), 2u);
    EXPECT_EQ(recorder->Calls()[1], std::make_pair(std::uint32_t{D3DRENDERSTATE_ZFUNC}, 4u));
    // The cache grows for any state number, new entries unknown.
    EXPECT_EQ(record.SetRenderState(D3DRENDERSTATE_WRAP2, 0), 0);
    // The state number is the index, so the size becomes the highest number used plus one. The
    // entries skipped on the way hold -1, which no later set to 0 can mistake for a match.
    EXPECT_EQ(record.mRenderStateCache.size(), D3DRENDERSTATE_WRAP2 + 1u);
    EXPECT_EQ(record.mRenderStateCache[D3DRENDERSTATE_WRAP0], -1);
}

TEST_F(RenderDevice, AStageDisabledStopsTheFlushBeforeTheNextStage) {
    record.ResetStageStates();
    // This first flush brings mCurrent level with mPending, so the count below measures only the
    // changes made after it.
    record.FlushStageStates();
    const std::size_t afterFirst = recorder->Calls().size();
    record.SetStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    record.SetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    record.SetStageState(1, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    record.FlushStageStates();
    // Three changes are pending but one call goes out: stage 0's disable ends the flush before
    // stage 1 is looked at.
    ASSERT_EQ(recorder->Calls().size(), afterFirst + 1);
    EXPECT_EQ(recorder->Calls().back(),
              std::make_pair(std::uint32_t{1000 + D3DTSS_COLOROP}, std::uint32_t{D3DTOP_DISABLE}));
    // mCurrent still has the old filter although LINEAR was requested, so the record doesn't claim
    // a state the device never received.
    EXPECT_EQ(record.mCurrent[1][D3DTSS_MAGFILTER], static_cast<int>(D3DTFG_POINT));
}

TEST_F(RenderDevice, ShadersValidateAgainstADeviceThatRefusesModulate2x) {
    driver.refusedColorOps = {D3DTOP_MODULATE2X};
    // With two blend stages the shaders that need a second texture are validated as well.
    record.mBlendStages = 2;
    record.ValidateShaders(*display, PixelFormat::Rgb565());
    // Indexed by shader number; the two false entries, 3 and 5, are the ones that use the refused
    // operation.
    const bool expected[kShaderCount] = {true, true, true, false, true, false};
    for (int s = 0; s < kShaderCount; ++s)
        EXPECT_EQ(record.mShaders[s].valid, expected[s]) << GRenderDevice::GetShaderName(s);
    EXPECT_TRUE(
        engine->HasError("ShaderTexMod2xDiffuse              : D3DERR_UNSUPPORTEDCOLOROPERATION"));
    EXPECT_TRUE(engine->HasError("ShaderTex                          : DD_OK"));
}

TEST_F(RenderDevice, OneBlendStageLeavesTheTwoStageShadersAsConfigured) {
    // The two flags start out opposite, so validation that wrote either value to both of them
    // would be noticed.
    record.mShaders[kShaderTexModTex].valid = true;
    record.mShaders[kShaderTexMod2xTex].valid = false;
    record.mBlendStages = 1;
    record.ValidateShaders(*display, PixelFormat::Rgb565());
    EXPECT_TRUE(record.mShaders[kShaderTex].valid);
    EXPECT_TRUE(record.mShaders[kShaderTexModTex].valid);
    EXPECT_FALSE(record.mShaders[kShaderTexMod2xTex].valid);
    int validated = 0;
    // rfind from position 0 matches only at the start of a line, so this counts the lines that
    // begin with a shader's name.
    for (const std::string& line : engine->errors)
        validated += line.rfind("Shader", 0) == 0;
    EXPECT_EQ(validated, 4);
}

TEST_F(RenderDevice, FilteringFollowsTheRenderSettings) {
    render::InstallTextureSeam();
    render::GRenderSettings& settings = render::GetRenderSettings();
    // The settings are one shared object, so a copy is kept and written back at the end for the
    // tests that follow.
    const render::GRenderSettings saved = settings;
    settings.m_FilterFlags &= ~render::kFilterTrilinear;
    settings.m_MaxAnisotropy = 0;
    // What the device measured reaches the render settings...
    record.mTrilinearFilter = true;
    record.mMaxAnisotropy = 4;
    record.ApplyHardwareConfig(GDeviceIdentity{});
    EXPECT_TRUE(settings.m_FilterFlags & render::kFilterTrilinear);
    EXPECT_EQ(settings.m_MaxAnisotropy, 4);
    // ...and the stage filters follow the render settings.
    settings.m_MaxAnisotropy = 2;
    // The settings now say 2 while the device measured 4, so the 2 found in mPending can only come
    // from the settings.
    record.SetStageFiltering(0, true);
    EXPECT_EQ(record.mPending[0][D3DTSS_MIPFILTER], static_cast<int>(D3DTFP_LINEAR));
    EXPECT_EQ(record.mPending[0][D3DTSS_MAGFILTER], static_cast<int>(D3DTFG_ANISOTROPIC));
    EXPECT_EQ(record.mPending[0][D3DTSS_MAXANISOTROPY], 2);
    record.SetStageFiltering(0, false);
    EXPECT_EQ(record.mPending[0][D3DTSS_MINFILTER], static_cast<int>(D3DTFN_POINT));
    // The "NoMipMap" debug flag leaves a stage's filters alone.
    settings.m_FilterFlags &= ~render::kFilterTrilinear;
    engine->m_DebugCategories |= DebugCategoryBit(kDebugNoMipMap);
    record.SetStageFiltering(1, true);
    // Trilinear is off, so a call that took effect would have written POINT here, as the same call
    // does once the flag is cleared.
    EXPECT_NE(record.mPending[1][D3DTSS_MIPFILTER], static_cast<int>(D3DTFP_POINT));
    engine->m_DebugCategories &= ~DebugCategoryBit(kDebugNoMipMap);
    record.SetStageFiltering(1, true);
    EXPECT_EQ(record.mPending[1][D3DTSS_MIPFILTER], static_cast<int>(D3DTFP_POINT));
    settings = saved;
}

} // namespace
