/*
 * Holds posted notifications until Deliver hands them to their targets in passes, looking each
 * target up by handle just before the call.
 */
#include "engine/core/notify_queue.h"

#include <algorithm>

void GNotifyQueue::Post(const GNotification& n) {
    if (n.IsValid() && !mHeld)
        mEntries.push_back(n);
}

void GNotifyQueue::Cancel(const GNotification& n) {
    if (!n.IsValid())
        return;
    // Entries are blanked, not erased, so the positions Deliver is walking stay put when a Notify
    // cancels something.
    for (GNotification& entry : mEntries)
        if (entry == n)
            entry.Clear();
}

void GNotifyQueue::Deliver() {
    if (mDelivering)
        return;
    mDelivering = true;
    // Lowers the flag on every exit, including an exception from a Notify, or later calls would
    // return at once.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mDelivering};

    const GNotifyTargetList& targets = GNotifyTargetList::Global();
    for (int pass = 0; pass < kMaxPasses && !mEntries.empty(); ++pass) {
        // Fixes the pass's length: with three entries and one posted meanwhile, three are erased
        // and the fourth waits.
        const std::size_t n = mEntries.size();
        for (std::size_t j = 0; j < n && j < mEntries.size(); ++j) {
            // Copied out: a post during Notify may move the array.
            const GNotification entry = mEntries[j];
            if (GNotifyTarget* target = targets.Find(entry.m_Target))
                target->Notify(entry.m_Code);
        }
        // Someone may have emptied the queue from inside a Notify.
        mEntries.erase(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(n, mEntries.size())));
    }
}
