#pragma once
// The engine's queue of notifications, first in, first out.
#include "engine/core/notify.h"

#include <cstddef>
#include <vector>

class GNotifyQueue {
public:
    static constexpr int kMaxPasses = 200;

    // Appended only when valid at this moment.
    void Post(const GNotification& n);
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
};
