// The menu's saved form: its look, its items with their commands and its selection state. A
// loaded menu is checked against its items: a selection, sub-menus and counts that no menu can
// have are put right rather than trusted.
#include "app/ui/background_control.h"
#include "app/ui/menu.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

// The same calls run for saving and loading, and s decides the direction. The last argument of
// each call repeats the member's initialiser in MenuStyle, for example 0xE0C09E for mSelectedColor
// and 10 for mSeparatorSpace, so a default has to be changed in both places. The fonts are passed
// without one.
bool MenuStyle::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kGroup);
    // The lambda returns a copy of the name, which lives to the end of the statement that asks for
    // it. Its c_str() may therefore be passed straight into a call but not kept for a later line.
    auto n = [&](const char* member) { return scope.Name(member); };
    bool ok = PersistUInt(s, n("mOrient").c_str(), mOrient, 0);
    // The call stands to the left of && so that it runs even when ok is already false. With the
    // order turned round, one failed member would skip all those after it.
    ok = PersistFont(s, n("mNormalFont").c_str(), mNormalFont) && ok;
    ok = PersistFont(s, n("mSelectedFont").c_str(), mSelectedFont) && ok;
    ok = PersistHexInt(s, n("mSelectedColor").c_str(), mSelectedColor, 0xE0C09E) && ok;
    ok = PersistFloat(s, n("mSelectedOpacity").c_str(), mSelectedOpacity, 0.4f) && ok;
    ok = PersistFont(s, n("mLockedFont").c_str(), mLockedFont) && ok;
    ok = PersistHexInt(s, n("mLockedColor").c_str(), mLockedColor, 0x70604F) && ok;
    ok = PersistFloat(s, n("mLockedOpacity").c_str(), mLockedOpacity, 0.4f) && ok;
    ok = PersistHexInt(s, n("mFullLockedColor").c_str(), mFullLockedColor, 0) && ok;
    ok = PersistFloat(s, n("mFullLockedOpacity").c_str(), mFullLockedOpacity, 0.2f) && ok;
    ok = PersistHexInt(s, n("mSeparatorColor").c_str(), mSeparatorColor, 0) && ok;
    ok = PersistInt(s, n("mSeparatorThickness").c_str(), mSeparatorThickness, 2) && ok;
    ok = PersistInt(s, n("mSeparatorSpace").c_str(), mSeparatorSpace, 10) && ok;
    ok = PersistHexInt(s, n("mBackgroundColor").c_str(), mBackgroundColor, 0x7B6A59) && ok;
    ok = PersistUInt(s, n("mBackgroundSprite").c_str(), mBackgroundSprite, 0) && ok;
    ok = PersistRect(s, n("mBackgroundBorders").c_str(), mBackgroundBorders, GRect(4, 4, 4, 4)) &&
         ok;
    ok = PersistRect(s, n("mOuterBorders").c_str(), mOuterBorders, GRect(8, 6, 8, 6)) && ok;
    ok = PersistRect(s, n("mSelectionBorders").c_str(), mSelectionBorders, GRect(4, 2, 4, 2)) && ok;
    ok = PersistString(s, n("mHorizSubMenuString").c_str(), mHorizSubMenuString, " \\/") && ok;
    ok = PersistString(s, n("mVertSubMenuString").c_str(), mVertSubMenuString, " >") && ok;
    ok = PersistBool(s, n("mSameDimensions").c_str(), mSameDimensions, false) && ok;
    ok = PersistInt(s, n("mLineHeight").c_str(), mLineHeight, 0) && ok;
    ok = PersistSize(s, n("mMaxSize").c_str(), mMaxSize, GSize()) && ok;
    return ok;
}

struct MenuLoadCheck {
    static bool PersistItem(GPersistState& s, const std::string& name, MenuItem& item) {
        GPersistScope scope(s, name.c_str(), GPersistScope::kGroup);
        auto n = [&](const char* member) { return scope.Name(member); };
        bool ok = PersistString(s, n("mText").c_str(), item.mText, "");
        ok = PersistUInt(s, n("mType").c_str(), item.mType, 0) && ok;
        // The type just read picks the command, so mType has to be persisted before this point.
        // Titles and separators carry no command. A type outside the enum, say 9, matches no
        // branch either, and CheckLoaded later turns it into kNone.
        if (item.mType == MenuItem::kNotify)
            ok = item.mNotify.Persist(s, n("mCmd.mNotify").c_str()) && ok;
        else if (item.mType == MenuItem::kVexil)
            ok = PersistString(s, n("mCmd.mVexil").c_str(), item.mVexil, "") && ok;
        else if (item.mType == MenuItem::kSubMenu)
            ok = PersistPointer(s, n("mCmd.mPopup").c_str(), item.mPopup) && ok;
        // The holders own a loaded sub-menu together: the first claims it for them.
        if (!s.IsSaving() && item.mPopup != nullptr)
            if (GPersistLoader* loader = s.GetLoader())
                loader->Claim(item.mPopup);
        ok = PersistRect(s, n("mExactRect").c_str(), item.mExactRect, GRect()) && ok;
        ok = PersistRect(s, n("mFullRect").c_str(), item.mFullRect, GRect()) && ok;
        return ok;
    }
};

