/*
 * Posts a button's notification again and again from the update tick while the button is down.
 * OnLButtonDown stamps the engine time and clears mRunning; OnUpdate compares the time passed
 * since the stamp with mInitDelay, or with mDelay once a post has gone out, and posts mNotify when
 * the wait is over. OnLButtonUp clears both again.
 */
#include "app/ui/hold_button.h"

#include "engine/core/game_clock.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kHoldButtonBases[] = {&Button::sRuntimeClass};
void* MakeHoldButton() {
    return new HoldButton(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass HoldButton::sRuntimeClass("HoldButton", 1, sizeof(HoldButton),
                                        GRuntimeClass::kDefaultOrder, &MakeHoldButton,
                                        &HoldButton::PersistMembers, nullptr, 1, kHoldButtonBases,
                                        &DeleteInstance<HoldButton>);

HoldButton::HoldButton() {
    sRuntimeClass.AddInstance(this);
}

HoldButton::HoldButton(int initDelay, int delay) : mInitDelay(initDelay), mDelay(delay) {
    sRuntimeClass.AddInstance(this);
}

HoldButton::HoldButton(BroadcastTarget::LoadPath path) : Button(path) {
    sRuntimeClass.AddInstance(this);
}

HoldButton::~HoldButton() {
    sRuntimeClass.RemoveInstance(this);
}

bool HoldButton::OnLButtonDown(GPoint point) {
    if (!Button::OnLButtonDown(point))
        return false;
    mLastUpdate = EngineTime();
    mRunning = false;
    return true;
}

bool HoldButton::OnLButtonUp(GPoint point) {
    if (!Button::OnLButtonUp(point))
        return false;
    mLastUpdate = 0;
    mRunning = false;
    return true;
}

void HoldButton::OnUpdate(int time) {
    if (mMode != kPressed && mMode != kPressedOutside)
        return;
    // The subtraction is unsigned so that it stays right when the clock passes the int limit. With
    // the default delays of 500 and 0, a press stamped 1000 posts at the first update from 1500
    // on, then at each update.
    const unsigned elapsed = static_cast<unsigned>(time) - static_cast<unsigned>(mLastUpdate);
    const unsigned wait = static_cast<unsigned>(mRunning ? mDelay : mInitDelay);
    if (elapsed < wait)
        return;
    mRunning = true;
    // The new wait counts from this update, so a late update causes one post and no burst to catch
    // up.
    mLastUpdate = time;
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(mNotify);
}

bool HoldButton::PersistMembers(void* object, GPersistState& s, int) {
    auto* b = static_cast<HoldButton*>(object);
    // In the lines below, the call stands before "&& ok", so a failed member does not skip the
    // ones after it.
    bool ok = PersistInt(s, "mLastUpdate", b->mLastUpdate, 0);
    ok = PersistInt(s, "mInitDelay", b->mInitDelay, 500) && ok;
    ok = PersistInt(s, "mDelay", b->mDelay, 0) && ok;
    ok = PersistBool(s, "mRunning", b->mRunning, false) && ok;
    // The press that kept it posting ended with the load.
    if (!s.IsSaving())
        b->mRunning = false;
    return ok;
}
