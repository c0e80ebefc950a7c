// The right-click bar: its layout, its buttons by screen and place, its answers to the game's
// state, the status line, and the options bars' sliders and switches writing the settings.
#include "app/screens/rc_bar_layout.h"
#include "app/screens/save_overlays.h"
#include "app/screens/selection_box.h"
#include "app/ui/fading_text_control.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/mouse_trap.h"
#include "tests/app/rc_bar_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Relative to the source directory, for both the comparison and the regeneration below.
const std::string kGolden = "tests/app/golden/rc_layout_dump.txt";

// Compares the whole parsed layout as text, then spot-checks values that are easy to get wrong.
TEST_F(RCBarTest, TheLayoutFixtureReadsAsTheGoldenDump) {
    const RCBarData layout;
    const std::string dump = layout.Dump();
    if (std::getenv("TQ5_UPDATE_GOLDEN") != nullptr) {
        // The temporary stream closes at the end of this statement, so the comparison below reads
        // the finished file. A regenerating run therefore compares the dump with itself.
        std::ofstream(std::string(TQ5_SOURCE_DIR) + "/" + kGolden, std::ios::binary) << dump;
    }
    EXPECT_EQ(dump, ReadSourceFile(kGolden));
    // The comma-only sizes refuse "120x40"; the quality box's size reads it.
    EXPECT_EQ(layout.mDriverBoxSize, GPoint(0, 0));
    EXPECT_EQ(layout.mQualBoxSize, GSize(120, 40));
    EXPECT_EQ(layout.mRCButtons[RCBarData::kHint].mHover, 0u);
    EXPECT_NE(layout.mRCButtons[RCBarData::kCamera].mUp, 0u);
    // A button's notify code is its layout index. The other tests rely on this when they pass
    // RCBarData indexes straight to Notify.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(layout.mRCButtons[i].mNotifyCode, i);
}

TEST_F(RCBarTest, AMissingLayoutGivesDefaultsAndAChangedOneIsReadAgain) {
    // The font a missing layout falls back to is not among those SetUp writes.
    WriteFont("f_arial_t12");
    // The file has to go before the layout is made, since the constructor already reads it.
    std::remove((mDir / "rc_layout.txt").c_str());
    RCBarData layout;
    EXPECT_EQ(layout.mScoreRect, GRect());
    // The default bounds are the 640 x 480 screen less two pixels on each side.
    EXPECT_EQ(layout.mBounds, GRect(2, 2, 638, 478));
    ASSERT_NE(layout.mStatusFont, nullptr);
    EXPECT_EQ(layout.mStatusFont->GetName(), "f_arial_t12");
    // A bar still pops up, empty.
    EXPECT_NE(&Pop(), nullptr);

    mDir.Write("rc_layout.txt", "scorePos = 5,6\nscoreSize = 7,8\n");
    layout.Read();
    // Position and size make the corners: 5 + 7 = 12 on the right and 6 + 8 = 14 at the bottom.
    EXPECT_EQ(layout.mScoreRect, GRect(5, 6, 12, 14));
}

TEST_F(RCBarTest, PlacesOffAnyScreenAreBroughtIntoRangeAndTheOptionsBarStillOpens) {
    // A damaged layout's far places are added to the bars' corners: read as they stand they
    // overflowed there.
    mDir.Write("rc_layout.txt", "scorePos = 2147483647,-2147483647\nscoreSize = 5,2147483600\n"
                                "optSavePos = 2147483647,2147483647\n");
    RCBarData layout;
    layout.Read();
    // Each number is limited to 32767 either way before it is added. The right edge is 32767 + 5 =
    // 32772, and the bottom is -32767 + 32767 = 0.
    EXPECT_EQ(layout.mScoreRect, GRect(32767, -32767, 32772, 0));
    EXPECT_EQ(layout.mOptButtons[0].mOrigin, GPoint(32767, 32767));
    // The options bar places its buttons from the bar's corner as it is made.
    RCBar& bar = Pop();
    ASSERT_NE(bar.mOptionsBar.GetButton(0), nullptr);
    // The button's place is 32767 plus the bar's own left edge, so the sum can only be at or
    // beyond 32767.
    EXPECT_GE(bar.mOptionsBar.GetButton(0)->GetRect().left, 32767);
}

// Near an edge the bar is shifted, not cut: its size stays 200 x 60 at each of the three points.
TEST_F(RCBarTest, ARightClickNearACornerKeepsTheBarTwoPixelsInside) {
    for (GPoint at : {GPoint(3, 3), GPoint(637, 477), GPoint(320, 240)}) {
        RCBar& bar = Pop(at);
        const GRect r = bar.GetRect();
        EXPECT_GE(r.left, 2);
        EXPECT_GE(r.top, 2);
        EXPECT_LE(r.right, 638);
        EXPECT_LE(r.bottom, 478);
        EXPECT_EQ(r.GetSize(), GSize(200, 60));
        // The buttons moved with the bar.
        EXPECT_EQ(bar.FindButton(RCBarData::kExit)->GetRect().left, r.left + 124);
    }
    // Dragging the background never leaves the bounds either.
    RCBar& bar = Pop(GPoint(100, 100));
    // The rectangle asked for is 200 x 60 and starts at -50, -50. It is moved to 2, 2 with its
    // size kept, which gives 202 and 62 for the far edges.
    bar.SetRect(GRect(-50, -50, 150, 10));
    EXPECT_EQ(bar.GetRect(), GRect(2, 2, 202, 62));
}

// One row of the button table. The two vectors run in parallel, so they must have the same length.
struct ButtonCase {
    const char* what;
    int layerType;
    int location;
    bool free;
    bool cinematics;
    // The layout indexes made, in order, and which are enabled.
    std::vector<int> made;
    std::vector<bool> enabled;
};

