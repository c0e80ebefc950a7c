/*
 * Moves the game from one place and time block to another. SetLocationTime decides whether the
 * time block changes; if so the time-block screen comes first and its callback resumes in
 * OnTimeBlockScreenDone, otherwise the change starts at once. Both ways meet in
 * ChangeLocationTime, which raises the game layer, unloads the old Stage, records the new place
 * and time and builds the new Stage, in that order. Beside this the class runs game timers that
 * perform a noun and verb action when they go off, and records the frames each place was in use,
 * so that old places' cached resources can be dropped.
 */
#include "app/world/stage/stage_mgr.h"

#include "app/actions/action_host.h"
#include "app/actions/fixed_nouns.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actors/actor.h"
#include "app/actors/character_table.h"
#include "app/actors/footsteps.h"
#include "app/actors/time_blocks.h"
#include "app/anim/animator.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_host.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/stage_script_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_transitioner.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_callback.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/debug_category.h"
#include "engine/core/frame_counter.h"
#include "engine/core/ref_holder.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/sound_services.h"
#include "engine/core/system_info.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/render/texture_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

constexpr int kVerbEnter = 51;
constexpr int kStartLocation = 30;
constexpr int kStartTimeBlock = 1;
constexpr int kNewGameLocation = 14;
constexpr int kNewGameTimeBlock = 8;

GRuntimeClass* const kStageMgrBases[] = {&GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kTimerBases[] = {&Timer::sRuntimeClass};

// The serial the next timer takes; a load raises it past the loaded timers.
std::uint16_t gNextTimerSerial = 0;

void* CreateStageMgr() {
    return new StageMgr(GNotifyTarget::LoadPath{});
}
void* CreateStageTimer() {
    return new StageTimer(Timer::LoadPath{});
}

void SendState(int state) {
    SendUIMessage(RefHolder<UIMessage>(new UIStateMessage(kMsgStateChange, state)));
}

// Location 0 and the map have no Stage. For them RaiseGameLayer leaves the layers alone, and
// LoadStage builds nothing and runs no enter action, so mStage stays null there.
bool IsStageLocation(int location) {
    return location != 0 && location != StageMgr::kMapLocation;
}

bool IsFadedSound(int id, long) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || !engine->m_SoundMgr)
        return false;
    const int type = engine->m_SoundMgr->GetSoundType(id);
    return type == kSoundSFX || type == kSoundAmbient || type == kSoundDialogue;
}

// Locations and time blocks travel by their codes; an unknown code reads as 0.
bool PersistCode(GPersistState& s, const char* name, int& value, const char* (*code)(int),
                 bool (*find)(const char*, int&)) {
    std::string text = code(value);
    const bool ok = PersistString(s, name, text, "");
    if (!s.IsSaving() && !find(text.c_str(), value))
        value = 0;
    return ok;
}

bool PersistLocation(GPersistState& s, const char* name, int& value) {
    return PersistCode(s, name, value, &GetLocationCode, &FindLocationByCode);
}

bool PersistTimeBlock(GPersistState& s, const char* name, int& value) {
    return PersistCode(s, name, value, &GetTimeBlockCode, &FindTimeBlockByCode);
}

} // namespace

// ---- StageTimer ----

GRuntimeClass StageTimer::sRuntimeClass("StageTimer", 1, sizeof(StageTimer),
                                        GRuntimeClass::kDefaultOrder, &CreateStageTimer,
                                        &StageTimer::PersistMembers, nullptr, 1, kTimerBases,
                                        &DeleteInstance<StageTimer>);

StageTimer::StageTimer() {
    sRuntimeClass.AddInstance(this);
}

StageTimer::StageTimer(LoadPath path) : Timer(path) {
    sRuntimeClass.AddInstance(this);
}

StageTimer::StageTimer(int noun, int verb, int period) : mNoun(noun), mVerb(verb) {
    sRuntimeClass.AddInstance(this);
    mPeriod = period;
}

StageTimer::~StageTimer() {
    sRuntimeClass.RemoveInstance(this);
}

