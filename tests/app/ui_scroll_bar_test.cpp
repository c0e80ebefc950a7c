// The scroll bar: thumb geometry, keys, held arrows, trough clicks and thumb drags, each
// through the interface manager, and the position its target hears.
#include "app/ui/scroll_bar.h"
#include "app/ui/scroll_target.h"
#include "app/ui/scroll_thumb.h"
#include "tests/app/ui_widget_fixture.h"

#include <vector>

namespace {

// Drives a scroll bar with keys, time messages and mouse input and checks that its position and
// its thumb's pixels agree. The fixture builds each bar with a target that logs the positions it
// hears, shows it and places it before any input is sent. Tests then compare up to three views of
// one state: the thumb's rectangle, the position the bar returns and the logged list. Steps within
// a test build on each other, since each starts from the position the last one left.
class PositionLog : public ScrollTarget {
public:
    void SetScrollPosition(int position) override { mPositions.push_back(position); }
    std::vector<int> mPositions;
};

class ScrollBarTest : public WidgetTest {
protected:
    // A bar at (100, 100), 16 wide, with a trough of `trough` pixels between 16-pixel arrows.
    std::unique_ptr<ScrollBar> Make(unsigned view, unsigned max, int trough = 200,
                                    int button = 16) {
        ScrollBarSpec layout;
        layout.mOriginX = 100;
        layout.mOriginY = 100;
        layout.mWidth = 16;
        // A trough of -10 with 16-pixel arrows gives a height of 22, less than the two arrows
        // need; that is how the too-short bar is made.
        layout.mHeight = trough + 2 * button;
        layout.mButtonWidth = 16;
        layout.mButtonHeight = button;
        for (int i = 0; i < 4; ++i) {
            layout.mUpArrow[i] = "s_slider_uparrow";
            layout.mDownArrow[i] = "s_slider_dwnarrow";
        }
        layout.mMaxPosition = max;
        layout.mViewArea = view;
        auto bar = std::make_unique<ScrollBar>(layout, &log);
        bar->Show(true);
        Place(*bar);
        return bar;
    }
    // 116 is the bar's top of 100 plus an up arrow 16 high, so the result is right only for bars
    // with that arrow height.
    int ThumbOffset(const ScrollBar& bar) { return bar.mThumb->GetRect().top - 116; }