bool Menu::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<Menu*>(object);
    bool ok = m->mSpec.Persist(s, "mSpec");
    ok = PersistPointer(s, "mBackdrop", m->mBackdrop) && ok;
    if (!s.IsSaving() && m->mBackdrop != nullptr)
        if (GPersistLoader* loader = s.GetLoader())
            loader->Claim(m->mBackdrop);
    {
        GPersistScope scope(s, "mItems", GPersistScope::kGroup);
        std::uint32_t count = static_cast<std::uint32_t>(m->mItems.size());
        ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0) && ok;
        // While loading, count is whatever the save holds, so it is checked before resize uses it
        // to allocate items.
        s.CheckCount(count);
        if (!s.IsSaving())
            m->mItems.resize(count);
        for (std::uint32_t i = 0; i < count && i < m->mItems.size(); ++i)
            ok = MenuLoadCheck::PersistItem(s, scope.Name(i), m->mItems[i]) && ok;
    }
    ok = PersistInt(s, "mSelection", m->mSelection, -1) && ok;
    ok = PersistBool(s, "mNeedsRecalc", m->mNeedsRecalc, true) && ok;
    ok = PersistPoint(s, "mLastMouseMove", m->mLastMouseMove, GPoint(-1, -1)) && ok;
    ok = PersistPointer(s, "mPopupParent", m->mPopupParent) && ok;
    ok = PersistBool(s, "mIsPopup", m->mIsPopup, false) && ok;
    ok = PersistInt(s, "mRefCount", m->mRefCount, 0) && ok;
    // The repair comes after the last member because it works across them: it needs the look for
    // the fonts and the backdrop, the items for the selection, and mPopupParent for the walk up
    // the parents.
    if (!s.IsSaving())
        m->CheckLoaded();
    return ok;
}

// Puts a loaded menu in order step by step. The items are repaired before the holders are counted,
// so an item that loses its sub-menu here is not counted as holding it.
void Menu::CheckLoaded() {
    // Bounds the walk up the parents. If a save makes two menus each other's parent, the walk
    // would otherwise go round for ever when the item's sub-menu is neither of them.
    constexpr int kMaxDepth = 64;
    ResolveFonts();
    // A save that could not hold the backdrop gets a new one from the look.
    if (mBackdrop == nullptr)
        MakeBackdrop();
    mSparseRects = true;
    // With three items, -1 to 2 pass and 3 becomes -1. The range tests come first so that the
    // index is valid when the item is looked up. Types not yet repaired do no harm here, since the
    // loop below changes a type only to kNone, which is selectable.
    if (mSelection < -1 || mSelection >= GetItemCount() ||
        (mSelection >= 0 && !mItems[static_cast<std::size_t>(mSelection)].IsSelectable()))
        mSelection = -1;
    for (MenuItem& item : mItems) {
        if (item.mType > MenuItem::kSubMenu)
            item.mType = MenuItem::kNone;
        // A sub-menu must be a menu of its own: never this one nor one of its parents.
        bool loop = false;
        int depth = 0;
        // The walk starts at this menu itself, so an item that opens its own menu is caught at the
        // first step. A null mPopup matches nothing, because the walk stops before a null parent.
        for (const Menu* up = this; up != nullptr && !loop && depth < kMaxDepth;
             up = up->mPopupParent, ++depth)
            loop = up == item.mPopup;
        // Reaching the limit counts as a loop, so a chain of 64 or more menus loses its sub-menu
        // items just as a ring does.
        loop = loop || depth == kMaxDepth;
        // The pointer is only dropped, and nothing is deleted here. Together with the next test
        // this leaves a simple rule: an item has type kSubMenu exactly when its mPopup is set. One
        // that loses its sub-menu stays in the list as a plain title, so the indices of the other
        // items do not shift.
        if (item.mType != MenuItem::kSubMenu || loop)
            item.mPopup = nullptr;
        if (item.mType == MenuItem::kSubMenu && item.mPopup == nullptr)
            item.mType = MenuItem::kNone;
    }
    // The saved counts are not trusted: every holder counts itself again, and the count is what
    // decides when a shared sub-menu goes.
    for (MenuItem& item : mItems)
        if (item.mPopup != nullptr)
            item.mPopup->mRefCount = ++item.mPopup->mHolders;
    // Overrides the loaded flag, so the next Show(true) goes through Recalc instead of relying on
    // the saved layout.
    mNeedsRecalc = true;
}