bool StageTimer::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<StageTimer*>(object);
    bool ok = PersistUShort(s, "mSerial", t->mSerial, 0);
    ok = s.PersistNounAsText("mNoun", t->mNoun, 0) && ok;
    ok = s.PersistVerbAsText("mVerb", t->mVerb, 0) && ok;
    // Each timer also saves the shared counter. The larger of the two values wins on loading, so
    // timers read one after another cannot move it back.
    std::uint16_t serial = gNextTimerSerial;
    ok = PersistUShort(s, "serial", serial, 0) && ok;
    if (!s.IsSaving())
        gNextTimerSerial = std::max<std::uint16_t>(gNextTimerSerial, serial);
    return ok;
}

bool SceneLoad::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistLocation(s, "location", location);
    ok = PersistInt(s, "firstFrame", firstFrame, 0) && ok;
    ok = PersistInt(s, "lastFrame", lastFrame, 0) && ok;
    return ok;
}

// ---- StageMgr ----

GRuntimeClass StageMgr::sRuntimeClass("StageMgr", 7, sizeof(StageMgr), GRuntimeClass::kDefaultOrder,
                                      &CreateStageMgr, &StageMgr::PersistMembers, nullptr, 1,
                                      kStageMgrBases, &DeleteInstance<StageMgr>);

StageMgr::StageMgr() {
    sRuntimeClass.AddInstance(this);
    Reset();
}

StageMgr::StageMgr(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
    Reset();
}

StageMgr::~StageMgr() {
    delete mStage;
    mStage = nullptr;
    DeleteTimers();
    sRuntimeClass.RemoveInstance(this);
}

// Sets back the numbers and flags but leaves the stage, the timers and the load records, so
// Shutdown has to unload the stage itself. With mInitialized false, the next SetLocationTime
// counts as the first change again.
void StageMgr::Reset() {
    mCurrentLocation = mCurrentTime = mLastLocation = mLastTime = 0;
    mInitialized = mbPreventVerbCancel = mbVerbModal = false;
    mSceneDataMaxDepth = ComputeMaxDepth();
}

void StageMgr::Shutdown() {
    UnloadStage();
    Reset();
}

// Works out the cache depth: one for each full 16 MiB of physical memory, less one, and at least
// 1. So 64 MiB gives 3, while 16 MiB or missing system info gives 1. It never returns 0, which
// TrimSceneDataCache uses as a mark of its own.
int StageMgr::ComputeMaxDepth() const {
    const GSystemInfo* info = GetSystemInfo();
    const long units =
        info != nullptr ? static_cast<long>(info->m_PhysicalMemory / (16u << 20)) : 0;
    return static_cast<int>(std::max(1L, units - 1));
}

void StageMgr::SetLocationTime(int location, int timeBlock, bool force,
                               const GNotification& notify) {
    if (!mInitialized) {
        mInitialized = true;
        OnFirstChange();
        if (location == 0)
            location = kStartLocation;
        if (timeBlock == 0)
            timeBlock = kStartTimeBlock;
    }
    bool timeBlockChange = timeBlock != mCurrentTime;
    // Forced calls skip the story check, so a reload stays in its block. Without force, in block 7
    // with CanAdvanceTimeBlock true for 7 and false for 8, the loop ends with timeBlock 8 and the
    // time-block screen follows.
    if (!force && timeBlock == mCurrentTime) {
        const WorldRoots& roots = GetWorldRoots();
        FlagMgr* flags = roots.flagMgr();
        // The story may move on by whole time blocks, but never past the last one.
        while (flags != nullptr && timeBlock < kTimeBlockCount - 1 &&
               flags->CanAdvanceTimeBlock(location, mCurrentLocation, timeBlock, true)) {
            ++timeBlock;
            timeBlockChange = true;
        }
    }
    if (!timeBlockChange) {
        ChangeLocationTime(location, timeBlock, force, notify, true);
        return;
    }
    const bool movie = mCurrentTime != 0;
    ShowTimeBlockScreen(mCurrentTime, timeBlock, movie, location, force, notify);
}

void StageMgr::OnGameLoaded() {
    if (mStage == nullptr)
        return;
    if (mStage->mScene != nullptr)
        mStage->mScene->OnGameLoaded();
    // The player's gamma is the settings', not the one the save was made under.
    GetGameHost().ApplySettingsGamma();
}

void StageMgr::OnFirstChange() {
    GetGameHost().StartGame();
}

