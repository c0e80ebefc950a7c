// The game's flat screens on a headless display: the title's, the quit question's, the death
// screen's and the end screen's buttons, what their answers do, and where they stand on a
// screen larger than the design size.
#include "app/screens/confirm_quit_layer.h"
#include "app/screens/death_layer.h"
#include "app/screens/finished_layer.h"
#include "app/screens/pause_layer.h"
#include "app/screens/screen_services.h"
#include "app/screens/title_layer.h"
#include "app/ui/button.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/surface.h"
#include "tests/display/display_fixture.h"

namespace {

// Starts a display of a chosen size, builds an App on it and drives the flat screens directly
// through key, click and Notify calls. There is no SetUp override here: a test calls Begin itself,
// because app and layers hold nothing until then, and it may call TearDown and Begin again for
// another size. The layers pointer is taken from app and does not own anything, so it must not be
// used after TearDown until the next Begin sets it again.
class ScreenLayersTest : public DisplayTest {
protected:
    // Runs the base SetUp itself, so one test can start over with another size. The layer manager
    // is read from the App only after BuildInterface has run.
    void Begin(int width, int height) {
        DisplayTest::SetUp();
        Start(kRasterDetect, width, height, false);
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        layers = app->mLayerMgr;
    }
    void TearDown() override {
        // The App is destroyed while the display is still up; only then does the base take the
        // display down.
        app.reset();
        DisplayTest::TearDown();
    }
    // Halves the sum of the opposite edges, so an odd sum rounds down: edges 10 and 21 give 15.
    GPoint Centre(const Control& c) {
        const GRect r = c.GetRect();
        return GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::unique_ptr<App> app;
    LayerMgr* layers = nullptr;
};

TEST_F(ScreenLayersTest, TitleKeysTable) {
    Begin(640, 480);
    auto* title = dynamic_cast<TitleLayer*>(layers->GetLayer(kLayerTitle, true));
    ASSERT_NE(title, nullptr);
    // All four buttons exist even though two of them must refuse their keys below.
    ASSERT_EQ(title->mpButtons.size(), 4u);
    const struct {
        const char* what;
        int key;
        bool taken;
    } cases[] = {{"I: intro is not offered", 'I', false},
                 {"R: restore is not offered", 'R', false},
                 {"P: play", 'P', true},
                 {"Enter: play", 13, true},
                 {"Q: quit", 'Q', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool taken = false;
        // Each key is offered to every button, as no single one is known to own it. A button that
        // took it is reset, so its pressed state does not leak into the next case.
        for (Button* button : title->mpButtons)
            if (button->OnKeyDown(c.key, 0)) {
                taken = true;
                button->ResetState();
            }
        EXPECT_EQ(taken, c.taken);
    }
    // Quit ends the program without the fast path.
    title->Notify(TitleLayer::kQuit);
    EXPECT_TRUE(app->mIsClosing);
    EXPECT_FALSE(app->mFastQuit);
}

TEST_F(ScreenLayersTest, TheTitlesFirstShowHidesThePointerForTheLogoAndGivesItBack) {
    Begin(640, 480);
    // The count is compared with this starting value, not with a fixed number, so hides already in
    // force do not matter.
    const int hidden = HideCursor::GetHideCount();
    ASSERT_TRUE(layers->OpenLayer(kLayerTitle, 0));
    auto* title = dynamic_cast<TitleLayer*>(layers->GetLayer(kLayerTitle, false));
    // Checked before any notification is delivered: opening the layer alone must enter the logo
    // mode and hide the pointer once.
    EXPECT_EQ(title->mMode, TitleLayer::kLogo);
    EXPECT_EQ(HideCursor::GetHideCount(), hidden + 1);
    // No logo in these files: the movie layer comes and goes, and the title is idle again.
    for (int i = 0; i < 4; ++i)
        engine->DeliverNotifications();
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerTitle));
    EXPECT_EQ(title->mMode, TitleLayer::kIdle);
    EXPECT_EQ(HideCursor::GetHideCount(), hidden);
}

TEST_F(ScreenLayersTest, TheQuitQuestionsAnswers) {
    Begin(640, 480);
    ASSERT_TRUE(layers->OpenLayer(kLayerConfirmQuit, 0));
    auto* quit = dynamic_cast<ConfirmQuitLayer*>(layers->GetLayer(kLayerConfirmQuit, false));
    ASSERT_EQ(quit->mButtons.size(), 2u);
    EXPECT_TRUE(quit->mButtons[0]->mDefault);
    EXPECT_TRUE(quit->mButtons[1]->mCancel);
    EXPECT_EQ(quit->mButtons[0]->mShortcutKey, 'Y');
    EXPECT_EQ(quit->mButtons[1]->mShortcutKey, 'N');
    EXPECT_NE(quit->mShowCursor, nullptr);
    // "No" closes it only while it is the current layer.
    ASSERT_TRUE(layers->OpenLayer(kLayerPause, 2));
    quit->Notify(ConfirmQuitLayer::kNo);
    EXPECT_TRUE(layers->IsLayerInStack(kLayerConfirmQuit));
    layers->CloseLayer(kLayerPause);
    quit->Notify(ConfirmQuitLayer::kNo);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerConfirmQuit));
    EXPECT_EQ(quit->mShowCursor, nullptr);
    // "Yes" quits at once and the pointer stays hidden when the question goes.
    ASSERT_TRUE(layers->OpenLayer(kLayerConfirmQuit, 0));
    quit->Notify(ConfirmQuitLayer::kYes);
    EXPECT_TRUE(app->mIsClosing);
    EXPECT_TRUE(app->mFastQuit);
    // The test closes the question by hand after "Yes", to see what its closing does to the
    // pointer.
    layers->CloseLayer(kLayerConfirmQuit);
    EXPECT_EQ(GMouse::Get().GetShowCount(), 0);
}

