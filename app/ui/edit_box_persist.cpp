// The saved forms of the edit boxes: each class its own members. A loaded box lays its text
// out again (font metrics, lines, caret), since fonts and widths may differ from the saving
// run's; positions out of the text's range are clamped.
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

bool SingleLineEditBox::PersistMembers(void* object, GPersistState& s, int) {
    auto* box = static_cast<SingleLineEditBox*>(object);
    bool ok = PersistFont(s, "mFont", box->mFont);
    ok = PersistStringOrEmpty(s, "mText", box->mText) && ok;
    ok = PersistInt(s, "mBorderWidth", box->mBorderWidth, 0) && ok;
    ok = PersistInt(s, "mCaretX", box->mCaretX, 0) && ok;
    ok = PersistSize(s, "mCaretSize", box->mCaretSize, GSize(1, 1)) && ok;
    ok = PersistBool(s, "mCaretVisible", box->mCaretVisible, true) && ok;
    ok = PersistInt(s, "mScrollPos", box->mScrollPos, 0) && ok;
    ok = PersistUInt(s, "mCaretColor", box->mCaretColor, 0) && ok;
    ok = PersistInt(s, "mCaretPos", box->mCaretPos, 0) && ok;
    ok = PersistInt(s, "mLimits", box->mLimits, kNoLimit) && ok;
    ok = PersistInt(s, "mMaxChars", box->mMaxChars, 0) && ok;
    ok = PersistBool(s, "mAutoScroll", box->mAutoScroll, true) && ok;
    ok = PersistInt(s, "mCaretDelay", box->mCaretDelay, 0) && ok;
    ok = PersistInt(s, "mCaretNextTime", box->mCaretNextTime, 0) && ok;
    ok = PersistBool(s, "mModified", box->mModified, false) && ok;
    if (s.IsSaving())
        return ok;
    if (box->mFont == nullptr)
        if (FontMgr* fonts = GetFontMgr())
            box->mFont = fonts->GetFont(nullptr);
    box->mLimits = std::clamp(box->mLimits, static_cast<int>(kNoLimit), static_cast<int>(kFitBox));
    if (box->mLimits == kFitBox && dynamic_cast<MultiLineEditBox*>(box) == nullptr)
        box->mLimits = kFitWidth;
    box->mMaxChars = std::max(box->mMaxChars, 0);
    box->mCaretNextTime = -1;
    // The caret is placed again from the text: its saved place was drawn on the saving run's
    // screen, not this one, and is nothing to erase here.
    box->mCaretX = -1;
    box->AfterLoad();
    return ok;
}

bool MultiLineEditBox::PersistMembers(void* object, GPersistState& s, int) {
    auto* box = static_cast<MultiLineEditBox*>(object);
    bool ok = PersistInt(s, "mCaretY", box->mCaretY, 0);
    ok = PersistBool(s, "mWordWrapDirty", box->mWordWrapDirty, true) && ok;
    ok = PersistInt(s, "mNumLines", box->mNumLines, 1) && ok;
    ok = PersistSequence(s, "mBreakOffsets", box->mBreakOffsets) && ok;
    if (s.IsSaving())
        return ok;
    // The lines are the text's, laid out again at this box's width.
    if (box->mBreakOffsets.size() > static_cast<std::size_t>(kMaxLines))
        box->mBreakOffsets.resize(static_cast<std::size_t>(kMaxLines));
    box->mCaretX = -1;
    box->mCaretY = 0;
    box->AfterLoad();
    return ok;
}
