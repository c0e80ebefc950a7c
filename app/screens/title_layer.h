#pragma once
// The start screen: the "title" picture with intro, play, restore and quit. Its first show
// plays the maker's logo with the pointer hidden, then the title music; play starts a new game
// and quit ends the program. Intro and restore are not offered in this build.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

class Button;
class HideCursor;

class TitleLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum Code : int {
        kIntro = 0,
        kPlay = 1,
        kRestore = 2,
        kQuit = 3,
        kLogoOver = 4,
        kIntroOver = 5
    };
    enum Mode : int {
        kIdle = 0,
        kBeforeIntro = 1,
        kChainedIntro = 2,
        kLogo = 3,
        kIntroFromButton = 4
    };
    static constexpr const char* kPicture = "title";
    static constexpr const char* kLogoMovie = "Varnok.avi";
    static constexpr const char* kIntroMovie = "Intro.bik";
    static constexpr const char* kTheme = "TitleTheme";

    TitleLayer();
    explicit TitleLayer(BroadcastTarget::LoadPath path);
    ~TitleLayer() override;

    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mMode = kIdle;
    std::unique_ptr<HideCursor> mHider;
    std::vector<Button*> mpButtons;

private:
    void FitToScreen();
    void PlayMovie(const char* name, int code);
    void ContinueTheme();
    bool mLocked = false;
};
