#include "app/world/app.h"

#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game_state.h"
#include "app/world/generics.h"
#include "app/world/sound_track_mgr.h"
#include "app/world/vexil_engine.h"
#include "engine/core/report_mgr.h"
#include "engine/core/runtime_class.h"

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
    // Sound tracks run on the pausing global layer's clock and hear the save messages on the
    // global layer.
    mSoundTrackMgr =
        new SoundTrackMgr(mInterfaceMgr->GetPausingGlobalLayer(), mInterfaceMgr->GetGlobalLayer());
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
    // The tracks leave the global layers before the layers go.
    delete mSoundTrackMgr;
    mSoundTrackMgr = nullptr;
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