TEST_F(RCBarTest, ButtonsByOwningLayerAndPlace) {
    // The first slot holds 0, 1 or 2 by owning layer, the second 3 or 4 by place, and the fourth 6
    // or 7 by whether cinematics are on. The remaining slots are the same in all rows and differ
    // only in being enabled. Index 3 is off throughout because the fake holds no hint item here.
    const ButtonCase cases[] = {
        {"scene view, free",
         11,
         12,
         true,
         true,
         {0, 3, 5, 6, 8, 9, 10},
         {true, false, true, true, true, true, true}},
        {"scene view, busy",
         11,
         12,
         false,
         false,
         {0, 3, 5, 7, 8, 9, 10},
         {false, false, true, true, false, false, true}},
        {"scene view, no options at 69",
         11,
         69,
         true,
         true,
         {0, 4, 5, 6, 8, 9, 10},
         {true, true, true, true, true, false, true}},
        {"inventory",
         6,
         12,
         true,
         true,
         {1, 3, 5, 6, 8, 9, 10},
         {true, false, false, false, false, false, true}},
        {"inset, radio place",
         5,
         67,
         true,
         false,
         {2, 4, 5, 7, 8, 9, 10},
         {true, false, false, false, false, false, true}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.layerType = c.layerType;
        game.location = c.location;
        // The busy row clears idle alone; conversation and sequence stay false, so being not idle
        // is enough to disable the buttons.
        game.idle = c.free;
        game.cinematics = c.cinematics;
        RCBar& bar = Pop();
        // Fatal on a mismatch, because the loop below indexes the bar's buttons by the expected
        // count.
        ASSERT_EQ(bar.mButtons.size(), c.made.size());
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            EXPECT_EQ(bar.mButtons[i]->mNotify.m_Code, c.made[i]) << i;
            EXPECT_EQ(bar.mButtons[i]->IsEnabled(), c.enabled[i]) << i;
        }
    }
}

// Starts from a state where the hint is enabled and then spoils one condition at a time. The time
// block is put back before the ego changes, so that each refusal has a single cause.
TEST_F(RCBarTest, TheHintFollowsTheSecondCharacterTheItemAndTheTimeAndGivesWrensWord) {
    game.hasHintItem = true;
    game.ego = 529;
    EXPECT_TRUE(Pop().mHintBtn->IsEnabled());
    // The hint is Wren's word on what to try next, from the script every place shares; the bar
    // closes behind it.
    Pop().Notify(RCBarData::kHint);
    // The prefix comes from the fake's RunSharedScript, which shows that the shared script ran and
    // not one of the place's own.
    EXPECT_EQ(game.scripts, std::vector<std::string>{"Glb_all Hint$"});
    game.timeBlock = 15;
    EXPECT_FALSE(Pop().mHintBtn->IsEnabled());
    game.timeBlock = 3;
    game.ego = 507;
    EXPECT_FALSE(Pop().mHintBtn->IsEnabled());
    // The radio at the tiles place stops after three uses.
    game.location = 70;
    // Three uses disable the button and two leave it enabled, so the limit lies exactly at the
    // third.
    game.radioTiles = 3;
    EXPECT_FALSE(Pop().mRadioBtn->IsEnabled());
    game.radioTiles = 2;
    EXPECT_TRUE(Pop().mRadioBtn->IsEnabled());
}

TEST_F(RCBarTest, TheItemButtonIsAbsentOnTheFingerprintScreenAndWithoutAnItem) {
    game.activeItem = 0;
    // Pop is evaluated before the argument, so Bar() already names the new bar and the button
    // looked for belongs to it.
    EXPECT_FALSE(Pop().HasChild(&Bar()->mCurrInvBtn));
    game.activeItem = 9;
    EXPECT_TRUE(Pop().HasChild(&Bar()->mCurrInvBtn));
    game.layerType = kLayerFingerprint;
    EXPECT_FALSE(Pop().HasChild(&Bar()->mCurrInvBtn));
    // Item 72 opens the LSR screen, another the close-up.
    game.layerType = kLayerScene;
    game.activeItem = 72;
    Pop().Notify(RCBar::kCurrentItem);
    game.activeItem = 9;
    Pop().Notify(RCBar::kCurrentItem);
    // One entry in each list: item 72 went to OpenLayer alone, item 9 to InspectItem alone.
    EXPECT_EQ(game.opened, std::vector<int>{kLayerLSR});
    EXPECT_EQ(game.inspected, std::vector<int>{9});
}

