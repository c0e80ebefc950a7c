#include "app/ui/toggle_button.h"

#include <utility>

namespace {
GRuntimeClass* const kBases[] = {&Button::sRuntimeClass};
}

GRuntimeClass ToggleButton::sRuntimeClass("ToggleButton", 1, sizeof(ToggleButton),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          1, kBases);

ToggleButton::ToggleButton(bool toggled) {
    sRuntimeClass.AddInstance(this);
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
    if (mMode == kPressed || mMode == kPressedOutside)
        Toggle();
    return Button::OnLButtonUp(point);
}
