/*
 * Hands the lower layers tables of functions through which they reach the application's managers
 * and script engine. An entry calls GetApp when it is used and answers null, false or nothing when
 * the application or the wanted part is absent. The tables are constants with static storage, so
 * the addresses given out at install stay valid until uninstall puts null or empty tables back.
 */
#include "app/world/game/app_world_roots.h"

#include "app/actions/action_roots.h"
#include "app/world/base/stage_script_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/game/app.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/stage/stage_mgr.h"

namespace {

// Each entry reads the slot at the time of the call: a load that replaces a manager is seen.
template <class T, T* App::*kSlot> T* Slot() {
    // The member pointer is a template argument, so every instantiation is a plain function
    // without state whose address fits a table entry.
    App* app = GetApp();
    return app != nullptr ? app->*kSlot : nullptr;
}

Stage* CurrentStage() {
    App* app = GetApp();
    return app != nullptr && app->mStageMgr != nullptr ? app->mStageMgr->GetStage() : nullptr;
}

// Designated initialisers must follow the order in which WorldRoots declares its fields.
const WorldRoots kAppRoots{
    .animator = &Slot<Animator, &App::mAnimator>,
    .camera = &Slot<Camera, &App::mCamera>,
    .cameraAngleMgr = &Slot<CameraAngleMgr, &App::mCameraAngleMgr>,
    .flagMgr = &Slot<FlagMgr, &App::mFlagMgr>,
    .reportMgr = &Slot<ReportMgr, &App::mReportMgr>,
    .scoreMgr = &Slot<ScoreMgr, &App::mScoreMgr>,
    .soundTrackMgr = &Slot<SoundTrackMgr, &App::mSoundTrackMgr>,
    .stage = &CurrentStage,
    .stageMgr = &Slot<StageMgr, &App::mStageMgr>,
    .staticConfig = &Slot<StaticConfig, &App::mStaticConfig>,
};

const ActionRoots kAppActions{
    .actionMgr = &Slot<ActionMgr, &App::mActionMgr>,
    .dialogueMgr = &Slot<DialogueMgr, &App::mDialogueMgr>,
};

const StageScriptHooks kAppScripts{
    .evaluateInt =
        [](const char* expression, int& value) {
            App* app = GetApp();
            // Without an engine the answer is false and `value` keeps what the caller put there.
            return app != nullptr && app->mVexilEngine != nullptr &&
                   app->mVexilEngine->EvaluateInt(expression, value);
        },
    .releaseProgramsByLayer =
        [](const std::vector<ParentControl*>& keep) {
            if (App* app = GetApp(); app != nullptr && app->mVexilEngine != nullptr)
                app->mVexilEngine->ReleaseProgramsByLayer(nullptr, &keep);
        },
};

} // namespace

void InstallAppWorldRoots() {
    SetWorldRoots(&kAppRoots);
    SetActionRoots(kAppActions);
    SetStageScriptHooks(&kAppScripts);
}

void UninstallAppWorldRoots() {
    SetWorldRoots(nullptr);
    SetActionRoots({});
    SetStageScriptHooks(nullptr);
}