// Sends each state to a fresh bar with its options bar open. Where closes is true the other three
// flags are not looked at, as there is no bar left to ask.
TEST_F(RCBarTest, StateMessages) {
    struct Case {
        int state;
        bool closes;
        bool inventory, help, options;
    };
    const Case cases[] = {
        {2, true, true, true, true},
        {4, true, true, true, true},
        {5, false, false, false, false},
        {12, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RCBar& bar = Pop();
        bar.ToggleOptionsBar();
        bar.OnStateMessage(c.state);
        // Closing is put off until the next tick, so the bar can finish handling the message it is
        // in. Tick(0) delivers what is pending without moving time on.
        Tick(0);
        if (c.closes) {
            EXPECT_EQ(Bar(), nullptr);
            // The reference taken from Pop must not be used after this point.
            continue;
        }
        ASSERT_EQ(Bar(), &bar);
        EXPECT_EQ(bar.mInventoryBtn->IsEnabled(), c.inventory);
        EXPECT_EQ(bar.mGameHelpBtn->IsEnabled(), c.help);
        EXPECT_EQ(bar.mOptionsBtn->IsEnabled(), c.options);
    }
    // A conversation closes both sub-bars and shrinks the bar, which stays up; its end gives
    // the buttons back.
    RCBar& bar = Pop();
    bar.ToggleOptionsBar();
    // The 60 of the bar itself plus 40 for the options bar.
    EXPECT_EQ(bar.GetRect().GetSize().cy, 100);
    bar.OnStateMessage(5);
    EXPECT_FALSE(bar.mOptionsBar.IsVisible());
    EXPECT_EQ(bar.GetRect().GetSize().cy, 60);
    bar.OnStateMessage(6);
    EXPECT_TRUE(bar.mOptionsBtn->IsEnabled());
    EXPECT_TRUE(bar.mInventoryBtn->IsEnabled());
}

TEST_F(RCBarTest, AClickOutsideAndTheButtonsCloseTheBar) {
    RCBar& bar = Pop();
    ASSERT_NE(bar.mTrap, nullptr);
    // The trap is a child of the layer, beside the bar and not inside it, which is how it can
    // catch clicks that fall outside the bar.
    EXPECT_TRUE(layer->HasChild(bar.mTrap.get()));
    bar.Notify(MouseTrap::kReportCode);
    Tick(0);
    EXPECT_EQ(Bar(), nullptr);

    // Needs a second bar, since the click outside has closed the first.
    Pop().Notify(RCBarData::kHelp);
    Tick(0);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(game.opened, std::vector<int>{kLayerGameHelp});
    // The bar has left the layer with its trap.
    EXPECT_EQ(layer->GetChildren().GetCount(), 0);
}

// Unlike a button's close, this one takes effect at once: the checks follow without a tick, and
// both the bar and its trap must have left the layer by then.
TEST_F(RCBarTest, ASaveClosesAShownBar) {
    Pop();
    CloseSaveOverlays();
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(layer->GetChildren().GetCount(), 0);
}

TEST_F(RCBarTest, ABarAfterALoadTakesTheLayoutFileAsItIsThen) {
    // Taken at Pop's default point like the later ones, so the rectangles can be compared
    // directly.
    const GRect before = Pop().mScoreText.GetRect();
    // Changed while the game runs: the bars go on with the layout they read.
    std::string layout = ReadSourceFile("tests/app/fixtures/rc_layout.txt");
    const std::string pos = "scorePos = 10,4";
    // If the fixture's wording changes, the test stops here and doesn't go on to replace text at a
    // position that was not found.
    ASSERT_NE(layout.find(pos), std::string::npos);
    layout.replace(layout.find(pos), pos.size(), "scorePos = 1,2");
    mDir.Write("rc_layout.txt", layout);
    EXPECT_EQ(Pop().mScoreText.GetRect(), before);
    // What a save and a load run first closes the bar and keeps the layout: a save holds it.
    CloseSaveOverlays();
    EXPECT_EQ(Pop().mScoreText.GetRect(), before);
    // The layout's record, as a load reads it back: the file as it is now.
    RCBarData& held = *RCBarPopper::Get()->mLayout;
    // Runs the binary form and then the text form. Both pass over the popper's own layout object,
    // the one the next bar is built from.
    for (const bool text : {false, true}) {
        const std::string data = PersistWrite(
            text, "RCBarData", [&](GPersistState& s) { RCBarData::PersistMembers(&held, s, 2); });
        PersistRead(data, text, "RCBarData",
                    [&](GPersistState& s) { RCBarData::PersistMembers(&held, s, 2); });
    }
    const RCBar& after = Pop();
    // Position 1, 2 with the unchanged size of 60 x 12. The text's rectangle is in screen
    // coordinates, so the bar's corner is added before comparing.
    GRect moved(1, 2, 61, 14);
    moved.Offset(after.GetRect().left, after.GetRect().top);
    EXPECT_EQ(after.mScoreText.GetRect(), moved);
}

TEST_F(RCBarTest, ThreeCinematicsTogglesShowTheMessageTwice) {
    // The count is static and outlives a bar. Without this reset, toggles made by an earlier test
    // would use up the two messages.
    RCBar::sCinematicToggles = 0;
    // Cinematics start on, so the toggles give off, on and off again. The third changes the state
    // but shows nothing, which is why the list ends with "Cinematics on" while the flag is false.
    for (int i = 0; i < 3; ++i) {
        Pop().Notify(RCBarData::kCine);
        Tick(0);
    }
    EXPECT_EQ(game.messages, (std::vector<std::string>{"Cinematics off", "Cinematics on"}));
    EXPECT_FALSE(game.cinematics);
}

// Walks the status line through its states, checking each limit from both sides.
TEST_F(RCBarTest, TheStatusLineShowsAtTheEdgeCountsDownAndFades) {
    RCBarPopper& p = *RCBarPopper::Get();
    game.location = 0;
    // Row 16 is the last that shows the line; moving to row 17 starts the countdown.
    p.OnMouseMove(GPoint(100, 16), GPoint(), 0);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusShown);
    ASSERT_NE(p.GetStatus(), nullptr);
    EXPECT_TRUE(layer->HasChild(p.GetStatus()));
    p.OnMouseMove(GPoint(100, 17), GPoint(), 0);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusCounting);
    // The countdown is 3500: after 3499 it is still running, and two more bring it to 3501, past
    // the end.
    Tick(3499);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusCounting);
    Tick(2);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusFading);
    // The fade counts from its first update.
    Tick(0);
    // The fade lasts 1000 from the update above, so 999 leaves it running and one more ends it and
    // removes the control.
    Tick(999);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusFading);
    Tick(1);
    EXPECT_EQ(p.mStatusState, RCBarPopper::kStatusNone);
    EXPECT_EQ(p.GetStatus(), nullptr);
}

