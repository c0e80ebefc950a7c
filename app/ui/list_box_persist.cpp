// The saved forms of the list widgets and the text box: each class its own members. The
// pictures a bar makes for itself (the thumb) are made again from the saved sizes, and a loaded
// text box lays its lines out again, since fonts may differ from the saving run's.
#include "app/ui/background_control.h"
#include "app/ui/control_persist.h"
#include "app/ui/list_box.h"
#include "app/ui/list_item.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/scroll_thumb.h"
#include "app/ui/text_box.h"
#include "app/ui/title_bar.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/display/sprite.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

bool NotifyTargetRef::Persist(GPersistState& s, const char* name) {
    GNotifyTarget* pointer = Get();
    const bool ok = PersistPointer(s, name, pointer);
    if (!s.IsSaving())
        SetLoaded(pointer);
    return ok;
}

bool ScrollThumb::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<ScrollThumb*>(object);
    bool ok = PersistPointer(s, "mScrollBar", t->mScrollBar);
    ok = PersistInt(s, "minY", t->minY, 0) && ok;
    ok = PersistInt(s, "maxY", t->maxY, 0) && ok;
    ok = PersistInt(s, "slideRange", t->slideRange, 0) && ok;
    ok = PersistPointOrZero(s, "mOffset", t->mOffset) && ok;
    if (!s.IsSaving()) {
        t->maxY = std::max(t->maxY, t->minY);
        t->slideRange = t->maxY - t->minY;
    }
    return ok;
}

bool ScrollBar::PersistMembers(void* object, GPersistState& s, int) {
    auto* b = static_cast<ScrollBar*>(object);
    // The scroll target is the bar's owner, which binds itself again when it loads.
    bool ok = PersistOwned(s, "mThumb", b->mThumb);
    ok = PersistUInt(s, "mMaxPosition", b->mMaxPosition, 0) && ok;
    ok = PersistInt(s, "mThumbPosition", b->mThumbPosition, 0) && ok;
    ok = PersistUInt(s, "mViewArea", b->mViewArea, 1) && ok;
    ok = PersistPointOrZero(s, "mSliderOrigin", b->mSliderOrigin) && ok;
    ok = PersistInt(s, "mSliderRange", b->mSliderRange, 0) && ok;
    ok = PersistSize(s, "mBtnSize", b->mBtnSize, GSize()) && ok;
    ok = PersistInt(s, "mArrowScrollByValue", b->mArrowScrollByValue, 1) && ok;
    ok = PersistOwned(s, "mpBack", b->mpBack) && ok;
    ok = PersistUInt(s, "mThumbColor", b->mThumbColor, kDefaultThumbColor) && ok;
    if (s.IsSaving())
        return ok;
    b->mViewArea = std::max(b->mViewArea, 1u);
    b->mBtnSize.cy = std::max(b->mBtnSize.cy, 0);
    b->mThumbPosition = static_cast<int>(
        std::clamp<std::int64_t>(b->mThumbPosition, 0, static_cast<std::int64_t>(b->mMaxPosition)));
    if (b->mThumb) {
        b->mThumb->mScrollBar = b;
        // The thumb's picture is the bar's own, made again rather than taken from the save.
        b->mThumbSprite.Release();
        b->RemakeThumb(b->mMaxPosition, b->mViewArea);
        b->mThumb->MoveTo(GPoint(b->mSliderOrigin.x, b->ThumbTopFor(b->mThumbPosition)));
    }
    // The list (its items have loaded by now) shows them as the loaded position has them.
    if (b->mParent != nullptr)
        b->mParent->SetScrollPosition(b->mThumbPosition);
    return ok;
}

bool ListItem::PersistMembers(void* object, GPersistState& s, int) {
    auto* item = static_cast<ListItem*>(object);
    Control* control = item->pControl;
    bool ok = PersistPointer(s, "pControl", control);
    ok = PersistPointer(s, "extraData", item->extraData) && ok;
    ok = PersistInt(s, "mID", item->mID, 0) && ok;
    if (!s.IsSaving() && control != item->pControl) {
        // The item owns its control: it takes one only this load made and nobody took.
        GPersistLoader* loader = s.GetLoader();
        if (control != nullptr && loader != nullptr && loader->Claim(control)) {
            delete item->pControl;
            item->pControl = control;
        }
    }
    return ok;
}

