#include "app/ui/hold_button.h"

#include "engine/core/game_clock.h"
#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kBases[] = {&Button::sRuntimeClass};
}

GRuntimeClass HoldButton::sRuntimeClass("HoldButton", 1, sizeof(HoldButton),
                                        GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                        kBases);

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
    const unsigned elapsed = static_cast<unsigned>(time) - static_cast<unsigned>(mLastUpdate);
    const unsigned wait = static_cast<unsigned>(mRunning ? mDelay : mInitDelay);
    if (elapsed < wait)
        return;
    mRunning = true;
    mLastUpdate = time;
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(mNotify);
}
