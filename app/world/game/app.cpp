#include "app/world/game/app.h"

#include "app/actions/action_mgr.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/anim/animator.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_host.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/demo/puzzle_rooms.h"
#include "app/world/game/app_world_roots.h"
#include "app/world/game/game_anim_world.h"
#include "app/world/game/game_autoscript_story.h"
#include "app/world/game/game_dialogue_world.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_engine_host.h"
#include "app/world/game/game_flag_host.h"
#include "app/world/game/game_state.h"
#include "app/world/game/game_ui_services.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/game_case_logic.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/callback.h"
#include "engine/core/report_mgr.h"
#include "engine/core/runtime_class.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"
#include "platform/os/message_queue.h"

#include <vector>

namespace {
App* gApp = nullptr;

struct PhaseHookRecord {
    int phase;
    App::PhaseHook function;
    bool once;
};

std::vector<PhaseHookRecord>& PhaseHooks() {
    static std::vector<PhaseHookRecord> hooks;
    return hooks;
}

GRuntimeClass* const kAppBases[] = {&EventHandler::sRuntimeClass};

// A manager the App keeps for its whole life: the save names it, a load finds the same one
// again (they are core objects) and the slot is never changed by a save.
template <class T> bool PersistKept(GPersistState& s, const char* name, T* slot) {
    T* loaded = slot;
    return PersistPointer(s, name, loaded);
}

} // namespace

// The application lives as long as the engine object's run: a save finds it by its serial.
// Version 8 names every manager with its class; a version 7 save wrote some slots as none,
// which read as any slot does (the App keeps its own managers). Version 9 saves the cursor
// manager's looks after it.
GRuntimeClass App::sRuntimeClass("App", 9, sizeof(App), 90, nullptr, &App::PersistMembers, nullptr,
                                 1, kAppBases);

App::App(ReportMgr* reportMgr, StaticConfig* staticConfig) {
    gApp = this;
    // The story's answers to autoscripts last exactly as long as the application.
    InstallAutoScriptStory(&GameAutoScriptStory());
    InstallAppWorldRoots();
    InstallGameHost(&GetGameEngineHost());
    InstallPuzzleRooms();
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
    mUIHooks = new GameUIHooks();
    InstallGameUIServices();
    InstallControlPersistence();

    // ---- first group, in the order the managers depend on each other ----
    // mStaticConfig: the game's tuning file, read by the engine object at start.
    mStaticConfig = staticConfig;
    // mCallbackMgr: made below with the action manager, which its callbacks serve.
    // mReportMgr: the engine object's report streams.
    mReportMgr = reportMgr;
    // mInterfaceMgr
    mInterfaceMgr = new InterfaceMgr();
    {
        // The cursor descriptions and the game's pointer, which the mouse painter draws.
        mCursorMgr = new CursorMgr(staticConfig);
        mInterfaceMgr->mCursor = new Cursor(*mCursorMgr, staticConfig);
    }
    // mLayerMgr
    mLayerMgr = new LayerMgr();
    // It lives as long as the application: a load gives it the saved layers.
    KeepAsCore(mLayerMgr);
    // mGameState
    mGameState = new GameState();
    // mGenerics
    mGenerics = new Generics();
    // It lives as long as the application: a load fills its timers, waiter and machines.
    KeepAsCore(mGenerics);
    GetActionSkipHooks().advanceTimers = [](int ms) {
        if (App* app = GetApp(); app != nullptr && app->mGenerics != nullptr)
            app->mGenerics->SetBackgroundTimersDue(ms);
    };
    // A skipped action leaves the ego at the end of the path it was walking.
    GetActionSkipHooks().finishEgoWalk = [] {
        Scene* scene = Scene::mpCurrentScene;
        SceneData* data = scene != nullptr ? scene->GetSceneData() : nullptr;
        Actor* ego = data != nullptr ? data->GetEgo() : nullptr;
        if (ActorWalker* walker = ego != nullptr ? ego->GetWalkerMgr() : nullptr)
            walker->SkipWalk();
    };
    // mVexilEngine: the script facade and its commands.
    mVexilEngine = new VexilEngine(*mGenerics);
    mGenerics->SetVexilEngine(mVexilEngine);
    // The facade lives as long as the application: a save finds it again by its serial and
    // loads its background scripts into it instead of making another.
    KeepAsCore(mVexilEngine);
    // mStageMgr: places and time blocks; no stage until the first change of place. A load finds
    // the manager again by its serial and loads the saved places into it.
    mStageMgr = new StageMgr();
    KeepAsCore(mStageMgr);
    // mSoundTrackMgr: made with the interface, on its global layers.
    // The camera and the table of the scene's named angles.
    mCameraAngleMgr = new CameraAngleMgr();
    mCamera = new Camera();
    // Both live as long as the application: a load fills them instead of making others.
    KeepAsCore(mCameraAngleMgr);
    KeepAsCore(mCamera);
    if (Ventrix* engine = GetEngine()) {
        // The animator plays the game's animations; it joins the game layer when that opens.
        mAnimator = new Animator(*engine);
        // It lives as long as the application: a save finds it again and loads its records.
        for (GRuntimeClass* cls : {&Animator::sRuntimeClass, &GNotifyTarget::sRuntimeClass,
                                   &BroadcastTarget::sRuntimeClass})
            if (GInstanceRecord* record = cls->FindInstance(mAnimator))
                record->mKind = kInstanceCore;
        mAnimWorld = new GameAnimWorld();
        InstallAnimWorld(mAnimWorld);
    }

    RunPhaseHooks(kPhaseConstructed);
}

