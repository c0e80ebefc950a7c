#pragma once
// An actor's fidgets: the idle, talk and listen autoscripts, which one plays, and the switch
// between them on request of the dialogue, the scripts and the actor itself. A complex idle
// (one that walks the actor about) is let finish through its clean-up before another fidget
// takes over; what was asked meanwhile travels in notifications to this object.
#include "engine/core/notify.h"

#include <string>

class Actor;
class AutoScript;
class GPersistState;

class ActorFidget : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    // What plays.
    enum : int { kIdle = 0, kIdleComplex = 1, kTalk = 2, kListen = 3, kNone = 4 };
    // Fidget kinds as callers name them.
    enum : int { kKindIdle = 0, kKindListen = 1, kKindTalk = 2 };
    // Codes of the notifications this object posts to itself.
    enum : int {
        kCodeEnded = 0,
        kCodeInstallIdle = 1,
        kCodeStartTalk = 2,
        kCodeStartListen = 3,
        kCodeNewIdle = 4,
    };
    // StopFidget's flags.
    enum : int { kFlagDelete = 1, kFlagPuppet = 2 };

    ActorFidget();
    explicit ActorFidget(LoadPath path);
    // Each name longer than one character is read as that fidget's autoscript; without a
    // listen file the actor listens with its talk gestures.
    ActorFidget(const std::string& idle, const std::string& talk, const std::string& listen,
                Actor* actor);
    ~ActorFidget() override;

    void SetFidget(const std::string& file, int kind, GNotification notification);
    void ClearFidget(int kind, GNotification notification);
    void StartFidget(int kind, GNotification notification);
    void StopFidget(int flags, GNotification notification);
    // Starts the kind now when the actor is at rest, else remembers talk and listen.
    void RequestFidget(int kind);
    // The actor at rest: a remembered talk or listen fidget takes over; true when one did.
    bool ApplyNextFidget();
    // The actor is reset or hidden: the fidget halts at once.
    void StopNow();
    // The autoscript command NEWIDLE: the idle is replaced when this object hears back.
    void RequestNewIdle(const std::string& file);
    // The complex fidget playing is asked to finish; this object then hears targetState.
    void OnInterrupt(int targetState, GNotification notification, bool puppet);
    // The actor is interrupted on a walk of its idle, whose clean-up has no end animation to
    // play: the walk turns into the walk back to the idle's place, and the idle ends there.
    // Without such a place the idle is asked to finish as OnInterrupt asks it.
    void InterruptWalk(GNotification notification, bool puppet);
    // The idle autoscript walks the actor: it stops around an autoscript walk.
    void PauseIdle();
    void ResumeIdle();
    // One of the actor's autoscripts has finished on its own.
    void OnScriptFinished();
    // Whether a fidget other than this script is the one playing.
    bool PlaysOtherThan(const AutoScript* script) const;
    // The actor came to rest after a walk: a remembered talk or listen fidget starts, else
    // the kind asked for.
    void StartAtRest(int kind);
    // The actor at rest (each frame, and when a fidget's list has ended): a remembered talk
    // or listen starts; true when one did.
    bool OnActorAtRest();
    void Notify(int code) override;

    int GetState() const { return mFidgetState; }
    int GetNextState() const { return mNextFidgetState; }
    // Requests to finish that have not come back yet.
    int GetPendingCount() const { return mAttSentCount; }
    AutoScript* GetScript(int kind) const;
    AutoScript* GetPlayingScript() const;
    // The idle autoscript stands on a walk node.
    bool IsIdleWalking() const;
    // The fidget playing is a complex one (an idle, a talk or a listen that may move the
    // actor), which must finish before the actor is free.
    bool IsInComplexFidget() const;

    // After a load: the actor, and the fidget files of a save that could not hold the scripts.
    void OnGameLoaded(Actor* actor);
    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    AutoScript*& Slot(int kind);
    AutoScript* MakeScript(const std::string& file);
    bool IsWalkerStanding() const;
    bool IsRunning(const AutoScript* script) const;
    // The idle, interrupted on its walk, walks back to its place (InterruptWalk): stopped, but
    // not finished until it is there.
    bool IsWalkingBack() const;
    void SetActorState(int state);
    void HaltPlaying();
    void Post(int code);
    void StartScript(int kind, AutoScript* script);

    int mFidgetState = kNone;
    int mNextFidgetState = kNone;
    AutoScript* mpIdleScr = nullptr;   // owned
    AutoScript* mpTalkScr = nullptr;   // owned
    AutoScript* mpListenScr = nullptr; // owned
    Actor* mpParent = nullptr;
    GAutoNotification mExtNotify;
    bool mConstructing = false;
    int mAttSentCount = 0;
    std::string msSetFilename;
    // Whether the save this object came from held its scripts (older saves could not).
    bool mbScriptsSaved = false;
};
