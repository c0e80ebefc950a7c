/*
 * Gives the answers the world gets while no screens are installed: null for pointers, zero for the
 * card time, false for most requests, and empty bodies for the rest. Installing and getting share
 * one hook slot, so callers reach the installed object's overrides through virtual calls.
 */
#include "app/world/base/game_screen_hooks.h"

#include "engine/core/callback.h"
#include "engine/core/hook_slot.h"

ParentControl* GameScreenHooks::ShowCenter(int, Control*) {
    return nullptr;
}

Control* GameScreenHooks::GetCenter(int) {
    return nullptr;
}

void GameScreenHooks::DropCenter(const Control*) {}

void GameScreenHooks::OnGameLoaded(int) {}

void GameScreenHooks::CloseVerbChooser() {}

void GameScreenHooks::SelectInventoryItem() {}

void GameScreenHooks::RebuildInventory() {}

void GameScreenHooks::LoadInventory(int, NounList&, ActionData&) {}

int GameScreenHooks::TimeBlockCardTime() {
    return 0;
}

// The maker is not called here, so no callback exists to run later; on false the caller has to go
// on by itself.
bool GameScreenHooks::ShowTimeBlockScreen(const std::function<std::unique_ptr<Callback>()>&, int,
                                          int, bool) {
    return false;
}

bool GameScreenHooks::PreloadMovie(const char*) {
    return false;
}

bool GameScreenHooks::PlayMovie(const char*, const GNotification*, bool, bool) {
    return false;
}

// Leaves ms unwritten, so it may be read only after a true answer.
bool GameScreenHooks::GetMoviePosition(int&) {
    return false;
}

bool GameScreenHooks::ExamineFingerprint(const char*) {
    return false;
}

bool GameScreenHooks::TurnLsrPage(bool) {
    return false;
}

bool GameScreenHooks::InspectItem(int) {
    return false;
}

void GameScreenHooks::UnInspectItem() {}

GameActions* GameScreenHooks::MakeGameActions() {
    return nullptr;
}

void GameScreenHooks::DeleteGameActions(GameActions*) {}

void GameScreenHooks::ToggleConsole(MiniConsole*&) {}

void GameScreenHooks::DeleteConsole(MiniConsole*&) {}

// True where the other quiet bool answers are false; neither the state nor the console pointer is
// touched.
bool GameScreenHooks::PersistConsole(GPersistState&, const char*, MiniConsole*&) {
    return true;
}

GameScreenHooks& GetGameScreenHooks() {
    return HookSlot<GameScreenHooks>::Get();
}

void InstallGameScreenHooks(GameScreenHooks* hooks) {
    HookSlot<GameScreenHooks>::Install(hooks);
}
