#pragma once

#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"

class ParentControl;

// A persistent timer on one of three clocks. Its parent control steps it with the update
// message it broadcasts once a frame, so a timer runs only while it is registered with a
// parent and active. When due it calls OnTimer and posts its notification.
class Timer : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The clocks a timer can run on.
    enum Clock : int { kLayerTime = 0, kGameTime = 1, kRealTime = 2 };

    Timer();
    explicit Timer(LoadPath);
    ~Timer() override;

    // Joins the front of the parent's broadcast list and becomes due a period from now.
    void Start();
    void Stop();
    // Start when stopped; otherwise due a period from now.
    void Restart();
    void SetParent(ParentControl* parent);
    void AttachToTopLayer();
    // Deletes the timer, or, while it is inside its own update, as soon as that ends.
    // Only for timers made with new.
    void Delete();

    void OnUpdate(int time) override;
    virtual void OnTimer(int dueTime, int currentTime);

    // Defined with the persistence streams (engine/storage/core_persist.cpp).
    static bool PersistMembers(void* object, GPersistState& state, int flags);

    bool mRunning = false;
    int mUseTime = kLayerTime;
    bool mAutoRestart = false;
    int mPeriod = 0;
    int mNextUpdate = 0;
    GNotification mNotify;
    int mLockCount = 0;
    bool mDeleteRequested = false;
    ParentControl* mParent = nullptr;
    bool mRegistered = false;

private:
    int Now() const;
};
