#pragma once
// Makes an actor look at something with its eyes first, its head when the target leaves the
// eyes' easy range and its whole body when even the head cannot reach. Looks queue and
// preempt on its own channel; holds and releases of the eyes, head and body go straight to
// those parts.
#include "app/actors/look_target.h"
#include "app/actors/request_channel.h"
#include "engine/core/ref_holder.h"

class Actor;
class ActorFace;
class ActorLookit;
class HeadTurn;

// Modes for each part of a look.
enum : int {
    kLookLeave = 0,
    kLookFollow = 1,
    kLookHold = 2,
    kLookCentre = 3,
    kLookRelease = 4,
};

// "E" eyes, "H" head, "B" body, "A" all three, in any case; false (and nothing set) when
// another character appears.
bool ParseLookComponents(const char* text, bool& eyes, bool& head, bool& body);

class LookitRequest : public Request {
public:
    LookitRequest(RefHolder<LookTarget> target, int duration, int quick)
        : Request(kLook, duration), mTarget(std::move(target)), mQuick(quick),
          mNotQuick(quick < 1) {}
    int Update(int now) override;

    RefHolder<LookTarget> mTarget;
    int mQuick;
    bool mNotQuick;
    Actor* mActor = nullptr;
    ActorLookit* mLookit = nullptr;
    ActorFace* mFace = nullptr;
    int mEyesMode = kLookLeave;
    HeadTurn* mHead = nullptr;
    int mHeadMode = kLookLeave;
    int mBodyMode = kLookLeave;
};

// A class of the registry without a factory: the actor makes it again after a load, and a
// save leaves it out.
class ActorLookit : public RequestChannel {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The smallest heading error the body turns for (6 degrees).
    static constexpr float kBodyTurnAngle = 0.10471976f;

    ActorLookit();
    ~ActorLookit() override;
    void SetActor(Actor* actor) { mActor = actor; }
    Actor* GetActor() const { return mActor; }

    void Lookit(int eyesMode, int headMode, int bodyMode, const RefHolder<LookTarget>& target,
                int duration, int quick);
    // Ends the running look, when there is one.
    void Cancel();
    // The actor's face is going (none) or was made anew: the looks that move the eyes move
    // this face's, and a running one sets them looking again.
    void SetFace(ActorFace* face);
    void UpdateActive(int now) override;
    void Notify(int code) override;
    bool IsBodyLocked() const { return mBodyLocked; }

protected:
    void Start(const RequestRef& request) override;
    void Interrupt(const RequestRef& request, int urgency) override;
    void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) override;

private:
    void StartEyes(const LookitRequest& look);
    void EndLook(const RequestRef& request);

    Actor* mActor = nullptr;
    bool mBodyLocked = false;
    int mLockDuration = 0;
    int mLockEndTime = 0;
};
