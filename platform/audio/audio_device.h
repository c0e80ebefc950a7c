#pragma once
// The sound device: makes the primary buffer (the output format and the listener) and the
// secondary buffers, and reports how many hardware voices it offers. The output behind it is
// SDL's audio (the program) or the headless one (tests, machines without sound).
#include "platform/audio/audio_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::audio {

class DeviceCore;
class Listener;
class SoundBuffer;
class StreamSource;

enum class OutputKind {
    Automatic, // SDL when the SDL window backend runs, headless otherwise
    Headless,
    Sdl,
    // No output device is opened (the player switched sound off): the buffers keep their time
    // as the headless output's do, and the device says it is silent.
    Silent,
};
// Chooses the output of devices made from now on.
void SetOutputKind(OutputKind kind);
OutputKind GetOutputKind();

class AudioDevice {
public:
    AudioDevice(std::shared_ptr<DeviceCore> core, bool headless);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Accepted; the device is the program's alone.
    std::int32_t SetCooperativeLevel(void* window, int level);
    std::int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& out);
    std::int32_t GetCaps(DeviceCaps& caps);
    // The listener of a primary buffer (owned by the device).
    std::int32_t QueryListener(SoundBuffer& primary, Listener** out);

    // A stream mixed beside the buffers until removed (movie sound).
    void AddStream(std::shared_ptr<StreamSource> stream);
    void RemoveStream(const StreamSource* stream);

    std::uint32_t GetOutputRate();
    // Milliseconds between the output's requests for frames; 0 when it mixes on demand.
    std::uint32_t GetOutputPeriodMs() const;
    bool IsHeadless() const { return mHeadless; }
    // The output reaches no speaker: the machine has no sound card (the sounds still keep
    // their time, and their notifications come).
    bool IsSilent() const;
    // Headless output: mixes everything the virtual clock has made due, then hands over what
    // was captured (empty unless capture is on) and counts the frames mixed so far.
    void Pump();
    std::vector<std::int16_t> TakeCaptured();
    std::uint64_t FramesMixed();
    // Every buffer becomes lost, as when the output device is reset.
    void LoseAllBuffers();

private:
    std::shared_ptr<DeviceCore> mCore;
    std::unique_ptr<Listener> mListener;
    bool mHeadless;
};

// Makes a device with the chosen output; a failure code leaves `out` empty.
std::int32_t DirectSoundCreate(std::unique_ptr<AudioDevice>& out);
// The same with the output started at `rate` (Hz; outside the buffers' range: the default), so that
// a caller about to set that format on the primary buffer does not make the output stop and
// start again, each of which waits on the sound system.
std::int32_t DirectSoundCreate(std::unique_ptr<AudioDevice>& out, std::uint32_t rate);

} // namespace plat::audio
