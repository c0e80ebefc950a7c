#pragma once
// One running animation of the animator: the engine animation, the models and actors it
// drives, the fidgets still to stop, the caller's notification and how to put actors back.
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/render/render_hooks.h"

#include <deque>
#include <string>
#include <vector>

class AnimActor;
class Animator;
class GPersistState;
using GAnimationHandle = render::GAnimationHandle;

class AnimRecord {
    G_DECLARE_RUNTIME_CLASS()
    enum : unsigned { kCreated = 0, kWaitingFidgets = 1, kPlaying = 2, kFinished = 3 };

    // An animation; a morph towards startFrame over morphFrames frames.
    AnimRecord(Animator& animator, GAnimationHandle handle, bool moveAllowed, bool loop,
               bool fromAutoscr, const GNotification& notification);
    AnimRecord(Animator& animator, GAnimationHandle handle, int startFrame, int morphFrames,
               const GNotification& notification);
    // A record a save fills in; the animator that takes it over from the load sets itself.
    AnimRecord();
    // A record deleted while it still holds the caller's notification sends it.
    ~AnimRecord();
    AnimRecord(const AnimRecord&) = delete;
    AnimRecord& operator=(const AnimRecord&) = delete;

    void Start(bool stopFidgets);
    void Advance();
    void Stop(bool sendNotify);
    void ClearActors() { mActors.clear(); }
    bool HasModelName(const char* name) const;
    // The engine's playing flag of the animation: false while only a morph of it poses models.
    bool IsEngineAnimationPlaying() const;

    // Ids of records made after a load stay above every restored id.
    static void NoteRestoredId(int id);
    static int NextId();

    int mID = 0;
    GAnimationHandle mHandle = 0;
    unsigned mWaitState = kCreated;
    int mWaitFidgets = 0;
    std::vector<std::string> mModelNames;
    std::deque<AnimActor*> mActors;
    std::vector<int> mAnimTypes;
    bool mbIsMorph = false;
    GAutoNotification mExtNotify;
    bool mbMoveAllowed = false;
    bool mbLoop = false;
    bool mbFromAutoscr = false;
    int mAnimStartFrame = 0;
    int mMorphFrames = 0;
    // Of a record a load restored: its animation's name and the frame to play on from.
    std::string mAnimName;
    int mRestoredFrame = -1;

    // The record as an object of its own in a save.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The record as the animator's saves before it held records by pointer kept it, inside
    // the animator's own data; read only.
    bool ReadInline(GPersistState& state);
    // A restored record plays on (a morph starts again). The actors it drives are not asked to
    // stand anew: their walkers came back from the save with the places they go back to.
    void Resume();

private:
    friend class Animator;
    void Init(GAnimationHandle handle, const GNotification& notification);
    void StopConflicting();
    void Play();
    // The engine side of Play.
    void PlayEngine();
    // Where Play puts the record's scene models; withActors false places them as a record
    // without actors does.
    void PlaceModels(bool withActors);
    void Finish();
    void SendExtNotify();
    // The members both saved forms share, and the engine's name of the animation.
    bool PersistCommon(GPersistState& state);
    std::string AnimationName() const;

    Animator* mAnimator = nullptr;
};