// The form comes from the game's strings, so it is checked before use. One or two integer
// conversions are accepted, a small width and a literal %% included. Another conversion, a third
// one, a huge width or a lone trailing percent gives the plain "7/250".
TEST(ScoreText, OnlyTwoIntegerConversionsFillTheLocalisedForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"Score %d of %d", "Score 7 of 250"},
        {"%03d/%03d", "007/250"},
        {"%d points", "7 points"},
        {"100%% of %d", "100% of 7"},
        {"%s of %d", "7/250"},
        {"%d %d %d", "7/250"},
        {"%n", "7/250"},
        {"%999999d", "7/250"},
        {"%d%", "7/250"},
        {"", ""},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(FormatScoreText(format, 7, 250), expected) << format;
}

// ---- the options bars ----

TEST_F(RCBarTest, TheMasterSliderClampsAndDividesDown) {
    RCBar& bar = Pop(GPoint(200, 100));
    bar.ToggleOptionsBar();
    OptionsBar& options = bar.mOptionsBar;
    // The slider's track starts 10 pixels inside the options bar and is 200 long.
    const int xMin = options.GetRect().left + 10;
    struct Case {
        int x;
        int percent;
        int thumb;
    };
    // At 101 pixels the sum is 101 * 100 / 200 = 50, with the half dropped. The thumb stays at 101
    // and doesn't snap to the rounded percentage; only the ends limit it.
    const Case cases[] = {{xMin - 1000, 0, xMin},
                          {xMin + 1000, 100, xMin + 200},
                          {xMin + 101, 50, xMin + 101},
                          {xMin, 0, xMin}};
    for (const Case& c : cases) {
        EXPECT_EQ(options.MoveSlider(c.x), c.percent) << c.x;
        EXPECT_EQ(options.GetThumb().GetRect().left, c.thumb);
    }
    // Dragging writes the master volume and the setting.
    options.MoveSlider(xMin);
    options.DragSlider(150);
    // Category 16 is the master volume, and the setting written along with it must agree.
    EXPECT_EQ(game.volumes[16], 75);
    EXPECT_EQ(game.settings.GetVolume(Registry::kSoundAll), 75);
}

