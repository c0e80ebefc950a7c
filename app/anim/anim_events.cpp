/*
 * Carries out the game events and manages the resources they need. An event turns its noun, its
 * stored text or the playing animation's name into a call on the actor, the world or the sound
 * track manager, and a step whose actor, engine or manager is not there is skipped. Locks taken by
 * LockResources are given back by UnlockResources, so the two must be called in pairs. The speaker
 * caption works in stages: Execute only keeps the animation, ApplyFrame shows the text once its
 * time has come, and End takes it away.
 */
#include "app/anim/anim_events.h"

#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"

// The search runs again on each call and the pointer is not kept, so an actor removed or made anew
// since the load is not reached through a stale pointer. No animator gives null, just as an
// unknown noun does.
AnimActor* FindEventActor(int noun) {
    Animator* animator = GetAnimWorld().GetAnimator();
    return animator != nullptr ? animator->FindAnimActorByNoun(noun) : nullptr;
}

AnimActor* FindActorWithActiveFace(int noun) {
    AnimActor* actor = FindEventActor(noun);
    return actor != nullptr && actor->HasActiveFace() ? actor : nullptr;
}

namespace {

// The two eyes' part bits of a face event ("R" and "L").
constexpr int kEyeParts = 1 | 2;

// Loads, locks or unlocks an animation the event refers to.
void LoadAnimationOf(std::uint32_t handle) {
    if (Ventrix* engine = GetEngine())
        if (render::GAnimation* a = render::GetAnimation(*engine, handle))
            a->Load();
}
// Handle 0 stands for no animation and is skipped in both directions, which keeps the lock and the
// unlock of such an event balanced.
void LockAnimationOf(std::uint32_t handle, bool lock) {
    if (Ventrix* engine = GetEngine(); engine != nullptr && handle != 0) {
        if (lock)
            render::LockAnimation(*engine, handle);
        else
            render::UnlockAnimation(*engine, handle);
    }
}

} // namespace

void AnimMoodEvent::Execute(render::GAnimation&) {
    if (AnimActor* actor = FindActorWithActiveFace(mActor)) {
        if (mMood)
            actor->FaceSetMood(mName.c_str());
        else
            actor->FacePlayExpression(mName.c_str());
    }
}

// The branch on mMood must match the one in Execute, otherwise the face would prepare a mood and
// then play an expression of that name, or the reverse.
void AnimMoodEvent::LoadResources() {
    if (AnimActor* actor = FindActorWithActiveFace(mActor)) {
        if (mMood)
            actor->FaceLoadMood(mName.c_str());
        else
            actor->FaceLoadExpression(mName.c_str());
    }
}

// The handle goes to the face even when it is 0, which is what a BLINK line without an animation
// name leaves.
void AnimBlinkEvent::Execute(render::GAnimation&) {
    if (AnimActor* actor = FindActorWithActiveFace(mActor))
        actor->FaceBlink(mBlink);
}

void AnimBlinkEvent::LoadResources() {
    LoadAnimationOf(mBlink);
}
void AnimBlinkEvent::LockResources() {
    LockAnimationOf(mBlink, true);
}
void AnimBlinkEvent::UnlockResources() {
    LockAnimationOf(mBlink, false);
}

void AnimGlanceEvent::Execute(render::GAnimation& animation) {
    // The line gives the duration in frames and the face takes it as time: 10 frames at a frame
    // time of 50 ms become 500 ms.
    if (AnimActor* actor = FindActorWithActiveFace(mActor))
        actor->FaceGlance(mFrom, mTo, mFrames * animation.GetFrameTime(), 1);
}

void AnimSpeakerEvent::Execute(render::GAnimation& animation) {
    AnimWorld& world = GetAnimWorld();
    const char* entry = animation.GetName();
    // Noun 0 comes from "UNKNOWN" or from a name that is no actor, and clears the entry's speaker.
    // Otherwise the actor itself is preferred, and the bare noun is recorded when the animator has
    // no such actor, so the entry still gets a speaker.
    if (mNoun == 0)
        world.ClearEntrySpeaker(entry);
    else if (AnimActor* actor = FindEventActor(mNoun))
        world.SetEntrySpeakerActor(entry, actor->GetActor());
    else
        world.SetEntrySpeakerNoun(entry, mNoun);
}

