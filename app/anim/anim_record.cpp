/*
 * Follows one engine animation from its request to its end, waiting first for fidgeting actors to
 * stop. Fidget stops and the engine's end of play are both reported to the animator under the
 * record's mID, and Advance takes the next step according to mWaitState. Finish only marks the
 * record as finished; it does not take it out of the animator's list. mModelNames, mAnimTypes and
 * mActors are parallel lists filled by Init, and an actor entry may be null.
 */
#include "app/anim/anim_record.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The last record id handed out; records restored from a save raise it past their own ids.
int gLastRecordId = 0;

// Orders by name without regard to case, then by kind, so "Fan" and "fan" of one kind count as a
// single entry.
struct NameKindLess {
    bool operator()(const std::pair<std::string, int>& a,
                    const std::pair<std::string, int>& b) const {
        const int c = StrCompareNoCase(a.first.c_str(), b.first.c_str());
        return c != 0 ? c < 0 : a.second < b.second;
    }
};

} // namespace

int AnimRecord::NextId() {
    return ++gLastRecordId;
}

void AnimRecord::NoteRestoredId(int id) {
    // If the last id was 5 and a restored record has 12, the next new one gets 13; a restored 3
    // changes nothing.
    gLastRecordId = std::max(gLastRecordId, id);
}

AnimRecord::AnimRecord(Animator& animator, GAnimationHandle handle, bool moveAllowed, bool loop,
                       bool fromAutoscr, const GNotification& notification)
    : mAnimator(&animator) {
    sRuntimeClass.AddInstance(this);
    Init(handle, notification);
    mbMoveAllowed = moveAllowed;
    mbLoop = loop;
    mbFromAutoscr = fromAutoscr;
}

AnimRecord::AnimRecord(Animator& animator, GAnimationHandle handle, int startFrame, int morphFrames,
                       const GNotification& notification)
    : mAnimator(&animator) {
    sRuntimeClass.AddInstance(this);
    Init(handle, notification);
    mbIsMorph = true;
    mAnimStartFrame = startFrame;
    mMorphFrames = morphFrames;
}

AnimRecord::AnimRecord() {
    sRuntimeClass.AddInstance(this);
}

AnimRecord::~AnimRecord() {
    sRuntimeClass.RemoveInstance(this);
    // Whoever waits on the record must hear of its end, even when it ends by deletion.
    SendExtNotify();
}

void AnimRecord::Init(GAnimationHandle handle, const GNotification& notification) {
    mID = NextId();
    mHandle = handle;
    // Only the GNotification part is assigned. With mAutoSend off, sending is left to
    // SendExtNotify, so Stop can also drop the notification unsent.
    static_cast<GNotification&>(mExtNotify) = notification;
    mExtNotify.mAutoSend = false;
    std::vector<std::string> names;
    std::vector<int> kinds;
    render::ListAnimationModels(mAnimator->GetEngine(), handle, names, kinds);
    // An animation may list a model more than once; the map leaves one entry for each name and
    // kind, so an actor is not stopped or moved twice for the same pair.
    std::map<std::pair<std::string, int>, bool, NameKindLess> distinct;
    for (std::size_t i = 0; i < names.size() && i < kinds.size(); ++i)
        distinct.emplace(std::make_pair(names[i], kinds[i]), true);
    for (const auto& [entry, unused] : distinct) {
        mModelNames.push_back(entry.first);
        mAnimTypes.push_back(entry.second);
        mActors.push_back(mAnimator->FindAnimActorByModelName(entry.first.c_str()));
    }
}

bool AnimRecord::HasModelName(const char* name) const {
    return std::any_of(mModelNames.begin(), mModelNames.end(),
                       [&](const std::string& n) { return StrEqualNoCase(n.c_str(), name); });
}

bool AnimRecord::IsEngineAnimationPlaying() const {
    const render::GAnimation* animation = render::GetAnimation(mAnimator->GetEngine(), mHandle);
    // The engine may not have the animation for this handle, which counts as not playing.
    return animation != nullptr && animation->IsPlaying();
}

void AnimRecord::Start(bool stopFidgets) {
    if (stopFidgets)
        for (AnimActor* actor : mActors)
            if (actor != nullptr && (actor->GetState() == AnimActor::kStateFidget ||
                                     actor->GetState() == AnimActor::kStateAutoWalk)) {
                actor->StopFidget(GNotification(static_cast<GNotifyTarget*>(mAnimator), mID));
                // One answer is expected for each actor asked. With two fidgeting actors the count
                // is 2 and the animation starts on the second Advance.
                ++mWaitFidgets;
            }
    if (mWaitFidgets > 0) {
        mWaitState = kWaitingFidgets;
        return;
    }
    StopConflicting();
    mWaitState = kPlaying;
    Play();
}

