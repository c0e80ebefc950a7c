// The edit boxes' saved members in both save forms: a box read back has the text, caret,
// limits and colours it was saved with, lays its lines out again at its own width, and draws
// the same pixels; damaged positions and modes come back within range.
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "tests/app/ui_widget_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <climits>

namespace {

class EditBoxPersistTest : public WidgetTest {
protected:
    // The box's two class blocks, as a save writes them, read into the other box.
    void RoundTrip(bool text, MultiLineEditBox& from, MultiLineEditBox& to) {
        const std::string base = PersistWrite(text, "SingleLineEditBox", [&](GPersistState& s) {
            SingleLineEditBox::PersistMembers(&from, s, 2);
        });
        const std::string own = PersistWrite(text, "MultiLineEditBox", [&](GPersistState& s) {
            MultiLineEditBox::PersistMembers(&from, s, 4);
        });
        PersistRead(base, text, "SingleLineEditBox",
                    [&](GPersistState& s) { SingleLineEditBox::PersistMembers(&to, s, 2); });
        PersistRead(own, text, "MultiLineEditBox",
                    [&](GPersistState& s) { MultiLineEditBox::PersistMembers(&to, s, 4); });
    }
    std::vector<std::uint16_t> Drawn(Control& box) {
        ClearScreen();
        box.Draw(Screen(), nullptr);
        std::vector<std::uint16_t> pixels;
        const GRect& r = box.GetRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
};

TEST_F(EditBoxPersistTest, AMultiLineBoxComesBackDrawnTheSameInBothForms) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        MultiLineEditBox saved(GRect(100, 100, 160, 150));
        saved.LimitToBox();
        saved.SetCaretColor(0x00FF00);
        saved.SetText("hello world\nagain and again");
        saved.SetCaretPos(14);
        saved.Show(true);

        MultiLineEditBox loaded{BroadcastTarget::LoadPath{}};
        loaded.SetRect(saved.GetRect()); // the control's own part, saved with the control
        loaded.mVisible = true;
        RoundTrip(text, saved, loaded);
        EXPECT_EQ(loaded.GetText(), saved.GetText());
        EXPECT_EQ(loaded.GetCaretPos(), 14);
        EXPECT_EQ(loaded.mLimits, SingleLineEditBox::kFitBox);
        EXPECT_EQ(loaded.mCaretColor, 0x00FF00u);
        EXPECT_EQ(loaded.mBreakOffsets, saved.mBreakOffsets);
        EXPECT_EQ(loaded.mNumLines, saved.mNumLines);
        EXPECT_EQ(loaded.mCaretX, saved.mCaretX);
        EXPECT_EQ(loaded.mCaretY, saved.mCaretY);
        EXPECT_EQ(Drawn(loaded), Drawn(saved));
    }
}

TEST_F(EditBoxPersistTest, DamagedPositionsAndModesComeBackInRange) {
    MultiLineEditBox saved(GRect(100, 100, 160, 150));
    saved.SetText("short");
    saved.mCaretPos = 9999;
    saved.mScrollPos = -40;
    saved.mLimits = 77;
    saved.mMaxChars = -3;
    saved.mBreakOffsets.assign(300, 123456);
    // A caret saved at the far end of the numbers: its old place is never measured.
    saved.mCaretX = INT_MAX;
    saved.mCaretY = INT_MAX;
    MultiLineEditBox loaded{BroadcastTarget::LoadPath{}};
    loaded.SetRect(saved.GetRect());
    RoundTrip(true, saved, loaded);
    EXPECT_EQ(loaded.GetCaretPos(), 5);
    EXPECT_EQ(loaded.mCaretX, 5 * 4 - loaded.mBorderWidth);
    EXPECT_EQ(loaded.mCaretY, 0);
    EXPECT_EQ(loaded.mScrollPos, 0);
    EXPECT_EQ(loaded.mLimits, SingleLineEditBox::kFitBox);
    EXPECT_EQ(loaded.mMaxChars, 0);
    EXPECT_EQ(loaded.mBreakOffsets, std::vector<int>{5});
    EXPECT_EQ(loaded.mNumLines, 1);
}

} // namespace
