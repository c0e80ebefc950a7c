#include "app/world/game/game_ui_services.h"

#include "app/ui/ui_game_hooks.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/event_handler.h"

namespace {

// Asks the application and the engine object of the moment: either may be missing (an
// application made without an engine object, the engine object between two applications), and
// what is missing answers as the toolkit does alone.
class GameUIServices : public UIGameHooks {
public:
    bool HasApp() override { return GetApp() != nullptr; }

    InterfaceMgr* GetInterfaceMgr() override {
        App* app = GetApp();
        return app != nullptr ? app->mInterfaceMgr : nullptr;
    }

    LayerMgr* GetLayerMgr() override {
        App* app = GetApp();
        return app != nullptr ? app->mLayerMgr : nullptr;
    }

    CursorMgr* GetCursorMgr() override {
        App* app = GetApp();
        return app != nullptr ? app->mCursorMgr : nullptr;
    }

    void UpdateDisplay(int time, bool sendUpdate, bool flip) override {
        if (GameEngine* game = GetGameEngine())
            game->UpdateDisplay(time, sendUpdate, flip);
    }

    void CaptureMouse(bool capture) override {
        if (GameEngine* game = GetGameEngine())
            game->CaptureMouse(capture);
    }

    bool IsForeground() override {
        GameEngine* game = GetGameEngine();
        return game != nullptr && game->IsForeground();
    }

    void SetMousePos(GPoint point) override {
        if (GameEngine* game = GetGameEngine())
            game->SetMousePos(point);
        else
            UIGameHooks::SetMousePos(point);
    }

    void ResetInputState() override {
        if (GameEngine* game = GetGameEngine())
            game->ResetInputState();
    }

    bool IsMouseSmoothingEnabled() override {
        if (const GameEngine* game = GetGameEngine())
            return game->IsMouseSmoothingEnabled();
        return UIGameHooks::IsMouseSmoothingEnabled();
    }

    void EnableMouseSmoothing(bool enabled) override {
        if (GameEngine* game = GetGameEngine())
            game->EnableMouseSmoothing(enabled);
        else
            UIGameHooks::EnableMouseSmoothing(enabled);
    }

    std::string GetString(const char* section, const char* key) override {
        GameEngine* game = GetGameEngine();
        return game != nullptr ? game->GetString(section, key)
                               : UIGameHooks::GetString(section, key);
    }

    int GetGameInputFlags(bool poll) override { return ::GetGameInputFlags(poll); }

    void TakeScreenShot() override {
        if (App* app = GetApp(); app != nullptr && app->mGenerics != nullptr)
            (::GetGameInputFlags(false) & kButtonShift) != 0 ? app->mGenerics->ScreenShotFront()
                                                             : app->mGenerics->ScreenShot();
    }

    ParentControl* MakeKeyTranslator() override { return new UITranslator(); }

    void RunScriptCommand(const char* name, const char* text) override {
        if (App* app = GetApp(); app != nullptr && app->mVexilEngine != nullptr)
            app->mVexilEngine->RunCommand(name, text);
    }

    void PauseSoundTracks(SoundTrackPauseCookie& cookie, int typeMask, int mode) override {
        if (SoundTrackMgr* tracks = GetSoundTrackMgr())
            tracks->PauseTracks(cookie, typeMask, mode);
    }

    void ResumeSoundTracks(SoundTrackPauseCookie& cookie) override {
        if (SoundTrackMgr* tracks = GetSoundTrackMgr())
            tracks->ResumeTracks(cookie);
    }

    void StopAllSoundTracks() override {
        if (SoundTrackMgr* tracks = GetSoundTrackMgr())
            tracks->StopAllSoundTracks();
    }
};

GameUIServices gGameUIServices;

} // namespace

void InstallGameUIServices() {
    InstallUIGameHooks(&gGameUIServices);
}

void UninstallGameUIServices() {
    InstallUIGameHooks(nullptr);
}
