/*
 * Keeps a due time on the timer's chosen clock and fires when an update finds it reached. Start,
 * Stop and SetParent share one rule: mRegistered is true while the timer is in the broadcast list
 * of mParent. Set the parent before calling Start, since SetParent alone does not register a timer
 * that is not yet in a list. OnUpdate then either moves the due time on or stops the timer.
 */
#include "engine/core/timer.h"

#include "engine/core/game_clock.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kTimerBases[] = {&BroadcastTarget::sRuntimeClass};
void* CreateTimer() {
    return new Timer(BroadcastTarget::LoadPath{});
}
// Clock times compare as unsigned values, so a due time past the int range wraps rather
// than overflowing (periods and due times may come from a save).
int AddTime(int time, int period) {
    return static_cast<int>(static_cast<unsigned>(time) + static_cast<unsigned>(period));
}
} // namespace

GRuntimeClass Timer::sRuntimeClass("Timer", 2, sizeof(Timer), GRuntimeClass::kDefaultOrder,
                                   &CreateTimer, nullptr, nullptr, 1, kTimerBases,
                                   &DeleteInstance<Timer>);

Timer::Timer() {
    sRuntimeClass.AddInstance(this);
}

Timer::Timer(LoadPath path) : BroadcastTarget(path) {
    sRuntimeClass.AddInstance(this);
}

Timer::~Timer() {
    // Leaves the parent's broadcast list, which would otherwise keep a pointer to a destroyed
    // timer.
    SetParent(nullptr);
    sRuntimeClass.RemoveInstance(this);
}

int Timer::Now() const {
    switch (mUseTime) {
    case kGameTime:
        return EngineGameTime();
    case kRealTime:
        return EngineRealTime();
    default:
        return EngineTime();
    }
}

void Timer::Start() {
    if (mRunning) {
        return;
    }
    if (mParent != nullptr && !mRegistered) {
        mParent->AddBroadcastTarget(this);
        mRegistered = true;
    }
    mRunning = true;
    mNextUpdate = AddTime(Now(), mPeriod);
}

void Timer::Stop() {
    if (mRunning && mRegistered) {
        if (mParent != nullptr) {
            mParent->RemoveBroadcastTarget(this);
        }
        mRegistered = false;
    }
    mRunning = false;
}

void Timer::Restart() {
    if (!mRunning) {
        Start();
    } else {
        mNextUpdate = AddTime(Now(), mPeriod);
    }
}

void Timer::SetParent(ParentControl* parent) {
    if (parent == mParent) {
        return;
    }
    // Not in any list yet, so the pointer is enough; a later Start does the registering.
    if (!mRegistered) {
        mParent = parent;
        return;
    }
    if (mParent != nullptr) {
        mParent->RemoveBroadcastTarget(this);
    }
    mParent = parent;
    if (mParent != nullptr) {
        mParent->AddBroadcastTarget(this);
    } else {
        mRegistered = false;
    }
}

void Timer::AttachToTopLayer() {
    SetParent(GetCurrentLayer());
}

void Timer::Delete() {
    if (mLockCount > 0) {
        mDeleteRequested = true;
    } else {
        delete this;
    }
}

void Timer::OnUpdate(int time) {
    // OnTimer may call Delete; the count turns that into a request, so the members used below stay
    // alive.
    ++mLockCount;
    if (mRunning && mIsActive && mUseTime >= kLayerTime && mUseTime <= kRealTime) {
        // A layer timer runs on the update's time; the others on their own clock, which
        // also decides how far an auto-restarting timer catches up.
        const int now = mUseTime == kLayerTime ? time : Now();
        if (static_cast<unsigned>(mNextUpdate) <= static_cast<unsigned>(now)) {
            OnTimer(mNextUpdate, time);
            if (mNotify.IsValid()) {
                if (Ventrix* engine = GetEngine()) {
                    engine->PostNotify(mNotify);
                }
            }
            if (mAutoRestart) {
                // Due at 1000 with period 100 and now 1250: 1100 has already passed, so the next
                // due time is 1250. Missed periods are dropped, not fired one after another.
                const int next = AddTime(mNextUpdate, mPeriod);
                mNextUpdate = static_cast<unsigned>(next) > static_cast<unsigned>(now) ? next : now;
            } else {
                Stop();
            }
        }
    }
    // The object may be gone after this block, so nothing may touch a member past it.
    if (--mLockCount == 0 && mDeleteRequested) {
        delete this;
    }
}

void Timer::OnTimer(int, int) {}
