#pragma once
// The application object: the root of the game's objects, one slot per manager, reached
// program-wide through GetApp. The first group of managers (what the interface and the title
// screen need) is made by the constructor, the second (what a running game needs) by
// StartGame. Slots of managers the game does not build yet stay null, and every step that
// uses one tests it. It also runs the phase hooks, decides what a close of the main window
// does and answers the quit command.
#include "app/world/base/world_roots.h"
#include "engine/core/event_handler.h"

class ActionMgr;
class Animator;
class CallbackMgr;
class CaseLogicEngine;
class GameFlagHost;
class CameraAngleMgr;
class CursorMgr;
class DialogueMgr;
class FlagMgr;
class GameActions;
class GameAnimWorld;
class Camera;
class GameDialogueWorld;
class GameState;
class GameUIHooks;
class Generics;
class GPersistState;
class InterfaceMgr;
class Layer;
class LayerMgr;
class MiniConsole;
class ReportMgr;
class ScoreMgr;
class SoundTrackMgr;
class StageMgr;
class StaticConfig;
class VexilEngine;

// Points of the application's life at which the phase hooks run.
enum AppPhase : int {
    kPhaseConstructed = 1,
    kPhaseInterfaceBuilt = 2,
    kPhaseGameStarted = 3,
    kPhaseTeardown = 4,
    kPhaseDestroyed = 5,
};

class App : public EventHandler {
    G_DECLARE_RUNTIME_CLASS()
    // The command of the quit accelerator (Ctrl+Q).
    static constexpr int kQuitCommand = 40001;

    // Creates the first group of managers; the report manager and the static configuration
    // stay the engine object's (they live for the whole run).
    App(ReportMgr* reportMgr, StaticConfig* staticConfig);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The interface manager's layers, the report manager on the global layer, the App as a
    // handler of every key that reaches the global layer; then the phase-2 hooks.
    void BuildInterface();
    // Makes and starts the second group, once.
    void StartGame();
    // Stops what the managers run, before the App is deleted.
    void Teardown();
    // Closing marks the close as asked for without the confirmation; fast closes at once.
    void Quit(bool closing, bool fast);
    // True: the main window stays open.
    bool OnClose();
    // True when the command was the App's.
    bool OnCommand(int command);
    // The console key (Shift+Ctrl and the key bound to the console).
    bool OnKeyDown(int key, int flags) override;

    using PhaseHook = void (*)();
    static void AddPhaseHook(int phase, PhaseHook function, bool once);
    static void RunPhaseHooks(int phase);
    // Forgets every hook (the engine object's end).
    static void ClearPhaseHooks();

    bool mIsClosing = false;
    bool mFastQuit = false;
    bool mMainReady = false;
    ActionMgr* mActionMgr = nullptr;
    Animator* mAnimator = nullptr;
    CallbackMgr* mCallbackMgr = nullptr;
    Camera* mCamera = nullptr;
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
    // The action system's view of the running game, from StartGame on.
    GameActions* mGameActions = nullptr;
    // The animation code's view of the game, installed while the application lives.
    GameAnimWorld* mAnimWorld = nullptr;
    // The flag manager's way into the script engine for the case conditions.
    CaseLogicEngine* mCaseLogic = nullptr;
    // The flag manager's view of the running game (ego, layers, the inventory screen).
    GameFlagHost* mFlagHost = nullptr;
    // Conversations' and dialogue lines' view of the game.
    GameDialogueWorld* mDialogueWorld = nullptr;
    friend GameUIHooks* GetGameUIHooks();
};

// The one application object; null before it is made and after it is gone.
App* GetApp();
// HasApp (the application exists) is the engine's, answered through the interface hooks.
bool HasInterfaceMgr();
bool HasReportMgr();
// The engine's hooks into the interface (dirty region, sprites); null without an application.
GameUIHooks* GetGameUIHooks();
