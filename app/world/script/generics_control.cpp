// Script commands of game control: saving, loading, quitting, restarting and the search paths.
#include "app/world/base/game_host.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "engine/core/ventrix.h"

#include <string>

namespace {
// A save needs a game at rest: one written during an action could not play it on.
int Save(const char* file, const char* description, bool binary) {
    GameHost& game = GetGameHost();
    if (!game.HasGame() || file == nullptr || *file == '\0' || !game.IsGameIdle())
        return 1;
    // Saved over the time-block screen, the save shows that screen's card and is named by the
    // time block the card announces, not the one the game is leaving.
    const int cardTimeBlock = GetGameScreenHooks().TimeBlockCardTime();
    return game.SaveGame(file, description != nullptr ? description : "", binary, cardTimeBlock)
               ? 0
               : 1;
}

int QuitApp(bool closing, bool fast) {
    return GetGameHost().Quit(closing, fast) ? 0 : 1;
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
    GameHost& game = GetGameHost();
    if (!game.HasGame() || file == nullptr || *file == '\0')
        return 1;
    game.LoadGameDeferred(file);
    return 0;
}

int Generics::RestartTQ5() {
    GameHost& game = GetGameHost();
    if (!game.HasGame())
        return 1;
    game.RequestRestart();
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
    GameHost& game = GetGameHost();
    if (!game.HasGame())
        return 1;
    game.RedrawAll();
    return 0;
}

int Generics::NeedDiscResources(int disc) {
    GameHost& game = GetGameHost();
    if (!game.HasGame())
        return 1;
    game.SetCurrentDisc(disc, false);
    return 0;
}

int Generics::AddPath(const char* paths) {
    GameHost& game = GetGameHost();
    Ventrix* engine = GetEngine();
    if (!game.HasGame() || engine == nullptr || paths == nullptr)
        return 1;
    const std::string invalid = game.AddSearchPath(paths, false);
    if (!invalid.empty())
        engine->LogError("AddPath: invalid search path entries: %s", invalid.c_str());
    return 0;
}
