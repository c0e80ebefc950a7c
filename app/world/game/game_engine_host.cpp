/*
 * Passes the world code's questions and requests on to the game engine, the application or the
 * application's game state. Each method looks its target up anew at every call and keeps no
 * pointer, so no order of calls is needed and an engine that is replaced or gone is noticed at
 * once. With no target, a request is dropped and a question gets a neutral answer: null, zero,
 * false, an empty string or the base class's own reply. The one object is reached through the
 * accessor at the end, as its base type.
 */
#include "app/world/game/game_engine_host.h"

#include "app/world/base/game_host.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"

namespace {

// Two steps can fail here, no application or an application without a game state, and both come
// out as null, so the callers below test one pointer.
const GameState* States() {
    const App* app = GetApp();
    return app != nullptr ? app->mGameState : nullptr;
}

class GameEngineHost final : public GameHost {
public:
    bool HasGame() const override { return GetGameEngine() != nullptr; }
    Registry* GetRegistry() const override {
        const GameEngine* game = GetGameEngine();
        return game != nullptr ? game->GetRegistry() : nullptr;
    }
    VornFileMgr* GetArchiveMgr() const override {
        const GameEngine* game = GetGameEngine();
        return game != nullptr ? game->GetArchiveMgr() : nullptr;
    }
    char GetLanguage() const override {
        const GameEngine* game = GetGameEngine();
        // The base class is named outright: a plain GetLanguage() would call this override again
        // and never end.
        return game != nullptr ? game->GetLanguage() : GameHost::GetLanguage();
    }
    std::string GetString(const char* section, const char* key) const override {
        const GameEngine* game = GetGameEngine();
        // The text comes back by value, so the caller's copy outlives the engine. An empty result
        // does not tell whether an engine was there.
        return game != nullptr ? game->GetString(section, key) : std::string();
    }
    std::string AddSearchPath(const char* text, bool primary) override {
        GameEngine* game = GetGameEngine();
        return game != nullptr ? game->AddSearchPath(text, primary) : std::string();
    }
    void SetCurrentDisc(int disc, bool flag) override {
        if (GameEngine* game = GetGameEngine())
            game->SetCurrentDisc(disc, flag);
    }
    void SetMousePos(GPoint point) override {
        if (GameEngine* game = GetGameEngine())
            game->SetMousePos(point);
    }
    // No test is needed here: GetGameInputFlags looks the engine up itself and gives 0 without
    // one.
    int GetInputFlags(bool poll) const override { return GetGameInputFlags(poll); }
    void FlushInputMessages() override {
        if (GameEngine* game = GetGameEngine())
            game->FlushInputMessages();
    }
    void UpdateDisplay(int time, bool sendUpdate, bool flip) override {
        if (GameEngine* game = GetGameEngine())
            game->UpdateDisplay(time, sendUpdate, flip);
    }
    void ClearScreen() override {
        // The engine is reached through its wait screen call, with false, rather than through a
        // call of this method's name.
        if (GameEngine* game = GetGameEngine())
            game->ShowWaitScreen(false);
    }
    void ApplySettingsGamma() override {
        if (GameEngine* game = GetGameEngine())
            game->ApplySettingsGamma();
    }
    void RedrawAll() override {
        if (GameEngine* game = GetGameEngine())
            game->RedrawAll();
    }
    void RequestFullRedraws(int count) override {
        if (GameEngine* game = GetGameEngine())
            game->RequestFullRedraws(count);
    }
    void SkipFrames(int count) override {
        if (GameEngine* game = GetGameEngine())
            game->SkipFrames(count);
    }
    void PauseSoundsForLoad() override {
        if (GameEngine* game = GetGameEngine())
            game->PauseSoundsForLoad();
    }
    bool IsIncrementalRendering() const override {
        const GameEngine* game = GetGameEngine();
        return game != nullptr && game->IsIncrementalRendering();
    }
    void SetIncrementalRendering(bool on, bool save) override {
        if (GameEngine* game = GetGameEngine())
            game->SetIncrementalRendering(on, save);
    }
    bool SetIgnoreSceneChanged(bool on) override {
        GameEngine* game = GetGameEngine();
        // False has two meanings: no engine took the request, or the engine itself answered false.
        return game != nullptr && game->SetIgnoreSceneChanged(on);
    }
    bool SaveGame(const std::string& file, const std::string& description, bool binary,
                  int cardTimeBlock) override {
        GameEngine* game = GetGameEngine();
        // The test comes first, so without an engine nothing is written and the caller sees a
        // failed save.
        return game != nullptr && game->SaveGame(file, description, binary, cardTimeBlock);
    }
    void LoadGameDeferred(const std::string& file) override {
        if (GameEngine* game = GetGameEngine())
            game->LoadGameDeferred(file);
    }
    void RequestRestart() override {
        if (GameEngine* game = GetGameEngine())
            game->RequestRestart();
    }
    // Starting and quitting go to the application, so these two depend on GetApp() and not on
    // HasGame().
    void StartGame() override {
        if (App* app = GetApp())
            app->StartGame();
    }
    bool Quit(bool closing, bool fast) override {
        App* app = GetApp();
        if (app == nullptr)
            return false;
        // The result of Quit says that an application was there to take the request, not that it
        // has finished quitting.
        app->Quit(closing, fast);
        return true;
    }
    bool IsGameIdle() const override {
        const GameState* states = States();
        // The default is the reverse of the three states below: with no game state nothing is
        // running, so the game counts as idle and code waiting for idle is not held up.
        return states == nullptr || states->IsIdle();
    }
    bool IsInAction() const override {
        const GameState* states = States();
        return states != nullptr && states->IsInAction();
    }
    bool IsSkipping() const override {
        const GameState* states = States();
        return states != nullptr && states->IsSkipping();
    }
    bool IsPlayingMovie() const override {
        const GameState* states = States();
        return states != nullptr && states->IsPlayingMovie();
    }
};

// One object serves the whole program. It has no fields, so handing out a reference shares no
// state between callers.
GameEngineHost gHost;

} // namespace

GameHost& GetGameEngineHost() {
    return gHost;
}
