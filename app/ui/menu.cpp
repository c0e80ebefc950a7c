/*
 * Builds, sizes and paints a menu of labels, script entries, separators and nested menus, in a row
 * when mOrient is 0 and in a column otherwise. The Add methods go through Insert, which marks the
 * layout stale; Recalc then places the entries relative to the menu's corner, sizes the menu and
 * brings it back on screen. Draw and ItemAt shift those rectangles to the screen, so they depend
 * on a Recalc since the last change. Nested menus are child controls counted by the entries that
 * hold them, through TakeSubMenu and ReleaseCommand.
 */
#include "app/ui/menu.h"

#include "app/ui/background_control.h"
#include "app/ui/layer.h"
#include "app/ui/ui_paint.h"
#include "app/ui/ui_seams.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/font_mgr.h"

#include <algorithm>

namespace {
GRuntimeClass* const kMenuBases[] = {&ParentControl::sRuntimeClass};
void* MakeMenu() {
    return new Menu(BroadcastTarget::LoadPath{});
}

// A font already set in the style wins over the name. The result may still be null, so callers
// that measure or draw pass it through FontOrDefault.
Font* FontNamed(Font* font, const char* name) {
    if (font != nullptr)
        return font;
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr ? fonts->GetFont(name) : nullptr;
}

int HeightOf(Font* font) {
    Font* f = FontOrDefault(font);
    return f != nullptr ? f->GetGlyphHeight() : 0;
}

int WidthOf(Font* font, const std::string& text) {
    Font* f = FontOrDefault(font);
    return f != nullptr ? f->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx : 0;
}
// Sizes a menu's look may have: anything else (a damaged save) is cut to them, so no layout
// sum overflows.
constexpr int kMaxSpan = 1024;
int Span(int v) {
    return std::clamp(v, 0, kMaxSpan);
}
GRect Spans(const GRect& r) {
    return GRect(Span(r.left), Span(r.top), Span(r.right), Span(r.bottom));
}
// Labels longer than this are cut.
constexpr std::size_t kMaxText = 256;
} // namespace

GRuntimeClass Menu::sRuntimeClass("Menu", 1, sizeof(Menu), 500, MakeMenu, Menu::PersistMembers,
                                  nullptr, 1, kMenuBases, &DeleteInstance<Menu>);

// The rectangle starts with no width or height at the given position, and Recalc grows it once
// there are entries. Having a parent makes the menu a pop-up whatever isPopup says.
Menu::Menu(GPoint position, const MenuStyle& style, Menu* parent, bool isPopup)
    : ParentControl(GRect(position.x, position.y, position.x, position.y)), mSpec(style),
      mPopupParent(parent), mIsPopup(isPopup || parent != nullptr) {
    sRuntimeClass.AddInstance(this);
    // These three are results, not choices: a style copied from another menu brings that menu's
    // values, so they are cleared here and worked out again by ResolveFonts and Recalc.
    mSpec.mSameDimensions = false;
    mSpec.mLineHeight = 0;
    mSpec.mMaxSize = GSize();
    MakeBackdrop();
    ResolveFonts();
    SetCursorByName(nullptr);
    ClearToolTip();
    mSparseRects = true;
}

// Copies nested menus in depth, so the two trees share no sub-menu. The fonts in the copied style
// are already resolved, and the selection is not carried over.
Menu::Menu(const Menu& other)
    : ParentControl(GRect(other.mRect.left, other.mRect.top, other.mRect.left, other.mRect.top)),
      mSpec(other.mSpec), mPopupParent(other.mPopupParent), mIsPopup(other.mIsPopup) {
    sRuntimeClass.AddInstance(this);
    MakeBackdrop();
    mBackdrop->SetRect(other.mBackdrop != nullptr ? other.mBackdrop->GetRect() : mRect);
    mSparseRects = true;
    for (const MenuItem& item : other.mItems) {
        MenuItem copy = item;
        // The copied pointer is dropped before anything else: it still names the other menu's
        // sub-menu, and releasing it from here would lower a count this entry never raised.
        copy.mPopup = nullptr;
        mItems.push_back(copy);
        if (item.mType == MenuItem::kSubMenu && item.mPopup != nullptr) {
            Menu* sub = new Menu(*item.mPopup);
            sub->mPopupParent = this;
            sub->mIsPopup = true;
            TakeSubMenu(mItems.back(), sub);
        }
    }
    mNeedsRecalc = true;
}

