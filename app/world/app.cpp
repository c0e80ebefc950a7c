#include "app/world/app.h"

#include "app/anim/animator.h"
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game_anim_world.h"
#include "app/world/game_state.h"
#include "app/world/generics.h"
#include "app/world/vexil_engine.h"
#include "engine/core/report_mgr.h"
#include "engine/core/runtime_class.h"
#include "engine/core/ventrix.h"
#include "engine/storage/static_config.h"

namespace {
App* gApp = nullptr;
} // namespace

App::App(ReportMgr* reportMgr, StaticConfig* staticConfig)
    : mReportMgr(reportMgr), mStaticConfig(staticConfig) {
    gApp = this;
    mUIHooks = new GameUIHooks();
    mGameState = new GameState();
    mGenerics = new Generics();
    mInterfaceMgr = new InterfaceMgr();
    mLayerMgr = new LayerMgr();
    mInterfaceMgr->Init();
    // The global layers live as long as the application: a load finds them again, so what is
    // bound to them (background scripts) comes back bound to them.
    for (Layer* layer : {mInterfaceMgr->GetGlobalLayer(), mInterfaceMgr->GetPausingGlobalLayer()})
        if (GInstanceRecord* record = Layer::sRuntimeClass.FindInstance(layer))
            record->mKind = kInstanceCore;
    {
        // The cursor descriptions and the game's pointer, which the mouse painter draws.
        mCursorMgr = new CursorMgr(staticConfig);
        mInterfaceMgr->mCursor = new Cursor(*mCursorMgr, staticConfig);
    }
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
    mVexilEngine = new VexilEngine(*mGenerics);
    mGenerics->SetVexilEngine(mVexilEngine);
    // The facade lives as long as the application: a save finds it again by its serial and
    // loads its background scripts into it instead of making another.
    if (GInstanceRecord* record = VexilEngine::sRuntimeClass.FindInstance(mVexilEngine))
        record->mKind = kInstanceCore;
}

App::~App() {
    // Scripts leave their layers as the facade goes; the commands outlive the facade.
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
    {
        // The pointer goes before the descriptions it copied from.
        delete mInterfaceMgr->mCursor;
        mInterfaceMgr->mCursor = nullptr;
        delete mCursorMgr;
        mCursorMgr = nullptr;
    }
    // The layers go first: while they go, the interface manager forgets them.
    delete mLayerMgr;
    mLayerMgr = nullptr;
    delete mInterfaceMgr;
    mInterfaceMgr = nullptr;
    delete mGenerics;
    mGenerics = nullptr;
    delete mGameState;
    mGameState = nullptr;
    delete mUIHooks;
    mUIHooks = nullptr;
    gApp = nullptr;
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

bool HasStage() {
    return false;
}

SoundTrackMgr* GetSoundTrackMgr() {
    return gApp != nullptr ? gApp->mSoundTrackMgr : nullptr;
}

DialogueMgr* GetDialogueMgr() {
    return gApp != nullptr ? gApp->mDialogueMgr : nullptr;
}

GameStateLock::GameStateLock(int state) : mState(state) {
    if (gApp != nullptr && gApp->mGameState != nullptr)
        gApp->mGameState->PushState(state);
}

GameStateLock::~GameStateLock() {
    if (gApp != nullptr && gApp->mGameState != nullptr)
        gApp->mGameState->PopState();
}
