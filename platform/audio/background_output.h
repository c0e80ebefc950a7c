#pragma once
// An output started on a thread of its own, so that nobody waits on the sound system: opening a
// real output takes a tenth of a second and more, longest on a machine without a sound card,
// where it then fails. Until the real output runs, the buffers keep their place; one that
// cannot run is replaced by the headless output, which keeps the buffers' time without a sound.
#include "platform/audio/device_core.h"
#include "platform/audio/headless_audio.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::audio {

class BackgroundOutput : public AudioOutput {
public:
    using Maker = std::function<std::unique_ptr<AudioOutput>()>;
    explicit BackgroundOutput(Maker make);
    ~BackgroundOutput() override;

    // Always true: whether the real output runs is known later (WaitStarted).
    bool Start(DeviceCore& core, std::uint32_t rate) override;
    void Stop() override;
    void PumpLocked(DeviceCore& core) override;

    // Waits for the opening to end; true when the real output runs.
    bool WaitStarted();
    // Once the real output could not run: the silent output that replaced it keeps the time
    // without a sound.
    bool IsSilent() const override;

private:
    enum class State { Stopped, Opening, Running, Replaced };

    Maker mMake;
    std::thread mOpener;
    mutable std::mutex mLock; // guards the state and the real output; taken after the device's lock
    std::condition_variable mOpened;
    State mState = State::Stopped;
    std::unique_ptr<AudioOutput> mReal;
    HeadlessAudioOutput mStandIn;
};

} // namespace plat::audio
