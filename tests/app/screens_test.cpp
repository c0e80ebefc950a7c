// The game's screens around a save or load: the progress bar over the frozen screen, the
// reporter's sprites and warnings, the overlays closed first, the screen-change
// message, and the game's seams for sound categories, the camera and model shadows.
#include "app/actions/noun_list.h"
#include "app/screens/insert_disc_screen.h"
#include "app/screens/progress_bar.h"
#include "app/screens/progress_reporter.h"
#include "app/screens/save_overlays.h"
#include "app/world/base/screen_change.h"
#include "app/world/game/game_seams.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/surface.h"
#include "engine/render/camera.h"
#include "platform/os/message_queue.h"
#include "tests/display/display_fixture.h"

#include <cmath>

using namespace plat;

namespace {

// Reads one 16-bit pixel as the surface stores it. The pitch is applied before the cast, so it is
// not counted in pixels, while x is. Nothing checks the coordinates, so callers must stay inside
// the surface.
std::uint16_t At(Surface& s, int x, int y) {
    const SurfaceMemory m = s.Memory();
    return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
}

// Copies the whole surface row by row into a vector, so two states of the screen compare with a
// plain ==. The padding a pitch may add after each row is left out.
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
        // With a colour other than black on the screen, a bar or prompt that restored plain black
        // instead of the saved pixels would fail the snapshot comparisons.
        engine->FillScreenRects(0x336699, nullptr, 0);
        engine->Present();
    }
    // Makes a sprite of one colour and registers it under `name`. Some tests pass the returned id
    // to a bar; others drop it, because the screen under test finds its sprites by name. Those
    // have to exist before the screen that looks for them is made.
    std::uint32_t Filled(const char* name, int w, int h, std::uint32_t color) {
        const std::uint32_t sprite = engine->CreateSprite(name, w, h, kKind565);
        engine->FillSprite(sprite, color, nullptr, 1.0f);
        return sprite;
    }
    Surface& Screen() { return *GetDisplayState().mScreen; }
};

} // namespace

TEST_F(ScreensTest, AStretchedBarFillsToTheRoundedWidthOnlyWhenItChangesAndTheScreenComesBack) {
    const auto screen0 = Snapshot(Screen());
    {
        ProgressBar bar;
        bar.SetBackground(Filled("back", 200, 100, 0x0000FF));
        // Smaller than the bar: stretched, whole.
        bar.SetSlider(Filled("slider", 150, 10, 0x00FF00), GRect(10, 40, 170, 60));
        EXPECT_TRUE(bar.IsStretched());
        EXPECT_EQ(bar.GetSliderSrc(), GRect(0, 0, 150, 10));
        bar.Grab();
        const GRect r = bar.GetRect();
        // The corner lies outside the slider's rectangle, so it keeps the background's colour at
        // every step. Reading it back gives that colour in the screen's own 16-bit form.
        const std::uint16_t back = At(Screen(), r.left, r.top);
        const std::uint16_t slider = 0x07E0;
        const struct {
            float fraction;
            int width; // trunc(160 x fraction + 0.5), clamped
        } steps[] = {{0.0f, 0}, {0.25f, 40}, {0.5f, 80}, {NAN, 80}, {2.0f, 160}, {-1.0f, 160}};
        // The order matters, as each row starts from the picture the last one left. NaN follows 80
        // and leaves 80 pixels standing, 2.0 is clamped to the full 160, and -1.0 leaves those 160
        // in place.
        for (const auto& s : steps) {
            SCOPED_TRACE(s.fraction);
            bar.SetProgress(s.fraction);
            // The fill only grows on the picture; a shrinking width is not drawn back.
            for (int x = 10; x < 170; ++x)
                ASSERT_EQ(At(Screen(), r.left + x, r.top + 45), x - 10 < s.width ? slider : back)
                    << x;
        }
        // The recorded width and the picture differ here: the width has gone back to 0 while the
        // screen still shows 160 filled pixels.
        EXPECT_EQ(bar.GetLastWidth(), 0); // NaN and below 0 count as 0
        bar.Restore();
    }
    EXPECT_EQ(Snapshot(Screen()), screen0);
}

