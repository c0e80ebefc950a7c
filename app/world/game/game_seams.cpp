// The game's seams for scoped state and saves.
#include "app/world/game/game_seams.h"

#include "app/world/base/caption_hooks.h"
#include "app/world/base/save_screen_hooks.h"
#include "app/world/base/screen_change.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_hooks.h"
#include "engine/render/camera.h"
#include "engine/savegame/save_game_header.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

namespace {

// Null while there is no engine or it has no sound manager; the callers below then do nothing, or
// report the category as off.
GSoundMgr* SoundMgr() {
    Ventrix* engine = GetEngine();
    return engine ? engine->m_SoundMgr.get() : nullptr;
}

} // namespace

// The camera's state lives in mCamera alone: these methods keep no copy, and angles pass through
// in radians without conversion.
float GameViewCamera::GetHorizontalAngle() const {
    return mCamera.GetHorizAngle();
}
float GameViewCamera::GetVerticalAngle() const {
    return mCamera.GetVertAngle();
}
GVector3 GameViewCamera::GetTarget() const {
    return mCamera.GetTargetPos();
}
float GameViewCamera::GetDistance() const {
    return mCamera.GetViewDist();
}
void GameViewCamera::SetHorizontalAngle(float radians) {
    mCamera.SetHorizAngle(radians, false);
}
void GameViewCamera::SetVerticalAngle(float radians) {
    mCamera.SetVertAngle(radians, false);
}
void GameViewCamera::SetTarget(const GVector3& target) {
    mCamera.SetTargetPos(target, false);
}
void GameViewCamera::SetDistance(float distance) {
    mCamera.SetViewDist(distance, false);
}
void GameViewCamera::UpdateCamera() {
    mCamera.Update();
}

bool GameIncrementalRendering::IsIncrementalRendering() {
    return mGame.IsIncrementalRendering();
}
void GameIncrementalRendering::SetIncrementalRendering(bool on) {
    mGame.SetIncrementalRendering(on, false);
}

bool GameSoundCategories::IsSoundCategoryEnabled(int category) {
    GSoundMgr* sound = SoundMgr();
    if (!sound)
        return false;
    // The global category is the manager's main switch and has no entry among the type settings,
    // so it is handled apart here and in EnableSoundCategories.
    if (category == kGlobal)
        return sound->soundEnabled;
    const auto it = sound->typeSettings.find(category);
    // A category without an entry counts as enabled. The find matters, because operator[] would
    // add an entry just by asking.
    return it == sound->typeSettings.end() || it->second.enabled;
}

void GameSoundCategories::EnableSoundCategories(int category, bool enabled) {
    GSoundMgr* sound = SoundMgr();
    if (!sound)
        return;
    if (category == kGlobal)
        sound->SetSoundEnabled(enabled);
    else
        sound->SetTypeEnabled(category, enabled);
}

void GameSoundCategories::StopSoundsOfType(int category) {
    if (GSoundMgr* sound = SoundMgr())
        sound->StopType(category);
}

void GameSoundCategories::StopAllSounds() {
    if (GSoundMgr* sound = SoundMgr())
        sound->StopAllSounds(true);
}

// Only a reference is held, so the game must outlive this host.
GameSaveHost::GameSaveHost(GameEngine& game) : mGame(game) {}

GameSaveHost::~GameSaveHost() = default;

std::string GameSaveHost::GetSaveDirectory() {
    return mGame.SaveDirectory();
}

void GameSaveHost::PrepareForSaveOrLoad() {
    // The caption manager is found again by a load, so it must be there before the save's
    // objects are looked for, even when nothing has shown a caption in this run yet.
    GetCaptionHooks().HasCaptions();
    GetSaveScreenHooks().CloseSaveOverlays();
    // The pair runs only while m_Inactive is 0, so a game that is already inactive is not
    // activated by a save or load.
    if (mGame.m_Inactive == 0) {
        mGame.OnAppDeactivate();
        mGame.OnAppActivate();
    }
}

// Each manager is tested separately, and a missing one leaves its header fields as they were.
void GameSaveHost::CaptureGameState(SaveGameHeader& header) {
    // The place, time block and score a load screen names the save by.
    if (const App* app = mGame.GetApp()) {
        if (app->mStageMgr != nullptr) {
            header.mLocation = app->mStageMgr->GetLocation();
            header.mTimeBlock = app->mStageMgr->GetTimeBlock();
        }
        if (app->mScoreMgr != nullptr) {
            header.mScore = app->mScoreMgr->GetScore();
            header.mMaxScore = app->mScoreMgr->GetMaxScore();
        }
        // The disc the dialogue lines were last played from.
        if (app->mDialogueMgr != nullptr)
            header.mLastCD = mGame.GetCurrentDisc();
    }
}

// A screen change needs a message built from its two values; the other messages go on to the base
// class unchanged.
void GameSaveHost::Broadcast(int message, int value1, int value2) {
    if (message == kMsgScreenChange)
        SendUIMessage(BuildScreenChangeMessage(value1, value2));
    else
        EngineSaveHost::Broadcast(message, value1, value2);
}

// The host owns the reporter and the caller only borrows it: the pointer is good until EndProgress
// or the next BeginProgress.
GPersistProgress* GameSaveHost::BeginProgress(bool saving) {
    mProgress = GetSaveScreenHooks().MakeProgressReporter(saving);
    return mProgress.get();
}

void GameSaveHost::EndProgress() {
    mProgress.reset();
}

void GameSaveHost::KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader) {
    mGame.KeepGivenUpLoad(std::move(loader));
}

// The input state is read first, because the steps after it give up the running game and reset
// that state. ResumeAfterLoad later hands the kept copy back.
void GameSaveHost::ReleaseGame() {
    mInputBeforeLoad = mGame.GetInputState();
    EngineSaveHost::ReleaseGame();
    mGame.ResetInputState();
}

// The leftovers are released before the game is told of the load, and this order relies on the
// managers already holding their new objects.
void GameSaveHost::OnGameLoaded() {
    // Every manager holds what this load gave it now: what earlier given-up loads made and
    // nobody deleted since is held by none.
    mGame.ReleaseGivenUpLoads(true);
    mGame.OnGameLoaded();
}

// Relies on ReleaseGame having run earlier in the same load, since that is where mInputBeforeLoad
// is filled.
void GameSaveHost::ResumeAfterLoad() {
    mGame.ResumeAfterLoad(mInputBeforeLoad);
}