void StageMgr::ShowTimeBlockScreen(int oldTimeBlock, int newTimeBlock, bool movie, int location,
                                   bool force, const GNotification& notify) {
    // A new game passes the screen too: with no old time block there is no closing movie, and
    // its card goes by itself after its four seconds. Every later card waits for the player's
    // continue, with the save button beside it.
    const StageCallback::Data data{location, newTimeBlock, force, notify};
    // The screen gets a factory, not a callback, so none has to exist if no screen is shown. The
    // lambda refers to this call's locals and must not outlive it; the StageCallback has its own
    // copy of data.
    const auto makeCallback = [&]() -> std::unique_ptr<Callback> {
        return std::make_unique<StageCallback>(this, data);
    };
    if (!GetGameScreenHooks().ShowTimeBlockScreen(makeCallback, oldTimeBlock, newTimeBlock, movie))
        OnTimeBlockScreenDone(location, newTimeBlock, force, notify);
}

void StageMgr::SetDiscForTimeBlock(int timeBlock) {
    GetGameHost().SetCurrentDisc(GetDiscForTimeBlock(timeBlock), false);
}

void StageMgr::OnTimeBlockScreenDone(int location, int timeBlock, bool force,
                                     const GNotification& notify) {
    ChangeLocationTime(location, timeBlock, force, notify, false);
}

// Also runs when nothing changes: a call for the current place and block still raises the game
// layer, sends the notification and renews the load record, but leaves the stage alone.
void StageMgr::ChangeLocationTime(int location, int timeBlock, bool force,
                                  const GNotification& notify, bool showTransition) {
    BusyScope busy;
    // The game view comes to the top first; one that has to be pushed goes on in stages around
    // the unload and the build, so that the new place is never seen half made.
    bool uncovered = false;
    std::unique_ptr<LayerPushOperation> push = RaiseGameLayer(location, uncovered);
    const bool transitionShown = push == nullptr && !uncovered && showTransition;
    if (transitionShown)
        SceneTransitioner::Show();
    NoteSceneDataUse(location, gFrame);
    const bool timeBlockChange = timeBlock != mCurrentTime;
    const bool change = force || location != mCurrentLocation || timeBlockChange;
    if (change) {
        // The current place and block still name the old ones during the unload.
        UnloadStage();
        // Timers outlive a change of place within a time block; a new block drops them.
        if (timeBlockChange)
            DeleteTimers();
        if (push != nullptr)
            push->RunStage(3);
        const WorldRoots& roots = GetWorldRoots();
        if (timeBlockChange && roots.flagMgr() != nullptr)
            roots.flagMgr()->ResetForTimeBlock();
        // What the new place starts while it is built waits for its first frame.
        GetGameHost().PauseSoundsForLoad();
        // LoadStage takes the place and block from these members, so they must be set before it. A
        // forced reload copies equal values: reloading place 30 leaves mLastLocation at 30 too.
        mLastLocation = mCurrentLocation;
        mLastTime = mCurrentTime;
        mCurrentLocation = location;
        mCurrentTime = timeBlock;
        RestartResourceTracking();
        LoadStage();
    }
    if (push != nullptr)
        push->RunStage(4);
    else if (transitionShown)
        GetGameHost().RedrawAll();
    if (change)
        SendState(kStateChanged);
    // The new place's animations take their first poses before anything is drawn.
    if (Ventrix* engine = GetEngine())
        for (int i = 0; i < 2; ++i)
            engine->UpdateAnimations(0);
    // Sent even when nothing changed, so a caller waiting for it still hears; by now the new stage
    // is built.
    GNotification posted = notify;
    posted.Send();
    // The loading time is not played: the game engine stands the clock still, with the sound,
    // until its next frame has passed, and what the player pressed while waiting is dropped.
    GetGameHost().SkipFrames(1);
    GetGameHost().FlushInputMessages();
    TrimSceneDataCache(location, gFrame);
}

void StageMgr::RestartResourceTracking() {
    Ventrix* engine = GetEngine();
    // Does nothing unless resource tracking is switched on. It runs after UnloadStage and before
    // LoadStage, so the unloading here cannot touch the new place's resources, and the report
    // block opened at the end takes in their loading.
    if (engine == nullptr ||
        (engine->m_DebugCategories & DebugCategoryBit(kDebugTrackResources)) == 0)
        return;
    // Every place starts from the resources it loads itself...
    render::UnloadUnlockedTextures(*engine);
    render::PurgeUnlockedModels(*engine);
    render::UnloadUnlockedAnimations(*engine);
    render::UnloadUnlockedScenes(*engine);
    engine->UnloadUnlockedSprites();
    // ...and its loads are reported in a block of their own.
    const WorldRoots& roots = GetWorldRoots();
    if (roots.reportMgr() == nullptr)
        return;
    if (const ReportStream* stream = roots.reportMgr()->GetStream(kStreamResTrack);
        stream != nullptr && stream->mBlockLevel > 0)
        roots.reportMgr()->EndBlock(kStreamResTrack);
    roots.reportMgr()->BeginBlock(kStreamResTrack);
}

