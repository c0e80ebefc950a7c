#pragma once
// The engine's queue of notifications, first in, first out.
#include "engine/core/notify.h"

#include <cstddef>
#include <vector>

class GNotifyQueue {
public:
    static constexpr int kMaxPasses = 200;

    // Appended only when valid at this moment, and not while the queue is held.
    void Post(const GNotification& n);
    // While held, posts are dropped: a load holds the queue from the moment it gives the
    // running game up until the saved objects are read, so that the old game's objects, let go
    // of on the way, cannot post their pending notifications to the loaded objects that took
    // their handles; the saved queue is the loaded game's.
    void Hold(bool on) { mHeld = on; }
    bool IsHeld() const { return mHeld; }
    // Overwrites every queued entry equal to n with (0, 0); the length does not change.
    void Cancel(const GNotification& n);
    // Up to kMaxPasses passes; each delivers, in order, the entries present when it starts
    // whose target is still there, then removes them. Entries posted meanwhile wait for the
    // next pass. A nested call (a Notify that pumps messages) returns at once: the outer call
    // is still walking the queue.
    void Deliver();

    std::size_t Size() const { return mEntries.size(); }
    bool Empty() const { return mEntries.empty(); }
    const GNotification& At(std::size_t i) const { return mEntries[i]; }
    void Clear() { mEntries.clear(); }
    std::vector<GNotification>& Entries() { return mEntries; }

private:
    std::vector<GNotification> mEntries;
    bool mDelivering = false;
    bool mHeld = false;
};
