// The screens a save, a load or a long copy shows, behind the world's save-screen hooks.
#include "app/screens/insert_disc_screen.h"
#include "app/screens/progress_bar.h"
#include "app/screens/progress_reporter.h"
#include "app/screens/save_overlays.h"
#include "app/screens/world_screen_hooks.h"
#include "app/world/base/save_screen_hooks.h"

namespace {
class GenericBarSink : public ProgressSink {
public:
    void SetTotal(int total) override { mBar.SetTotal(total); }
    void Advance(int steps) override { mBar.Advance(steps); }

private:
    GenericProgressBar mBar;
};

class ScreenSaveHooks : public SaveScreenHooks {
public:
    bool CanSaveGame(int layerType, bool interruptible, int location) override {
        return ::CanSaveGame(layerType, interruptible, location);
    }

    bool CanLoadGame(int layerType) override { return ::CanLoadGame(layerType); }

    void CloseSaveOverlays() override { ::CloseSaveOverlays(); }

    std::unique_ptr<GPersistProgress> MakeProgressReporter(bool saving) override {
        return std::make_unique<ProgressReporter>(saving);
    }

    std::unique_ptr<ProgressSink> MakeProgressBar() override {
        return std::make_unique<GenericBarSink>();
    }

    std::unique_ptr<GDiscPrompter> MakeDiscPrompter() override {
        return std::make_unique<InsertDiscScreen>();
    }
};

ScreenSaveHooks gScreenSaveHooks;
} // namespace

void FillSaveScreenHooks() {
    InstallSaveScreenHooks(&gScreenSaveHooks);
}
