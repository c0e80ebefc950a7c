/*
 * Keeps a column of controls as children of the list, each paired with a record in itemList, and
 * places them by the scroll position. Adding or removing an item changes the scroll bar's range by
 * the item's height, then Relayout moves the items and hides those outside the list. The bar keeps
 * the position and hands it back through SetScrollPosition, which lays out again. A click posts
 * the item's index to the target and selects it, and Draw frames the selection over the children.
 * pSelectedItem points at a record it does not own, so it is cleared before records are deleted.
 */
#include "app/ui/list_box.h"

#include "app/ui/list_item.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/scroll_thumb.h"
#include "app/ui/text_control.h"
#include "app/ui/title_bar.h"
#include "app/ui/ui_paint.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <algorithm>

namespace {
// The registration below gives this array's length by hand: its 3 must change along with the
// entries.
GRuntimeClass* const kListBoxBases[] = {
    &ParentControl::sRuntimeClass, &GNotifyTarget::sRuntimeClass, &ScrollTarget::sRuntimeClass};
// Left, top, right, bottom: a list 350 wide and 250 high.
constexpr GRect kDefaultRect(50, 50, 400, 300);
constexpr std::uint32_t kScrollThumbGrey = 8421504;
void* MakeListBox() {
    return new ListBox(BroadcastTarget::LoadPath{});
}

// Lists of different length compare unequal because both ends are passed to std::equal. The casts
// matter: std::tolower is undefined for a negative char.
bool SameNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

GRuntimeClass ListBox::sRuntimeClass("ListBox", 2, sizeof(ListBox), GRuntimeClass::kDefaultOrder,
                                     &MakeListBox, &ListBox::PersistMembers, nullptr, 3,
                                     kListBoxBases, &DeleteInstance<ListBox>);

ListBox::ListBox() : ParentControl(kDefaultRect) {
    sRuntimeClass.AddInstance(this);
    Build();
}

ListBox::ListBox(const GRect& rect)
    : ParentControl(rect), mTitleName("List Box"), mTitleFontStr("ruv_text_18") {
    sRuntimeClass.AddInstance(this);
    Build();
}

// Leaves out Build, so mScrollBar is null until the load supplies it; adding, removing and
// clearing items need the bar.
ListBox::ListBox(BroadcastTarget::LoadPath path)
    : ParentControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mBackground(path) {
    sRuntimeClass.AddInstance(this);
}

ListBox::~ListBox() {
    sRuntimeClass.RemoveInstance(this);
    pSelectedItem = nullptr;
    for (ListItem* item : itemList)
        delete item;
    itemList.clear();
    // The child list lets go of the title bar while it still exists: mTitleBar deletes it after
    // this body, before the ParentControl base is destroyed.
    if (mTitleBar)
        RemoveChild(mTitleBar.get());
}

// Reads mRect, so the base must have its rectangle first. With the default rectangle the bar
// starts at x = 400 - 6 = 394 and is 250 high.
void ListBox::Build() {
    ScrollBarSpec bar;
    bar.mOriginX = mRect.right - kScrollBarWidth;
    bar.mOriginY = mRect.top;
    bar.mWidth = kScrollBarWidth;
    bar.mHeight = mRect.GetSize().cy;
    bar.mButtonWidth = kScrollBarWidth;
    bar.mButtonHeight = kScrollBarWidth;
    for (int i = 0; i < 4; ++i) {
        bar.mUpArrow[i] = "s_slider_uparrow";
        bar.mDownArrow[i] = "s_slider_dwnarrow";
    }
    bar.mThumbColor = kScrollThumbGrey;
    // At least 1: a negative height would turn into a huge unsigned value.
    bar.mViewArea = static_cast<unsigned>(std::max(mRect.GetSize().cy, 1));
    mScrollBar = std::make_unique<ScrollBar>(bar, this);
    mScrollBar->Show(true);
    AddChild(mScrollBar.get());
    AddChildBack(&mBackground);
}

// Screen y of the first item; scrolling down makes it smaller. With top 50, a title bar, position
// 30 and margin 9 it is 50 + 18 - 30 + 9 = 47.
int ListBox::ItemsTop() const {
    return mRect.top + (mTitleBar ? kTitleBarHeight : 0) - thumbPosition + mTopMargin;
}

ListItem* ListBox::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? itemList[static_cast<std::size_t>(index)]
                                                : nullptr;
}

