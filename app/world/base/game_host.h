#pragma once
// What the world code below the game engine asks of it: the player's settings, the display,
// the saves and the game's state. The answers without a game engine are the quiet ones the
// callers took when they found none.
#include "engine/core/rect.h"

#include <string>

class Registry;
class VornFileMgr;

class GameHost {
public:
    virtual ~GameHost() = default;

    // A game engine runs.
    virtual bool HasGame() const { return false; }
    virtual Registry* GetRegistry() const { return nullptr; }
    virtual VornFileMgr* GetArchiveMgr() const { return nullptr; }
    virtual char GetLanguage() const { return 'E'; }
    virtual std::string GetString(const char* /*section*/, const char* /*key*/) const {
        return std::string();
    }
    virtual std::string AddSearchPath(const char* /*text*/, bool /*primary*/) {
        return std::string();
    }
    virtual void SetCurrentDisc(int /*disc*/, bool /*flag*/) {}

    virtual void SetMousePos(GPoint /*point*/) {}
    // The buttons and modifiers held; poll asks the keyboard itself.
    virtual int GetInputFlags(bool /*poll*/) const { return 0; }
    virtual void FlushInputMessages() {}

    virtual void UpdateDisplay(int /*time*/, bool /*sendUpdate*/, bool /*flip*/) {}
    // A black screen, presented.
    virtual void ClearScreen() {}
    // The display takes the gamma the settings keep.
    virtual void ApplySettingsGamma() {}
    virtual void RedrawAll() {}
    virtual void RequestFullRedraws(int /*count*/) {}
    virtual void SkipFrames(int /*count*/) {}
    // The sounds playing stop where they are, and sounds started from now on wait, until the
    // first frame drawn after skipped ones.
    virtual void PauseSoundsForLoad() {}
    virtual bool IsIncrementalRendering() const { return false; }
    virtual void SetIncrementalRendering(bool /*on*/, bool /*save*/) {}
    // The previous setting.
    virtual bool SetIgnoreSceneChanged(bool /*on*/) { return false; }

    virtual bool SaveGame(const std::string& /*file*/, const std::string& /*description*/,
                          bool /*binary*/, int /*cardTimeBlock*/) {
        return false;
    }
    virtual void LoadGameDeferred(const std::string& /*file*/) {}
    virtual void RequestRestart() {}
    // Starts the application's running game (once).
    virtual void StartGame() {}
    // False without an application to close.
    virtual bool Quit(bool /*closing*/, bool /*fast*/) { return false; }

    // Without a game state the game counts as idle and in no action.
    virtual bool IsGameIdle() const { return true; }
    virtual bool IsInAction() const { return false; }
    virtual bool IsSkipping() const { return false; }
    virtual bool IsPlayingMovie() const { return false; }
};

// Null restores the quiet host.
void InstallGameHost(GameHost* host);
GameHost& GetGameHost();