// Steps that come within one frame, as a save's do, are each on screen at once: the bar is
// copied to the display at every change of its fill, the quickest steps too.
TEST_F(ScreensTest, EveryChangeOfTheFillIsOnScreenAtOnceHoweverQuicklyTheStepsCome) {
    ProgressBar bar;
    bar.SetBackground(Filled("back", 200, 100, 0x0000FF));
    bar.SetSlider(Filled("slider", 150, 10, 0x00FF00), GRect(10, 40, 170, 60));
    bar.Grab();
    const GRect r = bar.GetRect();
    const std::uint16_t back = At(Screen(), r.left, r.top);
    // Times 160, these fractions give whole pixels, for example 0.5625 x 160 = 90, so rounding
    // plays no part. The step from 80 to 90 is only ten pixels wide and must still be drawn.
    const struct {
        float fraction;
        int shown; // the fill on screen afterwards
    } steps[] = {{0.25f, 40}, {0.5f, 80}, {0.5625f, 90}, {0.625f, 100}, {1.0f, 160}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.fraction);
        bar.SetProgress(s.fraction);
        EXPECT_EQ(bar.GetLastWidth(), s.shown);
        for (int x = 10; x < 170; ++x)
            ASSERT_EQ(At(Screen(), r.left + x, r.top + 45), x - 10 < s.shown ? 0x07E0 : back) << x;
    }
    // A new slider starts the fill anew.
    bar.SetSlider(Filled("slider2", 150, 10, 0xFFFFFF), GRect(10, 40, 170, 60));
    // The last fill was 160 wide, so 80 would count as shrinking and stay undrawn if the new
    // slider had not reset the width. The white pixel below proves that it was drawn.
    bar.SetProgress(0.5f);
    EXPECT_EQ(bar.GetLastWidth(), 80);
    EXPECT_EQ(At(Screen(), r.left + 10, r.top + 45), 0xFFFF);
    bar.Restore();
}

TEST_F(ScreensTest, ASliderAtLeastTheBarsSizeIsAWindowInsideItUnscaled) {
    // The bar is 160 x 20. The first sprite leaves a single possible window, the second lets it
    // start at 0 or 1, and the third leaves room for left 0 to 240 and top 0 to 70.
    const struct { int w, h; } sizes[] = {{160, 20}, {161, 20}, {400, 90}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.w);
        // The checks fix the window's size but leave its place open within the sprite, so many
        // bars are made for each size. The source is settled by SetSlider, so no Grab is needed.
        for (int round = 0; round < 50; ++round) {
            ProgressBar bar;
            bar.SetSlider(Filled("window", c.w, c.h, 0x00FF00), GRect(10, 40, 170, 60));
            const GRect src = bar.GetSliderSrc();
            EXPECT_FALSE(bar.IsStretched());
            EXPECT_EQ(src.GetSize(), GSize(160, 20));
            EXPECT_GE(src.left, 0);
            EXPECT_GE(src.top, 0);
            EXPECT_LE(src.right, c.w);
            EXPECT_LE(src.bottom, c.h);
        }
    }
}

TEST_F(ScreensTest, TwoHundredStepsRedrawAtSixTwelveAndTheLast) {
    Filled(GenericProgressBar::kBackground, 600, 200, 0x0000FF);
    Filled(ProgressBar::kSlider, 100, 10, 0x00FF00);
    const auto screen0 = Snapshot(Screen());
    {
        GenericProgressBar bar;
        // A step taken before the total is known is not counted either, so the counts recorded
        // below start from 1.
        bar.Advance(1); // no total yet: nothing
        EXPECT_EQ(bar.GetCount(), 0);
        bar.SetTotal(200);
        std::vector<int> redraws;
        int last = bar.GetLastWidth();
        for (int i = 0; i < 200; ++i) {
            bar.Advance(1);
            // A redraw is recognised by a changed width. One step is 513 / 200, about 2.6 pixels,
            // so drawing at every step would show a change at count 1; the first at 6 proves that
            // Advance holds steps back.
            if (bar.GetLastWidth() != last)
                redraws.push_back(bar.GetCount());
            last = bar.GetLastWidth();
        }
        ASSERT_GE(redraws.size(), 3u);
        EXPECT_EQ(redraws[0], 6);
        EXPECT_EQ(redraws[1], 12);
        EXPECT_EQ(redraws.back(), 200);
        EXPECT_EQ(bar.GetLastWidth(), 513);
    }
    // Restore is not called here: the end of the bar's scope has to give the screen back.
    EXPECT_EQ(Snapshot(Screen()), screen0);
}