void App::BuildInterface() {
    mInterfaceMgr->Init();
    // The global layers live as long as the application: a load finds them again, so what is
    // bound to them (background scripts) comes back bound to them.
    for (Layer* layer : {mInterfaceMgr->GetGlobalLayer(), mInterfaceMgr->GetPausingGlobalLayer()})
        KeepAsCore(layer);
    // Sound tracks run on the pausing global layer's clock and hear the save messages on the
    // global layer.
    mSoundTrackMgr =
        new SoundTrackMgr(mInterfaceMgr->GetPausingGlobalLayer(), mInterfaceMgr->GetGlobalLayer());
    // It lives as long as the application: a load finds it again and gives it the saved tracks.
    for (GRuntimeClass* cls : {&SoundTrackMgr::sRuntimeClass, &BroadcastTarget::sRuntimeClass})
        if (GInstanceRecord* record = cls->FindInstance(mSoundTrackMgr))
            record->mKind = kInstanceCore;
    if (Layer* global = mInterfaceMgr->GetGlobalLayer()) {
        // The report manager hears the global layer's messages (screen changes); as a control
        // it would take the mouse over the whole screen.
        if (mReportMgr != nullptr)
            global->AddBroadcastTarget(mReportMgr);
        // Every key that reaches the global layer reaches the App (the console key).
        global->AddEventHandler(this);
    }
    RunPhaseHooks(kPhaseInterfaceBuilt);
}

