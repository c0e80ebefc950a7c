#pragma once
// What the toolkit asks of the running game: its managers, the engine object's display, mouse
// and input, the menus' scripts and the sound tracks a pushed layer pauses. The game installs
// its answers with the application; without them (tools, tests of the stock controls) each
// answer is the one the toolkit gives when no application and no engine object exist.
#include "engine/core/rect.h"

#include <string>

class CursorMgr;
class InterfaceMgr;
class LayerMgr;
class ParentControl;
class SoundTrackPauseCookie;

class UIGameHooks {
public:
    virtual ~UIGameHooks() = default;

    // ---- the application ----
    virtual bool HasApp() { return false; }
    virtual InterfaceMgr* GetInterfaceMgr() { return nullptr; }
    virtual LayerMgr* GetLayerMgr() { return nullptr; }
    virtual CursorMgr* GetCursorMgr() { return nullptr; }

    // ---- the engine object ----
    virtual void UpdateDisplay(int, bool, bool) {}
    virtual void CaptureMouse(bool) {}
    virtual bool IsForeground() { return false; }
    // Without the engine object the pointer itself moves.
    virtual void SetMousePos(GPoint point);
    virtual void ResetInputState() {}
    // Without the engine object the switch is kept with the toolkit.
    virtual bool IsMouseSmoothingEnabled();
    virtual void EnableMouseSmoothing(bool enabled);
    // The text of a key in the game's strings; the key itself when there is none.
    virtual std::string GetString(const char*, const char* key) { return key ? key : ""; }
    virtual int GetGameInputFlags(bool) { return 0; }
    // The screen shot key (with shift, only the front buffer).
    virtual void TakeScreenShot() {}
    // The control that turns the player's interface keys into the game's actions.
    virtual ParentControl* MakeKeyTranslator() { return nullptr; }

    // ---- scripts and sound tracks ----
    virtual void RunScriptCommand(const char*, const char*) {}
    virtual void PauseSoundTracks(SoundTrackPauseCookie&, int, int) {}
    virtual void ResumeSoundTracks(SoundTrackPauseCookie&) {}
    virtual void StopAllSoundTracks() {}
};

// Null puts the quiet answers back.
void InstallUIGameHooks(UIGameHooks* hooks);
UIGameHooks& UIGame();
