#pragma once
// The game's small step-driven scripts that are not written in the scripting language (the
// autoscript interpreter, its clean-up, the sound tracks): a state counter advanced one step at a
// time. A step either finishes the script or arranges its own wake-up, by a time limit on the
// clock of a layer or by handing out the script's notification to whoever it waits on.
#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

class GPersistState;
class Layer;

// Saved as class "CScript": every script's counter, clock and notifications stand in this one
// record, which the classes built on it carry as their base.
class CScript : public GNotifyTarget, public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    enum : int { kStopped = 0, kRunning = 1, kPaused = 2 };
    // Step results: 3 finishes the script; anything else means the step arranged its wake-up.
    enum : int { kStepFinished = 3 };
    // A wake-up handed out carries the run it belongs to above these bits, so one that arrives
    // after a pause, a reset or a restart is known as stale and wakes nothing.
    enum : int { kWakeCode = 1, kTimedWakeCode = 2, kWakeCodeBits = 4 };

    // A null time source takes the current layer (the one being pushed, else the top one).
    CScript(int firstState, GNotification extNotify, Layer* timeSource);
    ~CScript() override;

    void Notify(int code) override;
    virtual void Start();
    virtual void Reset();
    virtual void Pause();
    virtual void Resume();
    void WaitFor(int ms);
    void WaitForSeconds(int seconds) { WaitFor(seconds * 1000); }
    virtual void OnReset() { mTgtTime = 0; }
    bool IsRunning() const { return mStatus == kRunning; }
    bool IsPaused() const { return mStatus == kPaused; }
    virtual void Run();
    virtual int Step(int state) = 0;

    void OnUpdate(int time) override;

    Layer* GetTimeSource() const { return mTimeSource; }
    // Moves the script onto the clock of another layer (a loaded script onto its saved one).
    void SetTimeSource(Layer* layer);
    // The time source's clock now.
    int Now() const;
    // The wake-up notification a step hands to others.
    const GNotification& GetScrNotify() const { return mScrNotify; }
    int GetGeneration() const { return mGeneration; }
    // Saves the wake-up notification; a load takes the run back from it, so the wake-ups that
    // others saved still wake the script.
    bool PersistScrNotify(GPersistState& s);
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // A load has read the script's record: the script moves onto its saved clock and puts its
    // own state in order (a derived script also what it read in its own record before).
    virtual void OnLoaded(Layer* timeSource);

    int mInitState = -1;
    GAutoNotification mExtNotify;
    Layer* mTimeSource = nullptr;
    int mTgtTime = 0;
    int mStatus = kStopped;
    int mState = -1;
    GNotification mScrNotify;

private:
    void NextGeneration();
    // 0 is a run not known (a save from before runs were counted): every wake-up is taken.
    int mGeneration = 1;
};
