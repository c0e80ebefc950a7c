/*
 * Switches a button between two looks by exchanging the sprites its base class uses. Toggle
 * changes the sprites and mDown together so that they stay in step, and a release calls it before
 * Button does its own handling.
 */
#include "app/ui/toggle_button.h"

#include "engine/storage/member_persist.h"

#include <utility>

namespace {
GRuntimeClass* const kToggleButtonBases[] = {&Button::sRuntimeClass};
void* MakeToggleButton() {
    return new ToggleButton(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass ToggleButton::sRuntimeClass("ToggleButton", 1, sizeof(ToggleButton),
                                          GRuntimeClass::kDefaultOrder, &MakeToggleButton,
                                          &ToggleButton::PersistMembers, nullptr, 1,
                                          kToggleButtonBases, &DeleteInstance<ToggleButton>);

ToggleButton::ToggleButton(bool toggled) {
    sRuntimeClass.AddInstance(this);
    // mDown starts as true, so a button built with toggled set begins with it false.
    if (toggled)
        Toggle();
}

ToggleButton::ToggleButton(BroadcastTarget::LoadPath path) : Button(path) {
    sRuntimeClass.AddInstance(this);
}

ToggleButton::~ToggleButton() {
    sRuntimeClass.RemoveInstance(this);
}

void ToggleButton::Toggle() {
    std::swap(mUpSprite, mDownSprite);
    mDown = !mDown;
}

bool ToggleButton::OnLButtonUp(GPoint point) {
    // The mode is tested before Button's handler runs, while it still tells how the button was
    // held.
    if (mMode == kPressed || mMode == kPressedOutside)
        Toggle();
    return Button::OnLButtonUp(point);
}

bool ToggleButton::PersistMembers(void* object, GPersistState& s, int) {
    return PersistBool(s, "mDown", static_cast<ToggleButton*>(object)->mDown, true);
}
