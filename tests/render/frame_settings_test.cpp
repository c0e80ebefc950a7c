// The engine's options reach each frame's drawing, and what changes them reaches the renderers.
#include "engine/core/render_services.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/surface_cache.h"
#include "tests/render/scene_draw_fixture.h"

namespace {

// The settings and hooks are shared by the whole program. The two members copy them once the base
// fixture is constructed, and the destructor puts them back before the base is torn down, so
// changes made by one test do not reach the next.
class FrameSettings : public SceneDrawFixture {
protected:
    ~FrameSettings() override {
        render::GetRenderSettings() = saved;
        SceneRendererHooks() = savedHooks;
    }
    render::GRenderSettings saved = render::GetRenderSettings();
    GSceneRendererHooks savedHooks = SceneRendererHooks();
};

TEST_F(FrameSettings, TheFrameTakesTheRenderSettingsAndTheEnginesLights) {
    render::GRenderSettings& options = render::GetRenderSettings();
    options.m_SceneShadeMode = render::kScenePlain;
    options.m_ModelShadeMode = render::kModelFlat;
    options.m_LodFactor = 2.5f;
    options.m_Light2xMax = 0.75f;
    options.m_FilterFlags = render::kFilter2xLighting;
    engine.SetLightPos(GVector3(1, 2, 3));
    engine.m_ShadowLightPos = GVector3(4, 5, 6);
    engine.m_ShadowType = kShadowModel;
    engine.m_ShadowTex = 77;
    // A snapshot returned by value. Later changes to the options do not reach it, which is why the
    // last check asks for the settings again.
    render::GFrameSettings s = render::GetFrameSettings(engine);
    EXPECT_EQ(s.sceneShadeMode, render::kScenePlain);
    EXPECT_EQ(s.modelShadeMode, render::kModelFlat);
    EXPECT_FLOAT_EQ(s.lodFactor, 2.5f);
    EXPECT_FLOAT_EQ(s.light2xMax, 0.75f);
    EXPECT_TRUE(s.lighting2x);
    EXPECT_EQ(s.lightPos, GVector3(1, 2, 3));
    EXPECT_EQ(s.shadowLightPos, GVector3(4, 5, 6));
    EXPECT_EQ(s.shadowType, kShadowModel);
    EXPECT_EQ(s.shadowTexture, 77u);
    // Assignment replaces the earlier flag, so the doubled lighting must be off in the next
    // snapshot.
    options.m_FilterFlags = render::kFilterTrilinear;
    EXPECT_FALSE(render::GetFrameSettings(engine).lighting2x);

    // Started from the engine, the frame's context carries them.
    render::StartRender(engine, render::GetFrameSettings(engine));
    EXPECT_EQ(render::RenderContext().settings.modelShadeMode, render::kModelFlat);
    EXPECT_EQ(render::RenderContext().settings.sceneShadeMode, render::kScenePlain);
    render::EndRender();
}

TEST_F(FrameSettings, ChangingTheSettingsRefreshesTheDisplayAndReloadsDeviceScenes) {
    ASSERT_NE(LoadRoom(), nullptr);
    render::LockScene(engine, handle);
    const render::GScene* before = render::GetScene(engine, handle);
    // The setters reach the scenes and the display through these hooks. If one were null, the
    // checks below would fail for want of a connection and not because of the setter.
    ASSERT_NE(render::GetRenderSettings().mHooks.resetHardwareScene, nullptr);
    ASSERT_NE(render::GetRenderSettings().mHooks.refreshDisplay, nullptr);
    // Drops the calls recorded while the room was loaded, so that the count of exactly 1 belongs
    // to the setter alone.
    engine.calls.clear();
    render::GetRenderSettings().SetModelShadeMode(render::kModelPlain);
    EXPECT_EQ(engine.Count("OnRenderStateChanged"), 1);
    render::GetRenderSettings().SetSurfaceQuality(2);
    // The scene was read again (still loaded, still locked) and the views were told.
    const render::GScene* after = render::GetScene(engine, handle);
    // The scene is reloaded in place: pointers taken before the change still refer to it.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(after->m_Loaded);
    // The calls are not cleared in between, so this total includes the one from SetModelShadeMode.
    EXPECT_GE(engine.Count("OnRenderStateChanged"), 2);
    render::UnlockScene(engine, handle);
}

TEST_F(FrameSettings, TheMemoryBudgetSetsTheSurfaceCachesShare) {
    render::soft::GSoftwareScene::Install();
    engine.m_SoftwareRenderer = true;
    // 64 << 20 is 67108864 bytes. The test does not fix the cache's exact share, only that it is
    // above zero and that engine and cache agree on it.
    engine.SetMemoryBudget(64 << 20, 40, 25);
    ASSERT_GT(engine.m_SurfaceCacheBudget, 0u);
    EXPECT_EQ(render::soft::SurfaceCache().GetBudget(), engine.m_SurfaceCacheBudget);
    // The surface cache outlives the test and the fixture does not save its budget, so the default
    // is set again here.
    render::soft::SetSurfaceCacheBudget(render::soft::GSurfaceCache::kDefaultBudget);
}

TEST_F(FrameSettings, AFatalErrorEndsTheRenderersOpenLevels) {
    // Two separate counters are raised: the engine's nesting by this call and the renderer's level
    // by the two Starts. A fatal error must bring both back to zero.
    engine.BeginRender();
    Start();
    Start();
    ASSERT_EQ(render::RenderContext().renderLevel, 2);
    // The test accepts FatalError both throwing and returning. What counts is the state of the
    // counters afterwards.
    try {
        engine.FatalError("broken");
    } catch (...) {
    }
    EXPECT_EQ(render::RenderContext().renderLevel, 0);
    EXPECT_EQ(engine.m_RenderNesting, 0);
}

} // namespace