TEST_F(ScreenLayersTest, DeathButtonsTableAt640And800) {
    // Top left corners of the three buttons at the 640 by 480 design size, in the order of
    // mButtons.
    const GPoint origins[] = {{181, 430}, {280, 430}, {379, 430}};
    for (const GSize size : {GSize(640, 480), GSize(800, 600)}) {
        SCOPED_TRACE(size.cx);
        Begin(size.cx, size.cy);
        auto* death = dynamic_cast<DeathLayer*>(layers->GetLayer(kLayerDeath, true));
        ASSERT_EQ(death->mButtons.size(), 3u);
        EXPECT_TRUE(death->mButtons[0]->IsEnabled());
        EXPECT_FALSE(death->mButtons[1]->IsEnabled()); // restore: shown, never offered
        EXPECT_TRUE(death->mButtons[2]->IsEnabled());
        for (int i = 0; i < 3; ++i) {
            const Button& b = *death->mButtons[static_cast<std::size_t>(i)];
            const GRect r = b.GetRect();
            // The size comes from the button as built, so the table holds positions only and does
            // not depend on the size of the pictures.
            const int w = r.right - r.left;
            const int h = r.bottom - r.top;
            // The centre of the layout rectangle, scaled by the screen's ratios.
            const int cx = (origins[i].x + origins[i].x + w) / 2;
            const int cy = (origins[i].y + origins[i].y + h) / 2;
            // At 800 by 600 each edge is scaled and rounded down before the halving; scaling the
            // centre instead can be a pixel off. With x 181 and a width of 83, the edges 181 and
            // 264 become 226 and 330, centre 278, while the unscaled centre 222 would scale to
            // 277.
            const GPoint want(
                size.cx == 640
                    ? cx
                    : ((origins[i].x * 800 / 640) + ((origins[i].x + w) * 800 / 640)) / 2,
                size.cx == 640
                    ? cy
                    : ((origins[i].y * 600 / 480) + ((origins[i].y + h) * 600 / 480)) / 2);
            EXPECT_EQ(Centre(b), want) << i;
        }
        // Takes this size down by hand, since the next pass calls Begin again.
        TearDown();
    }
    // The framework calls TearDown once more after the body, so a display and an App are started
    // again for it to take down.
    Begin(640, 480);
}