Menu::Menu(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
}

// Entries give up their sub-menus while this menu is still whole, since ReleaseCommand may call
// RemoveChild on it.
Menu::~Menu() {
    ReleaseMouseCaptureOf(this);
    for (MenuItem& item : mItems)
        ReleaseCommand(item);
    mItems.clear();
    delete mBackdrop;
    mBackdrop = nullptr;
    sRuntimeClass.RemoveInstance(this);
}

void Menu::MakeBackdrop() {
    mBackdrop = new BackgroundControl(mRect);
    mBackdrop->mExtraRight = mSpec.mBackgroundBorders.right;
    mBackdrop->mExtraBottom = mSpec.mBackgroundBorders.bottom;
    mBackdrop->SetBackground(mSpec.mBackgroundSprite,
                             GPoint(mSpec.mBackgroundBorders.left, mSpec.mBackgroundBorders.top),
                             mSpec.mBackgroundColor, BackgroundControl::kAllTiles,
                             BackgroundControl::kAllTiles);
    AddChild(mBackdrop);
    mBackdrop->Show(true);
}

void Menu::ResolveFonts() {
    mSpec.mNormalFont = FontNamed(mSpec.mNormalFont, "f_menu");
    mSpec.mSelectedFont = FontNamed(mSpec.mSelectedFont, "f_menusel");
    mSpec.mLockedFont = FontNamed(mSpec.mLockedFont, "f_menusellock");
    Font* normal = FontOrDefault(mSpec.mNormalFont);
    Font* selected = FontOrDefault(mSpec.mSelectedFont);
    Font* locked = FontOrDefault(mSpec.mLockedFont);
    // Compares the font objects, not their sizes. When all three are one font, a single
    // measurement serves; otherwise the largest is taken, so heights of 12, 14 and 13 give lines
    // of 14 and a label keeps its room when its font changes with the selection.
    mSpec.mSameDimensions = normal == selected && normal == locked;
    mSpec.mLineHeight = HeightOf(normal);
    if (!mSpec.mSameDimensions)
        mSpec.mLineHeight = std::max({mSpec.mLineHeight, HeightOf(selected), HeightOf(locked)});
}

// ---- items ----

void Menu::MeasureItem(MenuItem& item) const {
    const GRect& sel = mSpec.mSelectionBorders;
    const bool horiz = mSpec.mOrient == 0;
    if (item.mType == MenuItem::kSeparator) {
        const int space = mSpec.mSeparatorSpace, thick = mSpec.mSeparatorThickness;
        // Centres the line in its space: a space of 10 and a thickness of 2 give d = 4, so the
        // line runs from 4 to 6. The other axis stays at zero because Draw stretches the line over
        // the menu.
        const int d = space / 2 - thick / 2;
        if (horiz) {
            item.mExactRect = GRect(d, 0, thick + d, 0);
            item.mFullRect = GRect(sel.right, 0, space - sel.left, 0);
        } else {
            item.mExactRect = GRect(0, d, 0, thick + d);
            item.mFullRect = GRect(0, sel.bottom, 0, space - sel.top);
        }
        return;
    }
    int width = WidthOf(mSpec.mNormalFont, item.mText);
    if (!mSpec.mSameDimensions)
        width = std::max({width, WidthOf(mSpec.mSelectedFont, item.mText),
                          WidthOf(mSpec.mLockedFont, item.mText)});
    item.mExactRect = GRect(0, 0, width, mSpec.mLineHeight);
    item.mFullRect = GRect(-sel.left, -sel.top, width + sel.right, mSpec.mLineHeight + sel.bottom);
}

// An index below zero or past the end appends, so callers must use the returned index.
int Menu::Insert(MenuItem item, int index) {
    MeasureItem(item);
    const int count = GetItemCount();
    const int at = index < 0 || index > count ? count : index;
    mItems.insert(mItems.begin() + at, std::move(item));
    // The selection follows its entry: with entry 2 selected, an insert at 1 makes it 3. No
    // selection is -1, which is below every valid position and stays put.
    if (mSelection >= at)
        ++mSelection;
    mNeedsRecalc = true;
    if (mVisible)
        Recalc();
    return at;
}

