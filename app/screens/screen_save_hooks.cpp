// The screens a save, a load or a long copy shows, behind the world's save-screen hooks.
#include "app/screens/insert_disc_screen.h"
#include "app/screens/progress_bar.h"
#include "app/screens/progress_reporter.h"
#include "app/screens/save_overlays.h"
#include "app/screens/world_screen_hooks.h"
#include "app/world/base/game_host.h"
#include "app/world/base/save_screen_hooks.h"
#include "engine/display/screen_grabber.h"

namespace {
// A grab given back asks the game for its full redraws and drops the input the player gave
// while it stood, as the game itself drops it.
class GameGrabHost : public GGrabHost {
public:
    void RequestFullRedraws(int count) override { GetGameHost().RequestFullRedraws(count); }
    void FlushInputMessages() override { GetGameHost().FlushInputMessages(); }
};

GameGrabHost gGrabHost;

class GenericBarSink : public ProgressSink {
public:
    void SetTotal(int total) override { mBar.SetTotal(total); }
    void Advance(int steps) override { mBar.Advance(steps); }

private:
    GenericProgressBar mBar{&gGrabHost};
};

class ScreenSaveHooks : public SaveScreenHooks {
public:
    bool CanSaveGame(int layerType, bool interruptible, int location) override {
        return ::CanSaveGame(layerType, interruptible, location);
    }

    bool CanLoadGame(int layerType) override { return ::CanLoadGame(layerType); }

    void CloseSaveOverlays() override { ::CloseSaveOverlays(); }

    std::unique_ptr<GPersistProgress> MakeProgressReporter(bool saving) override {
        return std::make_unique<ProgressReporter>(saving, &gGrabHost);
    }

    std::unique_ptr<ProgressSink> MakeProgressBar() override {
        return std::make_unique<GenericBarSink>();
    }

    std::unique_ptr<GDiscPrompter> MakeDiscPrompter() override {
        return std::make_unique<InsertDiscScreen>(&gGrabHost);
    }
};

ScreenSaveHooks gScreenSaveHooks;
} // namespace

void FillSaveScreenHooks() {
    InstallSaveScreenHooks(&gScreenSaveHooks);
}