void App::StartGame() {
    if (mMainReady)
        return;
    mMainReady = true;
    // ---- second group ----
    // mActionMgr, mAnimator, mCamera, mCameraAngleMgr, mDialogueMgr, mFlagMgr, mScoreMgr:
    // each made and started here by its own code, in that order.
    {
        // The action manager, the running game as the actions see it, and the callback
        // manager through which a finished chat reopens the verb chooser. The action manager
        // lives as long as the application: a load fills it instead of making another.
        if (mCallbackMgr == nullptr) {
            mCallbackMgr = new CallbackMgr();
            for (GRuntimeClass* cls : {&CallbackMgr::sRuntimeClass, &GNotifyTarget::sRuntimeClass})
                if (GInstanceRecord* record = cls->FindInstance(mCallbackMgr))
                    record->mKind = kInstanceCore;
        }
        mGameActions = GetGameScreenHooks().MakeGameActions();
        mActionMgr = new ActionMgr();
        for (GRuntimeClass* cls : {&ActionMgr::sRuntimeClass, &GNotifyTarget::sRuntimeClass})
            if (GInstanceRecord* record = cls->FindInstance(mActionMgr))
                record->mKind = kInstanceCore;
    }
    {
        // mDialogueMgr: runs of spoken lines and the used topics. It hears the stage's unload
        // on the global layer and answers the flag manager's topic questions (through the
        // flag host). It lives as long as the application: a load fills it instead of making
        // another.
        GameEngine* game = GetGameEngine();
        mDialogueMgr = new DialogueMgr(game != nullptr ? game->GetLanguage() : 'E');
        for (GRuntimeClass* cls : {&DialogueMgr::sRuntimeClass, &BroadcastTarget::sRuntimeClass})
            if (GInstanceRecord* record = cls->FindInstance(mDialogueMgr))
                record->mKind = kInstanceCore;
        mDialogueWorld = new GameDialogueWorld();
        SetDialogueWorld(mDialogueWorld);
        if (Layer* global = mInterfaceMgr->GetGlobalLayer())
            global->AddBroadcastTarget(mDialogueMgr);
    }
    {
        // mFlagMgr: the story state, and the case conditions compiled by the script engine.
        // It lives as long as the application: a load fills it instead of making another.
        mFlagMgr = new FlagMgr();
        KeepAsCore(mFlagMgr);
        mFlagHost = new GameFlagHost();
        mFlagMgr->SetHost(mFlagHost);
        if (mVexilEngine != nullptr) {
            mCaseLogic = new GameCaseLogic(*mVexilEngine);
            mFlagMgr->SetCaseLogicEngine(mCaseLogic);
        }
    }
    {
        // mScoreMgr: the score, kept through saves.
        mScoreMgr = new ScoreMgr(mStaticConfig);
        KeepAsCore(mScoreMgr);
    }
    // The camera takes the player's glide setting and the engine camera's view, over the
    // whole screen.
    if (mCamera != nullptr)
        mCamera->Start();
    if (GameEngine* game = GetGameEngine())
        if (Registry* settings = game->GetRegistry())
            settings->IncrementRunCount();
    RunPhaseHooks(kPhaseGameStarted);
}

void App::Teardown() {
    // What the managers run stops in an order that leaves nothing calling what already
    // stopped; each step only for a manager that exists.
    if (mAnimator != nullptr)
        mAnimator->Shutdown();
    if (mCamera != nullptr)
        mCamera->Stop();
    if (mStageMgr != nullptr)
        mStageMgr->Shutdown();
    if (mSoundTrackMgr != nullptr)
        mSoundTrackMgr->StopAllSoundTracks();
    if (mVexilEngine != nullptr)
        mVexilEngine->StopAllScripts();
    if (mGenerics != nullptr)
        mGenerics->ClearTimers();
    if (mActionMgr != nullptr)
        mActionMgr->DropLocks();
    if (mReportMgr != nullptr) {
        mReportMgr->CloseStreams();
        // The report manager is the engine object's: it leaves the global layer with the App.
        if (mInterfaceMgr != nullptr && mInterfaceMgr->GetGlobalLayer() != nullptr)
            mInterfaceMgr->GetGlobalLayer()->RemoveBroadcastTarget(mReportMgr);
    }
    RunPhaseHooks(kPhaseTeardown);
}

