// The demo's cellar on the headless display: a full screen whose surfaces were lost comes back
// in the player's gamma, the frame-rate line counts the frame's work, the scene's viewport saves
// its geometry and captures its background on a still clock, and a sprite view keeps the
// screen pixels it covers only where they are not its own.
#include "app/world/stage/sprite_viewport.h"
#include "engine/display/display_state.h"
#include "engine/render/render_settings.h"
#include "tests/app/demo_run_fixture.h"

#include <cstdio>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The render settings are the process's: a test that changes the gamma gives it back.
class KeepGamma {
public:
    KeepGamma() : mGamma(render::GetRenderSettings().m_Gamma) {}
    ~KeepGamma() { render::GetRenderSettings().m_Gamma = mGamma; }
    KeepGamma(const KeepGamma&) = delete;
    KeepGamma& operator=(const KeepGamma&) = delete;

private:
    float mGamma;
};

// 16-bit values of the surface inside the rectangle that differ from the value.
int CountOther(plat::Surface& surface, const GRect& r, std::uint16_t value) {
    const plat::SurfaceMemory m = surface.ReadMemory();
    int count = 0;
    for (int y = r.top; y < r.bottom && y < m.height; ++y)
        for (int x = r.left; x < r.right && x < m.width; ++x)
            count += reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x] != value;
    return count;
}

} // namespace

// The game goes down behind a black screen: the last picture is filled black, and the view's
// depths are cleared with it, before the display is taken down.
TEST_F(DemoRoomRun, TheGameGoesDownBehindABlackScreenWithItsViewsDepthsCleared) {
    GameEngine* game = Start("-window -rasterizer software");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    UntilDrawn(*game);
    GDisplayState& d = GetDisplayState();
    // Held past the display's end, as the surfaces were left.
    const std::shared_ptr<plat::Surface> screen = d.mScreen;
    const std::shared_ptr<plat::Surface> depth = d.mZBuffer;
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(depth, nullptr);
    const GRect whole(0, 0, screen->Width(), screen->Height());
    const GRect view = game->GetViewportRect();
    ASSERT_GT(CountOther(*screen, whole, 0), 0) << "the cellar is not on the screen";
    ASSERT_GT(CountOther(*depth, view, 0xFFFF), 0) << "the cellar left no depths";
    Stop();
    EXPECT_EQ(CountOther(*screen, whole, 0), 0);
    EXPECT_EQ(CountOther(*depth, view, 0xFFFF), 0);
}

TEST_F(DemoRoomRun, LostSurfacesOfAFullScreenComeBackInThePlayersGammaOnceModelsWereDrawn) {
    const KeepGamma keep;
    GameEngine* game = Start("-fullscreen");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 10; ++i)
        Frame(*game, 33);
    ASSERT_TRUE(game->m_GammaActive) << "the cellar drew no models";
    GDisplayState& d = GetDisplayState();
    ASSERT_NE(d.mGammaControl, nullptr) << "a full screen owns the display's ramp";
    render::GRenderSettings& settings = render::GetRenderSettings();
    ASSERT_TRUE(settings.SetGamma(1.8f, false));
    const plat::GammaRamp players = render::ComputeGammaRamp(1.8f);
    plat::GammaRamp shown;
    ASSERT_EQ(d.mPrimary->GetGammaRamp(shown), plat::DD_OK);
    ASSERT_EQ(shown.green, players.green);

    // The display changes under the game (another program took the screen for a while): every
    // surface is lost, and the primary comes back in the display's own ramp.
    d.mDirectDraw->LoseAllSurfaces();
    Frame(*game, 33);
    EXPECT_EQ(d.mPrimary->IsLost(), plat::DD_OK);
    ASSERT_EQ(d.mPrimary->GetGammaRamp(shown), plat::DD_OK);
    EXPECT_EQ(shown.red, players.red);
    EXPECT_EQ(shown.green, players.green);
    EXPECT_EQ(shown.blue, players.blue);
    EXPECT_EQ(settings.m_Gamma, 1.8f);
}