TEST_F(ScreenLayersTest, TheDeathScreensScriptsRunOncePerPushNotOnTheReturnFromTheQuitQuestion) {
    Begin(640, 480);
    auto* death = dynamic_cast<DeathLayer*>(layers->GetLayer(kLayerDeath, true));
    ASSERT_TRUE(layers->OpenLayer(kLayerDeath, 0));
    // Nothing is pending right after OpenLayer, so the restart has already run as part of the
    // opening.
    EXPECT_FALSE(death->IsRestartPending());
    death->Notify(DeathLayer::kQuit);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerConfirmQuit));
    auto* quit = dynamic_cast<ConfirmQuitLayer*>(layers->GetLayer(kLayerConfirmQuit, false));
    quit->Notify(ConfirmQuitLayer::kNo);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerDeath));
    // Still 1: the death screen came back on top without being opened again. Only the second
    // OpenLayer below, after the retry has closed the screen, raises the count to 2.
    EXPECT_EQ(death->GetRestartCount(), 1);
    death->Notify(DeathLayer::kRetry);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerDeath));
    ASSERT_TRUE(layers->OpenLayer(kLayerDeath, 0));
    EXPECT_EQ(death->GetRestartCount(), 2);
}

TEST_F(ScreenLayersTest, AnyKeyOrClickOnTheEndScreenQuitsAtOnce) {
    for (int input = 0; input < 2; ++input) {
        SCOPED_TRACE(input);
        // A new App for each input, so the flags set by the key cannot satisfy the checks for the
        // click.
        Begin(640, 480);
        auto* done = dynamic_cast<FinishedLayer*>(layers->GetLayer(kLayerFinished, true));
        EXPECT_TRUE(input == 0 ? done->OnKeyDown('x', 0) : done->OnClick(GPoint(5, 5), 0));
        EXPECT_TRUE(app->mIsClosing);
        EXPECT_TRUE(app->mFastQuit);
        TearDown();
    }
    Begin(640, 480);
}

TEST_F(ScreenLayersTest, ThePauseScreenHidesThePointerWhileActive) {
    Begin(640, 480);
    // Opening must add exactly one hide to this count and closing must take exactly that one back.
    const int hidden = HideCursor::GetHideCount();
    ASSERT_TRUE(layers->OpenLayer(kLayerPause, 0));
    EXPECT_EQ(HideCursor::GetHideCount(), hidden + 1);
    layers->CloseLayer(kLayerPause);
    EXPECT_EQ(HideCursor::GetHideCount(), hidden);
}

TEST_F(ScreenLayersTest, ThePauseScreenShowsTheGamesPausedPictureCentred) {
    Begin(800, 600);
    // The game's files give the picture "paused" (here made ahead in the sprite table, where
    // its load puts it): the pause screen shows that picture, at its size, centred.
    const std::uint32_t picture = engine->CreateSprite("paused", 300, 100, kKindScreen);
    ASSERT_NE(picture, 0u);
    engine->FillSprite(picture, 0x0000C0, nullptr, 1.0f);
    ASSERT_TRUE(layers->OpenLayer(kLayerPause, 0));
    auto* pause = dynamic_cast<PauseLayer*>(layers->GetLayer(kLayerPause, false));
    ASSERT_NE(pause, nullptr);
    // The same id, not just an equal picture: the screen must use the sprite made above and not a
    // second one.
    EXPECT_EQ(pause->mSprite, picture);
    // 300 by 100 centred on 800 by 600: left (800 - 300) / 2 = 250 and top (600 - 100) / 2 = 250.
    EXPECT_EQ(pause->GetRect(), GRect(250, 250, 550, 350));
    layers->CloseLayer(kLayerPause);
}

} // namespace
