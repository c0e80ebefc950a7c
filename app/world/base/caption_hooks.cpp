/*
 * Supplies caption answers that show nothing and always hand out handle 0, and passes installation
 * and lookup of the real ones to a shared hook slot.
 */
#include "app/world/base/caption_hooks.h"

#include "engine/core/hook_slot.h"

bool CaptionHooks::HasCaptions() {
    return false;
}

int CaptionHooks::AddCaptionForNoun(const std::string&, int) {
    return 0;
}

void CaptionHooks::SetCaptionTimeout(int, int) {}

void CaptionHooks::RemoveCaption(int) {}

void CaptionHooks::PreloadFontForNoun(int) {}

void CaptionHooks::ClearCaptions() {}

CaptionHooks& GetCaptionHooks() {
    return HookSlot<CaptionHooks>::Get();
}

void InstallCaptionHooks(CaptionHooks* hooks) {
    HookSlot<CaptionHooks>::Install(hooks);
}
