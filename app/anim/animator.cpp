/*
 * Starts, stops and tracks running animations, one record for each, and keeps the list of actors.
 * A start builds a record, starts it and then lists it in mCurAnims, which owns it. Completions
 * come back through Notify with the record's ID; the record advances and is dropped once finished.
 * Stops by handle, by model or of everything meet in StopRecord, which halts the engine, stops the
 * record, cancels its queued completion and deletes it, in that order. Init joins the game layer's
 * broadcast targets, and Shutdown or the destructor leaves them.
 */
#include "app/anim/animator.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_base.h"
#include "app/anim/anim_world.h"
#include "engine/core/parent_control.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

#include <algorithm>

namespace {
GRuntimeClass* const kAnimatorBases[] = {&GNotifyTarget::sRuntimeClass,
                                         &BroadcastTarget::sRuntimeClass};
} // namespace

// Version 2 holds its records by pointer, as objects of their own, and lists its actors;
// version 1 held the records inside its own data.
GRuntimeClass Animator::sRuntimeClass("Animator", 2, sizeof(Animator), GRuntimeClass::kDefaultOrder,
                                      nullptr, Animator::PersistMembers, nullptr, 2,
                                      kAnimatorBases);

Animator::Animator(Ventrix& engine) : mEngine(engine) {
    sRuntimeClass.AddInstance(this);
}

Animator::~Animator() {
    sRuntimeClass.RemoveInstance(this);
    // Null after Shutdown, so the target is not removed a second time.
    if (mGameLayer != nullptr)
        mGameLayer->RemoveBroadcastTarget(this);
    // Records still held send their callers' notifications as they go.
    mCurAnims.clear();
}

void Animator::Init(ParentControl* gameLayer) {
    mGameLayer = gameLayer;
    if (gameLayer != nullptr)
        gameLayer->AddBroadcastTarget(this, true);
}

void Animator::Shutdown() {
    if (mGameLayer != nullptr)
        mGameLayer->RemoveBroadcastTarget(this);
    mGameLayer = nullptr;
    StopAllAnimations(0xFFFF, false);
    StopAllMorphAnimations(false);
}

bool Animator::StartAnimation(GAnimationHandle handle, bool loop, const GNotification& notification,
                              bool moveAllowed, bool stopFidgets, bool fromAutoscr) {
    int frames = 0;
    // Only the frame count, written through the last argument, matters here; the current frame it
    // returns is ignored.
    render::GetAnimationFrame(mEngine, handle, &frames);
    if (frames <= 0) {
        // Nothing to play: whoever waits must still resume.
        GNotification copy = notification;
        if (copy.IsValid())
            copy.Send();
        return false;
    }
    auto record =
        std::make_unique<AnimRecord>(*this, handle, moveAllowed, loop, fromAutoscr, notification);
    // Starting comes before listing, so a lookup made during Start finds only records that were
    // already listed, not this one.
    record->Start(stopFidgets);
    mCurAnims.push_back(std::move(record));
    return true;
}

bool Animator::StartAnimationByName(const char* name, bool loop, const GNotification& notification,
                                    bool moveAllowed, bool stopFidgets, bool fromAutoscr) {
    const GAnimationHandle handle = mEngine.LoadAnimation(name, -1, false);
    return StartAnimation(handle, loop, notification, moveAllowed, stopFidgets, fromAutoscr);
}

// Unlike StartAnimation this checks no frame count and so does not refuse a morph; it also leaves
// fidgets running.
bool Animator::StartMorph(GAnimationHandle handle, int startFrame, int morphFrames,
                          const GNotification& notification) {
    auto record =
        std::make_unique<AnimRecord>(*this, handle, startFrame, morphFrames, notification);
    record->Start(false);
    mCurAnims.push_back(std::move(record));
    return true;
}

void Animator::StopAnimation(GAnimationHandle handle, int trackMask, bool sendNotify) {
    StopRecord(false, handle, trackMask, sendNotify);
}

void Animator::StopMorph(GAnimationHandle handle, bool sendNotify) {
    StopRecord(true, handle, 0, sendNotify);
}