void ListBox::AddText(const std::string& text, ListItemData* data, int fontKind) {
    auto* control = new TextControl();
    // A font kind other than bold or disabled gets the plain font.
    const std::string& font = fontKind == kBold       ? mBoldFontStr
                              : fontKind == kDisabled ? mDisabledFontStr
                                                      : mFontStr;
    control->SetFontByName(font.c_str());
    control->SetText(text);
    control->Show(true);
    auto* item = new ListItem(control, data);
    // The record comes after the font and text are set, since it reads the control's height for
    // the scroll range.
    AddItemRecord(item);
    AddChild(control);
    Relayout();
}

void ListBox::AddControl(Control* control, ListItemData* data) {
    if (control == nullptr)
        return;
    control->Show(true);
    auto* item = new ListItem(control, data);
    AddItemRecord(item);
    AddChild(control);
    Relayout();
}

void ListBox::AddSprite(const char* name, ListItemData* data) {
    Ventrix* engine = GetEngine();
    // Without an engine the handle is 0 and the item is still added, so later items keep their
    // indexes.
    const std::uint32_t sprite = engine != nullptr ? engine->LoadSprite(name, false, 0) : 0;
    AddControl(new SpriteControl(GPoint(0, 0), sprite), data);
}

void ListBox::AddSpriteWithId(const char* name, int id) {
    AddSprite(name, nullptr);
    // AddSprite appends, so the last record is the one just made.
    if (!itemList.empty())
        itemList.back()->mID = id;
}

// The first item widens the scroll range only when it is at least as tall as the list; later ones
// add their full height. In a 250-pixel list three 20-pixel lines add 0, 20 and 20, enough to
// scroll the last to the top. RemoveItemRecord reads the height again, so an item should keep its
// height while listed.
void ListBox::AddItemRecord(ListItem* item) {
    itemList.push_back(item);
    const int height = item->pControl->GetRect().GetSize().cy;
    if (itemList.size() > 1 || height >= mRect.GetSize().cy)
        mScrollBar->SetMaxPosition(mScrollBar->GetMaxPosition() +
                                   static_cast<unsigned>(std::max(height, 0)));
}

// Undoes AddItemRecord with the same test, made before the erase so that the count still includes
// this item. The item must be in itemList, as erasing at end() is undefined.
void ListBox::RemoveItemRecord(ListItem* item) {
    const int height = item->pControl->GetRect().GetSize().cy;
    if (itemList.size() > 1 || height >= mRect.GetSize().cy) {
        const unsigned max = mScrollBar->GetMaxPosition();
        const unsigned shrink = static_cast<unsigned>(std::max(height, 0));
        // Compared before subtracting, because an unsigned difference below zero would wrap to a
        // huge range.
        mScrollBar->SetMaxPosition(max > shrink ? max - shrink : 0);
        // The position the bar keeps must stay within the smaller range.
        if (mScrollBar->GetThumbPosition() > static_cast<int>(mScrollBar->GetMaxPosition()))
            mScrollBar->SetThumbPosition(static_cast<int>(mScrollBar->GetMaxPosition()), true);
    }
    itemList.erase(std::find(itemList.begin(), itemList.end(), item));
    delete item;
}

// Removes the first text line that matches, ignoring case, and drops the selection even when
// another item had it.
void ListBox::RemoveItemByText(const std::string& text) {
    for (ListItem* item : itemList) {
        auto* control = dynamic_cast<TextControl*>(item->pControl);
        if (control == nullptr || !SameNoCase(control->GetText(), text))
            continue;
        pSelectedItem = nullptr;
        RemoveChild(control);
        RemoveItemRecord(item);
        Relayout();
        // Must leave the loop here: the erase has invalidated its iterators.
        return;
    }
}

// Removes the items alone; the title bar, scroll bar and background stay.
void ListBox::Clear(unsigned viewArea) {
    pSelectedItem = nullptr;
    for (ListItem* item : itemList) {
        RemoveChild(item->pControl);
        delete item;
    }
    itemList.clear();
    mScrollBar->Reset(viewArea);
    Invalidate();
}

