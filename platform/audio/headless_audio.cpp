/*
 * Produces mixed frames as the tick clock advances, with no sound card involved. Start notes the
 * tick and the frame it falls on; each pump adds the milliseconds passed, works out how many
 * frames are due since the start and has the core mix the missing ones in chunks. A single shared
 * configuration supplies the reported period, the capture switch and its limit.
 */
#include "platform/audio/headless_audio.h"

#include "platform/os/clock.h"

#include <algorithm>

namespace plat::audio {

void HeadlessAudioConfig::Reset() {
    failCreates = 0;
    refuseFormat = false;
    controlUnavailable = false;
    failListener = false;
    fail3DBuffer = false;
    hwMixingVoices = 0;
    hw3DVoices = 0;
    capture = false;
    captureLimitFrames = 1u << 24;
    outputStarts = 0;
    periodMs = 0;
}

HeadlessAudioConfig& GetHeadlessAudioConfig() {
    static HeadlessAudioConfig config;
    return config;
}

bool HeadlessAudioOutput::Start(DeviceCore& core, std::uint32_t rate) {
    ++GetHeadlessAudioConfig().outputStarts;
    core.periodMs = GetHeadlessAudioConfig().periodMs.load();
    std::lock_guard<std::mutex> guard(mStateMutex);
    mRate = rate;
    mLastTick = plat::TimeGetTime();
    mStartFrame = FramesAtTick(mLastTick, rate);
    mElapsedMs = 0;
    mFramesMixed = 0;
    return true;
}

void HeadlessAudioOutput::Stop() {
    std::lock_guard<std::mutex> guard(mStateMutex);
    // A zero rate makes later pumps return at once; the frame count and captured samples can still
    // be read.
    mRate = 0;
}

std::uint64_t HeadlessAudioOutput::FramesMixed() {
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mFramesMixed;
}

std::vector<std::int16_t> HeadlessAudioOutput::TakeCaptured() {
    std::lock_guard<std::mutex> guard(mStateMutex);
    std::vector<std::int16_t> out;
    out.swap(mCaptured);
    return out;
}

void HeadlessAudioOutput::PumpLocked(DeviceCore& core) {
    std::lock_guard<std::mutex> guard(mStateMutex);
    if (mRate == 0)
        return;
    const std::uint32_t now = plat::TimeGetTime();
    // Unsigned subtraction survives the wrap of the 32-bit tick: from 0xFFFFFFF0 to 0x10 is 32 ms.
    mElapsedMs += static_cast<std::uint32_t>(now - mLastTick);
    mLastTick = now;
    // Taken from the total, not per pump, so fractions are not lost: at 44100 Hz, 1 ms makes 44
    // frames due, and 10 ms make 441.
    const std::uint64_t due = mElapsedMs * mRate / 1000;
    const bool capture = GetHeadlessAudioConfig().capture.load();
    const std::uint64_t limit = GetHeadlessAudioConfig().captureLimitFrames.load();
    constexpr std::uint64_t kChunk = 4096;
    while (mFramesMixed < due) {
        const std::size_t n = static_cast<std::size_t>(std::min(due - mFramesMixed, kChunk));
        mScratch.resize(2 * n);
        // The frames lie on the ticks: a sound started while the output had not caught up
        // starts at its own tick, not at the first frame still owed, and so is not heard
        // shorter by all the output owed.
        core.MixLocked(mScratch.data(), n, mStartFrame + mFramesMixed);
        // A chunk is kept whole or not at all; it counts as mixed either way.
        if (capture && mCaptured.size() / 2 + n <= limit)
            mCaptured.insert(mCaptured.end(), mScratch.begin(), mScratch.end());
        mFramesMixed += n;
    }
}

bool IsHeadlessOutput(const AudioOutput& output) {
    return dynamic_cast<const HeadlessAudioOutput*>(&output) != nullptr;
}

} // namespace plat::audio