void Animator::StopRecord(bool isMorph, GAnimationHandle handle, int trackMask, bool sendNotify) {
    if (isMorph)
        render::StopMorph(mEngine, handle, false);
    else
        render::StopAnimation(mEngine, handle, trackMask, false);
    // The engine has been told to stop even if no record turns up here. Handle and kind must both
    // match, so stopping a morph leaves an ordinary animation of the same handle alone.
    AnimRecord* record = nullptr;
    for (const auto& r : mCurAnims)
        if (r->mHandle == handle && r->mbIsMorph == isMorph) {
            record = r.get();
            break;
        }
    if (record == nullptr)
        return;
    record->Stop(sendNotify);
    // A completion already queued for this record must not reach a later one.
    mEngine.CancelNotify(GNotification(static_cast<GNotifyTarget*>(this), record->mID));
    // Comes last because it deletes the record, whose ID the cancellation still reads.
    Remove(record);
}

void Animator::StopAnimationOfModel(const ModelObject& model, int trackMask, bool sendNotify) {
    // The record found decides which kind is stopped; if it is a morph, the track mask has no
    // effect.
    if (AnimRecord* record = FindRecordOfName(model.mName.c_str()))
        StopRecord(record->mbIsMorph, record->mHandle, trackMask, sendNotify);
}

void Animator::StopAllAnimations(int trackMask, bool sendNotify) {
    // StopRecord erases from mCurAnims and so invalidates the iterator, which is why each round
    // searches again from the start. The loop ends because each round removes the record it found.
    for (;;) {
        auto it = std::find_if(mCurAnims.begin(), mCurAnims.end(),
                               [](const auto& r) { return !r->mbIsMorph; });
        if (it == mCurAnims.end())
            return;
        StopRecord(false, (*it)->mHandle, trackMask, sendNotify);
    }
}

void Animator::StopAllMorphAnimations(bool sendNotify) {
    for (;;) {
        auto it = std::find_if(mCurAnims.begin(), mCurAnims.end(),
                               [](const auto& r) { return r->mbIsMorph; });
        if (it == mCurAnims.end())
            return;
        // The 0 only fills the mask's place, as StopRecord does not use it for morphs.
        StopRecord(true, (*it)->mHandle, 0, sendNotify);
    }
}

bool Animator::BlendToEnd(const ModelObject& model, int frames) {
    AnimRecord* record = FindAnimRecord(model);
    if (record == nullptr || record->mWaitState != AnimRecord::kPlaying)
        return false;
    const auto* animation =
        dynamic_cast<const AnimBase*>(render::GetAnimation(mEngine, record->mHandle));
    if (animation == nullptr || animation->m_SimpleFrames <= 0)
        return false;
    // A frames value of -1 takes the blend length from the animation itself.
    const int count = frames == -1 ? animation->m_SimpleFrames : frames;
    int frameCount = 0;
    const int current = render::GetAnimationFrame(mEngine, record->mHandle, &frameCount);
    // A blend must be shorter than what is left to play. At frame 80 of 100, 19 frames remain: a
    // count of 10 blends, while 19 or more lets the animation run out by itself.
    if (frameCount - current - 1 <= count)
        return false;
    // The animation's own completion goes to the blend: the record, its actors and the
    // caller's notification stay until the blend ends, and a stop meanwhile still cancels it.
    // A looping animation blended to its end ends there too, or its record would wait forever.
    record->mbLoop = false;
    // Calls the engine directly, since StopRecord would delete the record the blend still needs.
    // The morph then aims at the last frame, 99 of 100, and reports its end under the record's ID.
    render::StopAnimation(mEngine, record->mHandle, 0xFFFF, false);
    const GNotification done(static_cast<GNotifyTarget*>(this), record->mID);
    render::PlayMorph(mEngine, record->mHandle, frameCount - 1, count, &done);
    return false;
}

// If several records name the model, the one listed first wins. The pointer is valid only until
// that record is removed.
AnimRecord* Animator::FindRecordOfName(const char* name) const {
    for (const auto& record : mCurAnims)
        if (record->HasModelName(name))
            return record.get();
    return nullptr;
}

AnimRecord* Animator::FindAnimRecord(const ModelObject& model) {
    return FindRecordOfName(model.mName.c_str());
}

bool Animator::IsModelNameAnimating(const char* name) {
    const AnimRecord* record = FindRecordOfName(name);
    return record != nullptr && record->IsEngineAnimationPlaying();
}

bool Animator::IsAnimating(const ModelObject& model) {
    return IsModelNameAnimating(model.mName.c_str());
}

