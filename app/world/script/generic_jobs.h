#pragma once
// The small deferred jobs script commands leave behind: a waiter that runs one job as soon as no
// player action plays (a change of place, a layer to open or close, a command to run as an
// action), state machines stepped by notifications, and the timers scripts wait on. All of them
// are saved with the game, so a waiting script is released after a load as it would have been.
#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"
#include "engine/core/timer.h"

#include <deque>
#include <string>
#include <vector>

class Generics;
class GPersistState;

class GenericWaiterAction {
    G_DECLARE_RUNTIME_CLASS()
    GenericWaiterAction();
    virtual ~GenericWaiterAction();
    GenericWaiterAction(const GenericWaiterAction&) = delete;
    GenericWaiterAction& operator=(const GenericWaiterAction&) = delete;
    // Runs the job; `done` is posted when it has finished.
    virtual void Execute(const GNotification& done) = 0;
};

// Holds one job until the game is free of actions, then runs it; jobs handed to it while it is
// busy wait their turn in order, so no script waiting on one of them is forgotten.
class GenericWaiter : public BroadcastTarget, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum : int { kIdle = 0, kWaiting = 1, kExecuting = 2 };

    GenericWaiter();
    ~GenericWaiter() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Takes the job.
    void Wait(GenericWaiterAction* action);
    // True while the job must still wait.
    bool TryExecute();
    void OnUpdate(int time) override;
    // The job has finished.
    void Notify(int code) override;
    // A loaded waiter that still waits listens to the updates again.
    void Listen();

    int mState = kIdle;
    GenericWaiterAction* mAction = nullptr;
    std::deque<GenericWaiterAction*> mQueued;
};

// A change of location and time block (0: keep the current one).
class GenericWarper : public GenericWaiterAction, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    GenericWarper();
    GenericWarper(const GNotification& notify, int location, int timeBlock, bool force);
    ~GenericWarper() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Execute(const GNotification& done) override;
    // The stage manager has finished.
    void Notify(int code) override;

    int mLocation = 0;
    int mTimeBlock = 0;
    bool mForce = false;
    GNotification mNotify;
    GNotification mWaitNotify;
};

// Script text run as a player action.
class GenericActionWaiter : public GenericWaiterAction, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    GenericActionWaiter();
    ~GenericActionWaiter() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Execute(const GNotification& done) override;
    void Notify(int code) override;

    GNotification mNotify;
    GNotification mWaitNotify;
    std::string mVexilCommand;
};

class LayerOpener : public GenericWaiterAction {
    G_DECLARE_RUNTIME_CLASS()
    LayerOpener(int layer = 0, int pushMode = 0);
    ~LayerOpener() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    void Execute(const GNotification& done) override;

    int mLayer = 0;
    int mSaveAmbient = 0;
};

class LayerCloser : public GenericWaiterAction {
    G_DECLARE_RUNTIME_CLASS()
    explicit LayerCloser(int layer = 0);
    ~LayerCloser() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    void Execute(const GNotification& done) override;

    int mLayer = 0;
};

// A machine of mNumStates steps, one per notification; after the last it posts mExtNotify and
// leaves the generics' list, which deletes it.
class GenericFSM : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    GenericFSM();
    explicit GenericFSM(LoadPath path);
    ~GenericFSM() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Notify(int code) override;
    virtual void DoState(int state, int code) = 0;

    int mState = 0;
    int mNumStates = 0;
    GNotification mExtNotify;
    // The generics whose list holds the machine (set when it joins the list).
    Generics* mOwner = nullptr;
};

class GenericAction {
    G_DECLARE_RUNTIME_CLASS()
    GenericAction();
    virtual ~GenericAction();
    GenericAction(const GenericAction&) = delete;
    GenericAction& operator=(const GenericAction&) = delete;
    virtual void Execute(int code) = 0;
    void Execute() { Execute(0); }
};

// Each step runs the action of its index.
class GenericActionFSM : public GenericFSM {
    G_DECLARE_RUNTIME_CLASS()
    GenericActionFSM();
    explicit GenericActionFSM(LoadPath path);
    ~GenericActionFSM() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    void DoState(int state, int code) override;

    std::vector<GenericAction*> mActions;
};

// A timer a script waits on; firing posts the script's wait notification (the base's work).
class GenericTimer : public Timer {
    G_DECLARE_RUNTIME_CLASS()
    GenericTimer();
    explicit GenericTimer(LoadPath path);
    ~GenericTimer() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    void OnTimer(int dueTime, int currentTime) override;

    // Started by a script of a background function: an action skip makes it due at once.
    bool mFromBackgroundVexil = false;
};
