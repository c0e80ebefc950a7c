// A list box with a title bar, scrolled and with an item selected, and a text box, saved in
// both forms and loaded back into a screen that had moved on: the same items, selection,
// scroll, title and lines, drawn the same, the target and the bar's thumb bound again.
#include "app/ui/control_persist.h"
#include "app/ui/layer.h"
#include "app/ui/list_box.h"
#include "app/ui/list_item.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/scroll_thumb.h"
#include "app/ui/text_box.h"
#include "app/ui/title_bar.h"
#include "engine/display/sprite.h"
#include "engine/savegame/save_game.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>
#include <vector>

namespace {

// A screen that holds its list and text box by value and takes the list's notifications.
class ListPanel : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    explicit ListPanel(const GRect& rect) : Layer(rect), mList(GRect(210, 110, 350, 190)) {
        sRuntimeClass.AddInstance(this);
        Show(true);
        mList.SetListBoxId(100);
        // Passing this from the constructor works because the GNotifyTarget base is already built
        // when the body runs. The panel becomes the target of both the list and its title bar,
        // which the first test checks again after each load.
        mList.SetTitleBar(this, true, "Sounds", 5);
        // At the 14 pixel pitch that the KeysAndAThumbDrag test relies on, twenty items give a
        // scroll range of 19 * 14 = 266, so the position 30 used later is well within reach.
        for (int i = 0; i < 20; ++i)
            mList.AddText("item " + std::to_string(i), nullptr, ListBox::kPlain);
        mList.Show(true);
        AddChild(&mList);
        mText.SetText("a word wrapped text box", GRect(400, 110, 460, 190), nullptr);
        mText.Show(true);
        AddChild(&mText);
    }
    // Builds bare parts only: no items, title, text or AddChild calls, since all of that has to
    // come from the save.
    explicit ListPanel(BroadcastTarget::LoadPath path)
        : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mList(path), mText(path) {
        sRuntimeClass.AddInstance(this);
    }
    // Members are destroyed after this body but before the Layer base, so both controls leave the
    // child list here. Otherwise Layer's destructor would run with children that are already gone.
    ~ListPanel() override {
        sRuntimeClass.RemoveInstance(this);
        RemoveChild(&mList);
        RemoveChild(&mText);
    }
    void Notify(int) override {}
    ListBox mList;
    TextBox mText;
};
// Shared by both panel classes, which have the same two bases. The 2 passed with it to each
// runtime class is its length, so the two must change together.
GRuntimeClass* const kListPanelBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
void* MakeListPanel() {
    return new ListPanel(BroadcastTarget::LoadPath{});
}
GRuntimeClass ListPanel::sRuntimeClass("TestListPanel", 1, sizeof(ListPanel),
                                       GRuntimeClass::kDefaultOrder, &MakeListPanel, nullptr,
                                       nullptr, 2, kListPanelBases, &DeleteInstance<ListPanel>);

// A screen that holds its list through a pointer and claims it from a load, and counts the
// list's notifications.
class HeldListPanel : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    explicit HeldListPanel(const GRect& rect)
        : Layer(rect), mList(std::make_unique<ListBox>(GRect(210, 110, 350, 190))) {
        sRuntimeClass.AddInstance(this);
        Show(true);
        mList->SetListBoxId(100);
        mList->SetTitleBar(this, true, "Sounds", 5);
        for (int i = 0; i < 5; ++i)
            mList->AddText("item " + std::to_string(i), nullptr, ListBox::kPlain);
        mList->Show(true);
        AddChild(mList.get());
    }
    // Leaves mList null, unlike the other constructor. PersistMembers fills it when the load
    // reaches this object.
    explicit HeldListPanel(BroadcastTarget::LoadPath path)
        : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
        sRuntimeClass.AddInstance(this);
    }
    ~HeldListPanel() override {
        sRuntimeClass.RemoveInstance(this);
        // Null if the panel was built for a load and never received its list. Otherwise the list
        // has to leave the layer before the unique_ptr deletes it, which happens right after this
        // body.
        if (mList)
            RemoveChild(mList.get());
    }
    static bool PersistMembers(void* object, GPersistState& s, int) {
        // The cast from void* holds only for a pointer that was a HeldListPanel* when it was
        // converted, as in MakeHeldListPanel. A pointer to the GNotifyTarget base may have a
        // different address.
        return PersistOwned(s, "mList", static_cast<HeldListPanel*>(object)->mList);
    }
    void Notify(int code) override { mCodes.push_back(code); }
    std::unique_ptr<ListBox> mList;
    std::vector<int> mCodes;
};
void* MakeHeldListPanel() {
    return new HeldListPanel(BroadcastTarget::LoadPath{});
}
GRuntimeClass HeldListPanel::sRuntimeClass("TestHeldListPanel", 1, sizeof(HeldListPanel),
                                           GRuntimeClass::kDefaultOrder, &MakeHeldListPanel,
                                           &HeldListPanel::PersistMembers, nullptr, 2,
                                           kListPanelBases, &DeleteInstance<HeldListPanel>);

