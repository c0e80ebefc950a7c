// Tool tips through the interface manager on the virtual clock: delays from ".tip" styles,
// placement beside the pointer, what hides a tip, and bad style lines.
#include "app/ui/tip_style.h"
#include "app/ui/tool_tip.h"
#include "engine/display/mouse_painter.h"
#include "tests/app/ui_fixture.h"

namespace {

// Moves the pointer over controls that carry tip text and checks when and where the interface
// manager's single tool tip appears. A test writes a style file and has the tip read it, adds
// controls to the global layer, moves the pointer, then advances the virtual clock past the
// delays. Each control is a bare rectangle that shows itself and sets its text on construction.
// The parsing tests at the end call the style parser directly and inspect the values and problems
// it returns.
class Tipped : public Control {
public:
    Tipped(const GRect& r, const std::string& tip) : Control(r) {
        Show(true);
        SetToolTipText(tip);
    }
};

class ToolTipTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A 16 x 20 pointer whose hot spot is 2 across and 3 down.
        mPointer = std::make_unique<GMousePainter>();
        mPointer->SetSprite(MakeSprite("c_test", 16, 20, 0xFFFFFF));
        mPointer->SetHotSpot(GPoint(2, 3));
    }
    // The pointer goes before the base fixture is torn down, the reverse of SetUp, because its
    // sprite came from that fixture.
    void TearDown() override {
        mPointer.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<GMousePainter> mPointer;
    ToolTip& Tip() { return *ui->mToolTip; }
    // The file has to be written before SetDefaultStyle reads it, and a test calls this before
    // moving the pointer so the delays are in force.
    void Style(const std::string& text) {
        mDir.Write("default.tip", text);
        Tip().SetDefaultStyle(true);
    }
    void Add(Control& c) { ui->GetGlobalLayer()->AddChild(&c); }
    void Move(int x, int y) { ui->OnMouseMove(GPoint(x, y)); }
};

} // namespace

TEST_F(ToolTipTest, ShowsAfterTheShowDelayThenTheNextAfterTheQuickDelay) {
    Style("Show Delay = 300\nQuick Show Delay = 100\nHide Delay = 2000\n");
    Tipped a(GRect(100, 100, 150, 120), "first");
    Tipped b(GRect(200, 100, 250, 120), "second");
    Add(a);
    Add(b);
    Move(110, 110);
    // Ticks of 299 and then 2 straddle the 300 ms delay, so the test does not rest on what happens
    // at exactly 300.
    Tick(299);
    EXPECT_FALSE(Tip().IsVisible());
    Tick(2);
    ASSERT_TRUE(Tip().IsVisible());
    EXPECT_EQ(Tip().GetShownText(), "first");
    EXPECT_EQ(Tip().GetRect().left, 110) << "at the hot spot";
    // The pointer's picture starts 3 above the hot spot, at 107; its height of 20 and a gap of 5
    // follow.
    EXPECT_EQ(Tip().GetRect().top, 107 + 20 + 5) << "below the pointer's picture";

    Move(210, 110);
    EXPECT_FALSE(Tip().IsVisible()) << "a new tip replaces the old";
    // The first tip was still up when the pointer moved on, so the quick delay of 100 applies
    // instead of 300.
    Tick(101);
    EXPECT_TRUE(Tip().IsVisible());
    EXPECT_EQ(Tip().GetShownText(), "second");
    Tick(2000);
    EXPECT_FALSE(Tip().IsVisible()) << "the hide delay";
}

TEST_F(ToolTipTest, TheTipIsDrawnWithItsFrameAboveEverything) {
    Style("Show Delay = 10\nBackground Color = 0/0/255\nBorder Color = 0/255/0\n");
    Tipped a(GRect(100, 100, 150, 120), "ab");
    Add(a);
    Move(110, 110);
    Tick(11);
    ASSERT_TRUE(Tip().IsVisible());
    ClearScreen();
    Frame();
    const GRect r = Tip().GetRect();
    // Two glyphs of 4 by 7 give 8 by 7, and a margin of 3 on both sides adds 6 each way.
    EXPECT_EQ(r.GetSize(), GSize(8 + 6, 7 + 6)) << "text and margins of 3";
    EXPECT_EQ(Pixel(r.left, r.top), To565(0x00FF00)) << "frame";
    // The third number of a style colour becomes the high byte, so 0/0/255 reads as 0xFF0000.
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), To565(0xFF0000)) << "background";
    EXPECT_EQ(Pixel(r.left + 3, r.top + 3), To565(0xFFFFFF)) << "text";
}

// Below the pointer the tip would start at 467 + 20 + 5 = 492, past the 480 lines, so it goes
// above. Ten glyphs and the margins make it 46 wide, which from 630 would pass 640, so it is moved
// left to end 5 pixels inside the screen.
TEST_F(ToolTipTest, NearTheBottomRightCornerTheTipGoesAboveThePointer) {
    Style("Show Delay = 10\n");
    Tipped corner(GRect(600, 440, 640, 480), "corner tip");
    Add(corner);
    Move(630, 470);
    Tick(11);
    ASSERT_TRUE(Tip().IsVisible());
    const GRect r = Tip().GetRect();
    EXPECT_EQ(r.right, 640 - 5);
    EXPECT_EQ(r.bottom, 467 - 5) << "above the pointer's picture";
}

