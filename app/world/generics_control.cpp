// Script commands of game control: saving, loading, quitting, restarting and the search paths.
#include "app/world/app.h"
#include "app/world/game_engine.h"
#include "app/world/game_screen_hooks.h"
#include "app/world/game_state.h"
#include "app/world/generics.h"

#include <string>

namespace {
// A save needs a game at rest: one written during an action could not play it on.
int Save(const char* file, const char* description, bool binary) {
    App* app = GetApp();
    GameEngine* game = GetGameEngine();
    if (game == nullptr || file == nullptr || *file == '\0' ||
        (app != nullptr && app->mGameState != nullptr && !app->mGameState->IsIdle()))
        return 1;
    // Saved over the time-block screen, the save shows that screen's card and is named by the
    // time block the card announces, not the one the game is leaving.
    const int cardTimeBlock = GetGameScreenHooks().TimeBlockCardTime();
    return game->SaveGame(file, description != nullptr ? description : "", binary, cardTimeBlock)
               ? 0
               : 1;
}

int QuitApp(bool closing, bool fast) {
    App* app = GetApp();
    if (app == nullptr)
        return 1;
    app->Quit(closing, fast);
    return 0;
}
} // namespace

int Generics::SaveGame(const char* file, const char* description) {
    return Save(file, description, true);
}

int Generics::SaveGameBinary(const char* file, const char* description) {
    return Save(file, description, true);
}

int Generics::SaveGameText(const char* file, const char* description) {
    return Save(file, description, false);
}

int Generics::LoadGame(const char* file) {
    GameEngine* game = GetGameEngine();
    if (game == nullptr || file == nullptr || *file == '\0')
        return 1;
    game->LoadGameDeferred(file);
    return 0;
}

int Generics::RestartTQ5() {
    GameEngine* game = GetGameEngine();
    if (game == nullptr)
        return 1;
    game->RequestRestart();
    return 0;
}

int Generics::QuitGame() {
    return QuitApp(false, false);
}

// A forced quit closes without the player's question: where the game's view stands the close
// is taken back at once and the game goes on; anywhere else the window closes.
int Generics::ForceQuitGame() {
    return QuitApp(true, false);
}

int Generics::TitleScreen() {
    return QuitApp(true, true);
}

int Generics::RefreshScreen() {
    GameEngine* game = GetGameEngine();
    if (game == nullptr)
        return 1;
    game->RedrawAll();
    return 0;
}

int Generics::NeedDiscResources(int disc) {
    GameEngine* game = GetGameEngine();
    if (game == nullptr)
        return 1;
    game->SetCurrentDisc(disc, false);
    return 0;
}

int Generics::AddPath(const char* paths) {
    GameEngine* game = GetGameEngine();
    if (game == nullptr || paths == nullptr)
        return 1;
    const std::string invalid = game->AddSearchPath(paths, false);
    if (!invalid.empty())
        game->LogError("AddPath: invalid search path entries: %s", invalid.c_str());
    return 0;
}
