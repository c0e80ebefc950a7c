/*
 * Answers for a game without save screens: saving and loading are refused, closing overlays does
 * nothing, and the makers return null, which callers must expect.
 */
#include "app/world/base/save_screen_hooks.h"

#include "engine/core/hook_slot.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/persist_state.h"

bool SaveScreenHooks::CanSaveGame(int, bool, int) {
    return false;
}

bool SaveScreenHooks::CanLoadGame(int) {
    return false;
}

void SaveScreenHooks::CloseSaveOverlays() {}

std::unique_ptr<GPersistProgress> SaveScreenHooks::MakeProgressReporter(bool) {
    return nullptr;
}

// Test the result before calling SetTotal or Advance: without screens the work runs with no bar.
std::unique_ptr<ProgressSink> SaveScreenHooks::MakeProgressBar() {
    return nullptr;
}

std::unique_ptr<GDiscPrompter> SaveScreenHooks::MakeDiscPrompter() {
    return nullptr;
}

SaveScreenHooks& GetSaveScreenHooks() {
    return HookSlot<SaveScreenHooks>::Get();
}

void InstallSaveScreenHooks(SaveScreenHooks* hooks) {
    HookSlot<SaveScreenHooks>::Install(hooks);
}
