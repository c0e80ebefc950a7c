// Colour, text and fading-text controls on the headless screen: sizing, cutting, blinking
// and fading, checked in pixels.
#include "app/ui/color_control.h"
#include "app/ui/fading_text_control.h"
#include "app/ui/text_control.h"
#include "tests/app/ui_fixture.h"

namespace {

// Checks text and colour controls by drawing them straight onto the headless screen and reading
// pixels back, without the interface manager. Blinking and fading are driven by hand-made update
// messages, so the tests choose the times themselves. A control has to be shown before it is
// drawn, and the screen is cleared first so that an untouched pixel reads 0. Several tests set the
// text field directly to keep a rectangle that setting the text normally would resize.
class TextControlsTest : public UiTest {
protected:
    // Whether the glyph column at x of the text row at y has ink (white).
    bool Ink(int x, int y) { return Color(Pixel(x, y)) == 0xFFFFFF; }
};

} // namespace

// The control spans x 10 to 29 and the clip ends before 20, so columns 10 to 19 are filled; right
// and bottom edges are exclusive.
TEST_F(TextControlsTest, ColorControlFillsOnlyInsideItsRectangleAndTheClip) {
    ClearScreen();
    ColorControl fill(GRect(10, 10, 30, 20), 0xFF0000, 1.0f);
    fill.Show(true);
    GRegion clip;
    clip.AddRect(GRect(0, 0, 20, 480));
    fill.Draw(Screen(), &clip);
    EXPECT_EQ(Pixel(10, 10), To565(0xFF0000));
    EXPECT_EQ(Pixel(19, 19), To565(0xFF0000));
    EXPECT_EQ(Pixel(20, 10), 0) << "outside the clip";
    EXPECT_EQ(Pixel(9, 10), 0) << "outside the control";
}

// Each glyph takes 4 by 7 pixels, so five make 20 by 7 and the placed control ends at (70, 67).
// Its earlier 5 by 5 size is dropped, and empty text leaves a zero size at the same corner.
TEST_F(TextControlsTest, SetTextSizesTheControlAndKeepsAPlacedTopLeft) {
    TextControl unset;
    unset.SetText("abc");
    EXPECT_EQ(unset.GetRect(), GRect(0, 0, 12, 7));
    EXPECT_NE(unset.GetFont(), nullptr) << "no font set: the default font";

    TextControl placed(GRect(50, 60, 55, 65));
    placed.SetText("abcde");
    EXPECT_EQ(placed.GetRect(), GRect(50, 60, 70, 67));
    placed.SetText("");
    EXPECT_EQ(placed.GetRect(), GRect(50, 60, 50, 60));
}

TEST_F(TextControlsTest, TextWiderThanTheControlIsCutToWhatFits) {
    ClearScreen();
    TextControl text(GRect(100, 100, 110, 107));
    // SetText would widen the control to 24 pixels and nothing would be cut. At 10 wide, two whole
    // glyphs of 4 fit and the third does not.
    text.mText = "abcdef";
    text.Show(true);
    EXPECT_EQ(text.VisibleCount(), 2);
    text.Draw(Screen(), nullptr);
    EXPECT_TRUE(Ink(100, 102));
    EXPECT_TRUE(Ink(104, 102));
    EXPECT_FALSE(Ink(108, 102)) << "the third glyph does not fit";

    text.SetBorderWidth(5); // nothing fits between two borders as wide as the control
    EXPECT_EQ(text.VisibleCount(), 0);
    ClearScreen();
    text.Draw(Screen(), nullptr);
    EXPECT_FALSE(Ink(100, 102));
}

// A toggle needs 500 ms since the last one. The update at 9000 comes 8000 late but toggles once
// and restarts the period from there, so the second update at 9000 changes nothing.
TEST_F(TextControlsTest, BlinkTogglesAtMostOncePerUpdate) {
    TextControl text(GRect(0, 0, 40, 7));
    text.mText = "ab";
    text.Show(true);
    text.SetBlink(true, 500);
    const int start = static_cast<int>(text.mBlinkStartTime);
    const struct {
        int at;
        bool visible;
    } steps[] = {{499, true},  {500, false},  {500, false}, {999, false},
                 {1000, true}, {9000, false}, {9000, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        text.HandleMessage(CreateTimeMessage(kMsgUpdate, start + s.at));
        EXPECT_EQ(text.IsVisible(), s.visible);
    }
    text.Show(true);
    text.Hide();
    text.Show(true);
    // By now many periods have passed, so a blink still running would hide the text here.
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, start + 20000));
    EXPECT_TRUE(text.IsVisible()) << "Hide stops the blinking";
}

TEST_F(TextControlsTest, FadeDrawsAtThreeQuartersAfterAQuarterAndNotifiesOnce) {
    NotifyLog log;
    FadingTextControl text(GRect(200, 200, 240, 207));
    text.mText = "abc";
    text.SetBackground(0xFFFFFF, 1.0f);
    text.Show(true);
    const GNotification done(&log, 7);
    text.StartFade(1000, &done);

    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 5000)); // only records the time
    EXPECT_FLOAT_EQ(text.mBlitFx.mSrcOpacity, 1.0f);
    // 250 of 1000 ms have passed since the first update, so a quarter of the opacity is gone from
    // text and background alike.
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 5250));
    EXPECT_FLOAT_EQ(text.mBlitFx.mSrcOpacity, 0.75f);
    EXPECT_FLOAT_EQ(text.mBackOpacity, 0.75f);
    ClearScreen();
    text.Draw(Screen(), nullptr);
    const std::uint32_t back = Color(Pixel(203, 203)); // the gap between two glyphs
    // White at 0.75 over black is about 191; the tolerance of 8 allows for the few bits per
    // channel of a 16-bit pixel.
    EXPECT_NEAR(static_cast<int>(back & 0xFF), 191, 8) << std::hex << back;

    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 5500));
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 6000));
    // The fade ended at 6000; this later update must not queue the notification again.
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 6500));
    engine->DeliverNotifications();
    EXPECT_EQ(log.mCodes, std::vector<int>{7});
    EXPECT_FLOAT_EQ(text.mBlitFx.mSrcOpacity, 0.0f);
    ClearScreen();
    text.Draw(Screen(), nullptr);
    EXPECT_EQ(Pixel(200, 202), 0) << "the faded text is gone";
}

TEST_F(TextControlsTest, StopFadeRestoresTheBackground) {
    FadingTextControl text(GRect(0, 0, 40, 7));
    text.SetBackground(0x000080, 0.8f);
    text.StartFade(1000, nullptr);
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 100));
    text.HandleMessage(CreateTimeMessage(kMsgUpdate, 600));
    // The fade scales the background's own opacity: half of 1000 ms, counted from the first update
    // at 100, takes 0.8 to 0.4.
    EXPECT_NEAR(text.mBackOpacity, 0.4f, 1e-5);
    text.StopFade();
    EXPECT_NEAR(text.mBackOpacity, 0.8f, 1e-5);
    EXPECT_EQ(text.mFadeTime, 0u);
    EXPECT_EQ(text.mBlitFx.mFunction, kBlitNone);
}
