#pragma once
// The application object: one slot per manager, reached program-wide through GetApp. Slots of
// managers the game does not build yet stay null; the stages fill the second group in later.
#include "engine/core/rect.h"

class ActionMgr;
class Animator;
class CallbackMgr;
class CameraAngleMgr;
class CursorMgr;
class DialogueMgr;
class FlagMgr;
class GameAnimWorld;
class GameCamera;
class GameState;
class GameUIHooks;
class Generics;
class InterfaceMgr;
class LayerMgr;
class MiniConsole;
class ReportMgr;
class ScoreMgr;
class SoundTrackMgr;
class StageMgr;
class StaticConfig;
class VexilEngine;

class App {
public:
    // Creates the first managers (interface, layers, game state, generics) and the layers;
    // the report manager and the static configuration stay the engine object's.
    App(ReportMgr* reportMgr, StaticConfig* staticConfig);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    ActionMgr* mActionMgr = nullptr;
    Animator* mAnimator = nullptr;
    CallbackMgr* mCallbackMgr = nullptr;
    GameCamera* mCamera = nullptr;
    CameraAngleMgr* mCameraAngleMgr = nullptr;
    CursorMgr* mCursorMgr = nullptr;
    DialogueMgr* mDialogueMgr = nullptr;
    FlagMgr* mFlagMgr = nullptr;
    GameState* mGameState = nullptr;
    Generics* mGenerics = nullptr;
    InterfaceMgr* mInterfaceMgr = nullptr;
    LayerMgr* mLayerMgr = nullptr;
    MiniConsole* mMiniConsole = nullptr;
    ReportMgr* mReportMgr = nullptr;
    ScoreMgr* mScoreMgr = nullptr;
    VexilEngine* mVexilEngine = nullptr;
    SoundTrackMgr* mSoundTrackMgr = nullptr;
    StageMgr* mStageMgr = nullptr;
    StaticConfig* mStaticConfig = nullptr;

private:
    // The engine's hooks into the interface, for as long as the application lives.
    GameUIHooks* mUIHooks = nullptr;
    // The animation code's view of the game, installed while the application lives.
    GameAnimWorld* mAnimWorld = nullptr;
    friend GameUIHooks* GetGameUIHooks();
};

// The one application object; null before it is made and after it is gone.
App* GetApp();
bool HasInterfaceMgr();
bool HasStage();
SoundTrackMgr* GetSoundTrackMgr();
DialogueMgr* GetDialogueMgr();
// The engine's hooks into the interface (dirty region, sprites); null without an application.
GameUIHooks* GetGameUIHooks();