// A drag on the thumb hides the bar's mouse trap; the trap comes back however the drag ends,
// also when the capture is taken away mid-drag (the player switched windows): a click outside
// then still closes the bar.
TEST_F(RCBarTest, TheMouseTrapComesBackWhenASliderDragLosesTheMouse) {
    // At half volume the thumb sits inside the bar's own picture (the sub-bar is wider); the
    // layer shows as a screen's does, so that the input manager's routing reaches into it.
    game.volumes[16] = 50;
    layer->Show(true);
    RCBar& bar = Pop(GPoint(200, 100));
    bar.ToggleOptionsBar();
    OptionsBar& options = bar.mOptionsBar;
    ASSERT_NE(bar.mTrap, nullptr);
    const GRect thumb = options.GetThumb().GetRect();
    const GPoint on((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    // Starts the drag at the thumb's centre through the ui's routing, as a real press would
    // arrive, and not by calling the options bar directly.
    ASSERT_TRUE(ui->RouteDragStart(on, on, 1, &EventHandler::OnDragStart));
    // The rest of the test means something only if the options bar has really taken the mouse.
    ASSERT_EQ(ui->GetMouseCapture(), &options);
    EXPECT_FALSE(bar.mTrap->IsVisible());
    // Takes the capture away with no button release, the way a drag ends when the player switches
    // windows.
    ui->ReleaseMouseCapture();
    EXPECT_TRUE(bar.mTrap->IsVisible());
    EXPECT_EQ(options.GetSliders().GetSelected(), BarSliders::kNone);
    // This point is clear of the bar and its sub-bars, so the trap receives the release and
    // reports it. The bar then goes on the tick.
    ui->RouteMouse(GPoint(5, 470), &EventHandler::OnLButtonUp);
    Tick(0);
    EXPECT_EQ(Bar(), nullptr);
}

TEST_F(RCBarTest, ASliderWhoseEndsCoincideGivesZeroAtItsLeftEnd) {
    // The layout names the pictures but no slider ends, so both ends fall at offset 0. The
    // percentage would then be divided by a track length of zero, and 0 is the answer expected in
    // its place.
    mDir.Write("rc_layout.txt", "optBackSprite = rc_sub_back\noptSliderSprite = rc_thumb\n");
    RCBar& bar = Pop();
    bar.ToggleOptionsBar();
    OptionsBar& options = bar.mOptionsBar;
    const int left = options.GetRect().left;
    for (int x : {-1000, 0, 1000}) {
        EXPECT_EQ(options.MoveSlider(left + x), 0);
        EXPECT_EQ(options.GetThumb().GetRect().left, left);
    }
    options.DragSlider(1000);
    EXPECT_EQ(game.volumes[16], 0);
}

// Each step adds or removes one picture height, so the total shows which bars are open: 60 for the
// bar, 92 for the camera bar and 40 for each options bar.
TEST_F(RCBarTest, OneSubBarAtATimeAndHidingShrinksTheBarByEachHeight) {
    RCBar& bar = Pop(GPoint(320, 100));
    // Asks the bar anew on each call, because its rectangle changes with every toggle.
    const auto height = [&] { return bar.GetRect().GetSize().cy; };
    bar.ToggleCameraBar();
    EXPECT_EQ(height(), 60 + 92);
    bar.ToggleOptionsBar();
    EXPECT_FALSE(bar.mCameraBar.IsVisible());
    EXPECT_EQ(height(), 100);
    OptionsBar& options = bar.mOptionsBar;
    options.Notify(OptionsBar::kAdvanced);
    EXPECT_EQ(height(), 140);
    AdvancedOptionsBar& advanced = options.mAdvancedBar;
    advanced.Notify(AdvancedOptionsBar::kSound);
    EXPECT_EQ(height(), 180);
    // Sound and graphics take the same place, so swapping them leaves the height at 180. A second
    // press on graphics closes it, back to 140.
    advanced.Notify(AdvancedOptionsBar::kGraphics);
    EXPECT_FALSE(advanced.mSoundBar.IsVisible());
    EXPECT_TRUE(advanced.mGraphicsBar.IsVisible());
    EXPECT_EQ(height(), 180);
    advanced.Notify(AdvancedOptionsBar::kGraphics);
    EXPECT_EQ(height(), 140);
    advanced.Notify(AdvancedOptionsBar::kGame);
    // Each bar hangs at the bottom-left of the one above.
    EXPECT_EQ(advanced.mGameBar.GetRect().top, advanced.GetRect().top + 40);
    EXPECT_EQ(advanced.GetRect().top, options.GetRect().top + 40);
    EXPECT_EQ(options.GetRect().top, bar.GetRect().top + 60);
    // Closing the options bar takes the advanced and game bars with it, from 180 straight to 60.
    bar.ToggleOptionsBar();
    EXPECT_FALSE(advanced.IsVisible());
    EXPECT_FALSE(advanced.mGameBar.IsVisible());
    EXPECT_EQ(height(), 60);
}

// On these two switches mDown means off: glide is on and its button is up, captions are off and
// theirs is down.
TEST_F(RCBarTest, GameOptionsWriteGlideAndCaptionsAndControlsOpensItsScreen) {
    game.glide = true;
    game.captions = false;
    RCBar& bar = Pop();
    GameOptionsBar& gameBar = bar.mOptionsBar.mAdvancedBar.mGameBar;
    EXPECT_FALSE(gameBar.mpGlide->mDown);
    EXPECT_TRUE(gameBar.mpCaptions->mDown);
    // Toggle flips the button and Notify then acts on its new state, so the two calls must come in
    // this order to match a click.
    gameBar.mpGlide->Toggle();
    gameBar.Notify(GameOptionsBar::kGlide);
    gameBar.mpCaptions->Toggle();
    gameBar.Notify(GameOptionsBar::kCaptions);
    EXPECT_FALSE(game.settings.GetCameraGlide());
    EXPECT_TRUE(game.settings.GetCaptions(false));
    gameBar.Notify(GameOptionsBar::kControls);
    // The bar goes once the button's notification is over: the button is part of it.
    EXPECT_NE(Bar(), nullptr);
    Tick(0);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(game.opened, std::vector<int>{kLayerConfigControls});
}

TEST_F(RCBarTest, SoundSliders) {
    RCBar& bar = Pop();
    SoundOptionsBar& sound = bar.mOptionsBar.mAdvancedBar.mSoundBar;
    BarSliders& sliders = sound.GetSliders();
    struct Case {
        int slider;
        int offset;
        int category;
        int volume;
    };
    // These tracks are 140 long: 70 gives 50 percent, 14 gives 10, and -5 is held at 0. Slider 1
    // appears twice because it drives categories 1 and 2 together.
    const Case cases[] = {
        {0, 70, 16, 50}, {1, 140, 1, 100}, {1, 140, 2, 100}, {2, 14, 8, 10}, {3, -5, 4, 0}};
    for (const Case& c : cases) {
        // MoveSlider places the thumb and returns the value; ApplySlider hands that value to the
        // game and the settings.
        sound.ApplySlider(c.slider,
                          sliders.MoveSlider(c.slider, sliders.GetMin(c.slider) + c.offset));
        EXPECT_EQ(game.volumes[c.category], c.volume) << c.slider;
    }
    EXPECT_EQ(game.settings.GetVolume(Registry::kSoundAmbient), 100);
    EXPECT_EQ(game.settings.GetVolume(Registry::kSoundDialogue), 10);
    // The master slider carries the options bar's along.
    EXPECT_EQ(bar.mOptionsBar.GetThumb().GetRect().left, bar.mOptionsBar.GetRect().left + 110);

    // The sound count runs from 2 to 16. Half way along, 70 of 140 pixels, gives 2 + 14 / 2 = 9,
    // and the far positions stop at the ends.
    for (auto [offset, count] : {std::pair{-1000, 2}, std::pair{70, 9}, std::pair{1000, 16}}) {
        sound.ApplySlider(4, sliders.MoveSlider(4, sliders.GetMin(4) + offset));
        EXPECT_EQ(game.maxSounds, count);
        EXPECT_EQ(game.settings.GetSoundMax(), count);
    }
}

// On this switch mDown means on, the reverse of glide and captions in the game options.
TEST_F(RCBarTest, TheEffectsToggleSwitchesEffectsAndAmbientTogether) {
    RCBar& bar = Pop();
    SoundOptionsBar& sound = bar.mOptionsBar.mAdvancedBar.mSoundBar;
    ToggleButton* effects = sound.GetToggle(SoundOptionsBar::kEffects);
    ASSERT_TRUE(effects->mDown);
    effects->Toggle();
    sound.Notify(SoundOptionsBar::kEffects);
    EXPECT_FALSE(game.enabled[1]);
    EXPECT_FALSE(game.enabled[2]);
    EXPECT_FALSE(game.settings.GetSoundEnabled(Registry::kSoundSFX));
    EXPECT_FALSE(game.settings.GetSoundEnabled(Registry::kSoundAmbient));
    // A new bar starts from the settings: the switch shows off.
    EXPECT_FALSE(Pop().mOptionsBar.mAdvancedBar.mSoundBar.GetToggle(1)->mDown);
}

// ---- the camera bar ----

TEST_F(RCBarTest, TheCameraBarShowsTheEgoAndUpToFiveRoomAngles) {
    struct Case {
        int layerType;
        std::vector<std::string> angles;
        int shown;
    };
    // The ego's view takes one thumbnail and room angles at most five, so seven angles show six.
    // On layer type 6 the room's angles are left out and the ego's view stands alone.
    const Case cases[] = {
        {11, {}, 1},
        {11, {"a", "b", "c", "d", "e", "f", "g"}, 6},
        {11, {"a", "b"}, 3},
        {6, {"a", "b"}, 1},
    };
    for (const Case& c : cases) {
        game.layerType = c.layerType;
        game.angles = c.angles;
        RCBar& bar = Pop();
        bar.ToggleCameraBar();
        int shown = 0;
        for (auto& thumb : bar.mCameraBar.mThumbs)
            shown += thumb->IsVisible();
        EXPECT_EQ(shown, c.shown) << c.angles.size();
    }
    // A click cuts the camera; the bar stays.
    RCBar& bar = *Bar();
    game.layerType = 11;
    // Code 0 is the ego's view; the room's angles follow from 1.
    bar.mCameraBar.Notify(0);
    EXPECT_EQ(game.cuts, std::vector<std::string>{"ego"});
    Tick(0);
    // Compared after a tick, since a close that was put off would show only then.
    EXPECT_EQ(Bar(), &bar);
}

// Saves a bar with three angles and reads it into one that has none, in both forms.
TEST_F(RCBarTest, ASavedCameraBarComesBackWithItsAnglesAndACountWithinThem) {
    game.angles = {"a", "b", "c"};
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        RCBar& saved = Pop();
        const std::string data = PersistWrite(text, "CameraBar", [&](GPersistState& s) {
            CameraBar::PersistMembers(&saved.mCameraBar, s, 2);
        });
        // The receiving bar must start without angles, or names it collected itself could pass for
        // loaded ones.
        game.angles = {};
        RCBar& loaded = Pop();
        ASSERT_EQ(loaded.mCameraBar.mNumCameras, 0);
        PersistRead(data, text, "CameraBar",
                    [&](GPersistState& s) { CameraBar::PersistMembers(&loaded.mCameraBar, s, 2); });
        EXPECT_EQ(loaded.mCameraBar.mCameraAngles, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(loaded.mCameraBar.mNumCameras, 3);
        // Shown, it offers the ego's view and the three angles; a click cuts to one.
        loaded.ToggleCameraBar();
        int shown = 0;
        for (auto& thumb : loaded.mCameraBar.mThumbs)
            shown += thumb->IsVisible();
        EXPECT_EQ(shown, 4);
        game.cuts.clear();
        // With the ego at 0, code 2 is the second angle, "b".
        loaded.mCameraBar.Notify(2);
        EXPECT_EQ(game.cuts, std::vector<std::string>{"b"});
        // Put back for the text pass, which saves a bar of its own.
        game.angles = {"a", "b", "c"};
    }
    // A count past its names (or below none) comes back within them.
    for (int count : {7, -3}) {
        RCBar& saved = Pop();
        saved.mCameraBar.mCameraAngles = {"x", "y"};
        saved.mCameraBar.mNumCameras = count;
        const std::string data = PersistWrite(true, "CameraBar", [&](GPersistState& s) {
            CameraBar::PersistMembers(&saved.mCameraBar, s, 2);
        });
        RCBar& loaded = Pop();
        PersistRead(data, true, "CameraBar",
                    [&](GPersistState& s) { CameraBar::PersistMembers(&loaded.mCameraBar, s, 2); });
        EXPECT_EQ(loaded.mCameraBar.mNumCameras, count > 0 ? 2 : 0) << count;
    }
}

TEST_F(RCBarTest, ASavedBarComesBackWithItsLayerTypeAndAThumbnailWithItsCut) {
    game.angles = {"a", "b", "c"};
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        game.layerType = kLayerInventory;
        RCBar& bar = Pop();
        // A new bar has this flag set, as the check below confirms, so a cleared one can only have
        // come from the saved data.
        bar.mCameraBarDirty = false;
        const std::string data = PersistWrite(
            text, "RCBar", [&](GPersistState& s) { RCBar::PersistMembers(&bar, s, 5); });
        game.layerType = kLayerScene;
        RCBar& loaded = Pop();
        ASSERT_TRUE(loaded.mCameraBarDirty);
        PersistRead(data, text, "RCBar",
                    [&](GPersistState& s) { RCBar::PersistMembers(&loaded, s, 5); });
        EXPECT_EQ(loaded.mTopLayer, kLayerInventory);
        EXPECT_FALSE(loaded.mCameraBarDirty);
        // The second angle's thumbnail saved, and read into the first: a click cuts there.
        const std::string thumb = PersistWrite(text, "Thumbnail", [&](GPersistState& s) {
            Thumbnail::PersistMembers(loaded.mCameraBar.mThumbs[2].get(), s, 1);
        });
        Thumbnail& first = *loaded.mCameraBar.mThumbs[0];
        // Kept to show that loading changes the code alone: the target must still be the one this
        // thumbnail was made with.
        const GNotification before = first.mNotify;
        PersistRead(thumb, text, "Thumbnail",
                    [&](GPersistState& s) { Thumbnail::PersistMembers(&first, s, 1); });
        EXPECT_EQ(first.mNotify.m_Code, 2);
        EXPECT_EQ(first.mNotify.m_Target, before.m_Target);
        game.cuts.clear();
        // The click only posts the notification. The cut happens on the tick, and code 2 leads to
        // the second angle, "b", although the first thumbnail was clicked.
        first.OnClick(GPoint(), 0);
        Tick(0);
        EXPECT_EQ(game.cuts, std::vector<std::string>{"b"});
    }
    // A layer type that is none of the manager's, saved or unknown to this build, reads as none.
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"none", "", ""},
        {"a name this build lacks", "Inventory", "Attic"},
    };
    for (const auto& c : cases) {
        // The row without a name saves a bar made with layer type -1. The other saves a valid one,
        // and its name is then changed in the data.
        game.layerType = *c.from != '\0' ? kLayerInventory : -1;
        RCBar& bar = Pop();
        // Text form only, because the name is found and replaced as plain words. "Attic" is
        // shorter than "Inventory", so the data changes length as well.
        std::string data = PersistWrite(
            true, "RCBar", [&](GPersistState& s) { RCBar::PersistMembers(&bar, s, 5); });
        if (*c.from != '\0') {
            ASSERT_NE(data.find(c.from), std::string::npos) << c.what;
            data.replace(data.find(c.from), std::strlen(c.from), c.to);
        }
        game.layerType = kLayerScene;
        RCBar& loaded = Pop();
        PersistRead(data, true, "RCBar",
                    [&](GPersistState& s) { RCBar::PersistMembers(&loaded, s, 5); });
        EXPECT_EQ(loaded.mTopLayer, -1) << c.what;
    }
}

} // namespace

