#include "app/ui/control_persist.h"

#include "app/ui/cursor_spec.h"
#include "engine/core/deferred_ptr_list.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/blit_fx.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <vector>

namespace {

void* MakeParentControl() {
    return new ParentControl(BroadcastTarget::LoadPath{});
}

void* MakeToolTipSpec() {
    return new ToolTipSpec;
}

// A tip lives inside its control: one that no loaded control took (its control was left out
// of the save, as the pause button is) would be nobody's.
void DropUnclaimedTips(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader())
        loader->FreeUnclaimed(ToolTipSpec::sRuntimeClass);
}

bool PersistToolTipSpec(void* object, GPersistState& s, int) {
    auto* tip = static_cast<ToolTipSpec*>(object);
    bool ok = PersistFont(s, "mFont", tip->mFont);
    ok = PersistString(s, "mText", tip->mText, "") && ok;
    if (!s.IsSaving())
        if (GPersistLoader* loader = s.GetLoader())
            loader->RunAfterRead(&DropUnclaimedTips);
    return ok;
}

// Saves of version 2 held the cursor by its name and the tip as its text and font, no text
// meaning no tip (a tip with a font and no text came back as none).
bool ReadControlVersion2(Control& c, GPersistState& s) {
    bool ok = PersistCursorSpec(s, "mCursor", c.mCursor);
    std::string tip;
    Font* font = nullptr;
    ok = PersistString(s, "mToolTip", tip, "") && ok;
    ok = PersistFont(s, "mToolTipFont", font) && ok;
    if (tip.empty()) {
        c.mToolTip.reset();
    } else {
        c.mToolTip = std::make_unique<ToolTipSpec>();
        c.mToolTip->mText = tip;
        c.mToolTip->mFont = font;
    }
    return ok;
}

bool PersistControl(void* object, GPersistState& s, int version) {
    auto* c = static_cast<Control*>(object);
    bool ok = true;
    if (!s.IsSaving() && version == 2) {
        ok = ReadControlVersion2(*c, s);
    } else {
        // The cursor is the manager's: the save holds its description, and a load takes the
        // manager's of the same name again.
        CursorSpec* cursor = c->mCursor;
        ok = PersistWeakPointer(s, "mCursor", cursor);
        if (!s.IsSaving())
            c->mCursor = CursorSpec::ResolveLoadedLook(s, cursor);
        ok = PersistOwned(s, "mToolTip", c->mToolTip) && ok;
    }
    ok = PersistBool(s, "mVisible", c->mVisible, false) && ok;
    ok = PersistBool(s, "mAutoInvalidate", c->mAutoInvalidate, true) && ok;
    ok = PersistRect(s, "mRect", c->mRect, kUnsetRect) && ok;
    return ok;
}

bool PersistSpriteControl(void* object, GPersistState& s, int) {
    auto* c = static_cast<SpriteControl*>(object);
    bool ok = s.PersistSpriteHandle("mSprite", c->mSprite);
    ok = PersistBlitFx(s, "mBlitFx", c->mBlitFx, GBlitFx{}) && ok;
    ok = PersistBool(s, "mUseBlitFx", c->mUseBlitFx, false) && ok;
    return ok;
}

// One of a parent's lists. Loading puts the saved entries in their order, then the entries
// that no save can hold (kept in theirs): a control the save could not make stays where it
// was, while one the save could have held but did not is no longer listed.
template <class T>
bool PersistList(GPersistState& s, const char* name, ParentControl& parent,
                 TDeferredPtrList<T>& list, void (ParentControl::*add)(T*, bool),
                 void (ParentControl::*remove)(T*)) {
    std::vector<T*> entries;
    for (int i = 0; i < list.GetCount(); ++i)
        if (T* entry = list.GetAt(i))
            entries.push_back(entry);
    std::vector<T*> saved = entries;
    const bool ok = PersistSequence(s, name, saved);
    if (s.IsSaving())
        return ok;
    std::vector<T*> result;
    for (T* entry : saved)
        if (entry != nullptr && std::find(result.begin(), result.end(), entry) == result.end() &&
            entry != static_cast<void*>(&parent))
            result.push_back(entry);
    for (T* entry : entries)
        if (!HasSavedForm(entry) && std::find(result.begin(), result.end(), entry) == result.end())
            result.push_back(entry);
    for (T* entry : entries)
        (parent.*remove)(entry);
    // Active states come from the save: nothing is activated or deactivated here.
    for (T* entry : result)
        (parent.*add)(entry, false);
    return ok;
}

bool PersistParentControl(void* object, GPersistState& s, int) {
    auto* p = static_cast<ParentControl*>(object);
    // What the lists' entries do while they are saved or loaded (a control adding or removing
    // itself) waits until all three lists are read and written.
    const DeferredPtrList::Walker children(p->mChildControls);
    const DeferredPtrList::Walker handlers(p->mEventHandlers);
    const DeferredPtrList::Walker targets(p->mBroadcastTargets);
    bool ok = PersistList<Control>(s, "mChildControls", *p, p->mChildControls,
                                   &ParentControl::AddChildBack, &ParentControl::RemoveChild);
    ok = PersistList<EventHandler>(s, "mEventHandlers", *p, p->mEventHandlers,
                                   &ParentControl::AddEventHandlerBack,
                                   &ParentControl::RemoveEventHandler) &&
         ok;
    ok = PersistList<BroadcastTarget>(s, "mBroadcastTargets", *p, p->mBroadcastTargets,
                                      &ParentControl::AddBroadcastTargetBack,
                                      &ParentControl::RemoveBroadcastTarget) &&
         ok;
    ok = PersistBool(s, "mSparseRects", p->mSparseRects, false) && ok;
    return ok;
}

} // namespace

void InstallControlPersistence() {
    ToolTipSpec::sRuntimeClass.m_PersistMembers = &PersistToolTipSpec;
    ToolTipSpec::sRuntimeClass.m_Factory = &MakeToolTipSpec;
    ToolTipSpec::sRuntimeClass.m_Destroy = &DeleteInstance<ToolTipSpec>;
    Control::sRuntimeClass.m_PersistMembers = &PersistControl;
    SpriteControl::sRuntimeClass.m_PersistMembers = &PersistSpriteControl;
    ParentControl::sRuntimeClass.m_PersistMembers = &PersistParentControl;
    ParentControl::sRuntimeClass.m_Factory = &MakeParentControl;
}

bool HasSavedForm(const void* object) {
    if (object == nullptr)
        return false;
    const GRuntimeClass* outer = nullptr;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next) {
        const GInstanceRecord* record = cls->FindInstance(object);
        if (record == nullptr)
            continue;
        if (record->mKind == kInstanceCore)
            return true;
        if (outer == nullptr || cls->m_HierarchySize > outer->m_HierarchySize)
            outer = cls;
    }
    return outer != nullptr && outer->m_Factory != nullptr;
}

bool PersistCursorSpec(GPersistState& s, const char* name, CursorSpec*& cursor) {
    std::string text = cursor != nullptr ? cursor->mName : std::string();
    const bool ok = PersistString(s, name, text, "");
    if (!s.IsSaving())
        cursor = text.empty() ? nullptr : UIHooks().FindCursorSpec(text.c_str());
    return ok;
}