void ListBox::Relayout() {
    int y = ItemsTop();
    // Twice the title height, so that items up to 18 high disappear before they reach the title
    // strip. With the list's top at 50 the strip ends at 68, and an 18-pixel item is hidden once y
    // < 50 + 36 - 18 = 68.
    const int top = mRect.top + (mTitleBar ? 2 * kTitleBarHeight : 0);
    for (ListItem* item : itemList) {
        Control* control = item->pControl;
        if (control == nullptr)
            continue;
        const int height = control->GetRect().GetSize().cy;
        const bool show = !(y < top - height || y > mRect.bottom);
        if (show != control->IsVisible())
            control->Show(show);
        // Hidden items are moved and counted too, otherwise those below them would slide up.
        control->MoveWithChildren(GPoint(mRect.left + mLeftMargin, y));
        control->Invalidate();
        y += height;
    }
    Invalidate();
}

void ListBox::SetScrollPosition(int pixels) {
    // Called by the list's users and by the bar: the bar keeps the position and tells the
    // list once it has taken it.
    if (mScrollBar && mScrollBar->GetThumbPosition() != pixels) {
        // The bar's call back arrives with the position it now holds, so the test above fails and
        // the second call does the layout.
        mScrollBar->SetThumbPosition(pixels, true);
        return;
    }
    thumbPosition = pixels;
    Relayout();
}

void ListBox::SetTitleBar(GNotifyTarget* notifyTarget, bool enable, const std::string& title,
                          int closeCode) {
    target.Set(notifyTarget);
    // The target and the flag follow each call, but the bar is built once: a later call neither
    // removes it nor changes its text, which is SetTitle's work.
    fTitleBar = enable;
    if (enable && !title.empty())
        mTitleName = title;
    if (!enable || mTitleBar)
        return;
    const GRect bar(mRect.left, mRect.top, mRect.right, mRect.top + kTitleBarHeight);
    // The list grows by the strip's height, from 250 to 268 for example, so the items keep the
    // room they had.
    SetSize(GSize(mRect.GetSize().cx, mRect.GetSize().cy + kTitleBarHeight));
    mTitleBar = std::make_unique<TitleBar>();
    FontMgr* fonts = GetFontMgr();
    mTitleBar->Setup(mTitleName, bar, fonts ? fonts->GetFont(mTitleFontStr.c_str()) : nullptr, this,
                     closeCode, notifyTarget);
    // Just above the background: a background picture covers the whole list, and the strip
    // must still show and take its clicks.
    InsertChildBefore(&mBackground, mTitleBar.get());
    const GRect& sb = mScrollBar->GetRect();
    mScrollBar->MoveWithChildren(GPoint(sb.left, sb.top + kTitleBarHeight));
    Relayout();
}

void ListBox::SetTitle(const std::string& text) {
    if (mTitleBar)
        mTitleBar->SetTitle(text);
}

int ListBox::GetSelectedIndex() const {
    if (pSelectedItem == nullptr)
        return -1;
    const auto it = std::find(itemList.begin(), itemList.end(), pSelectedItem);
    return it != itemList.end() ? static_cast<int>(it - itemList.begin()) : -1;
}

Control* ListBox::GetSelectedControl() const {
    return pSelectedItem != nullptr ? pSelectedItem->pControl : nullptr;
}

// Matches an item's own control, not a control nested inside it.
ListItem* ListBox::FindItem(const Control* control) const {
    for (ListItem* item : itemList)
        if (item->pControl == control)
            return item;
    return nullptr;
}

int ListBox::IndexOfControl(const Control* control) const {
    for (std::size_t i = 0; i < itemList.size(); ++i)
        if (itemList[i]->pControl == control)
            return static_cast<int>(i);
    return -1;
}