// ---- the selection box ----

class SelectionBoxTest : public RCBarTest {
protected:
    // The selection box draws its frame from pictures that the bar's fixture doesn't make, so they
    // are added on top of it.
    void SetUp() override {
        RCBarTest::SetUp();
        for (const char* name : {"rc_box_corner_tl", "rc_box_corner_br", "rc_box_corner_bl",
                                 "rc_box_corner_tr", "rc_box_top"})
            MakeSprite(name, 3, 3, 0xC0C0C0);
        MakeSprite("rc_box_side", 3, 3, 0xC0C0C0);
    }
    // Makes a box of no height, which its rows then fill out, and adds it to the layer on top at
    // that moment. The caller owns the box; code 106 in the log means that it was aborted.
    std::unique_ptr<SelectionDisplayBox> Box(GPoint at, int width) {
        const GNotification abort(&log, 106);
        auto box = std::make_unique<SelectionDisplayBox>(at, GSize(width, 0), &abort);
        box->AddToLayer();
        return box;
    }
    SelectionItem Item(const char* text, int code) { return SelectionItem{text, {&log, code}}; }
    NotifyLog log;
};

TEST_F(SelectionBoxTest, AnEmptyBoxIsTwoExtrasHighAndAClickOutsideAborts) {
    auto box = Box(GPoint(100, 100), 80);
    const int e = box->mpFont->GetLineExtra();
    // A box is its rows times the line step plus an extra above and below; with no rows only the
    // two extras remain.
    EXPECT_EQ(box->GetRect().GetSize().cy, 2 * e);
    box->Notify(MouseTrap::kReportCode);
    Tick(0);
    EXPECT_EQ(log.mCodes, std::vector<int>{106});
}

