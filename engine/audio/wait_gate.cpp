#include "engine/audio/wait_gate.h"

#include "engine/core/ventrix.h"

#include <chrono>

void GWaitGate::WaitReporting(std::unique_lock<std::mutex>& lock, const char* what, auto ready) {
    while (!mChanged.wait_for(lock, std::chrono::seconds(5), ready)) {
        if (Ventrix* engine = GetEngine())
            engine->Log("Sound gate: still waiting to enter %s after 5 s.\n", what);
    }
}

void GWaitGate::EnterShared() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWriterDepth > 0 && mWriter == std::this_thread::get_id()) {
        ++mOwnerReaders;
        return;
    }
    WaitReporting(lock, "shared", [this] { return mWriterDepth == 0 && mWritersWaiting == 0; });
    ++readerCount;
}

void GWaitGate::LeaveShared() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWriterDepth > 0 && mWriter == std::this_thread::get_id() && mOwnerReaders > 0) {
        --mOwnerReaders;
        return;
    }
    if (readerCount > 0 && --readerCount == 0)
        mChanged.notify_all();
}

void GWaitGate::EnterExclusive() {
    std::unique_lock<std::mutex> lock(mMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (mWriterDepth > 0 && mWriter == self) {
        ++mWriterDepth;
        return;
    }
    ++mWritersWaiting;
    WaitReporting(lock, "exclusive", [this] { return mWriterDepth == 0 && readerCount == 0; });
    --mWritersWaiting;
    mWriter = self;
    mWriterDepth = 1;
}

void GWaitGate::LeaveExclusive() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWriterDepth > 0 && --mWriterDepth == 0) {
        mWriter = std::thread::id();
        mChanged.notify_all();
    }
}
