#pragma once
// The headless sound output: mixed frames are produced on a virtual clock (the engine's tick
// source, which tests drive by hand) and can be captured to memory. Its faults let tests reach
// the engine's failure paths: device creation failing a number of times, a refused primary
// format, a control the device cannot offer, a 3D interface or listener that cannot be had.
#include "platform/audio/device_core.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace plat::audio {

struct HeadlessAudioConfig {
    std::atomic<int> failCreates{0};             // the next N device creations fail
    std::atomic<bool> refuseFormat{false};       // the primary buffer refuses SetFormat
    std::atomic<bool> controlUnavailable{false}; // DSBCAPS_MUTE3DATMAXDISTANCE is refused
    std::atomic<bool> failListener{false};       // the primary buffer has no listener
    std::atomic<bool> fail3DBuffer{false};       // 3D buffers have no 3D interface
    std::atomic<std::uint32_t> hwMixingVoices{0};
    std::atomic<std::uint32_t> hw3DVoices{0};
    std::atomic<bool> capture{false}; // keep the mixed output in memory
    std::atomic<std::uint32_t> captureLimitFrames{1u << 24};
    std::atomic<int> outputStarts{0};       // how often an output started (each waits on real ones)
    std::atomic<std::uint32_t> periodMs{0}; // the period a real output would report

    // Back to the defaults (no faults, no capture).
    void Reset();
};

// The one configuration, read when devices and buffers are made.
HeadlessAudioConfig& GetHeadlessAudioConfig();

class HeadlessAudioOutput : public AudioOutput {
public:
    bool Start(DeviceCore& core, std::uint32_t rate) override;
    void Stop() override;
    void PumpLocked(DeviceCore& core) override;

    // Frames mixed so far, and the captured output (interleaved stereo) handed over.
    std::uint64_t FramesMixed();
    std::vector<std::int16_t> TakeCaptured();

private:
    std::mutex mStateMutex; // taken after the device's lock
    std::uint32_t mRate = 0;
    std::uint32_t mLastTick = 0;
    std::uint64_t mElapsedMs = 0;
    std::uint64_t mFramesMixed = 0;
    std::uint64_t mStartFrame = 0; // where the first mixed frame lies on the ticks
    std::vector<std::int16_t> mCaptured;
    std::vector<std::int16_t> mScratch;
};

bool IsHeadlessOutput(const AudioOutput& output);

} // namespace plat::audio