TEST_F(ScreensTest, TheReporterShowsTheSaveOrLoadBackgroundAndCollectsWarnings) {
    Filled(ProgressReporter::kSaveBackground, 600, 200, 0x0000FF);
    Filled(ProgressBar::kSlider, 600, 60, 0x00FF00);
    const auto screen0 = Snapshot(Screen());
    {
        // The constructor already grabs the screen and shows the bar, and the destructor puts the
        // screen back, so the reporter lives in a scope of its own.
        ProgressReporter saving(true);
        EXPECT_TRUE(saving.GetBar().IsGrabbed());
        saving.OnProgress(0.5f);
        // The slider is 513 wide: 513 x 0.5 + 0.5 = 257, cut to a whole number.
        EXPECT_EQ(saving.GetBar().GetLastWidth(), 257); // half of 40..553, rounded
        saving.OnMessage("first");
        // A null message still counts as a warning and adds an empty line, hence the second line
        // break in the text.
        saving.OnMessage(nullptr);
        EXPECT_EQ(saving.GetWarningCount(), 2);
        EXPECT_EQ(saving.GetWarningText(), "first\n\n");
    }
    EXPECT_EQ(Snapshot(Screen()), screen0);
    ProgressReporter loading(false); // no load background: nothing to show, no failure
    EXPECT_FALSE(loading.GetBar().IsGrabbed());
    // Without a grabbed bar, progress must simply pass; the test only asks that this call returns.
    loading.OnProgress(0.3f);
}

TEST_F(ScreensTest, TheInsertDiscPictureBlinksSwallowsTheCloseAndGivesTheExactScreenBack) {
    Filled(InsertDiscScreen::kSpritePrefix, 420, 200, 0x0000FF);
    Filled("insert_cd2", 20, 20, 0xFFFFFF);
    const auto screen0 = Snapshot(Screen());
    // Both rounds compare with the same first snapshot, which works because EndPrompt returns the
    // screen before the next round begins.
    for (const bool quitAllowed : {false, true}) {
        SCOPED_TRACE(quitAllowed);
        InsertDiscScreen screen;
        screen.SetFlags(quitAllowed ? 1 : 0);
        screen.ShowPrompt(2, "The second disc");
        screen.BeginPrompt();
        const GRect r = screen.GetRect();
        const std::uint16_t picture = At(Screen(), r.left + 5, r.top + 5);
        EXPECT_NE(Snapshot(Screen()), screen0);
        // Disc 2's number lies at (370, 115) inside the picture.
        EXPECT_EQ(At(Screen(), r.left + 375, r.top + 120), 0xFFFF);
        // The number is 20 pixels wide from 370, so 375 falls on it and 365, five pixels to its
        // left, must still show the picture.
        EXPECT_EQ(At(Screen(), r.left + 365, r.top + 120), picture);
        plat::LRESULT result = 7;
        // A true result means that a hook took the message. With flag 1 set the close passes
        // through; without it the prompt keeps it.
        EXPECT_EQ(engine->CallWindowHooks(nullptr, plat::WM_CLOSE, 0, 0, &result), !quitAllowed);
        // A wrong disc: the picture goes for a moment and comes back.
        screen.SignalWrongDisc(false);
        EXPECT_EQ(Snapshot(Screen()), screen0);
        screen.SignalWrongDisc(true);
        EXPECT_EQ(At(Screen(), r.left + 5, r.top + 5), picture);
        screen.EndPrompt();
        EXPECT_EQ(Snapshot(Screen()), screen0);
        EXPECT_FALSE(screen.HasOverlay());
        // Once the prompt has ended its hook must no longer take the close, whichever flag was
        // set.
        EXPECT_FALSE(engine->CallWindowHooks(nullptr, plat::WM_CLOSE, 0, 0, &result));
    }
}

TEST(SaveOverlays, OverlaysCloseAndTheSaveTestFollowsLayerLocationAndInterruption) {
    EXPECT_TRUE(CanSaveGame(3, true, 12));
    // The other two arguments are those accepted above, so the type alone causes each refusal.
    for (int type : {0, 1, 2, 4, 6, 7, 8, 9, 10, 15})
        EXPECT_FALSE(CanSaveGame(type, true, 12)) << type;
    EXPECT_FALSE(CanSaveGame(3, false, 12));
    EXPECT_FALSE(CanSaveGame(3, true, kNoSaveLocation));
    {
        NounObject crate(21, "crate", 0);
        VerbChooser::Open(&crate, GPoint(10, 10), false);
        RCBarPopper popper;
        EXPECT_TRUE(VerbChooser::IsOpen());
        EXPECT_EQ(RCBarPopper::Get(), &popper);
        // The same arguments passed before the chooser opened. They pass again below while the
        // popper still exists, so the open chooser is what blocks the save.
        EXPECT_FALSE(CanSaveGame(3, true, 12));
        CloseSaveOverlays();
        EXPECT_FALSE(VerbChooser::IsOpen());
        // The popper stays for the next right click.
        EXPECT_EQ(RCBarPopper::Get(), &popper);
        EXPECT_EQ(popper.GetRCBar(), nullptr);
        EXPECT_TRUE(CanSaveGame(3, true, 12));
    }
}