// Brings the game view to the top. A returned push has run its stage 1 and leaves the later ones
// to the caller; null means there is nothing left to run, for instance because the place has no
// stage or the view is on top already. uncovered is true when layers above the view were popped.
std::unique_ptr<LayerPushOperation> StageMgr::RaiseGameLayer(int location, bool& uncovered) {
    uncovered = false;
    LayerMgr* layers = GetLayerMgr();
    InterfaceMgr* ui = GetInterfaceMgr();
    if (layers == nullptr || ui == nullptr || !IsStageLocation(location))
        return nullptr;
    // Whatever covers the game view goes, and with it the darkened last frame: what covered
    // the view was the last thing seen.
    if (layers->IsLayerInStack(kLayerScene) && !layers->IsLayerOnTop(kLayerScene)) {
        layers->PopToLayer(kLayerScene);
        uncovered = true;
    }
    if (layers->GetCurrentLayerType() == kLayerScene)
        return nullptr;
    Layer* game = layers->GetLayer(kLayerScene, true);
    if (game == nullptr || ui->mLayerStack.empty()) {
        // Without its bottom screen the interface reports the push and shows nothing.
        layers->OpenLayer(kLayerScene, 1);
        return nullptr;
    }
    // A game view not yet shown opens on a black screen in the player's gamma, whatever the
    // screens before it showed.
    GetGameHost().ClearScreen();
    GetGameHost().ApplySettingsGamma();
    auto push = std::make_unique<LayerPushOperation>(*ui, game, 1);
    push->RunStage(1);
    return push;
}

void StageMgr::UnloadStage() {
    BusyScope busy;
    const WorldRoots& roots = GetWorldRoots();
    if (roots.flagMgr() != nullptr)
        roots.flagMgr()->ResetCaseLogic();
    if (GetInterfaceMgr() != nullptr) {
        const std::vector<ParentControl*> keep = {GetInterfaceMgr()->GetGlobalLayer(),
                                                  GetInterfaceMgr()->GetPausingGlobalLayer()};
        GetStageScriptHooks().releaseProgramsByLayer(keep);
    }
    // Morphs stop too, and no record keeps an actor the stage is about to delete.
    if (roots.animator() != nullptr)
        roots.animator()->StopAllAndForgetActors();
    SendState(kStateUnloadStart);
    // The pointer is cleared before the end of the unload is announced, so a handler of that
    // message cannot reach the deleted stage through it.
    delete mStage;
    mStage = nullptr;
    SendState(kStateUnloadEnd);
    if (roots.animator() != nullptr)
        roots.animator()->StopAllAndRemoveActors();
    // The place's sounds go; music plays on.
    if (SoundTrackMgr* tracks = GetSoundTrackMgr())
        tracks->StopTracksOfTypes(kSoundSFX | kSoundAmbient | kSoundDialogue, GNotification());
    Ventrix* engine = GetEngine();
    if (engine != nullptr && engine->m_SoundMgr)
        engine->m_SoundMgr->FadeOutMatching(&IsFadedSound, 0, kSoundFadeMs);
}

void StageMgr::LoadStage() {
    BusyScope busy;
    const int block = mCurrentTime;
    // Even blocks from 6 to 16 give Wren, the rest Tobiah: 8 gives kNounWren, 7 and 17
    // kNounTobiah. This is a first value; once a stage is built, OnEgoChanged can replace it with
    // the scene's own ego.
    const bool wren = block >= 6 && block <= 16 && block % 2 == 0;
    mEgo = wren ? kNounWren : kNounTobiah;
    if (IsStageLocation(mCurrentLocation)) {
        mStage = new Stage(mCurrentLocation, mCurrentTime, mConditions);
        OnEgoChanged();
    }
    const WorldRoots& roots = GetWorldRoots();
    if (roots.flagMgr() != nullptr)
        roots.flagMgr()->AddEgoVisit(mCurrentLocation, mCurrentTime);
    SendState(kStateLoaded);
    if (IsStageLocation(mCurrentLocation))
        GetActionHost().ExecuteAction(kNounScene, kVerbEnter);
    if (SoundTrackMgr* tracks = GetSoundTrackMgr())
        tracks->OnSceneEntered();
}