class ListBoxPersistTest : public WidgetTest {
protected:
    void Save(const std::string& file, bool binary) {
        QuietSaveHost host;
        // A failed ASSERT returns from this helper only, so the calling test still runs on to its
        // next step.
        ASSERT_TRUE(SaveGame(host, journal, file, "ui", binary, 0)) << host.mMessages;
    }
    void Load(const std::string& file) {
        QuietSaveHost host;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    }
    // The list's frame: the close button and the scroll bar with its thumb. Text is compared
    // by its layout, since a test's fonts are not drawn again after a load.
    std::vector<std::uint16_t> Pixels() {
        ClearScreen(0);
        GetGameUIHooks()->InvalidateRect(GetScreenRect());
        Frame();
        std::vector<std::uint16_t> all;
        // The right and bottom edges are left out, so this collects 20 * 17 = 340 pixels of the
        // title strip and then 10 * 80 = 800 of the scroll bar, row by row.
        for (const GRect& r : {GRect(210, 110, 230, 127), GRect(340, 110, 350, 190)})
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    all.push_back(Pixel(x, y));
        return all;
    }
    SaveJournal journal;
};

TEST_F(ListBoxPersistTest, AScrolledListWithASelectionAndATextBoxLoadBackDrawnTheSame) {
    // Pictures made in memory keep their pixels in a save (the game's come from files).
    for (const char* name : {"s_slider_uparrow", "s_slider_dwnarrow", "closewin_up",
                             "closewin_down", "closewin_hover"})
        engine->GetSprite(engine->LoadSprite(name, false, 0))->SetSavePixels(true);
    ListPanel panel(GRect(200, 100, 470, 200));
    KeepAsCore(&panel);
    ui->GetGlobalLayer()->AddChild(&panel);
    ListBox& list = panel.mList;
    // Scrolling has to come before the click. At position 30 item 0 starts at 107 and item 3 at
    // 149, so y 150 hits item 3. Unscrolled, item 0 starts at 137 and would take the click, and
    // the check for an index above 0 would fail.
    list.SetScrollPosition(30);
    list.OnClick(GPoint(230, 150), 0);
    const int selected = list.GetSelectedIndex();
    ASSERT_GT(selected, 0);
    const int maxPosition = static_cast<int>(list.GetScrollBar()->GetMaxPosition());
    const int thumbTop = list.GetScrollBar()->mThumb->GetRect().top;
    // Copied, not referenced, because SetText in the loop replaces the text box's own offsets.
    const std::vector<int> breaks = panel.mText.mBreakOffsets;
    // More than one break means the text really wraps, so comparing the offsets later tests a
    // layout of several lines.
    ASSERT_GT(breaks.size(), 1u);
    const std::vector<int> xOffsets = panel.mText.mXOffsets;
    const std::vector<std::uint16_t> before = Pixels();
    const std::string file = mDir / "list.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Save(file, binary);
        // The screen moves on: scrolled home, other items, another text.
        list.SetScrollPosition(0);
        list.Clear(80);
        // A single item under another title makes sure that a load which changed nothing would
        // fail the checks below.
        list.AddText("other", nullptr, ListBox::kBold);
        list.SetTitle("Other");
        panel.mText.SetText("something else entirely");
        Load(file);

        EXPECT_TRUE(panel.HasChild(&list));
        EXPECT_TRUE(panel.HasChild(&panel.mText));
        ASSERT_EQ(list.GetItemCount(), 20);
        EXPECT_EQ(list.GetSelectedIndex(), selected);
        EXPECT_EQ(list.thumbPosition, 30);
        ASSERT_NE(list.GetScrollBar(), nullptr);
        EXPECT_EQ(list.GetScrollBar()->GetThumbPosition(), 30);
        EXPECT_EQ(static_cast<int>(list.GetScrollBar()->GetMaxPosition()), maxPosition);
        // mParent is compared as a ScrollTarget pointer, so the list is converted to that base
        // first.
        EXPECT_EQ(list.GetScrollBar()->mParent, static_cast<ScrollTarget*>(&list));
        ASSERT_NE(list.GetScrollBar()->mThumb, nullptr);
        EXPECT_EQ(list.GetScrollBar()->mThumb->mScrollBar, list.GetScrollBar());
        EXPECT_TRUE(list.GetScrollBar()->HasChild(list.GetScrollBar()->mThumb.get()));
        EXPECT_EQ(list.GetScrollBar()->mThumb->GetRect().top, thumbTop);
        ASSERT_NE(list.mTitleBar, nullptr);
        EXPECT_EQ(list.mTitleBar->mTitle.textData, "Sounds");
        EXPECT_EQ(list.mTitleBar->parentControl, &list);
        EXPECT_EQ(list.mTitleBar->mpTarget.Get(), static_cast<GNotifyTarget*>(&panel));
        EXPECT_EQ(list.target.Get(), static_cast<GNotifyTarget*>(&panel));
        // This comes to 107, three pixels above the list's top at 110. The 9 applies to a list
        // without a title too, and the 18 is added by the title bar.
        EXPECT_EQ(list.GetItem(0)->pControl->GetRect().top, 110 + 18 + 9 - 30);
        EXPECT_EQ(panel.mText.textData, "a word wrapped text box");
        EXPECT_EQ(panel.mText.mBreakOffsets, breaks);
        EXPECT_EQ(panel.mText.mXOffsets, xOffsets);
        EXPECT_EQ(Pixels(), before);
        // Still working: Home scrolls the loaded bar and the loaded list follows.
        EXPECT_TRUE(list.GetScrollBar()->OnKeyDown(36, 0));
        EXPECT_EQ(list.thumbPosition, 0);
        // Undoes the Home key, so the binary round saves the same state that the values before the
        // loop were taken from.
        list.SetScrollPosition(30);
    }
    // The panel lives on the stack, so it must leave the global layer before the test returns.
    ui->GetGlobalLayer()->RemoveChild(&panel);
}