    PositionLog log;
};

// The rows fit thumb = trough * view / (max + view), at least 16, and range = trough - thumb. For
// view 10 and maximum 30 that is 200 * 10 / 40 = 50 and 200 - 50 = 150, so position 15 lies 150 *
// 15 / 30 = 75 pixels down.
TEST_F(ScrollBarTest, ThumbGeometryFollowsViewMaximumAndTrough) {
    const struct {
        unsigned view, max;
        int trough, button;
        int thumb, range;
        int position, offset;
    } cases[] = {
        {10, 30, 200, 16, 50, 150, 15, 75},   // the worked example
        {10, 30, 200, 16, 50, 150, 30, 150},  // the end of the trough
        {1, 1000, 200, 16, 16, 184, 500, 92}, // never shorter than an arrow
        {10, 0, 200, 16, 200, 0, 5, 0},       // nothing to scroll: clamped to 0, no division
        {10, 30, -10, 16, 16, 0, 20, 0},      // a bar shorter than its arrows: no trough
        {0, 3, 200, 16, 50, 150, 3, 150},     // view 0 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view << "/" << c.max << "/" << c.trough);
        auto bar = Make(c.view, c.max, c.trough, c.button);
        // Going to another maximum and back makes the checks cover recomputed geometry, not just
        // what construction left.
        bar->SetMaxPosition(c.max + 1); // re-made at the bar's full width
        bar->SetMaxPosition(c.max);
        EXPECT_EQ(bar->mThumb->GetRect().GetSize().cy, c.thumb);
        EXPECT_EQ(bar->mSliderRange, c.range);
        bar->SetThumbPosition(c.position, true);
        EXPECT_EQ(bar->GetThumbPosition(), std::min<int>(c.position, static_cast<int>(c.max)));
        EXPECT_EQ(ThumbOffset(*bar), c.offset);
        ui->GetGlobalLayer()->RemoveChild(bar.get());
    }
}

// With a view of 10, keys 34 and 33 move by 10, keys 40 and 38 by 1, and 35 and 36 go to the ends.
// A nonzero flag leaves the key unhandled.
TEST_F(ScrollBarTest, KeysScrollAndClampAndAreHandledEvenWithNothingToScroll) {
    auto bar = Make(10, 30);
    const struct {
        int key, flags, position;
        bool handled;
    } steps[] = {
        {34, 0, 10, true},  {34, 0, 20, true}, {34, 0, 30, true},  {34, 0, 30, true},
        {38, 0, 29, true},  {36, 0, 0, true},  {38, 0, 0, true},   {40, 0, 1, true},
        {35, 0, 30, true},  {33, 0, 20, true}, {40, 8, 20, false}, {36, 16, 20, false},
        {65, 0, 20, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << " flags " << s.flags);
        EXPECT_EQ(bar->OnKeyDown(s.key, s.flags), s.handled);
        EXPECT_EQ(bar->GetThumbPosition(), s.position);
        EXPECT_EQ(ThumbOffset(*bar), 150 * s.position / 30);
    }
    // The target hears changes only: the fourth step, already at 30, and the seventh, already at
    // 0, add nothing to the list.
    EXPECT_EQ(log.mPositions, (std::vector<int>{10, 20, 30, 29, 0, 1, 30, 20}));

    // With a maximum of 0 the thumb is hidden and the arrows are disabled, yet the bar still takes
    // its scrolling keys.
    auto still = Make(10, 0);
    EXPECT_FALSE(still->mThumb->IsVisible());
    EXPECT_FALSE(still->mUpArrow.IsEnabled());
    EXPECT_FALSE(still->mDownArrow.IsEnabled());
    for (int key : {33, 34, 35, 36, 38, 40})
        EXPECT_TRUE(still->OnKeyDown(key, 0)) << key;
    EXPECT_EQ(still->GetThumbPosition(), 0);
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsAfterHalfASecondAndOnceMoreWhenLetGo) {
    auto bar = Make(10, 30);
    Move(103, 318);
    Press(103, 318); // the down arrow (6 x 6 at the bottom)
    const struct { int after, position; } updates[] = {{499, 0}, {500, 1}, {500, 2}, {520, 3}};
    // Times count from the arrow's own last update, so the half second does not depend on the
    // clock's value at the press.
    const int start = bar->mDownArrow.mLastUpdate;
    for (const auto& u : updates) {
        bar->mDownArrow.HandleMessage(CreateTimeMessage(kMsgUpdate, start + u.after));
        // The arrow's step reaches the bar as a queued notification; before delivery the position
        // would still be the old one.
        engine->DeliverNotifications();
        EXPECT_EQ(bar->GetThumbPosition(), u.position) << u.after;
    }
    Release(103, 318);
    EXPECT_EQ(bar->GetThumbPosition(), 4);
}

TEST_F(ScrollBarTest, ATroughClickPagesTowardThePointer) {
    auto bar = Make(10, 30);
    Click(108, 300); // below the thumb (116..166)
    EXPECT_EQ(bar->GetThumbPosition(), 10);
    Click(108, 300);
    Click(108, 300);
    // The thumb now covers 266 to 316, so this click at 300 lands on it and cannot page.
    Click(108, 300);
    EXPECT_EQ(bar->GetThumbPosition(), 30);
    Click(108, 120); // above the thumb, now at 266
    EXPECT_EQ(bar->GetThumbPosition(), 20);
    Click(108, bar->mThumb->GetRect().top + 5); // on the thumb: no paging
    EXPECT_EQ(bar->GetThumbPosition(), 20);
}

// While held, the thumb follows the pointer by pixels: 51 down puts its top at 167, and 51 * 30 /
// 150 gives position 10. Letting go moves it to that position's own pixel, 116 + 50 = 166. Each
// row must press where the previous row left the thumb.
TEST_F(ScrollBarTest, ARecordedThumbDragClampsAtBothEndsAndSnapsWhenLetGo) {
    auto bar = Make(10, 30);
    const struct {
        const char* what;
        GPoint from, to;
        int top, position, snapped;
    } drags[] = {
        {"down 51", {108, 120}, {108, 171}, 167, 10, 166},
        {"far past the end", {108, 170}, {108, 900}, 266, 30, 266},
        {"far above the start", {108, 270}, {108, -400}, 116, 0, 116},
        {"to the middle", {108, 120}, {108, 195}, 191, 15, 191},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        Drag(d.from, d.to);
        EXPECT_EQ(ui->GetMouseCapture(), bar->mThumb.get());
        EXPECT_EQ(bar->mThumb->GetRect().top, d.top);
        EXPECT_EQ(bar->GetThumbPosition(), d.position);
        EndDrag();
        EXPECT_EQ(bar->mThumb->GetRect().top, d.snapped);
        EXPECT_EQ(ui->GetMouseCapture(), nullptr);
    }
}

TEST_F(ScrollBarTest, TheThumbIsDrawnWithItsBevelAndFaceColour) {
    auto bar = Make(10, 30);
    // Position 15 puts the thumb's top at 191, clear of the arrow, so the pixel just above it
    // belongs to the trough.
    bar->SetThumbPosition(15, true);
    ClearScreen();
    Frame();
    const GRect thumb = bar->mThumb->GetRect();
    EXPECT_EQ(Pixel(thumb.left + 5, thumb.top + 10), To565(ScrollBar::kDefaultThumbColor));
    EXPECT_EQ(Pixel(thumb.left, thumb.top), To565(181 | 127 << 8 | 1 << 16));
    EXPECT_EQ(Pixel(thumb.right - 1, thumb.bottom - 1), To565(92 | 30 << 8 | 32 << 16));
    EXPECT_EQ(Pixel(thumb.left + 5, thumb.top - 1), To565(0)); // plain trough
}

} // namespace