TEST_F(ToolTipTest, HideDelayComesFromTheStyleFile) {
    const struct {
        const char* what;
        const char* style; // null: no file
        int hideAfter;
    } cases[] = {
        {"no Hide Delay: an hour", "Show Delay = 10\n", 3600000},
        {"no file: five seconds", nullptr, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.style != nullptr)
            Style(c.style);
        else {
            // The previous row left its file behind; it has to go or the tip would read that style
            // again.
            std::remove((mDir / "default.tip").c_str());
            Tip().SetDefaultStyle(true);
        }
        Tipped a(GRect(100, 100, 150, 120), "tip");
        Add(a);
        Move(110, 110);
        // Without a file the built-in show delay applies, which is far longer than the 10 ms of
        // the written style.
        Tick(c.style != nullptr ? 11 : 1001);
        ASSERT_TRUE(Tip().IsVisible());
        Tick(c.hideAfter - 1);
        EXPECT_TRUE(Tip().IsVisible());
        Tick(2);
        EXPECT_FALSE(Tip().IsVisible());
        // The pointer leaves before the control is removed, so the next row's move onto the same
        // spot enters a control afresh.
        Move(400, 400);
        ui->GetGlobalLayer()->RemoveChild(&a);
    }
}

TEST_F(ToolTipTest, AButtonPressHidesTheTipAndAnEmptyTextNeverShows) {
    Style("Show Delay = 10\n");
    Tipped a(GRect(100, 100, 150, 120), "tip");
    Tipped empty(GRect(200, 100, 250, 120), "");
    Add(a);
    Add(empty);
    Move(110, 110);
    Tick(11);
    ASSERT_TRUE(Tip().IsVisible());
    ui->OnLButtonDown(GPoint(110, 110));
    EXPECT_FALSE(Tip().IsVisible());
    Move(210, 110);
    // Five seconds is far beyond the 10 ms delay, so only the empty text keeps the tip away.
    Tick(5000);
    EXPECT_FALSE(Tip().IsVisible());
}

// A delay reads as every number of the game's descriptive files does: digits up to the first
// other character, none reading as 0, and an empty value keeping the default.
TEST_F(ToolTipTest, DelaysReadAsTheDescriptionsNumbersDo) {
    // Surrounding blanks and a sign are accepted silently, while other characters are reported:
    // "1e3" stops at the e and gives 1 with a problem. An empty value gives no problem.
    struct Case {
        const char* value;
        int delay;
        bool reported;
    } cases[] = {{"250", 250, false}, {" 250 ", 250, false}, {"1e3", 1, true},   {"12ms", 12, true},
                 {"soon", 0, true},   {"", 0, false},        {"+40", 40, false}, {"-0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TipStyle style =
            ParseTipStyle("t.tip", std::string("Show Delay = ") + c.value + "\n");
        EXPECT_EQ(style.mShowDelay, c.delay);
        EXPECT_EQ(style.mProblems.size(), c.reported ? 1u : 0u);
    }
}

TEST_F(ToolTipTest, BadStyleLinesAreReportedWithFileAndLineAndClamped) {
    const char* text =
        "Show Delay = soon\n[broken\nText Border = 1,2,500,4\nQuick Show Delay = -5\n";
    const TipStyle style = ParseTipStyle("default.tip", text);
    ASSERT_EQ(style.mProblems.size(), 4u) << testing::PrintToString(style.mProblems);
    // Searching backwards from index 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(style.mProblems[0].rfind("default.tip(2):", 0), 0u) << style.mProblems[0];
    EXPECT_EQ(style.mProblems[1],
              "default.tip:4: \"Quick Show Delay\" is out of range and was cut to it");
    EXPECT_EQ(style.mProblems[2], "default.tip:1: \"Show Delay\" is not a whole number; read as 0");
    EXPECT_EQ(style.mProblems[3],
              "default.tip:3: \"Text Border\" is out of range and was cut to it");
    // The rectangle holds four margins, not corners; each is limited by itself, so only the 500
    // changes.
    EXPECT_EQ(style.mTextBorder, GRect(1, 2, TipStyle::kMaxMargin, 4));
    EXPECT_EQ(style.mQuickShowDelay, 0);
    EXPECT_EQ(style.mShowDelay, 0);

    Style(text); // the style the interface reads is reported through the engine
    // Style writes to default.tip, the name passed to the parser above, so the messages match word
    // for word.
    for (const std::string& problem : style.mProblems)
        EXPECT_TRUE(engine->HasError(problem)) << problem;
    EXPECT_EQ(Tip().mTextBorder, GRect(1, 2, TipStyle::kMaxMargin, 4));
}
