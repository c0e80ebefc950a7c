/*
 * Implements shared and exclusive entry with one mutex, one condition variable and a few counts.
 * The mutex is held while the counts are read or changed, not for as long as a caller stays inside
 * the gate. The thread id tells a nested entry, which just raises a count, from a first entry,
 * which may have to wait on mChanged until a leave makes its condition true.
 */
#include "engine/audio/wait_gate.h"

#include "engine/core/ventrix.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
std::atomic<GWaitGate::WaitWatcher> gWaitWatcher{nullptr};
} // namespace

void GWaitGate::SetWaitWatcher(WaitWatcher watcher) {
    gWaitWatcher.store(watcher);
}

void GWaitGate::WaitReporting(std::unique_lock<std::mutex>& lock, const char* what, bool exclusive,
                              auto ready) {
    // Testing first keeps the watcher from hearing of entries that need no wait.
    if (ready())
        return;
    if (const WaitWatcher watcher = gWaitWatcher.load())
        watcher(exclusive);
    while (!mChanged.wait_for(lock, std::chrono::seconds(5), ready)) {
        if (Ventrix* engine = GetEngine())
            engine->Log("Sound gate: still waiting to enter %s after 5 s.\n", what);
    }
}

std::vector<std::pair<std::thread::id, int>>::iterator GWaitGate::FindReader(std::thread::id self) {
    return std::find_if(mReaders.begin(), mReaders.end(),
                        [self](const auto& r) { return r.first == self; });
}

void GWaitGate::EnterShared() {
    std::unique_lock<std::mutex> lock(mMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mWriterDepth > 0 && mWriter == self) {
        // The owner's shared entries are counted apart from mReaders, so it has to leave them
        // before its last LeaveExclusive, while it is still known as the owner.
        ++mOwnerReaders;
        return;
    }
    // A holder that enters again must not queue behind a waiting editor: that editor waits for
    // this very holder to leave.
    if (auto held = FindReader(self); held != mReaders.end()) {
        ++held->second;
        return;
    }
    WaitReporting(lock, "shared", false,
                  [this] { return mWriterDepth == 0 && mWritersWaiting == 0; });
    mReaders.emplace_back(self, 1);
}

void GWaitGate::LeaveShared() {
    std::unique_lock<std::mutex> lock(mMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mWriterDepth > 0 && mWriter == self && mOwnerReaders > 0) {
        --mOwnerReaders;
        return;
    }
    auto held = FindReader(self);
    // A thread that entered twice goes from 2 to 1 here and stays listed; its second leave reaches
    // 0 and removes it. A leave without an entry changes nothing.
    if (held == mReaders.end() || --held->second > 0)
        return;
    mReaders.erase(held);
    if (mReaders.empty())
        mChanged.notify_all();
}

void GWaitGate::EnterExclusive() {
    std::unique_lock<std::mutex> lock(mMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mWriterDepth > 0 && mWriter == self) {
        ++mWriterDepth;
        return;
    }
    if (FindReader(self) != mReaders.end()) {
        if (Ventrix* engine = GetEngine())
            engine->Log("Sound gate: entered exclusively by a thread that holds it shared.\n");
    }
    // Raised before the wait, since this count is what holds back first shared entries in the
    // meantime.
    ++mWritersWaiting;
    WaitReporting(lock, "exclusive", true,
                  [this] { return mWriterDepth == 0 && mReaders.empty(); });
    --mWritersWaiting;
    mWriter = self;
    mWriterDepth = 1;
}

void GWaitGate::LeaveExclusive() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWriterDepth > 0 && --mWriterDepth == 0) {
        mWriter = std::thread::id();
        // This wakes both kinds of waiters, but while another editor is waiting the shared
        // condition stays false, so that editor goes first.
        mChanged.notify_all();
    }
}