bool ListBox::PersistMembers(void* object, GPersistState& s, int version) {
    auto* box = static_cast<ListBox*>(object);
    bool ok = box->target.Persist(s, "target");
    ok = PersistOwned(s, "mScrollBar", box->mScrollBar) && ok;
    ok = PersistStringOrEmpty(s, "mTitleName", box->mTitleName) && ok;
    ok = PersistBool(s, "fTitleBar", box->fTitleBar, false) && ok;
    ok = PersistOwned(s, "mTitleBar", box->mTitleBar) && ok;
    ok = PersistStringOrEmpty(s, "mTitleFontStr", box->mTitleFontStr) && ok;
    ok = PersistPointer(s, "pSelectedItem", box->pSelectedItem) && ok;
    std::deque<ListItem*> items = box->itemList;
    ok = PersistSequence(s, "itemList", items) && ok;
    ok = PersistStringOrEmpty(s, "mFontStr", box->mFontStr) && ok;
    ok = PersistStringOrEmpty(s, "mBoldFontStr", box->mBoldFontStr) && ok;
    ok = PersistStringOrEmpty(s, "mDisabledFontStr", box->mDisabledFontStr) && ok;
    ok = PersistInt(s, "thumbPosition", box->thumbPosition, 0) && ok;
    ok = PersistInt(s, "listBoxId", box->listBoxId, 0) && ok;
    ok = PersistInt(s, "mLeftMargin", box->mLeftMargin, 3) && ok;
    ok = PersistInt(s, "mTopMargin", box->mTopMargin, 9) && ok;
    ok = PersistInt(s, "mBorder", box->mBorder, 0) && ok;
    // The frame's width is subtracted from the list's edges when it draws.
    box->mBorder = std::clamp(box->mBorder, 0, 4096);
    ok = PersistBool(s, "mSelectionEnabled", box->mSelectionEnabled, true) && ok;
    // Version 1 saves did not say what the background was made of.
    if (s.IsSaving() || version >= 2) {
        ok = PersistInt(s, "mBackKind", box->mBackKind, kNoBack) && ok;
        ok = PersistHexInt(s, "mBackColor", box->mBackColor, 0) && ok;
        ok = PersistStringOrEmpty(s, "mBackImage", box->mBackImage) && ok;
    }
    if (s.IsSaving())
        return ok;
    if (box->mBackKind != kBackColor && box->mBackKind != kBackImage)
        box->mBackKind = kNoBack;
    // The background control loads after this: its picture is made again once all is read.
    if (GPersistLoader* loader = s.GetLoader())
        loader->RunAfterRead(&RemakeLoadedBackgrounds);

    // The items are the list's: those this load made come in the saved order, the old ones go.
    GPersistLoader* loader = s.GetLoader();
    std::deque<ListItem*> loaded;
    std::unordered_set<ListItem*> seen;
    for (ListItem* item : items)
        if (item != nullptr && seen.insert(item).second &&
            (std::find(box->itemList.begin(), box->itemList.end(), item) != box->itemList.end() ||
             (loader != nullptr && loader->Claim(item))))
            loaded.push_back(item);
    for (ListItem* item : box->itemList)
        if (seen.count(item) == 0)
            delete item;
    box->itemList = std::move(loaded);
    if (std::find(box->itemList.begin(), box->itemList.end(), box->pSelectedItem) ==
        box->itemList.end())
        box->pSelectedItem = nullptr;
    if (box->mScrollBar)
        box->mScrollBar->mParent = box;
    return ok;
}

void ListBox::RemakeLoadedBackgrounds(GPersistState& s) {
    GPersistLoader* loader = s.GetLoader();
    Ventrix* engine = GetEngine();
    if (loader == nullptr || engine == nullptr)
        return;
    for (const auto& [object, cls] : loader->GetCreated()) {
        if (cls != &sRuntimeClass || sRuntimeClass.FindInstance(object) == nullptr)
            continue;
        auto* box = static_cast<ListBox*>(object);
        if (box->mBackKind == kBackColor) {
            box->SetBackgroundColor(box->mBackColor);
        } else if (box->mBackKind == kBackImage) {
            box->SetBackgroundImage(box->mBackImage.c_str());
        } else {
            // An older save names a picture the saving list made, which no file holds: the one
            // of that name is another list's, or blank. The list shows none rather than that.
            const GSprite* shown = engine->GetSprite(box->mBackground.GetSprite());
            if (shown != nullptr && !(shown->m_Flags & GSprite::kFromFile))
                box->mBackground.ClearSprite();
        }
    }
}

bool TitleBar::PersistMembers(void* object, GPersistState& s, int) {
    auto* bar = static_cast<TitleBar*>(object);
    bool ok = PersistPointer(s, "parentControl", bar->parentControl);
    ok = bar->mpTarget.Persist(s, "mpTarget") && ok;
    return ok;
}

bool TextBox::PersistMembers(void* object, GPersistState& s, int) {
    auto* box = static_cast<TextBox*>(object);
    bool ok = PersistFont(s, "mFont", box->mFont);
    ok = PersistStringOrEmpty(s, "textData", box->textData) && ok;
    ok = PersistBool(s, "mCenter", box->mCenter, true) && ok;
    ok = PersistInt(s, "mNumLines", box->mNumLines, 0) && ok;
    ok = PersistSequence(s, "mBreakOffsets", box->mBreakOffsets) && ok;
    ok = PersistSequence(s, "mXOffsets", box->mXOffsets) && ok;
    ok = PersistInt(s, "mYOffset", box->mYOffset, 0) && ok;
    if (s.IsSaving())
        return ok;
    if (box->mFont == nullptr)
        if (FontMgr* fonts = GetFontMgr())
            box->mFont = fonts->GetFont(kDefaultFont);
    // The lines are the text's at this box's width; a saved layout never outgrows its limit.
    box->mNumLines = std::clamp(box->mNumLines, 0, kMaxLines);
    if (box->mBreakOffsets.size() > static_cast<std::size_t>(kMaxLines))
        box->mBreakOffsets.resize(static_cast<std::size_t>(kMaxLines));
    if (box->mXOffsets.size() > static_cast<std::size_t>(kMaxLines))
        box->mXOffsets.resize(static_cast<std::size_t>(kMaxLines));
    box->Layout();
    return ok;
}
