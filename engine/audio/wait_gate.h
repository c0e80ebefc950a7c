#pragma once
// Guards the playing set: many walkers may hold it at once (shared), an editor holds it alone
// (exclusive). A waiting editor keeps new walkers out, so a walker that entered the gate a
// second time would wait behind an editor that waits for the walker itself: the gate knows who
// holds it shared and lets its holders in again at once. The thread that holds it exclusively
// may also enter it shared; a thread that holds it shared must not enter it exclusively (it
// would wait on itself: the gate logs it). No one ever enters without it: a wait that lasts 5 s
// is reported and goes on waiting.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class GWaitGate {
public:
    void EnterShared();
    void LeaveShared();
    void EnterExclusive();
    void LeaveExclusive();

    // Told, under the gate's own lock, each time a thread starts to wait for a gate (true: to
    // enter it exclusively). It must not touch the gate. None by default.
    using WaitWatcher = void (*)(bool exclusive);
    static void SetWaitWatcher(WaitWatcher watcher);

private:
    void WaitReporting(std::unique_lock<std::mutex>& lock, const char* what, bool exclusive,
                       auto ready);
    // The entry of this thread among the shared holders, or the end.
    std::vector<std::pair<std::thread::id, int>>::iterator FindReader(std::thread::id self);

    std::mutex mMutex;
    std::condition_variable mChanged;
    // Every thread that holds the gate shared, with its count of entries.
    std::vector<std::pair<std::thread::id, int>> mReaders;
    int mOwnerReaders = 0; // shared entries of the exclusive owner
    int mWriterDepth = 0;
    int mWritersWaiting = 0;
    std::thread::id mWriter;
};

class GSharedGate {
public:
    explicit GSharedGate(GWaitGate& gate) : mGate(gate) { mGate.EnterShared(); }
    ~GSharedGate() { mGate.LeaveShared(); }
    GSharedGate(const GSharedGate&) = delete;
    GSharedGate& operator=(const GSharedGate&) = delete;

private:
    GWaitGate& mGate;
};

class GExclusiveGate {
public:
    explicit GExclusiveGate(GWaitGate& gate) : mGate(gate) { mGate.EnterExclusive(); }
    ~GExclusiveGate() { mGate.LeaveExclusive(); }
    GExclusiveGate(const GExclusiveGate&) = delete;
    GExclusiveGate& operator=(const GExclusiveGate&) = delete;

private:
    GWaitGate& mGate;
};
