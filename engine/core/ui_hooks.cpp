#include "engine/core/ui_hooks.h"

namespace {
GUIHooks gDefaultHooks;
GUIHooks* gHooks = &gDefaultHooks;
} // namespace

GRect gCurrentScreenRect;

void InstallUIHooks(GUIHooks* hooks) {
    gHooks = hooks != nullptr ? hooks : &gDefaultHooks;
}

GUIHooks& UIHooks() {
    return *gHooks;
}

ParentControl* GetCurrentLayer() {
    return gHooks->GetCurrentLayer();
}

RefHolder<UIMessage> CreateTimeMessage(int id, int time) {
    return RefHolder<UIMessage>(new UITimeMessage(id, time));
}

RefHolder<UIMessage> CreateStateMessage(int code) {
    return RefHolder<UIMessage>(new UIStateMessage(kMsgStateChange, code));
}

void SendUIMessage(const RefHolder<UIMessage>& message) {
    gHooks->SendUIMessage(message);
}

bool HasApp() {
    return gHooks->HasApp();
}
