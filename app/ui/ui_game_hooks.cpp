#include "app/ui/ui_game_hooks.h"

#include "engine/core/hook_slot.h"
#include "engine/display/mouse_painter.h"

namespace {
// One switch for every set of hooks: the game's hooks fall back on it without an engine object.
bool gMouseSmoothingEnabled = false;
} // namespace

void UIGameHooks::SetMousePos(GPoint point) {
    GMouse::Get().SetMousePos(point);
}

bool UIGameHooks::IsMouseSmoothingEnabled() {
    return gMouseSmoothingEnabled;
}

void UIGameHooks::EnableMouseSmoothing(bool enabled) {
    gMouseSmoothingEnabled = enabled;
}

void InstallUIGameHooks(UIGameHooks* hooks) {
    HookSlot<UIGameHooks>::Install(hooks);
}

UIGameHooks& UIGame() {
    return HookSlot<UIGameHooks>::Get();
}