int Menu::AddNotifyItem(const char* text, GHandle target, int code, int index) {
    MenuItem item;
    item.mText = text != nullptr ? text : "";
    item.mType = MenuItem::kNotify;
    item.mNotify = GNotification(target, code);
    return Insert(std::move(item), index);
}

int Menu::AddScriptItem(const char* text, const char* script, int index) {
    MenuItem item;
    item.mText = text != nullptr ? text : "";
    item.mType = MenuItem::kVexil;
    item.mVexil = script != nullptr ? script : "";
    return Insert(std::move(item), index);
}

int Menu::AddTitle(const char* text, int index) {
    return AddNotifyItem(("- " + std::string(text != nullptr ? text : "") + " -").c_str(), 0, 0,
                         index);
}

int Menu::AddSeparator(int index) {
    MenuItem item;
    item.mType = MenuItem::kSeparator;
    return Insert(std::move(item), index);
}

int Menu::AddSubMenu(const char* text, int index) {
    MenuStyle style = mSpec;
    // A sub-menu is a column even when it opens from a row.
    style.mOrient = 1;
    return AttachSubMenu(text, new Menu(GPoint(mRect.left, mRect.top), style, this, true), index);
}

int Menu::AttachSubMenu(const char* text, Menu* menu, int index) {
    MenuItem item;
    item.mText = std::string(text != nullptr ? text : "") +
                 (mSpec.mOrient == 0 ? mSpec.mHorizSubMenuString : mSpec.mVertSubMenuString);
    item.mType = MenuItem::kSubMenu;
    const int at = Insert(std::move(item), index);
    // Looked up by the index Insert returned, since the requested one may have been out of range.
    TakeSubMenu(mItems[static_cast<std::size_t>(at)], menu);
    return at;
}

void Menu::TakeSubMenu(MenuItem& item, Menu* menu) {
    item.mPopup = menu;
    if (menu == nullptr)
        return;
    // One more entry holds the menu; mRefCount mirrors mHolders. Every take needs one
    // ReleaseCommand to match it.
    menu->mRefCount = ++menu->mHolders;
    menu->mPopupParent = this;
    menu->mIsPopup = true;
    menu->Show(false);
    if (!HasChild(menu))
        AddChild(menu);
}

// Empties the entry first, so it never points at a deleted menu, then drops its hold. A count
// going from 1 to 0 deletes the menu; from 2 to 1 leaves it to the other holder.
void Menu::ReleaseCommand(MenuItem& item) {
    Menu* menu = item.mPopup;
    item.mPopup = nullptr;
    if (menu == nullptr)
        return;
    menu->mRefCount = --menu->mHolders;
    if (menu->mHolders < 1) {
        RemoveChild(menu);
        delete menu;
    }
}

void Menu::RemoveItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return;
    // Deselects while the entry and its sub-menu still exist.
    if (index == mSelection)
        Select(-1, false);
    MenuItem& item = mItems[static_cast<std::size_t>(index)];
    if (item.mPopup != nullptr)
        RemoveChild(item.mPopup);
    ReleaseCommand(item);
    mItems.erase(mItems.begin() + index);
    // A selection after the removed entry moves down with it: removing 1 turns a selection of 3
    // into 2.
    if (mSelection > index)
        --mSelection;
    mNeedsRecalc = true;
    Recalc();
    Invalidate();
}

void Menu::RemoveAllItems() {
    Select(-1, false);
    for (MenuItem& item : mItems) {
        if (item.mPopup != nullptr)
            RemoveChild(item.mPopup);
        ReleaseCommand(item);
    }
    mItems.clear();
    mNeedsRecalc = true;
    Recalc();
    Invalidate();
}

Menu* Menu::GetSubMenu(int index) const {
    return index >= 0 && index < GetItemCount() ? mItems[static_cast<std::size_t>(index)].mPopup
                                                : nullptr;
}

// ---- layout ----

