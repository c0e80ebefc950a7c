#pragma once
// The death screen: a full-screen picture with retry, restore (not offered) and quit. Each
// time it is opened the location's "Restart$" and the scene's "restart" run and the death
// music plays once.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <vector>

class Button;

class DeathLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum : int { kRetry = 0, kRestore = 1, kQuit = 2 };
    static constexpr const char* kPicture = "deathscreen";
    static constexpr const char* kTrack = "TempleDeathTag.STK";

    DeathLayer();
    explicit DeathLayer(BroadcastTarget::LoadPath path);
    ~DeathLayer() override;

    void Push(int pauseMode) override;
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) override;
    void OnMessage(int id) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    void Notify(int code) override;
    // The picture stretched to the screen and each button's centre at its relative place.
    void FitToScreen();
    static bool PersistMembers(void* object, GPersistState& state, int version);
    bool IsRestartPending() const { return mRestartPending; }
    // How often the death's scripts and music were started.
    int GetRestartCount() const { return mRestarts; }

    std::vector<Button*> mButtons;

private:
    void DropPicture();
    // Set by a push, taken by the first time on top after it.
    bool mRestartPending = false;
    // The picture is held while the screen is on top.
    bool mLocked = false;
    int mRestarts = 0;
};
