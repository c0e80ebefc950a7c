#pragma once
// Guards the playing set: many walkers may hold it at once (shared), an editor holds it alone
// (exclusive). The thread that holds it exclusively may also enter it shared; a thread that
// holds it shared must not enter it exclusively. A waiting editor keeps new walkers out. No
// one ever enters without it: a wait that lasts 5 s is reported and goes on waiting.
#include <condition_variable>
#include <mutex>
#include <thread>

class GWaitGate {
public:
    void EnterShared();
    void LeaveShared();
    void EnterExclusive();
    void LeaveExclusive();

private:
    void WaitReporting(std::unique_lock<std::mutex>& lock, const char* what, auto ready);

    std::mutex mMutex;
    std::condition_variable mChanged;
    int readerCount = 0;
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