void StageMgr::StartNewGame(const GNotification& notify) {
    GNotification(this, kCodeRemoveTitle).Send();
    SetLocationTime(kNewGameLocation, kNewGameTimeBlock, true, notify);
}

// Force skips the story check and rebuilds the stage though nothing differs. Once a game is under
// way the block stays the same, so no time-block screen shows and the timers are kept.
void StageMgr::ReloadCurrent(const GNotification& notify) {
    SetLocationTime(mCurrentLocation, mCurrentTime, true, notify);
}

// Asking again for a pair whose timer is running changes its period and starts it over instead of
// adding a second one. A timer that is no longer running is passed over and a new one is made.
void StageMgr::SetGameTimer(int noun, int verb, int ms) {
    for (StageTimer* t : mTimers)
        if (t->mNoun == noun && t->mVerb == verb && t->mRunning) {
            t->mPeriod = ms;
            t->Restart();
            return;
        }
    auto* timer = new StageTimer(noun, verb, ms);
    // Serials still held by running timers are passed over.
    for (int tries = 0; tries < 0x10000; ++tries) {
        // The counter wraps from 65535 to 0, and 0x10000 tries go through each 16-bit value once.
        // The new timer is not in mTimers yet, so it cannot clash with itself.
        const std::uint16_t serial = gNextTimerSerial++;
        if (std::none_of(mTimers.begin(), mTimers.end(),
                         [&](const StageTimer* t) { return t->mSerial == serial; })) {
            timer->mSerial = serial;
            break;
        }
    }
    timer->mNotify = GNotification(this, kCodeTimer + timer->mSerial);
    if (GetInterfaceMgr() != nullptr)
        timer->SetParent(GetInterfaceMgr()->GetGlobalLayer());
    timer->Start();
    mTimers.push_back(timer);
}

// The upper half of the code is the kind, 2 for removing the title layer and 1 for a timer; for a
// timer the lower half is its serial. So 0x10005 is the timer with serial 5.
void StageMgr::Notify(int code) {
    if ((code >> 16) == 2) {
        // Posted by the new game, so the title layer is not inside its own handler here.
        if (GetLayerMgr() != nullptr)
            GetLayerMgr()->DeleteTitleLayer();
        return;
    }
    if ((code >> 16) != 1)
        return;
    const auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const StageTimer* t) {
        return t->mSerial == static_cast<std::uint16_t>(code & 0xFFFF);
    });
    if (it == mTimers.end())
        return;
    StageTimer* timer = *it;
    ActionHost& actions = GetActionHost();
    // While no action can start or the verb chooser is open, the action is put off, not lost: the
    // timer stays in mTimers with its serial and is started again with kTimerRetryMs.
    if (!actions.CanStartAction() || actions.IsVerbChooserOpen()) {
        timer->mPeriod = kTimerRetryMs;
        timer->Start();
        return;
    }
    // The values are copied and the timer is taken off the list before the action runs, because
    // the action may itself set timers or change the place, and mTimers must not hold the spent
    // one by then.
    const int noun = timer->mNoun;
    const int verb = timer->mVerb;
    mTimers.erase(it);
    timer->Delete();
    actions.ExecuteAction(noun, verb);
}

void StageMgr::OnEgoChanged() {
    // The ego is the scene's actor once actors exist; until then the time block's character.
    // A place whose description makes the other character the ego (or a switch in play) wins.
    if (Scene::mpCurrentScene == nullptr || Scene::mpCurrentScene->GetSceneData() == nullptr)
        return;
    if (const Actor* ego = Scene::mpCurrentScene->GetSceneData()->GetEgo())
        mEgo = ego->mNoun;
}

// Blocks 6 to 11 give 2, blocks 12 to 17 give 3, and the rest, 0 included, give 1.
int StageMgr::GetDiscForTimeBlock(int timeBlock) {
    if (timeBlock >= 6 && timeBlock <= 11)
        return 2;
    if (timeBlock >= 12 && timeBlock <= 17)
        return 3;
    return 1;
}

