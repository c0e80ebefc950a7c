/*
 * Opens the real output on a worker thread and lets the headless output take over when that fails.
 * Start returns at once; the worker moves the state from Opening to Running or Replaced, and the
 * pump, the silence query and the wait read that state under mLock. Stop joins the worker first,
 * so the state is settled before the outputs are taken down.
 */
#include "platform/audio/background_output.h"

namespace plat::audio {

BackgroundOutput::BackgroundOutput(Maker make) : mMake(std::move(make)) {}

BackgroundOutput::~BackgroundOutput() {
    Stop();
}

bool BackgroundOutput::Start(DeviceCore& core, std::uint32_t rate) {
    Stop();
    {
        std::lock_guard<std::mutex> guard(mLock);
        mState = State::Opening;
    }
    mOpener = std::thread([this, &core, rate] {
        std::unique_ptr<AudioOutput> real = mMake ? mMake() : nullptr;
        if (real && real->Start(core, rate)) {
            std::lock_guard<std::mutex> guard(mLock);
            mReal = std::move(real);
            mState = State::Running;
        } else {
            // Let go of the sound system here, off the caller's path: that waits too.
            real.reset();
            // Started before Replaced is published, so a pump that sees that state finds the rate
            // and start tick set.
            mStandIn.Start(core, rate);
            std::lock_guard<std::mutex> guard(mLock);
            mState = State::Replaced;
        }
        mOpened.notify_all();
    });
    return true;
}

void BackgroundOutput::Stop() {
    // Once the worker is joined, an output that was still opening has either arrived in mReal or
    // been replaced.
    if (mOpener.joinable())
        mOpener.join();
    std::unique_ptr<AudioOutput> real;
    {
        std::lock_guard<std::mutex> guard(mLock);
        real = std::move(mReal);
        mState = State::Stopped;
    }
    if (real)
        real->Stop(); // waits for a running mix: never under the lock a mix may need
    mStandIn.Stop();
}

void BackgroundOutput::PumpLocked(DeviceCore& core) {
    bool replaced = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        replaced = mState == State::Replaced;
    }
    if (replaced)
        mStandIn.PumpLocked(core);
}

bool BackgroundOutput::IsSilent() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mState == State::Replaced;
}

bool BackgroundOutput::WaitStarted() {
    std::unique_lock<std::mutex> lock(mLock);
    mOpened.wait(lock, [this] { return mState != State::Opening; });
    return mState == State::Running;
}

} // namespace plat::audio