TEST_F(SelectionBoxTest, AWideRowWidensTheBoxLeftAndReLaysEarlierRows) {
    auto box = Box(GPoint(300, 100), 40);
    box->AddItem(Item("ab", 1));
    const GRect narrow = box->GetRect();
    box->AddItem(Item("a much wider row of text", 2));
    const GRect wide = box->GetRect();
    // The right edge is the anchor, so the box grows to the left.
    EXPECT_EQ(wide.right, narrow.right);
    EXPECT_LT(wide.left, narrow.left);
    const int h = box->mpFont->GetLineStep();
    EXPECT_EQ(wide.GetSize().cy, 2 * h + 2 * box->mpFont->GetLineExtra());
    // The first row was laid out at the narrow width. Equal edges show that it was laid out again
    // when the second row widened the box.
    EXPECT_EQ(box->GetRow(0).GetRect().left, box->GetRow(1).GetRect().left);
    EXPECT_EQ(box->GetRow(0).GetRect().right, box->GetRow(1).GetRect().right);

    // Near the left edge it stays at x = 2 and grows right.
    auto left = Box(GPoint(10, 100), 40);
    left->AddItem(Item("a much wider row of text", 3));
    // Growing left from 10 would leave the screen, so the box stops at 2 and takes the rest on the
    // right, past its first right edge of 10 + 40 = 50.
    EXPECT_EQ(left->GetRect().left, 2);
    EXPECT_GT(left->GetRect().right, 50);
}