// A game saved on an 800 x 600 screen loaded on a 1024 x 768 one: the message reaches the
// screen-change handlers with the saved size and the 640 x 480 design rectangle centred on each.
TEST(ScreenChange, TheMessageCarriesTheSavedSizeAndTheDesignRectangleOnEachScreen) {
    const GRect before = gCurrentScreenRect;
    gCurrentScreenRect = GRect(0, 0, 1024, 768);
    const RefHolder<UIMessage> message = BuildScreenChangeMessage(800, 600);
    // The global is put back before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would hand the changed screen to later tests.
    gCurrentScreenRect = before;
    ASSERT_EQ(message->mId, kMsgScreenChange);
    ASSERT_EQ(message->mKind, 7);
    const auto& change = static_cast<const UIScreenChangeMessage&>(*message);
    EXPECT_EQ(change.mSize, GSize(800, 600));
    // Centring gives (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60; on the larger screen (1024 -
    // 640) / 2 = 192 and (768 - 480) / 2 = 144.
    EXPECT_EQ(change.mRect1, GRect(80, 60, 720, 540));
    EXPECT_EQ(change.mRect2, GRect(192, 144, 832, 624));
}

namespace {
// Logs the stop calls in order instead of carrying them out, so the test can tell a stop of one
// type from a stop of everything.
class RecordingSound : public GSoundMgr {
public:
    std::vector<std::string> stops;
    void StopType(int type) override { stops.push_back("type " + std::to_string(type)); }
    void StopAllSounds(bool) override { stops.push_back("all"); }
};
} // namespace

TEST_F(ScreensTest, SoundCameraAndShadowSeamsActOnTheEngine) {
    auto sound = std::make_unique<RecordingSound>();
    // The reference is taken before the move; from then on the engine owns the manager and must
    // outlive its use.
    RecordingSound& mgr = *sound;
    engine->m_SoundMgr = std::move(sound);
    mgr.SetTypeEnabled(kSoundMusic, true);
    GameSoundCategories categories;
    {
        SoundCategoryCookie cookie(categories);
        cookie.SetEnabled(kSoundMusic, false, true);
        // The global category switches soundEnabled rather than a type's setting, and stops all
        // sounds instead of one type.
        cookie.SetEnabled(GSoundCategories::kGlobal, false, true);
        EXPECT_FALSE(mgr.typeSettings[kSoundMusic].enabled);
        EXPECT_FALSE(mgr.soundEnabled);
    }
    EXPECT_TRUE(mgr.typeSettings[kSoundMusic].enabled);
    EXPECT_TRUE(mgr.soundEnabled);
    // Two entries only: switching the categories back on at the end of the cookie's scope stops
    // nothing.
    EXPECT_EQ(mgr.stops, (std::vector<std::string>{"type 4", "all"}));

    render::GCamera camera;
    camera.SetHorizAngle(0.5f, false);
    camera.SetTargetPos(GVector3(1, 2, 3), false);
    camera.SetViewDist(40.0f, true);
    GameViewCamera view(camera);
    {
        // The cookie takes the camera's state when it is made and gives it back at the end of the
        // scope, undoing the three changes below.
        ViewStateCookie cookie(GRect(0, 0, 320, 240), false, &view);
        camera.SetHorizAngle(2.0f, false);
        camera.SetTargetPos(GVector3(9, 9, 9), false);
        camera.SetViewDist(5.0f, true);
    }
    EXPECT_EQ(camera.GetHorizAngle(), 0.5f);
    EXPECT_EQ(camera.GetTargetPos().z, 3.0f);
    EXPECT_EQ(camera.GetViewDist(), 40.0f);

    GameModel model("crate");
    // Clears whatever the constructor marked, so the exact comparison below shows that enabling
    // the shadow marks that one change and no other.
    model.m_ChangeFlags = 0;
    model.SetShadowEnabled(true);
    EXPECT_TRUE(model.m_Flags & kModelFlagShadow);
    EXPECT_EQ(model.m_ChangeFlags, kModelChangedShadow);
}