void AnimRecord::StopConflicting() {
    // The search starts afresh after each stop, because StopRecord may change mCurAnims and
    // invalidate the iterators. The loop ends only when no other record with this handle is left
    // in the list.
    for (;;) {
        AnimRecord* same = nullptr;
        for (const auto& record : mAnimator->mCurAnims)
            if (record.get() != this && record->mHandle == mHandle) {
                same = record.get();
                break;
            }
        if (same == nullptr)
            break;
        mAnimator->StopRecord(same->mbIsMorph, same->mHandle, 0xFFFF, true);
    }
    // Records of other animations are stopped too when they are playing on one of the same models.
    for (const std::string& name : mModelNames) {
        AnimRecord* other = mAnimator->FindRecordOfName(name.c_str());
        // The engine's playing flag: a morph still posing the model is left to end.
        if (other != nullptr && other != this && other->IsEngineAnimationPlaying())
            mAnimator->StopRecord(other->mbIsMorph, other->mHandle, 0xFFFF, true);
    }
}

void AnimRecord::Play() {
    // Walks are stopped before the engine starts the animation, and the models are placed after
    // it.
    for (std::size_t i = 0; i < mActors.size(); ++i) {
        if (AnimActor* actor = mActors[i])
            actor->StopWalkForAnimation(mAnimTypes[i] == 0);
    }
    PlayEngine();
    PlaceModels(true);
}

void AnimRecord::PlayEngine() {
    Ventrix& engine = mAnimator->GetEngine();
    // The id tells the animator which of its records the engine's answer belongs to.
    const GNotification done(static_cast<GNotifyTarget*>(mAnimator), mID);
    if (mbIsMorph)
        render::PlayMorph(engine, mHandle, mAnimStartFrame, mMorphFrames, &done);
    else
        render::PlayAnimation(engine, mHandle, mbLoop, &done);
}

void AnimRecord::PlaceModels(bool withActors) {
    AnimWorld& world = GetAnimWorld();
    if (!world.HasCurrentScene())
        return;
    // Takes the transform of the last type 0 actor placed below. Without such an actor, or with
    // withActors false, it stays as constructed.
    GMatrix placement;
    for (std::size_t i = 0; withActors && i < mActors.size(); ++i)
        if (mAnimTypes[i] == 0 && mActors[i] != nullptr) {
            mActors[i]->MoveToSavedPosition();
            placement = mActors[i]->GetModelTransform();
        }
    const std::vector<ModelObject*> models = world.GetSceneModels();
    for (std::size_t i = 0; i < mModelNames.size(); ++i) {
        // Type 0 names that an actor has already covered are skipped; the rest are looked up among
        // the scene's models, and each model of that name gets the same placement.
        if (mAnimTypes[i] != 0 || (withActors && i < mActors.size() && mActors[i] != nullptr))
            continue;
        for (ModelObject* model : models)
            if (model != nullptr && model->mType == ModelObject::kTypeModel &&
                StrEqualNoCase(model->mName.c_str(), mModelNames[i].c_str()))
                model->SetModelTransform(placement);
    }
}

void AnimRecord::Advance() {
    if (mWaitState == kWaitingFidgets) {
        // Each call in this state counts as one stopped fidget; playing begins when the last one
        // is in.
        if (--mWaitFidgets <= 0) {
            mWaitFidgets = 0;
            Play();
            mWaitState = kPlaying;
        }
    } else if (mWaitState == kPlaying) {
        // A looping record tells its starter once, on the first answer, since the notification is
        // cleared after sending; it then goes on playing. In the finished state Advance does
        // nothing.
        SendExtNotify();
        if (mbIsMorph || !mbLoop)
            Finish();
    }
}

void AnimRecord::Stop(bool sendNotify) {
    if (sendNotify)
        SendExtNotify();
    else
        mExtNotify.Clear();
    Finish();
}

void AnimRecord::Finish() {
    // When the animation may not move its actors, those of type 0 go back to their saved
    // positions.
    if (!mbMoveAllowed)
        for (std::size_t i = 0; i < mActors.size() && i < mAnimTypes.size(); ++i)
            if (mAnimTypes[i] == 0 && mActors[i] != nullptr)
                mActors[i]->RestoreSavedPosition();
    mWaitState = kFinished;
}

void AnimRecord::SendExtNotify() {
    if (mExtNotify.IsValid())
        mExtNotify.Send();
    // Clearing after the send keeps the destructor, or a later Stop, from sending the same
    // notification again.
    mExtNotify.Clear();
}
