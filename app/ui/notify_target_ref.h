#pragma once
// A notify target a control posts to but does not own. The control keeps the pointer (saves
// carry it) yet reaches the target only through its handle, so a target deleted meanwhile is
// never touched: its notifications are dropped.
#include "engine/core/notify.h"

class GPersistState;

class NotifyTargetRef {
public:
    void Set(GNotifyTarget* target) {
        mTarget = target;
        mHandle = target != nullptr ? target->GetHandle() : 0;
    }
    // The target while it lives; null once it has gone.
    GNotifyTarget* Get() const;
    // Queues the code for the target (nothing without one).
    void Post(int code) const;
    // For a freshly loaded pointer: the handle is taken at the first use, after the load has
    // settled the handles.
    void SetLoaded(GNotifyTarget* target) {
        mTarget = target;
        mHandle = 0;
    }

    // Saved as the target's pointer; a load takes the handle at the first use.
    bool Persist(GPersistState& state, const char* name);

private:
    GHandle Handle() const;

    GNotifyTarget* mTarget = nullptr;
    mutable GHandle mHandle = 0;
};