void AnimCaptionEvent::Execute(render::GAnimation& animation) {
    GetAnimWorld().SetEntryCaption(animation.GetName(), mText.c_str());
}

void AnimDialogueEvent::Execute(render::GAnimation&) {
    // The dialogue is started from the plate text alone; mLine serves only to load and lock the
    // animation ahead of time.
    GetAnimWorld().StartDialogue(mPlate.c_str(), GAutoNotification(), true);
}

void AnimDialogueEvent::LoadResources() {
    LoadAnimationOf(mLine);
}
void AnimDialogueEvent::LockResources() {
    LockAnimationOf(mLine, true);
}
void AnimDialogueEvent::UnlockResources() {
    LockAnimationOf(mLine, false);
}

void AnimDialogueCueEvent::Execute(render::GAnimation& animation) {
    GetAnimWorld().SignalDialogueCue(animation.GetName());
}

void AnimCameraEvent::Execute(render::GAnimation&) {
    if (mGlide)
        GetAnimWorld().GlideToCameraAngle(mAngle.c_str(), 0);
    else
        GetAnimWorld().CutToCameraAngle(mAngle.c_str(), false);
}

void AnimLipSyncEvent::Execute(render::GAnimation&) {
    if (AnimActor* actor = FindActorWithActiveFace(mActor))
        actor->FaceSetMouth(mShape.c_str());
}

void AnimLipSyncEvent::LoadResources() {
    // A lock given back at once, so that loading leaves no lock of this event behind.
    LockResources();
    UnlockResources();
}
void AnimLipSyncEvent::LockResources() {
    if (Ventrix* engine = GetEngine(); engine != nullptr && mSprite != 0)
        engine->LockSprite(mSprite);
}
void AnimLipSyncEvent::UnlockResources() {
    if (Ventrix* engine = GetEngine(); engine != nullptr && mSprite != 0)
        engine->UnlockSprite(mSprite);
}

void AnimFootstepEvent::Execute(render::GAnimation&) {
    if (AnimActor* actor = FindEventActor(mActor))
        actor->PlayFootstep(!mStep);
}

void AnimActorCueEvent::Execute(render::GAnimation&) {
    if (AnimActor* actor = FindEventActor(mActor))
        actor->Interrupt(GAutoNotification());
}

void AnimFaceTexEvent::Execute(render::GAnimation&) {
    if (!mValid)
        return;
    if (AnimActor* actor = FindActorWithActiveFace(mActor)) {
        if (mTexture.empty())
            actor->FaceClearTexture(mPart);
        else
            actor->FaceSetTexture(mPart, mExtraParts, mTexture.c_str(), mOptions);
    }
}

void AnimFaceTexEvent::LoadResources() {
    if (mTexture.empty())
        return;
    if (AnimActor* actor = FindActorWithActiveFace(mActor))
        actor->FacePreloadSprite(mPart, mTexture.c_str());
    // The mask was found when the line was read and does not depend on the face, so it is handled
    // even when the actor is missing.
    if (Ventrix* engine = GetEngine(); engine != nullptr && mOptions.mMaskBitmap != 0) {
        int stride = 0;
        engine->LockBitmap8Pixels(mOptions.mMaskBitmap, &stride);
        engine->UnlockBitmap8(mOptions.mMaskBitmap);
    }
}