void Animator::AddActor(AnimActor* actor) {
    if (actor == nullptr)
        return;
    // A loaded game lists its actors before their scene adds them again.
    if (std::find(mActors.begin(), mActors.end(), actor) == mActors.end())
        mActors.push_back(actor);
    // Runs for an actor already listed too, so a player added again after a load still becomes the
    // ego.
    if (actor->mType == ModelObject::kTypePlayer)
        GetAnimWorld().SetEgo(actor->GetActor());
}

void Animator::RemoveActors() {
    // Records hold actor pointers of their own, so clearing mActors alone would leave them
    // pointing at actors that have been removed.
    for (const auto& record : mCurAnims)
        record->ClearActors();
    mActors.clear();
}

namespace {

// Passes null through, so the lookups below can hand on a failed search directly.
Actor* GameActor(AnimActor* actor) {
    return actor != nullptr ? actor->GetActor() : nullptr;
}

} // namespace

Actor* Animator::FindActorByModelName(const char* name) const {
    return GameActor(FindAnimActorByModelName(name));
}

Actor* Animator::FindActorByNoun(int noun) const {
    return GameActor(FindAnimActorByNoun(noun));
}

AnimActor* Animator::FindAnimActorByModelName(const char* name) const {
    // Compares the name with each actor's character name, ignoring case; the first match in list
    // order is returned.
    for (AnimActor* actor : mActors)
        if (StrEqualNoCase(actor->GetCharacterName(), name))
            return actor;
    return nullptr;
}

AnimActor* Animator::FindAnimActorByNoun(int noun) const {
    for (AnimActor* actor : mActors)
        if (actor->mNoun == noun)
            return actor;
    return nullptr;
}

// Wraps around: with A, B and C listed, C is followed by A, and a sole actor is followed by
// itself. An actor not in the list gives null.
Actor* Animator::NextActor(const AnimActor* actor) const {
    auto it = std::find(mActors.begin(), mActors.end(), actor);
    if (it == mActors.end())
        return nullptr;
    ++it;
    return GameActor(it == mActors.end() ? mActors.front() : *it);
}

Actor* Animator::PrevActor(const AnimActor* actor) const {
    auto it = std::find(mActors.begin(), mActors.end(), actor);
    if (it == mActors.end())
        return nullptr;
    // Mirrors NextActor: the first actor is preceded by the last. The test for begin must come
    // first, as stepping back from there would leave the list.
    return GameActor(it == mActors.begin() ? mActors.back() : *(it - 1));
}

std::vector<Actor*> Animator::GetActors() const {
    std::vector<Actor*> actors;
    actors.reserve(mActors.size());
    for (AnimActor* actor : mActors)
        actors.push_back(GameActor(actor));
    return actors;
}

void Animator::StopAllAndForgetActors() {
    StopAllAnimations(0xFFFF, false);
    StopAllMorphAnimations(false);
    // Only a record started while the two stops ran can still be here. The animator's own actor
    // list stays, unlike in StopAllAndRemoveActors.
    for (const auto& record : mCurAnims)
        record->ClearActors();
}

void Animator::StopAllAndRemoveActors() {
    // The stops run first, while the records still have their actors; RemoveActors then empties
    // both lists.
    StopAllAnimations(0xFFFF, false);
    StopAllMorphAnimations(false);
    RemoveActors();
}

AnimRecord* Animator::FindRecord(int id) const {
    for (const auto& record : mCurAnims)
        if (record->mID == id)
            return record.get();
    return nullptr;
}

void Animator::Remove(AnimRecord* record) {
    // The pointer is only compared, so a record that is no longer listed is simply ignored.
    auto it = std::find_if(mCurAnims.begin(), mCurAnims.end(),
                           [&](const auto& r) { return r.get() == record; });
    if (it != mCurAnims.end())
        mCurAnims.erase(it);
}

void Animator::Notify(int code) {
    // The code is a record ID. A completion that arrives after its record has gone finds nothing
    // and is dropped.
    AnimRecord* record = FindRecord(code);
    if (record == nullptr)
        return;
    record->Advance();
    // Advance may only have moved the record to another state, so it is deleted just when it
    // reports itself finished.
    if (record->mWaitState == AnimRecord::kFinished)
        Remove(record);
}

void Animator::OnUpdate(int time) {
    // An update may change the list (an actor leaving the scene).
    const std::deque<AnimActor*> actors = mActors;
    // Walks the copy, so an actor taken off mActors during this pass still gets its update, and
    // one added waits for the next.
    for (AnimActor* actor : actors)
        actor->Update(time);
}