App::~App() {
    RunPhaseHooks(kPhaseDestroyed);
    if (mReportMgr != nullptr && mInterfaceMgr != nullptr && mInterfaceMgr->GetGlobalLayer())
        mInterfaceMgr->GetGlobalLayer()->RemoveBroadcastTarget(mReportMgr);
    // ---- deletion, second group first ----
    // Lines still being spoken hold their speakers: they end while the stage's actors exist,
    // as they do when a stage unloads (a quit in the middle of a conversation).
    if (mDialogueMgr != nullptr)
        mDialogueMgr->StopAll();
    // mStageMgr: the stage goes before the managers it uses.
    delete mStageMgr;
    mStageMgr = nullptr;
    // mScoreMgr
    delete mScoreMgr;
    mScoreMgr = nullptr;
    // The tracks leave the global layers before the layers go.
    delete mSoundTrackMgr;
    mSoundTrackMgr = nullptr;
    {
        // mFlagMgr: its case program goes with the script engine, not with it.
        delete mFlagMgr;
        mFlagMgr = nullptr;
        delete mFlagHost;
        mFlagHost = nullptr;
        delete mCaseLogic;
        mCaseLogic = nullptr;
    }
    {
        // mDialogueMgr: its lines stop while the animator still exists; it leaves the global
        // layer as it goes.
        delete mDialogueMgr;
        mDialogueMgr = nullptr;
        SetDialogueWorld(nullptr);
        delete mDialogueWorld;
        mDialogueWorld = nullptr;
    }
    {
        // Any chooser goes before the action manager it calls. The action's locks come off
        // with it, and their skipper lets go of the camera before the camera goes.
        GetGameScreenHooks().CloseVerbChooser();
        delete mActionMgr;
        mActionMgr = nullptr;
        GetGameScreenHooks().DeleteGameActions(mGameActions);
        mGameActions = nullptr;
        delete mCallbackMgr;
        mCallbackMgr = nullptr;
    }
    // A skipper held by another state holds the camera too.
    if (mGameState != nullptr && mGameState->GetActionSkipper() != nullptr)
        mGameState->GetActionSkipper()->ClearHook();
    // The camera leaves its layer and stops its controllers; then the angles go.
    delete mCamera;
    mCamera = nullptr;
    delete mCameraAngleMgr;
    mCameraAngleMgr = nullptr;
    // mVexilEngine: scripts leave their layers as the facade goes; the commands outlive it.
    delete mVexilEngine;
    mVexilEngine = nullptr;
    if (mAnimator != nullptr) {
        // Stopped animations still tell their callers; nothing asks the world afterwards.
        mAnimator->Shutdown();
        delete mAnimator;
        mAnimator = nullptr;
        InstallAnimWorld(nullptr);
        delete mAnimWorld;
        mAnimWorld = nullptr;
    }
    delete mGenerics;
    mGenerics = nullptr;
    // mGameState: its controls leave their layers before the layers go.
    delete mGameState;
    mGameState = nullptr;
    // mMiniConsole: it leaves the global layer as it goes.
    GetGameScreenHooks().DeleteConsole(mMiniConsole);
    {
        // The pointer goes before the descriptions it copied from.
        delete mInterfaceMgr->mCursor;
        mInterfaceMgr->mCursor = nullptr;
        delete mCursorMgr;
        mCursorMgr = nullptr;
    }
    // mLayerMgr: the layers go first; while they go, the interface manager forgets them.
    delete mLayerMgr;
    mLayerMgr = nullptr;
    // mInterfaceMgr
    delete mInterfaceMgr;
    mInterfaceMgr = nullptr;
    // mReportMgr, mStaticConfig: the engine object's.
    mReportMgr = nullptr;
    mStaticConfig = nullptr;
    delete mUIHooks;
    mUIHooks = nullptr;
    sRuntimeClass.RemoveInstance(this);
    // Last, with the application itself: what the managers do as they go still reaches them.
    UninstallGameUIServices();
    InstallAutoScriptStory(nullptr);
    UninstallAppWorldRoots();
    gApp = nullptr;
}

void App::Quit(bool closing, bool fast) {
    mIsClosing = closing || fast;
    mFastQuit = fast;
    if (GameEngine* game = GetGameEngine())
        plat::PostMessage(game->m_Window, plat::WM_CLOSE, 0, 0);
}

bool App::OnClose() {
    if (mLayerMgr == nullptr)
        return false;
    if (mLayerMgr->IsLayerOnTop(kLayerMovie)) {
        mLayerMgr->CloseLayer(kLayerMovie);
        return true;
    }
    if (!mLayerMgr->IsLayerInStack(kLayerScene))
        return false;
    if (mIsClosing) {
        if (mFastQuit) {
            if (GameEngine* game = GetGameEngine())
                game->ShowWaitScreen();
            return false;
        }
        mIsClosing = false;
        return true;
    }
    // The player is asked; a close while the question shows changes nothing.
    if (!mLayerMgr->IsLayerInStack(kLayerConfirmQuit))
        mLayerMgr->OpenLayer(kLayerConfirmQuit, 0);
    return true;
}

bool App::OnCommand(int command) {
    if (command != kQuitCommand)
        return false;
    Quit(false, false);
    return true;
}