// Moves the mouse over rows and margins in turn; after a row, a margin must hide the highlight
// again.
TEST_F(SelectionBoxTest, TheHighlightFollowsRowsHidesInMarginsAndAReleasePostsTheRow) {
    auto box = Box(GPoint(100, 100), 120);
    box->AddItem(Item("Low", 100));
    box->AddItem(Item("High", 102));
    const auto centre = [](const GRect& r) {
        return GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const struct {
        GPoint at;
        bool shown;
        int row;
    } cases[] = {
        {centre(box->GetRow(0).GetRect()), true, 0},
        {centre(box->GetRow(1).GetRect()), true, 1},
        {GPoint(box->GetRect().left + 1, centre(box->GetRow(0).GetRect()).y), false, -1},
        // Below the rows (the box ends at the last row where the font has no extra).
        {GPoint(centre(box->GetRect()).x, box->GetRect().bottom + 1), false, -1},
    };
    for (const auto& c : cases) {
        box->OnMouseOver(c.at);
        EXPECT_EQ(box->GetHighlight().IsVisible(), c.shown) << c.at.x << "," << c.at.y;
        if (c.row >= 0) {
            EXPECT_EQ(box->GetHighlight().GetRect().top, box->GetRow(c.row).GetRect().top);
        }
    }
    EXPECT_TRUE(box->OnLButtonUp(centre(box->GetRow(1).GetRect())));
    // A release off the rows is refused and posts nothing, so the log below holds one code, the
    // second row's 102.
    EXPECT_FALSE(box->OnLButtonUp(GPoint(0, 0)));
    Tick(0);
    EXPECT_EQ(log.mCodes, std::vector<int>{102});
}

TEST_F(SelectionBoxTest, TheBoxAndItsTrapLeaveTheLayerTheyWereAddedTo) {
    auto box = Box(GPoint(100, 100), 80);
    // Pushed after the box was added, so this layer is now the top one. The box has to leave the
    // layer it joined, not whichever is on top when it is destroyed.
    auto other = std::make_unique<Layer>(GetScreenRect());
    ui->Push(other.get(), 2);
    EXPECT_TRUE(layer->HasChild(box.get()));
    box.reset();
    EXPECT_EQ(layer->GetChildren().GetCount(), 0);
    // Taken out of the ui before its owner destroys it at the end of the test.
    ui->RemoveLayer(other.get());
}

TEST_F(SelectionBoxTest, ASavedListComesBackWithItsRowsLaidOutItsChoicesAndItsAbort) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        auto saved = Box(GPoint(300, 100), 40);
        saved->AddItem(Item("ab", 512));
        saved->AddItem(Item("a much wider row of text", 513));
        const std::string data = PersistWrite(text, "SelectionDisplayBox", [&](GPersistState& s) {
            SelectionDisplayBox::PersistMembers(saved.get(), s, 2);
        });
        // Copied now, since the saved box is destroyed on the next line to leave the layer to the
        // loaded one.
        const GRect savedRect = saved->GetRect();
        saved.reset();
        // Loaded over a box of the same place and width that already had a row of its own.
        auto loaded = Box(GPoint(300, 100), 40);
        loaded->AddItem(Item("stale", 9));
        PersistRead(data, text, "SelectionDisplayBox", [&](GPersistState& s) {
            SelectionDisplayBox::PersistMembers(loaded.get(), s, 2);
        });
        // Loading replaces the rows. Adding to them would give three, with "stale" still first.
        ASSERT_EQ(loaded->GetRowCount(), 2);
        EXPECT_EQ(loaded->GetRow(0).GetText(), "ab");
        EXPECT_EQ(loaded->GetRow(1).GetText(), "a much wider row of text");
        EXPECT_EQ(loaded->mpFont->GetName(), SelectionDisplayBox::kFont);
        EXPECT_EQ(loaded->GetRect(), savedRect);
        EXPECT_EQ(loaded->GetRow(0).GetRect().left, loaded->GetRow(1).GetRect().left);
        // Two rows and one further child; a control left over from the stale row would make it
        // four.
        EXPECT_EQ(loaded->GetChildren().GetCount(), 3);
        const GRect row = loaded->GetRow(1).GetRect();
        // A choice and then an abort, to show that both notifications still reach the log after
        // loading. They arrive in the order they were posted.
        EXPECT_TRUE(loaded->OnLButtonUp(GPoint((row.left + row.right) / 2, row.top + 1)));
        loaded->Notify(MouseTrap::kReportCode);
        Tick(0);
        EXPECT_EQ(log.mCodes, (std::vector<int>{513, 106}));
        // The log belongs to the fixture, so it is emptied for the second pass.
        log.mCodes.clear();
    }
}

// A generator, not a test: writes the selection box's fuzz seeds into the directory
// TQ5_WRITE_BAR_SEEDS names (fuzz/seeds). Run on purpose only:
//   TQ5_WRITE_BAR_SEEDS=fuzz/seeds test_app --gtest_also_run_disabled_tests
//       --gtest_filter=SelectionBoxTest.DISABLED_WriteFuzzSeeds
TEST_F(SelectionBoxTest, DISABLED_WriteFuzzSeeds) {
    const char* dir = std::getenv("TQ5_WRITE_BAR_SEEDS");
    // Without a directory to write to it skips, even when disabled tests are asked for.
    if (dir == nullptr)
        GTEST_SKIP() << "set TQ5_WRITE_BAR_SEEDS to fuzz/seeds to regenerate";
    // Gives the saved bar a camera bar with two room angles, so that its record is not an empty
    // one.
    game.angles = {"a", "b"};
    RCBar& bar = Pop();
    auto box = Box(GPoint(300, 100), 40);
    box->AddItem(Item("640 x 480", 512));
    box->AddItem(Item("800 x 600", 513));
    for (const bool text : {true, false}) {
        const auto write = [&](const std::string& name, const std::string& bytes) {
            // The bar_saves directory must already exist, because opening a file creates no
            // directories. The check below leaves this lambda alone, so the remaining seeds are
            // still tried.
            std::FILE* f = std::fopen((std::string(dir) + "/bar_saves/" + name).c_str(), "wb");
            ASSERT_NE(f, nullptr) << name;
            // A seed starts with one byte for its form, 1 for text and 0 for binary, and the
            // record follows directly.
            std::fputc(text ? 1 : 0, f);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        };
        const std::string form = text ? ".txt" : ".bin";
        write("bar" + form, PersistWrite(text, "RCBar", [&](GPersistState& s) {
                  RCBar::PersistMembers(&bar, s, 5);
              }));
        write("thumbnail" + form, PersistWrite(text, "Thumbnail", [&](GPersistState& s) {
                  Thumbnail::PersistMembers(bar.mCameraBar.mThumbs[1].get(), s, 1);
              }));
        write("list" + form, PersistWrite(text, "SelectionDisplayBox", [&](GPersistState& s) {
                  SelectionDisplayBox::PersistMembers(box.get(), s, 2);
              }));
    }
}
