#pragma once
// A list of controls stacked top to bottom (text lines, pictures, any control), scrolled by
// pixels with a bar on its right edge, with an optional title bar. A click selects the item
// under the pointer (framed in white) and tells the target its index plus the list's id.
#include "app/ui/notify_target_ref.h"
#include "app/ui/scroll_target.h"
#include "engine/core/parent_control.h"
#include "engine/display/auto_sprite.h"

#include <deque>
#include <memory>
#include <string>

class GPersistState;
class ListItem;
class ListItemData;
class ScrollBar;
class TitleBar;

class ListBox : public ParentControl, public GNotifyTarget, public ScrollTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kTitleBarHeight = 18;
    static constexpr int kScrollBarWidth = 6;
    static constexpr std::uint32_t kSelectionColor = 0xFFFFFF;
    enum FontKind : int { kPlain = 0, kBold = 1, kDisabled = 2 };

    ListBox();
    explicit ListBox(const GRect& rect);
    explicit ListBox(BroadcastTarget::LoadPath path);
    ~ListBox() override;

    void AddText(const std::string& text, ListItemData* data, int fontKind);
    void AddControl(Control* control, ListItemData* data);
    void AddSprite(const char* name, ListItemData* data);
    void AddSpriteWithId(const char* name, int id);
    void RemoveItemByText(const std::string& text);
    void Clear(unsigned viewArea);
    void SetTitleBar(GNotifyTarget* target, bool enable, const std::string& title, int closeCode);
    void SetTitle(const std::string& text);
    void SetScrollPosition(int pixels) override;

    void SetFontStr(const std::string& name) { mFontStr = name; }
    void SetBoldFontStr(const std::string& name) { mBoldFontStr = name; }
    void SetDisabledFontStr(const std::string& name) { mDisabledFontStr = name; }
    void SetLeftMargin(int margin) { mLeftMargin = margin; }
    void SetTopMargin(int margin) { mTopMargin = margin; }
    void SetBorder(int border) { mBorder = border; }
    void SetSelectionEnabled(bool on) { mSelectionEnabled = on; }
    void SetListBoxId(int id) { listBoxId = id; }
    void SetBackgroundImage(const char* name);
    void SetBackgroundColor(std::uint32_t color);

    int GetSelectedIndex() const;
    ListItem* GetSelectedItem() const { return pSelectedItem; }
    Control* GetSelectedControl() const;
    int IndexOfControl(const Control* control) const;
    ListItem* FindItem(const Control* control) const;
    int GetItemCount() const { return static_cast<int>(itemList.size()); }
    ListItem* GetItem(int index) const;
    ScrollBar* GetScrollBar() const { return mScrollBar.get(); }

    bool OnClick(GPoint point, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int) override {}
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // Once a load has read everything: each list it made shows its background again.
    static void RemakeLoadedBackgrounds(GPersistState& state);

    NotifyTargetRef target;
    std::unique_ptr<ScrollBar> mScrollBar;
    std::string mTitleName;
    bool fTitleBar = false;
    std::unique_ptr<TitleBar> mTitleBar;
    std::string mTitleFontStr;
    SpriteControl mBackground;
    ListItem* pSelectedItem = nullptr;
    std::deque<ListItem*> itemList;
    std::string mFontStr = "ruv_text_14";
    std::string mBoldFontStr = "ruv_text_14_grn";
    std::string mDisabledFontStr = "ruv_text_14_ul";
    int thumbPosition = 0;
    int listBoxId = 0;
    int mLeftMargin = 3;
    int mTopMargin = 9;
    int mBorder = 0;
    bool mSelectionEnabled = true;
    // The background picture the list made (kept while it is shown). It is the list's own and
    // not in a save: a load makes it again from what it was made of.
    GAutoSprite mBackSprite;
    enum BackKind : int { kNoBack = 0, kBackColor = 1, kBackImage = 2 };
    int mBackKind = kNoBack;
    std::uint32_t mBackColor = 0;
    std::string mBackImage;

private:
    void Build();
    void AddItemRecord(ListItem* item);
    void RemoveItemRecord(ListItem* item);
    void Relayout();
    int ItemsTop() const;
    // A picture of the list's size for its background, which only the list holds.
    std::uint32_t MakeBackSprite(const char* name);
};