bool App::OnKeyDown(int key, int) {
    UITranslator* keys = mInterfaceMgr != nullptr ? mInterfaceMgr->GetUITranslator() : nullptr;
    if (keys == nullptr || key != keys->GetKey(UIKeyType_Console))
        return false;
    const int modifiers = GetGameInputFlags(false) & (kButtonShift | kButtonCtrl | kButtonAlt);
    if (modifiers != (kButtonShift | kButtonCtrl))
        return false;
    // The console is made on the first press and only shown and hidden afterwards.
    GetGameScreenHooks().ToggleConsole(mMiniConsole);
    return true;
}

void App::AddPhaseHook(int phase, PhaseHook function, bool once) {
    PhaseHooks().push_back({phase, function, once});
}

void App::RunPhaseHooks(int phase) {
    // By index: a hook may add hooks.
    for (std::size_t i = 0; i < PhaseHooks().size(); ++i) {
        PhaseHookRecord& record = PhaseHooks()[i];
        if (record.phase != phase)
            continue;
        if (record.once)
            record.phase = 0;
        if (PhaseHook function = record.function)
            function();
    }
}

void App::ClearPhaseHooks() {
    PhaseHooks().clear();
}

bool App::PersistMembers(void* object, GPersistState& s, int version) {
    auto* app = static_cast<App*>(object);
    bool ok = PersistBool(s, "mIsClosing", app->mIsClosing, false);
    ok = PersistBool(s, "mFastQuit", app->mFastQuit, false) && ok;
    ok = PersistBool(s, "mMainReady", app->mMainReady, false) && ok;
    ok = PersistKept(s, "mActionMgr", app->mActionMgr) && ok;
    ok = PersistKept(s, "mAnimator", app->mAnimator) && ok;
    ok = PersistKept(s, "mCallbackMgr", app->mCallbackMgr) && ok;
    ok = PersistKept(s, "mCamera", app->mCamera) && ok;
    ok = PersistKept(s, "mCameraAngleMgr", app->mCameraAngleMgr) && ok;
    ok = PersistKept(s, "mCursorMgr", app->mCursorMgr) && ok;
    // The cursor manager's looks (version 9 on).
    if (s.IsSaving() || version >= 9)
        ok = CursorMgr::PersistLooks(s, app->mCursorMgr) && ok;
    ok = PersistKept(s, "mDialogueMgr", app->mDialogueMgr) && ok;
    ok = PersistKept(s, "mFlagMgr", app->mFlagMgr) && ok;
    ok = PersistKept(s, "mGameState", app->mGameState) && ok;
    ok = PersistKept(s, "mGenerics", app->mGenerics) && ok;
    ok = PersistKept(s, "mInterfaceMgr", app->mInterfaceMgr) && ok;
    ok = PersistKept(s, "mLayerMgr", app->mLayerMgr) && ok;
    ok = PersistKept(s, "mReportMgr", app->mReportMgr) && ok;
    ok = PersistKept(s, "mScoreMgr", app->mScoreMgr) && ok;
    ok = PersistKept(s, "mVexilEngine", app->mVexilEngine) && ok;
    ok = PersistKept(s, "mSoundTrackMgr", app->mSoundTrackMgr) && ok;
    ok = PersistKept(s, "mStageMgr", app->mStageMgr) && ok;
    ok = PersistKept(s, "mStaticConfig", app->mStaticConfig) && ok;
    if (app->mAnimWorld != nullptr)
        ok = app->mAnimWorld->PersistConfigCookies(s) && ok;
    ok = GetGameScreenHooks().PersistConsole(s, "mMiniConsole", app->mMiniConsole) && ok;
    if (!s.IsSaving()) {
        // The loaded objects are wired up as after a fresh start.
        RunPhaseHooks(kPhaseConstructed);
        RunPhaseHooks(kPhaseInterfaceBuilt);
        if (app->mMainReady)
            RunPhaseHooks(kPhaseGameStarted);
    }
    return ok;
}

App* GetApp() {
    return gApp;
}

GameUIHooks* GetGameUIHooks() {
    return gApp != nullptr ? gApp->mUIHooks : nullptr;
}

bool HasInterfaceMgr() {
    return gApp != nullptr && gApp->mInterfaceMgr != nullptr;
}

bool HasReportMgr() {
    return gApp != nullptr && gApp->mReportMgr != nullptr;
}
