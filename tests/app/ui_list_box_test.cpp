// List boxes with their scroll bar and title bar, and the text box that titles them: the
// scroll range, scrolling by keys and drags, clicks that select and notify, the close button,
// wrapping and centring.
#include "app/ui/list_box.h"
#include "app/ui/list_item.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/scroll_thumb.h"
#include "app/ui/text_box.h"
#include "app/ui/text_control.h"
#include "app/ui/title_bar.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>

namespace {

class ListBoxTest : public WidgetTest {
protected:
    // A list at (100, 100), 200 x 100, in the global layer.
    std::unique_ptr<ListBox> MakeList(int items, bool titleBar, int closeCode = 0) {
        auto list = std::make_unique<ListBox>(GRect(100, 100, 300, 200));
        list->SetListBoxId(100);
        list->SetBackgroundColor(0x202020);
        if (titleBar)
            list->SetTitleBar(&log, true, "Sounds", closeCode);
        for (int i = 0; i < items; ++i)
            list->AddText("item " + std::to_string(i), nullptr, ListBox::kPlain);
        list->Show(true);
        Place(*list);
        return list;
    }
    int ItemTop(ListBox& list, int i) { return list.GetItem(i)->pControl->GetRect().top; }

    NotifyLog log;
};

TEST_F(ListBoxTest, TheScrollRangeGrowsFromTheSecondItemOn) {
    ListBox list(GRect(100, 100, 300, 200));
    list.AddText("short", nullptr, ListBox::kPlain);
    EXPECT_EQ(list.GetScrollBar()->GetMaxPosition(), 0u);
    list.AddControl(new SpriteControl(GPoint(0, 0), MakeSprite("tall", 50, 20, 0x808080)), nullptr);
    EXPECT_EQ(list.GetScrollBar()->GetMaxPosition(), 20u);
    list.RemoveItemByText("no such item");
    EXPECT_EQ(list.GetItemCount(), 2);
    list.RemoveItemByText("SHORT");
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetScrollBar()->GetMaxPosition(), 6u);
    list.Clear(100);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetScrollBar()->GetMaxPosition(), 0u);
}