void Menu::Recalc() {
    mNeedsRecalc = false;
    mSpec.mOrient = mSpec.mOrient != 0 ? 1 : 0;
    mSpec.mSeparatorThickness = Span(mSpec.mSeparatorThickness);
    mSpec.mSeparatorSpace = Span(mSpec.mSeparatorSpace);
    mSpec.mLineHeight = Span(mSpec.mLineHeight);
    mSpec.mBackgroundBorders = Spans(mSpec.mBackgroundBorders);
    mSpec.mOuterBorders = Spans(mSpec.mOuterBorders);
    mSpec.mSelectionBorders = Spans(mSpec.mSelectionBorders);
    // Measured again each time: the fonts or the look may have changed since the insert.
    for (MenuItem& item : mItems) {
        if (item.mText.size() > kMaxText)
            item.mText.resize(kMaxText);
        MeasureItem(item);
    }
    const GRect& outer = mSpec.mOuterBorders;
    const GRect& sel = mSpec.mSelectionBorders;
    const bool horiz = mSpec.mOrient == 0;
    int widest = 0;
    int height = mSpec.mLineHeight;
    if (!horiz)
        height = std::max(height, mSpec.mSeparatorSpace);
    // Starts one selection border before the outer border, so that the first entry's text, not its
    // highlight, begins exactly at the outer border. With an outer top of 4 and a selection top of
    // 1, the highlight starts at 3 and the text at 4.
    GPoint offset(-sel.left, -sel.top);
    if (!mItems.empty()) {
        const MenuItem& first = mItems.front();
        if (horiz)
            offset.x = first.mFullRect.left - first.mExactRect.left;
        else
            offset.y = first.mFullRect.top - first.mExactRect.top;
    }
    for (MenuItem& item : mItems) {
        widest = std::max(widest, item.mExactRect.right - item.mExactRect.left);
        const int dx = outer.left + offset.x - item.mFullRect.left;
        const int dy = outer.top + offset.y - item.mFullRect.top;
        item.mFullRect.Offset(dx, dy);
        item.mExactRect.Offset(dx, dy);
        if (horiz)
            offset.x += item.mFullRect.right - item.mFullRect.left;
        else
            offset.y += item.mFullRect.bottom - item.mFullRect.top;
    }
    GSize size;
    const MenuItem* last = mItems.empty() ? nullptr : &mItems.back();
    if (horiz) {
        size.cx = offset.x + outer.left + outer.right -
                  (last != nullptr ? last->mFullRect.right - last->mExactRect.right : 0);
        size.cy = outer.top + outer.bottom + height;
    } else {
        // The last entry's trailing border is taken off again, so the outer border counts from its
        // text. Two 12-high lines with outer borders of 4 and selection borders of 1 leave
        // offset.y at 27, and 27 + 4 + 4 - 1 = 34.
        size.cx = outer.left + outer.right + widest;
        size.cy = offset.y + outer.top + outer.bottom -
                  (last != nullptr ? last->mFullRect.bottom - last->mExactRect.bottom : 0);
        // Every highlight in a column gets the width of the widest entry, so short labels can be
        // hit along the whole line.
        for (MenuItem& item : mItems)
            item.mFullRect.right = item.mFullRect.left + sel.left + sel.right + widest;
    }
    mSpec.mMaxSize = GSize(widest, mSpec.mLineHeight);
    if (mSelection >= GetItemCount())
        mSelection = -1;
    // Invalidated before and after the change, so both the area the menu leaves and the one it
    // takes are repainted.
    Invalidate();
    SetSize(size);
    KeepOnScreen();
    Invalidate();
}

void Menu::KeepOnScreen() {
    const GRect screen = GetScreenRect();
    const GRect bounds(screen.left + kOnScreenMargin, screen.top + kOnScreenMargin,
                       screen.right - kOnScreenMargin, screen.bottom - kOnScreenMargin);
    // One move per axis: a menu larger than the bounds stays where that move put it.
    int dx = 0, dy = 0;
    if (mRect.right > bounds.right)
        dx = bounds.right - mRect.right;
    else if (mRect.left < bounds.left)
        dx = bounds.left - mRect.left;
    if (mRect.bottom > bounds.bottom)
        dy = bounds.bottom - mRect.bottom;
    else if (mRect.top < bounds.top)
        dy = bounds.top - mRect.top;
    if (dx == 0 && dy == 0)
        return;
    GPoint to(mRect.left + dx, mRect.top + dy);
    // A sub-menu past the right edge flips to its parent's left side, overlapping it by 2: a
    // parent at 500 and a width of 120 give x = 382 and a right edge of 502.
    if (dx < 0 && mPopupParent != nullptr)
        to.x = mPopupParent->mRect.left - (mRect.right - mRect.left) + 2;
    MoveWithChildren(to);
}

