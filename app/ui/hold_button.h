#pragma once
// A button that repeats its notification while held: first after an initial delay, then
// after every repeat delay (0: every update).
#include "app/ui/button.h"

class GPersistState;

class HoldButton : public Button {
    G_DECLARE_RUNTIME_CLASS()
    HoldButton();
    HoldButton(int initDelay, int delay);
    explicit HoldButton(BroadcastTarget::LoadPath path);
    ~HoldButton() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool OnLButtonDown(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    void OnUpdate(int time) override;

    int mLastUpdate = 0;
    int mInitDelay = 500;
    int mDelay = 0;
    bool mRunning = false;
};