TEST_F(ListBoxTest, KeysAndAThumbDragScrollThirtyItems) {
    auto list = MakeList(30, true);
    // 29 items of 14 pixels after the first; the view is the list's first height.
    EXPECT_EQ(list->GetScrollBar()->GetMaxPosition(), 406u);
    const int firstTop = 100 + 18 + 9;
    EXPECT_EQ(ItemTop(*list, 0), firstTop);
    const struct {
        const char* what;
        int key, position;
    } keys[] = {{"page down", 34, 100},
                {"page down", 34, 200},
                {"end", 35, 406},
                {"home", 36, 0},
                {"down", 40, 1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        Key(k.key);
        EXPECT_EQ(list->thumbPosition, k.position);
        EXPECT_EQ(ItemTop(*list, 0), firstTop - k.position);
        EXPECT_EQ(ItemTop(*list, 29), firstTop - k.position + 29 * 14);
    }
    ScrollThumb& thumb = *list->GetScrollBar()->mThumb;
    const GPoint grip(thumb.GetRect().left + 2, thumb.GetRect().top + 2);
    Drag(grip, GPoint(grip.x, grip.y + 1000));
    EXPECT_EQ(list->thumbPosition, 406);
    EndDrag();
    EXPECT_EQ(list->GetScrollBar()->GetThumbPosition(), 406);
    EXPECT_FALSE(list->GetItem(0)->pControl->IsVisible());
    EXPECT_TRUE(list->GetItem(29)->pControl->IsVisible());
}

TEST_F(ListBoxTest, ItemsScrolledPartlyAboveTheTopStayUntilTheirBottomPasses) {
    auto list = MakeList(30, false);
    list->SetScrollPosition(23); // item 0 at 86: its last row still inside
    EXPECT_TRUE(list->GetItem(0)->pControl->IsVisible());
    list->SetScrollPosition(24); // at 85: gone
    EXPECT_FALSE(list->GetItem(0)->pControl->IsVisible());
    EXPECT_EQ(list->GetScrollBar()->GetThumbPosition(), 24);
}

TEST_F(ListBoxTest, ClicksSelectAndNotifyAndTheSelectionIsFramedInWhite) {
    auto list = MakeList(30, true);
    const GRect item3 = list->GetItem(3)->pControl->GetRect();
    Click(item3.left + 2, item3.top + 3);
    EXPECT_EQ(log.mCodes, std::vector<int>{103});
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    ClearScreen();
    Frame();
    EXPECT_EQ(CountColor(GRect(item3.left, item3.top, item3.right, item3.top + 1), 0xFFFFFF),
              item3.right - item3.left);
    EXPECT_EQ(Pixel(item3.right - 1, item3.top + 3), To565(0xFFFFFF)); // a glyph's gap

    Click(250, 190); // the list's background
    EXPECT_EQ(log.mCodes, (std::vector<int>{103, 99}));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    Frame();
    EXPECT_EQ(Pixel(item3.right - 1, item3.top + 3), To565(0x202020));

    Click(297, 200); // the scroll bar's trough is no item either
    EXPECT_EQ(log.mCodes, (std::vector<int>{103, 99, 99}));
    Click(120, 108); // the title: the list's own strip, no click on the list
    EXPECT_EQ(log.mCodes.size(), 3u);
}

// A background picture is scaled to the list, not repeated; a name that does not load leaves the
// list blank and still covers what lies under it.
TEST_F(ListBoxTest, ABackgroundPictureIsScaledToTheListAndAMissingOneLeavesItBlank) {
    // 20 x 10: red on the left half, blue on the right.
    const std::uint32_t paper = MakeSprite("paper", 20, 10, 0xFF0000);
    const GRect right(10, 0, 20, 10);
    engine->FillSprite(paper, 0x0000FF, &right, 1.0f);
    ListBox list(GRect(100, 100, 300, 200));
    list.Show(true);
    Place(list);
    list.SetBackgroundImage("paper");
    ClearScreen(0x00FF00);
    Frame();
    // The list's left half is red and its right half blue, top to bottom.
    for (int y : {101, 150, 198}) {
        EXPECT_EQ(Pixel(130, y), To565(0xFF0000)) << y;
        EXPECT_EQ(Pixel(150 + 40, y), To565(0xFF0000)) << y;
        EXPECT_EQ(Pixel(210, y), To565(0x0000FF)) << y;
        EXPECT_EQ(Pixel(280, y), To565(0x0000FF)) << y;
    }
    list.SetBackgroundImage("no_such_picture");
    ClearScreen(0x00FF00);
    Frame();
    EXPECT_EQ(Pixel(130, 150), To565(0x000000));
    EXPECT_EQ(Pixel(210, 150), To565(0x000000));
    ui->GetGlobalLayer()->RemoveChild(&list);
}

TEST_F(ListBoxTest, TheCloseButtonHidesTheListOrPostsItsCode) {
    auto hides = MakeList(3, true, 0);
    Click(106, 108);
    EXPECT_FALSE(hides->IsVisible());
    EXPECT_TRUE(log.mCodes.empty());
    ui->GetGlobalLayer()->RemoveChild(hides.get());

    auto posts = MakeList(3, true, 5);
    Click(106, 108);
    EXPECT_TRUE(posts->IsVisible());
    EXPECT_EQ(log.mCodes, std::vector<int>{5});
}

TEST_F(ListBoxTest, ADeletedTargetIsNeverTouched) {
    auto gone = std::make_unique<NotifyLog>();
    auto list = std::make_unique<ListBox>(GRect(100, 100, 300, 200));
    list->SetTitleBar(gone.get(), true, "Gone", 5);
    list->AddText("only", nullptr, ListBox::kPlain);
    list->Show(true);
    Place(*list);
    gone.reset();
    const GRect item = list->GetItem(0)->pControl->GetRect();
    Click(item.left + 1, item.top + 1);
    Click(106, 108);
    EXPECT_EQ(list->target.Get(), nullptr);
    EXPECT_EQ(list->mTitleBar->mpTarget.Get(), nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
}

TEST_F(ListBoxTest, TextBoxesBreakLongWordsAtTheWidthAndCentreByIntegerHalves) {
    TextBox word;
    word.SetCenter(false);
    word.SetText("abcdefghij", GRect(0, 0, 20, 40), nullptr);
    EXPECT_EQ(word.mNumLines, 2);
    EXPECT_EQ(word.mBreakOffsets, (std::vector<int>{5, 10}));
    ASSERT_NE(word.mFont, nullptr);
    EXPECT_EQ(word.mFont->GetName(), TextBox::kDefaultFont);

    TextBox centred;
    centred.SetText("a b", GRect(0, 0, 1001, 20), nullptr);
    EXPECT_EQ(centred.mNumLines, 1);
    EXPECT_EQ(centred.mXOffsets, std::vector<int>{1001 / 2 - 12 / 2});
    EXPECT_EQ(centred.mYOffset, 7);

    // More lines than are laid out: the rest goes on the last line laid out.
    TextBox many;
    many.SetText(std::string(30, 'a'), GRect(0, 0, 4, 400), nullptr);
    EXPECT_EQ(many.mNumLines, 30);
    EXPECT_EQ(many.mBreakOffsets.size(), static_cast<std::size_t>(TextBox::kMaxLines));
    EXPECT_EQ(many.LineStart(25), 30);
    EXPECT_EQ(many.LineEnd(25), 30);
}

} // namespace
