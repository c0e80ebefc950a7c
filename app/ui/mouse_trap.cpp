/*
 * Turns mouse releases, and key presses if asked, into a notification posted to a target. The
 * button-up handlers in the header all end in Release, which calls Report unless the point lies on
 * the ignored control, while OnKeyDown calls Report directly. Neither the target nor the ignored
 * control is owned.
 */
#include "app/ui/mouse_trap.h"

#include "app/ui/ui_seams.h"
#include "engine/core/notify.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kMouseTrapBases[] = {&Control::sRuntimeClass};
void* MakeMouseTrap() {
    return new MouseTrap(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass MouseTrap::sRuntimeClass("MouseTrap", 2, sizeof(MouseTrap),
                                       GRuntimeClass::kDefaultOrder, &MakeMouseTrap,
                                       &MouseTrap::PersistMembers, nullptr, 1, kMouseTrapBases,
                                       &DeleteInstance<MouseTrap>);

MouseTrap::MouseTrap(GNotifyTarget* target, GPoint origin, GSize size, Control* ignore,
                     bool trapKeys)
    : Control(GRect(origin, size)), mIgnore(ignore), mTarget(target), mTrapKeys(trapKeys ? 1 : 0) {
    sRuntimeClass.AddInstance(this);
    SetCursor(FindCursor(""));
}

MouseTrap::MouseTrap(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

MouseTrap::~MouseTrap() {
    Show(false);
    sRuntimeClass.RemoveInstance(this);
}

void MouseTrap::Report() {
    if (Ventrix* engine = GetEngine(); engine != nullptr && mTarget != nullptr)
        engine->PostNotify(GNotification(mTarget, kReportCode));
}

// A release over the ignored control sends no report but is still swallowed. Without an ignored
// control, each release reports.
bool MouseTrap::Release(GPoint point) {
    if (mIgnore == nullptr || !mIgnore->ContainsPoint(point))
        Report();
    return true;
}

// With mTrapKeys at 0 the key is returned as unhandled, so other controls can have it.
bool MouseTrap::OnKeyDown(int, int) {
    if (mTrapKeys != 0)
        Report();
    return mTrapKeys != 0;
}

bool MouseTrap::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<MouseTrap*>(object);
    bool ok = PersistPointer(s, "mIgnore", t->mIgnore);
    ok = PersistPointer(s, "mTarget", t->mTarget) && ok;
    ok = PersistInt(s, "mTrapKeys", t->mTrapKeys, 0) && ok;
    return ok;
}
