#include "app/world/app.h"

#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game_state.h"
#include "app/world/generics.h"
#include "engine/core/report_mgr.h"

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
}

App::~App() {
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
