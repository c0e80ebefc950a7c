// The caption manager behind the world's caption hooks.
#include "app/screens/caption_mgr.h"
#include "app/screens/world_screen_hooks.h"
#include "app/world/base/caption_hooks.h"
#include "engine/core/timer.h"

namespace {
// Forwards the world's caption calls to the caption manager, which is looked up again on each
// call, so these hooks may be installed before a manager exists and outlast it. Without a manager,
// adding a caption gives handle 0 and the other actions do nothing.
class ScreenCaptions : public CaptionHooks {
public:
    bool HasCaptions() override { return GetCaptionMgr() != nullptr; }

    int AddCaptionForNoun(const std::string& text, int noun) override {
        CaptionMgr* captions = GetCaptionMgr();
        return captions != nullptr ? captions->AddCaptionForNoun(text, noun) : 0;
    }

    void SetCaptionTimeout(int handle, int ms) override {
        // The hook's callers pass only milliseconds; the clock they count on is fixed here.
        if (CaptionMgr* captions = GetCaptionMgr())
            captions->SetCaptionTimeout(handle, ms, Timer::kGameTime);
    }

    void RemoveCaption(int handle) override {
        if (CaptionMgr* captions = GetCaptionMgr())
            captions->RemoveCaption(handle);
    }

    void PreloadFontForNoun(int noun) override {
        if (CaptionMgr* captions = GetCaptionMgr())
            captions->PreloadFontForNoun(noun);
    }

    void ClearCaptions() override {
        if (CaptionMgr* captions = GetCaptionMgr())
            captions->ClearCaptions();
    }
};

// Installed by address, so it needs static storage.
ScreenCaptions gScreenCaptions;
} // namespace

void FillCaptionHooks() {
    InstallCaptionHooks(&gScreenCaptions);
}
