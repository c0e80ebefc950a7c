#pragma once
// A button with two looks that swap on every click; `mDown` tells which one shows.
#include "app/ui/button.h"

class GPersistState;

class ToggleButton : public Button {
    G_DECLARE_RUNTIME_CLASS()
    explicit ToggleButton(bool toggled = false);
    explicit ToggleButton(BroadcastTarget::LoadPath path);
    ~ToggleButton() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Toggle();
    bool OnLButtonUp(GPoint point) override;

    bool mDown = true;
};