void StageMgr::DeleteTimers() {
    for (StageTimer* t : mTimers)
        t->Delete();
    mTimers.clear();
}

// Ends the record of the place being left at the frame before this one: at frame 500 its lastFrame
// becomes 499. The records run from the oldest place to the current one.
void StageMgr::NoteSceneDataUse(int location, int frame) {
    if (mSceneDataLoadTimes.empty())
        return;
    mSceneDataLoadTimes.back().lastFrame = frame - 1;
    // The oldest place's resources go before the next place loads, unless it is that place.
    if (location != mSceneDataLoadTimes.front().location &&
        static_cast<int>(mSceneDataLoadTimes.size()) > mSceneDataMaxDepth)
        EvictOldest();
}

void StageMgr::EvictOldest() {
    if (mSceneDataLoadTimes.empty())
        return;
    const SceneLoad oldest = mSceneDataLoadTimes.front();
    mSceneDataLoadTimes.erase(mSceneDataLoadTimes.begin());
    if (Ventrix* engine = GetEngine()) {
        engine->UnloadCacheUsedBetween(oldest.firstFrame, oldest.lastFrame);
        engine->UnloadSurfacesUsedBetween(oldest.firstFrame, oldest.lastFrame);
    }
}

// Called once the change is done. At depth 3 with records A B C D, a move to E drops A in
// NoteSceneDataUse and leaves B C D E here; a move back to A keeps A while it loads, then drops
// its old record here and ends with B C D A.
void StageMgr::TrimSceneDataCache(int location, int frame) {
    // For places 66 to 72 a depth of 0 evicts all earlier records. At the next place outside that
    // range, the 0 is the sign to work the depth out again.
    if (location >= 66 && location <= 72)
        mSceneDataMaxDepth = 0;
    else if (mSceneDataMaxDepth == 0)
        mSceneDataMaxDepth = ComputeMaxDepth();
    while (static_cast<int>(mSceneDataLoadTimes.size()) > mSceneDataMaxDepth)
        EvictOldest();
    // A place has one record at most, so a return moves it to the end. A record put into an empty
    // list starts at frame 0 and so also covers what was used before the place; others start at
    // the present frame.
    std::erase_if(mSceneDataLoadTimes, [&](const SceneLoad& r) { return r.location == location; });
    const bool none = mSceneDataLoadTimes.empty();
    mSceneDataLoadTimes.push_back({location, none ? 0 : frame, none ? 0 : frame});
}

bool StageMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<StageMgr*>(object);
    // Loading overwrites mStage and mTimers, so the stage and timers held now are deleted first,
    // or they would be lost.
    if (!s.IsSaving()) {
        delete m->mStage;
        m->mStage = nullptr;
        m->DeleteTimers();
    }
    bool ok = PersistPointer(s, "mStage", m->mStage);
    ok = PersistLocation(s, "mCurrentLocation", m->mCurrentLocation) && ok;
    ok = PersistTimeBlock(s, "mCurrentTime", m->mCurrentTime) && ok;
    ok = PersistLocation(s, "mLastLocation", m->mLastLocation) && ok;
    ok = PersistTimeBlock(s, "mLastTime", m->mLastTime) && ok;
    ok = s.PersistNounAsText("mEgo", m->mEgo, 0) && ok;
    ok = PersistBool(s, "mInitialized", m->mInitialized, false) && ok;
    ok = PersistSequence(s, "mTimers", m->mTimers) && ok;
    ok = PersistBool(s, "mbPreventVerbCancel", m->mbPreventVerbCancel, false) && ok;
    ok = PersistBool(s, "mbVerbModal", m->mbVerbModal, false) && ok;
    ok = PersistInt(s, "mSceneDataMaxDepth", m->mSceneDataMaxDepth, 1) && ok;
    ok = PersistSequence(s, "mSceneDataLoadTimes", m->mSceneDataLoadTimes) && ok;
    if (!s.IsSaving()) {
        // Null entries go first, as the loop reads each timer's serial. The counter ends past the
        // loaded serials: with 4 and 9 it is at least 10. For 65535 the sum wraps to 0 and the
        // counter stays as it was; SetGameTimer's search then passes over serials in use.
        std::erase(m->mTimers, nullptr);
        for (StageTimer* t : m->mTimers)
            gNextTimerSerial = std::max<std::uint16_t>(gNextTimerSerial, t->mSerial + 1);
    }
    return ok;
}