TEST_F(DemoRoomRun, TheFrameRateLineCountsTheFramesTrianglesAndTheSurfaceCache) {
    GameEngine* game = Start("-window -rasterizer software");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->m_SoftwareRenderer);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    // Whole frames, so that each draws the cellar and its models.
    game->SetIncrementalRendering(false, false);
    game->m_ShowFrameRate = true;
    for (int i = 0; i < 30; ++i)
        Frame(*game, 33);
    const std::string line = plat::GetWindowText(game->m_Window);
    float rate = 0.0f;
    int built = -1, drawn = -1, submitted = -1, cache = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%f fps, %d surfs built, %d/%d tris, surf cache %d", &rate,
                          &built, &drawn, &submitted, &cache),
              5)
        << line;
    EXPECT_GT(rate, 0.0f);
    EXPECT_GE(built, 0);
    EXPECT_GT(drawn, 0) << line;
    EXPECT_GE(submitted, drawn) << line;
    EXPECT_GT(cache, 0) << line;
    // One more frame counts its own triangles, not the sum of the frames so far.
    Frame(*game, 33);
    int drawnNext = -1;
    ASSERT_EQ(std::sscanf(plat::GetWindowText(game->m_Window).c_str(),
                          "%*f fps, %*d surfs built, %d/", &drawnNext),
              1);
    EXPECT_LT(drawnNext, 2 * drawn);
    game->m_ShowFrameRate = false;
}

TEST_F(DemoRoomRun, TheViewportSavesItsGeometryByNameAndCapturesOnAStillClock) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    // Past the frames the new place skips.
    for (int i = 0; i < 10; ++i)
        Frame(*game, 33);
    Viewport* viewport = Scene::mpCurrentScene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    char name[256] = "";
    ASSERT_TRUE(render::GetSceneName(*game, viewport->mSceneHandle, name, sizeof name));

    // The capture of the background stops the clock and starts it again within the frame.
    game->SetIncrementalRendering(true, false);
    ASSERT_EQ(viewport->GetMode(), Viewport::kModeCapture);
    const int frozenBefore = game->m_TimeFreezeTime;
    Frame(*game, 37);
    EXPECT_EQ(viewport->GetMode(), Viewport::kModeIncremental);
    EXPECT_FALSE(game->IsFrozen());
    EXPECT_NE(frozenBefore, game->GetGameTime());
    EXPECT_EQ(game->m_TimeFreezeTime, game->GetGameTime());

    const std::string file = mGame / "geometry.tq5";
    ASSERT_TRUE(game->SaveGame(file, "geometry", false, 0)) << Boxes();
    EXPECT_NE(ReadFile(file).find(std::string("mSceneHandle = ") + name), std::string::npos);
    ASSERT_TRUE(game->LoadGame(file)) << Boxes();
    viewport = Scene::mpCurrentScene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    char loaded[256] = "";
    ASSERT_TRUE(render::GetSceneName(*game, viewport->mSceneHandle, loaded, sizeof loaded));
    EXPECT_STREQ(loaded, name);
    EXPECT_EQ(viewport->mSceneHandle, Scene::mpCurrentScene->GetSceneData()->mCurScene);
}

TEST_F(DemoRoomRun, ASpriteViewKeepsTheScreenPixelsItCoversOnlyWhereTheyAreNotItsOwn) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    Frame(*game, 33);
    const CameraAngleSpec view = CurrentRoomView(*game);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const GRect rect(400, 300, 480, 360);
    const struct {
        const char* name;
        int mode;
        bool keeps; // a backing store for the screen pixels under the render
    } cases[] = {
        {"in its own rectangle", SpriteViewport::kModeCopy, false},
        {"at the screen's origin", SpriteViewport::kModeOrigin, true},
        {"supersampled at the origin", SpriteViewport::kModeSupersample, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteViewport thumbnail(rect, c.mode);
        thumbnail.SetUserOptions(SpriteViewport::kUserBackingStore);
        thumbnail.SetCameraAngle(view);
        thumbnail.Show(true);
        const GPoint outside(20, 20);
        const std::uint32_t before = game->GetSpritePixel(screen, outside.x, outside.y);
        thumbnail.Draw(screen, nullptr);
        EXPECT_EQ(thumbnail.mBackingStore.GetHandle() != 0, c.keeps);
        EXPECT_EQ(game->GetSpritePixel(screen, outside.x, outside.y), before);
        const std::uint32_t sprite = thumbnail.GetViewSprite();
        ASSERT_NE(sprite, 0u);
        EXPECT_EQ(game->GetSpritePixel(screen, 440, 330), game->GetSpritePixel(sprite, 40, 30));
    }
}
