#include "app/world/base/caption_hooks.h"

namespace {
CaptionHooks gQuietCaptions;
CaptionHooks* gCaptions = &gQuietCaptions;
} // namespace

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
    return *gCaptions;
}

void InstallCaptionHooks(CaptionHooks* hooks) {
    gCaptions = hooks != nullptr ? hooks : &gQuietCaptions;
}