void AnimFaceTexEvent::LockResources() {
    if (mTexture.empty())
        return;
    // The flag is set only when a face really took the lock. With no active face it stays false,
    // so UnlockResources gives back nothing and a later call may still take the lock.
    if (!mSpriteLocked)
        if (AnimActor* actor = FindActorWithActiveFace(mActor)) {
            actor->FaceLockSprite(mPart, mTexture.c_str());
            mSpriteLocked = true;
        }
    if (Ventrix* engine = GetEngine(); engine != nullptr && mOptions.mMaskBitmap != 0) {
        int stride = 0;
        // The mask has no flag of its own, so each call here needs exactly one UnlockResources
        // call to match it.
        engine->LockBitmap8Pixels(mOptions.mMaskBitmap, &stride);
    }
}

void AnimFaceTexEvent::UnlockResources() {
    if (mTexture.empty())
        return;
    if (mSpriteLocked) {
        // Cleared before the unlock, so a second call cannot give the same lock back twice.
        mSpriteLocked = false;
        Ventrix* engine = GetEngine();
        if (AnimActor* actor = FindActorWithActiveFace(mActor)) {
            actor->FaceUnlockSprite(mPart, mTexture.c_str());
        } else if ((mPart & kEyeParts) == 0 && engine != nullptr) {
            // The face that took the lock is gone; the sprite it locked by name is not (an
            // eye's grid went with its face).
            if (GResource* sprite = engine->m_Sprites.FindByName(mTexture.c_str()))
                engine->UnlockSprite(engine->m_Sprites.GetHandle(sprite));
        }
    }
    if (Ventrix* engine = GetEngine(); engine != nullptr && mOptions.mMaskBitmap != 0)
        engine->UnlockBitmap8(mOptions.mMaskBitmap);
}

void AnimVexilEvent::Execute(render::GAnimation&) {
    GetAnimWorld().RunCommand("AnimVexilEvent", mCommand.c_str());
}

void AnimPlaySoundTrackEvent::Execute(render::GAnimation&) {
    if (AnimSoundTracks* tracks = GetAnimWorld().GetSoundTrackMgr())
        tracks->PlaySoundTrack(mName.c_str(), true);
}

void AnimStopSoundTrackEvent::Execute(render::GAnimation&) {
    if (AnimSoundTracks* tracks = GetAnimWorld().GetSoundTrackMgr())
        tracks->StopSoundTrack(mName.c_str(), GAutoNotification());
}

void AnimStopAllSoundTracksEvent::Execute(render::GAnimation&) {
    if (AnimSoundTracks* tracks = GetAnimWorld().GetSoundTrackMgr())
        tracks->StopAllSoundTracks();
}

void AnimPlaySoundTrackTBSEvent::End() {
    if (AnimSoundTracks* tracks = GetAnimWorld().GetSoundTrackMgr())
        tracks->StopSoundTrack(mName.c_str(), GAutoNotification());
}

void AnimSpeakerCaptionEvent::LoadResources() {
    GetAnimWorld().PrepareNounColour(mNoun);
}

void AnimSpeakerCaptionEvent::ApplyFrame(int frame) {
    // A caption already shown is not added again, and nothing happens before Execute has supplied
    // the animation.
    if (mAnimation == nullptr || mCaption != 0)
        return;
    AnimWorld& world = GetAnimWorld();
    const int frameTime = mAnimation->GetFrameTime();
    // Milliseconds, so that a playing movie's position compares with the start.
    const int start = m_Frame * frameTime;
    // The animation's own time is the starting value, which a movie's position may replace. With
    // 50 ms frames and an event at frame 10, start is 500; frame 12 gives 600, but a movie still
    // at 480 holds the caption back until a later frame.
    int now = frame * frameTime;
    world.GetMoviePosition(now);
    if (now >= start) {
        mCaption = world.AddCaptionForNoun(mText.c_str(), mNoun);
        world.SetCaptionTimeout(mCaption, frameTime * mFrames);
    }
}

void AnimSpeakerCaptionEvent::End() {
    if (mCaption != 0)
        GetAnimWorld().RemoveCaption(mCaption);
    // Resetting the handle keeps a repeated End from removing the caption twice and lets
    // ApplyFrame show it again on the next run.
    mCaption = 0;
}
