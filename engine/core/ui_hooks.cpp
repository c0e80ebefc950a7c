/*
 * Forwards the engine's interface calls to the GUIHooks object that HookSlot holds, asking for it
 * anew on each call, and wraps new time and state messages in a RefHolder.
 */
#include "engine/core/ui_hooks.h"

#include "engine/core/hook_slot.h"

GRect gCurrentScreenRect;

void InstallUIHooks(GUIHooks* hooks) {
    HookSlot<GUIHooks>::Install(hooks);
}

GUIHooks& UIHooks() {
    return HookSlot<GUIHooks>::Get();
}

ParentControl* GetCurrentLayer() {
    return UIHooks().GetCurrentLayer();
}

RefHolder<UIMessage> CreateTimeMessage(int id, int time) {
    return RefHolder<UIMessage>(new UITimeMessage(id, time));
}

RefHolder<UIMessage> CreateStateMessage(int code) {
    return RefHolder<UIMessage>(new UIStateMessage(kMsgStateChange, code));
}

void SendUIMessage(const RefHolder<UIMessage>& message) {
    UIHooks().SendUIMessage(message);
}

bool HasApp() {
    return UIHooks().HasApp();
}