// Uses the list's size at the time of the call. The engine must exist, which SetBackgroundImage
// and SetBackgroundColor check beforehand.
std::uint32_t ListBox::MakeBackSprite(const char* name) {
    const GSize size = mRect.GetSize();
    mBackSprite.SetSize(name, size.cx, size.cy, kKindScreen);
    // Held by the list alone and made again after a load: a save does not carry it, so a load
    // neither finds the picture of the list it replaces (which goes with that list) nor makes
    // one blank that nobody holds.
    if (GSprite* sprite = GetEngine()->GetSprite(mBackSprite.GetHandle()))
        sprite->SetLockTracked(false);
    return mBackSprite.GetHandle();
}

void ListBox::SetBackgroundImage(const char* name) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    mBackKind = kBackImage;
    mBackImage = name != nullptr ? name : "";
    const std::uint32_t back = MakeBackSprite("listbox_bkgrnd");
    const std::uint32_t image =
        name != nullptr && *name != '\0' ? engine->TryLoadSprite(name, 0) : 0;
    // The picture is scaled to the list; one that does not load leaves the list blank.
    engine->FillSprite(back, 0, nullptr, 1.0f);
    GSprite* to = engine->GetSprite(back);
    GSprite* from = image != 0 ? engine->GetSprite(image) : nullptr;
    if (to != nullptr && from != nullptr)
        to->StretchBlit(*from, nullptr, nullptr);
    engine->SetSpriteTransparent(back, false);
    mBackground.SetSprite(GPoint(mRect.left, mRect.top), back);
    mBackground.Show(true);
}

void ListBox::SetBackgroundColor(std::uint32_t color) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    // A picture name from an earlier call stays in mBackImage; mBackKind tells which of the two is
    // current.
    mBackKind = kBackColor;
    mBackColor = color;
    const std::uint32_t back = MakeBackSprite("listbox_back");
    engine->FillSprite(back, color, nullptr, 1.0f);
    mBackground.SetSprite(GPoint(mRect.left, mRect.top), back);
    mBackground.Show(true);
}

bool ListBox::OnClick(GPoint point, int flags) {
    Control* under = FindControlAt(point);
    // The title bar and its close button are the list's frame, not a click in the list.
    const bool inTitle = mTitleBar && (under == mTitleBar.get() || mTitleBar->HasChild(under));
    const bool counts = under != nullptr && under != this && under != mScrollBar.get() &&
                        under != mScrollBar->mThumb.get() && under != &mScrollBar->mUpArrow &&
                        under != &mScrollBar->mDownArrow && !inTitle;
    if (counts) {
        // With id 100 the third item posts 102. A control that passes the test but is no item has
        // index -1, so 99 is posted and the selection is cleared.
        target.Post(IndexOfControl(under) + listBoxId);
        pSelectedItem = FindItem(under);
        Invalidate();
    }
    // Clicks on the scroll bar, title bar and items alike go on to the children.
    return ParentControl::OnClick(point, flags);
}

void ListBox::Draw(std::uint32_t drawTarget, const GRegion* clip) {
    if (!mVisible)
        return;
    const GRect inner(mRect.left + mBorder, mRect.top + mBorder, mRect.right - mBorder,
                      mRect.bottom - mBorder);
    GRegion region;
    for (const GRect& r : ClipRects(clip, inner))
        region.AddRect(r);
    if (region.IsEmpty())
        return;
    // The children draw within the region left inside the border, and the frame is painted
    // afterwards so that they do not cover it.
    ParentControl::Draw(drawTarget, &region);
    Control* selected = GetSelectedControl();
    if (selected == nullptr || !mSelectionEnabled || !selected->IsVisible())
        return;
    const GRect& s = selected->GetRect();
    // Four strips one pixel thick, inside the item's rectangle: for an item from y 59 to 79 the
    // bottom one covers 78 to 79. Each is cut to the region, so a partly scrolled item's frame
    // stays within the list.
    const GRect edges[] = {
        GRect(s.left, s.top, s.right, s.top + 1), GRect(s.left, s.bottom - 1, s.right, s.bottom),
        GRect(s.left, s.top, s.left + 1, s.bottom), GRect(s.right - 1, s.top, s.right, s.bottom)};
    for (const GRect& edge : edges)
        for (const GRect& part : ClipRects(&region, edge))
            FillColor(drawTarget, kSelectionColor, part, 1.0f);
}
