#pragma once
// What a device and its buffers share: the voices, the movie streams, the committed listener
// and the output that pulls mixed frames. Buffers hold it by shared pointer, so a buffer that
// outlives its device stays harmless.
#include "platform/audio/mixer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plat::audio {

class AudioOutput;

// The output frame that a tick falls on at `rate`, counting frame 0 at tick 0.
inline std::uint64_t FramesAtTick(std::uint32_t tick, std::uint32_t rate) {
    return static_cast<std::uint64_t>(tick) * rate / 1000u;
}

class DeviceCore {
public:
    explicit DeviceCore(std::uint32_t outRate);
    ~DeviceCore();

    // Lock order: `mutex`, then one voice's mutex. Never take `mutex` while holding a voice.
    std::mutex mutex;
    std::vector<std::shared_ptr<Voice>> voices;
    std::vector<std::shared_ptr<StreamSource>> streams;
    ListenerState listener;
    std::uint32_t outRate;
    std::unique_ptr<AudioOutput> output;
    // How often the running output asks for frames, in milliseconds (0: whenever it is pumped).
    // Read without the mutex by the thread that feeds the buffers.
    std::atomic<std::uint32_t> periodMs{0};

    // Mixes `frames` frames of 16-bit stereo; takes `mutex`. An output that follows a virtual
    // clock names where the frames lie on it (`at`, see FramesAtTick): what the game did to a
    // voice since its last mix (a start, a stop, a volume step of a fade, a rewind, a pan, a
    // frequency, a move in space) then takes effect at its own tick, not where the output has got
    // to. Without `at` every change is made before the first frame, as a sound card plays what it
    // is given.
    void Mix(std::int16_t* out, std::size_t frames, std::optional<std::uint64_t> at = {});
    // A headless output mixes what its clock says is due; other outputs do nothing.
    void Pump();

    // The same with `mutex` already held (an output's pump).
    void MixLocked(std::int16_t* out, std::size_t frames, std::optional<std::uint64_t> at = {});

    void AddVoice(const std::shared_ptr<Voice>& voice);
    // A voice that still sounds stops at this tick; while an output is there it is kept until
    // it has been mixed that far.
    void RemoveVoice(const Voice* voice);

private:
    std::vector<std::int32_t> mAccum;
    std::vector<std::int16_t> mStream;
};

// Where mixed frames go: the sound card through SDL, or memory on a virtual clock.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts pulling frames at `rate`; false when the output cannot run at all.
    virtual bool Start(DeviceCore& core, std::uint32_t rate) = 0;
    virtual void Stop() = 0;
    // Called with core.mutex held: mix what is due now (headless only).
    virtual void PumpLocked(DeviceCore&) {}
    // True once the output is known to reach no speaker (a machine without a sound card): what
    // plays keeps its time, but nobody hears it.
    virtual bool IsSilent() const { return false; }
};

} // namespace plat::audio
