// The game's screens around a save or load: the progress screen over the frozen screen, the
// save progress screen's sprites and warnings, the overlays closed first, the screen-change
// message, and the game's seams for sound categories, the camera and model shadows.
#include "app/actions/noun_list.h"
#include "app/screens/progress_screen.h"
#include "app/screens/save_overlays.h"
#include "app/screens/save_progress_screen.h"
#include "app/screens/screen_change.h"
#include "app/world/game_seams.h"
#include "engine/core/sound_services.h"
#include "engine/display/surface.h"
#include "engine/render/camera.h"
#include "tests/display/display_fixture.h"

#include <cmath>

using namespace plat;

namespace {

std::uint16_t At(Surface& s, int x, int y) {
    const SurfaceMemory m = s.Memory();
    return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
}

std::vector<std::uint16_t> Snapshot(Surface& s) {
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            pixels.push_back(At(s, x, y));
    return pixels;
}

class ScreensTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        engine->FillScreenRects(0x336699, nullptr, 0);
        engine->Present();
    }
    std::uint32_t Filled(const char* name, int w, int h, std::uint32_t color) {
        const std::uint32_t sprite = engine->CreateSprite(name, w, h, kKind565);
        engine->FillSprite(sprite, color, nullptr, 1.0f);
        return sprite;
    }
    Surface& Screen() { return *GetDisplayState().mScreen; }
};

} // namespace

TEST_F(ScreensTest, TheSliderFollowsTheProgressAndHidingGivesTheScreenBack) {
    const auto screen0 = Snapshot(Screen());
    {
        ProgressScreen progress;
        progress.SetBackground(Filled("back", 200, 100, 0x0000FF));
        progress.SetSlider(Filled("slider", 150, 20, 0x00FF00), GRect(10, 40, 170, 60));
        progress.Show();
        ASSERT_TRUE(progress.IsShown());
        const GRect r = progress.GetGrabber().GetRect();
        const std::uint16_t back = At(Screen(), r.left, r.top);
        const std::uint16_t slider = 0x07E0;
        const struct {
            float fraction;
            int width; // the slider cut to its sprite
        } steps[] = {{0.5f, 80}, {0.25f, 40}, {NAN, 0}, {2.0f, 150}, {-1.0f, 0}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.fraction);
            progress.SetProgress(s.fraction);
            for (int x = 10; x < 170; ++x)
                ASSERT_EQ(At(Screen(), r.left + x, r.top + 45), x - 10 < s.width ? slider : back)
                    << x;
        }
        EXPECT_EQ(progress.GetProgress(), 0.0f);
        progress.Hide();
        EXPECT_FALSE(progress.IsShown());
        EXPECT_EQ(Snapshot(Screen()), screen0);
        progress.Show(); // the destructor hides it again
    }
    EXPECT_EQ(Snapshot(Screen()), screen0);
}

TEST_F(ScreensTest, TheSaveProgressScreenShowsItsSpritesAndCollectsWarnings) {
    Filled(SaveProgressScreen::kSaveBackground, 600, 200, 0x0000FF);
    Filled(SaveProgressScreen::kSlider, 600, 60, 0x00FF00);
    const auto screen0 = Snapshot(Screen());
    {
        SaveProgressScreen saving(true);
        EXPECT_TRUE(saving.GetScreen().IsShown());
        saving.OnProgress(0.5f);
        EXPECT_EQ(saving.GetScreen().GetSliderWidth(), 256); // half of 40..553
        saving.OnMessage("first");
        saving.OnMessage(nullptr);
        EXPECT_EQ(saving.GetWarningCount(), 2);
        EXPECT_EQ(saving.GetWarningText(), "first\n\n");
    }
    EXPECT_EQ(Snapshot(Screen()), screen0);
    SaveProgressScreen loading(false); // no load background: nothing to show, no failure
    EXPECT_FALSE(loading.GetScreen().IsShown());
    loading.OnProgress(0.3f);
}

TEST(SaveOverlays, OverlaysCloseAndTheSaveTestFollowsLayerLocationAndInterruption) {
    EXPECT_TRUE(CanSaveGame(3, true, 12));
    for (int type : {0, 1, 2, 4, 6, 7, 8, 9, 10, 15})
        EXPECT_FALSE(CanSaveGame(type, true, 12)) << type;
    EXPECT_FALSE(CanSaveGame(3, false, 12));
    EXPECT_FALSE(CanSaveGame(3, true, kNoSaveLocation));
    {
        NounObject crate(21, "crate", 0);
        VerbChooser::Open(&crate, GPoint(10, 10), false);
        RCBarPopper bar;
        EXPECT_TRUE(VerbChooser::IsOpen());
        EXPECT_EQ(RCBarPopper::Get(), &bar);
        EXPECT_FALSE(CanSaveGame(3, true, 12));
        CloseSaveOverlays();
        EXPECT_FALSE(VerbChooser::IsOpen());
        EXPECT_FALSE(RCBarPopper::Exists());
        EXPECT_TRUE(CanSaveGame(3, true, 12));
    }
    const RefHolder<UIMessage> message = BuildScreenChangeMessage(800, 600);
    ASSERT_EQ(message->mId, kMsgScreenChange);
    const auto* data = static_cast<const UIDataMessage*>(message.Get());
    EXPECT_EQ(data->mValue1, 800);
    EXPECT_EQ(data->mValue2, 600);
}

namespace {
class RecordingSound : public GSoundMgr {
public:
    std::vector<std::string> stops;
    void StopType(int type) override { stops.push_back("type " + std::to_string(type)); }
    void StopAllSounds(bool) override { stops.push_back("all"); }
};
} // namespace

TEST_F(ScreensTest, SoundCameraAndShadowSeamsActOnTheEngine) {
    auto sound = std::make_unique<RecordingSound>();
    RecordingSound& mgr = *sound;
    engine->m_SoundMgr = std::move(sound);
    mgr.SetTypeEnabled(kSoundMusic, true);
    GameSoundCategories categories;
    {
        SoundCategoryCookie cookie(categories);
        cookie.SetEnabled(kSoundMusic, false, true);
        cookie.SetEnabled(GSoundCategories::kGlobal, false, true);
        EXPECT_FALSE(mgr.typeSettings[kSoundMusic].enabled);
        EXPECT_FALSE(mgr.soundEnabled);
    }
    EXPECT_TRUE(mgr.typeSettings[kSoundMusic].enabled);
    EXPECT_TRUE(mgr.soundEnabled);
    EXPECT_EQ(mgr.stops, (std::vector<std::string>{"type 4", "all"}));

    render::GCamera camera;
    camera.SetHorizAngle(0.5f, false);
    camera.SetTargetPos(GVector3(1, 2, 3), false);
    camera.SetViewDist(40.0f, true);
    GameViewCamera view(camera);
    {
        ViewStateCookie cookie(GRect(0, 0, 320, 240), false, &view);
        camera.SetHorizAngle(2.0f, false);
        camera.SetTargetPos(GVector3(9, 9, 9), false);
        camera.SetViewDist(5.0f, true);
    }
    EXPECT_EQ(camera.GetHorizAngle(), 0.5f);
    EXPECT_EQ(camera.GetTargetPos().z, 3.0f);
    EXPECT_EQ(camera.GetViewDist(), 40.0f);

    GameModel model("crate");
    model.m_ChangeFlags = 0;
    model.SetShadowEnabled(true);
    EXPECT_TRUE(model.m_Flags & kModelFlagShadow);
    EXPECT_EQ(model.m_ChangeFlags, kModelChangedShadow);
}