GRect Menu::ScreenRect(const GRect& r) const {
    GRect s = r;
    s.Offset(mRect.left, mRect.top);
    return s;
}

int Menu::ItemAt(GPoint point) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const MenuItem& item = mItems[static_cast<std::size_t>(i)];
        if (!item.IsSelectable())
            continue;
        const GRect r = ScreenRect(item.mFullRect);
        // Right and bottom edges are excluded, so a point on the border between two touching
        // entries belongs to the later one.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return i;
    }
    return -1;
}

void Menu::InvalidateItem(int index) {
    if (index >= 0 && index < GetItemCount() && mVisible)
        UIHooks().InvalidateRect(ScreenRect(mItems[static_cast<std::size_t>(index)].mFullRect));
}

// ---- drawing ----

void Menu::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // Open sub-menus lie outside this menu's rectangle: a region that misses the menu may
    // still need them, so only this menu's own drawing depends on the region meeting it.
    std::vector<GRect> parts = ClipRects(clip, mRect);
    if (mBackdrop != nullptr && !parts.empty())
        mBackdrop->Draw(target, clip);
    const bool locked = IsSubMenuOpen();
    const GRect& outer = mSpec.mOuterBorders;
    const GRect& sel = mSpec.mSelectionBorders;
    for (int i = 0; i < GetItemCount(); ++i) {
        const MenuItem& item = mItems[static_cast<std::size_t>(i)];
        const bool selected = i == mSelection;
        const GRect full = ScreenRect(item.mFullRect);
        const GRect text = ScreenRect(item.mExactRect);
        GRect line = text;
        if (item.mType == MenuItem::kSeparator) {
            if (mSpec.mOrient == 0) {
                line.top = mRect.top + outer.top - sel.top;
                line.bottom = mRect.bottom - outer.bottom + sel.bottom;
            } else {
                line.left = mRect.left + outer.left - sel.left;
                line.right = mRect.right - outer.right + sel.right;
            }
        }
        Font* font = FontOrDefault(selected ? (locked ? mSpec.mLockedFont : mSpec.mSelectedFont)
                                            : mSpec.mNormalFont);
        // The highlight goes down before the text, which would otherwise be covered. Text is
        // clipped to each part, so an entry crossing several parts is drawn once for each.
        for (const GRect& part : parts) {
            GRect piece;
            if (selected && piece.Intersect(full, part))
                FillColor(target, locked ? mSpec.mLockedColor : mSpec.mSelectedColor, piece,
                          locked ? mSpec.mLockedOpacity : mSpec.mSelectedOpacity);
            if (item.mType == MenuItem::kSeparator) {
                if (piece.Intersect(line, part))
                    FillColor(target, mSpec.mSeparatorColor, piece, 1.0f);
            } else if (font != nullptr && !item.mText.empty()) {
                font->DrawText(target, GPoint(text.left, text.top), 4, item.mText.c_str(),
                               static_cast<int>(item.mText.size()), &part, nullptr);
            }
        }
    }
    // The tint of a locked menu comes after its entries but before the children, so the open
    // sub-menu is not tinted.
    if (locked && mSpec.mFullLockedOpacity != 0.0f)
        for (const GRect& part : parts)
            FillColor(target, mSpec.mFullLockedColor, part, mSpec.mFullLockedOpacity);
    DeferredPtrList::Walker walk(mChildControls);
    // Runs from the last child to the first, leaving out the backdrop: it was drawn beneath the
    // entries and would hide them here.
    for (int i = mChildControls.GetCount() - 1; i >= 0; --i)
        if (Control* child = mChildControls.GetAt(i); child != nullptr && child != mBackdrop)
            child->Draw(target, clip);
}