TEST_F(ListBoxPersistTest, AListHeldThroughAPointerTakesClicksAndKeepsItsSelectionRoundAfterRound) {
    auto owned = std::make_unique<HeldListPanel>(GRect(200, 100, 470, 200));
    HeldListPanel* panel = owned.get();
    KeepAsCore(panel);
    ui->GetGlobalLayer()->AddChild(panel);
    // Kept by value and clicked again at the end of each round, so the loads must put item 2 back
    // in the same place.
    const GRect third = panel->mList->GetItem(2)->pControl->GetRect();
    Click(third.left + 2, third.top + 2);
    ASSERT_EQ(panel->mList->GetSelectedIndex(), 2);
    const std::string file = mDir / "held.tq5";
    for (int round = 0; round < 3; ++round) {
        // Each save starts from what the previous load produced, so a small loss would build up
        // over the nine passes. The order also covers changing from either form to the other.
        for (bool binary : {true, false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (binary ? " binary" : " text"));
            Save(file, binary);
            Load(file);
            // Read again after each load, because the panel claims its list from the load and an
            // earlier pointer may no longer be valid.
            ListBox* list = panel->mList.get();
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(panel->HasChild(list));
            ASSERT_EQ(list->GetItemCount(), 5);
            EXPECT_EQ(list->GetSelectedIndex(), 2);
            for (int i = 0; i < list->GetItemCount(); ++i) {
                Control* item = list->GetItem(i)->pControl;
                EXPECT_TRUE(item->IsVisible()) << "item " << i;
                EXPECT_TRUE(list->HasChild(item)) << "item " << i;
            }
        }
        // A click on an item still selects it and tells the panel.
        panel->mCodes.clear();
        // Rounds 0, 1 and 2 click items 1, 2 and 3 and expect the codes 101, 102 and 103, the
        // list's id 100 plus the index. In round 1 the item is already selected and must still
        // notify.
        const GRect item = panel->mList->GetItem(round + 1)->pControl->GetRect();
        Click(item.left + 2, item.top + 2);
        EXPECT_EQ(panel->mCodes, std::vector<int>{100 + round + 1});
        // Selects item 2 again for the next round's checks. The code it sends stays in mCodes
        // until the next round clears it.
        Click(third.left + 2, third.top + 2);
        ASSERT_EQ(panel->mList->GetSelectedIndex(), 2);
    }
    ui->GetGlobalLayer()->RemoveChild(panel);
}

} // namespace
