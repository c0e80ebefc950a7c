/*
 * Builds a sound device on a chosen output and implements the calls made on it. DirectSoundCreate
 * resolves the output kind, starts that output on a new DeviceCore and wraps the core in an
 * AudioDevice. Secondary buffers add their voices to the core and streams join it directly, while
 * the primary buffer gives access to the one listener. The core's mutex guards its stream and
 * voice lists here. Creation calls empty their result first, so an error code always comes with a
 * null pointer.
 */
#include "platform/audio/audio_device.h"

#include "platform/audio/background_output.h"
#include "platform/audio/device_core.h"
#include "platform/audio/headless_audio.h"
#include "platform/audio/listener.h"
#include "platform/audio/sdl_audio_output.h"
#include "platform/audio/sound_buffer.h"
#include "platform/os/backend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace plat::audio {

namespace {
std::atomic<OutputKind> gOutputKind{OutputKind::Automatic};
constexpr std::uint32_t kDefaultRate = 22050;

// The output of a run with sound switched off: nothing is opened, nothing is heard.
class SilentOutput : public HeadlessAudioOutput {
public:
    // Only this answer differs from the headless output, so timing and mixing are inherited.
    bool IsSilent() const override { return true; }
};
} // namespace

void SetOutputKind(OutputKind kind) {
    gOutputKind = kind;
}

OutputKind GetOutputKind() {
    return gOutputKind;
}

// The derived fields must agree with the basic ones: 16-bit stereo at 22050 Hz needs a blockAlign
// of 4 and an avgBytesPerSec of 88200.
bool IsPlayableFormat(const WaveFormat& f) {
    if (f.formatTag != WAVE_FORMAT_PCM || (f.channels != 1 && f.channels != 2))
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    if (f.samplesPerSec < DSBFREQUENCY_MIN || f.samplesPerSec > DSBFREQUENCY_MAX)
        return false;
    return f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.avgBytesPerSec == f.blockAlign * f.samplesPerSec;
}

// Returns string literals, never null, so the caller frees nothing and may print the result
// directly.
const char* ResultName(std::int32_t code) {
    switch (code) {
    case DS_OK:
        return "DS_OK";
    case DSERR_ALLOCATED:
        return "DSERR_ALLOCATED";
    case DSERR_CONTROLUNAVAIL:
        return "DSERR_CONTROLUNAVAIL";
    case DSERR_INVALIDPARAM:
        return "DSERR_INVALIDPARAM";
    case DSERR_INVALIDCALL:
        return "DSERR_INVALIDCALL";
    case DSERR_GENERIC:
        return "DSERR_GENERIC";
    case DSERR_OUTOFMEMORY:
        return "DSERR_OUTOFMEMORY";
    case DSERR_BADFORMAT:
        return "DSERR_BADFORMAT";
    case DSERR_NODRIVER:
        return "DSERR_NODRIVER";
    case DSERR_BUFFERLOST:
        return "DSERR_BUFFERLOST";
    case DSERR_NOINTERFACE:
        return "DSERR_NOINTERFACE";
    default:
        return "unknown";
    }
}

AudioDevice::AudioDevice(std::shared_ptr<DeviceCore> core, bool headless)
    : mCore(std::move(core)), mHeadless(headless) {}

// The output is stopped explicitly because the core is shared: dropping this reference need not
// destroy it.
AudioDevice::~AudioDevice() {
    mListener.reset();
    if (mCore->output)
        mCore->output->Stop();
}

// Only the range is checked and nothing is stored; 0 or 4 gives DSERR_INVALIDPARAM.
std::int32_t AudioDevice::SetCooperativeLevel(void*, int level) {
    return level >= 1 && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
}

std::int32_t AudioDevice::CreateSoundBuffer(const BufferDesc& desc,
                                            std::unique_ptr<SoundBuffer>& out) {
    out.reset();
    auto voice = std::make_shared<Voice>();
    voice->flags = desc.flags;
    // A primary buffer holds no samples of its own, so a size or format is refused, and its voice
    // is not added to the core.
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        if (desc.bufferBytes != 0 || desc.format)
            return DSERR_INVALIDPARAM;
        out = std::make_unique<SoundBuffer>(mCore, voice, true);
        return DS_OK;
    }
    if (!desc.format || !IsPlayableFormat(*desc.format))
        return DSERR_BADFORMAT;
    // At least one whole frame is required, which keeps the rounded size below above zero; the
    // upper limit is 256 MiB.
    if (desc.bufferBytes < desc.format->blockAlign || desc.bufferBytes > (1u << 28))
        return DSERR_INVALIDPARAM;
    if ((desc.flags & DSBCAPS_MUTE3DATMAXDISTANCE) &&
        GetHeadlessAudioConfig().controlUnavailable.load())
        return DSERR_CONTROLUNAVAIL;
    voice->format = *desc.format;
    // Rounded down to whole frames: 1003 bytes at a blockAlign of 4 become 1000.
    const std::uint32_t bytes = desc.bufferBytes - desc.bufferBytes % desc.format->blockAlign;
    // Silence is the midpoint 0x80 in unsigned 8-bit PCM but zero in signed 16-bit.
    voice->ring.assign(bytes, desc.format->bitsPerSample == 8 ? 0x80 : 0);
    voice->has3D = (desc.flags & DSBCAPS_CTRL3D) != 0;
    // Added only once format, ring and has3D are set, so the core never holds a half-filled voice.
    mCore->AddVoice(voice);
    out = std::make_unique<SoundBuffer>(mCore, voice, false);
    return DS_OK;
}

// The configured voice counts apply to the Headless kind alone; SDL and Silent devices report 0.
std::int32_t AudioDevice::GetCaps(DeviceCaps& caps) {
    const HeadlessAudioConfig& config = GetHeadlessAudioConfig();
    caps.freeHwMixingAllBuffers = mHeadless ? config.hwMixingVoices.load() : 0;
    caps.freeHw3DAllBuffers = mHeadless ? config.hw3DVoices.load() : 0;
    return DS_OK;
}

std::int32_t AudioDevice::QueryListener(SoundBuffer& primary, Listener** out) {
    *out = nullptr;
    if (!primary.IsPrimary() || GetHeadlessAudioConfig().failListener.load())
        return DSERR_NOINTERFACE;
    // Made on the first request and reused, so every primary buffer of this device yields the same
    // pointer, valid until the device is destroyed.
    if (!mListener)
        mListener = std::make_unique<Listener>(mCore);
    *out = mListener.get();
    return DS_OK;
}

void AudioDevice::AddStream(std::shared_ptr<StreamSource> stream) {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    mCore->streams.push_back(std::move(stream));
}

void AudioDevice::RemoveStream(const StreamSource* stream) {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    auto& s = mCore->streams;
    // Matches by address and removes every entry for that stream; a pointer that is not in the
    // list changes nothing.
    s.erase(
        std::remove_if(s.begin(), s.end(), [stream](const auto& p) { return p.get() == stream; }),
        s.end());
}

std::uint32_t AudioDevice::GetOutputRate() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    return mCore->outRate;
}

std::uint32_t AudioDevice::GetOutputPeriodMs() const {
    return mCore->periodMs.load();
}

bool AudioDevice::IsSilent() const {
    return mCore->output && mCore->output->IsSilent();
}

void AudioDevice::Pump() {
    mCore->Pump();
}

std::vector<std::int16_t> AudioDevice::TakeCaptured() {
    mCore->Pump();
    std::lock_guard<std::mutex> guard(mCore->mutex);
    // SilentOutput derives from HeadlessAudioOutput, so this cast succeeds for it too, although
    // IsHeadless() is false there.
    if (auto* headless = dynamic_cast<HeadlessAudioOutput*>(mCore->output.get()))
        return headless->TakeCaptured();
    return {};
}

std::uint64_t AudioDevice::FramesMixed() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    if (auto* headless = dynamic_cast<HeadlessAudioOutput*>(mCore->output.get()))
        return headless->FramesMixed();
    return 0;
}

void AudioDevice::LoseAllBuffers() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    for (const auto& voice : mCore->voices) {
        // Lock order is core first, then voice; code that needs both must keep it or risk a
        // deadlock.
        std::lock_guard<std::mutex> vg(voice->mutex);
        voice->Lose();
    }
}

std::int32_t DirectSoundCreate(std::unique_ptr<AudioDevice>& out) {
    return DirectSoundCreate(out, kDefaultRate);
}

std::int32_t DirectSoundCreate(std::unique_ptr<AudioDevice>& out, std::uint32_t rate) {
    // Destroys a device the caller still holds here, which stops its output before the new one
    // starts.
    out.reset();
    // A device that refuses formats (as the headless one can be told to) keeps its own rate.
    if (rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX ||
        GetHeadlessAudioConfig().refuseFormat.load())
        rate = kDefaultRate;
    HeadlessAudioConfig& config = GetHeadlessAudioConfig();
    // Each attempt uses up one configured failure: with failCreates at 2, two calls fail and the
    // third goes on. The exchange retries if another thread changed the count, so it never drops
    // below zero.
    for (int n = config.failCreates.load(); n > 0; n = config.failCreates.load()) {
        if (config.failCreates.compare_exchange_weak(n, n - 1))
            return DSERR_NODRIVER;
    }
    OutputKind kind = gOutputKind.load();
    // HasBackend is tested before GetBackend, so with no backend set Automatic becomes Headless.
    if (kind == OutputKind::Automatic)
        kind = plat::HasBackend() && std::strcmp(plat::GetBackend().Name(), "sdl") == 0
                   ? OutputKind::Sdl
                   : OutputKind::Headless;
    auto core = std::make_shared<DeviceCore>(rate);
    // The sound card is opened beside the rest of the start-up (the display's above all).
    if (kind == OutputKind::Sdl)
        core->output = std::make_unique<BackgroundOutput>(&CreateSdlAudioOutput);
    else if (kind == OutputKind::Silent)
        core->output = std::make_unique<SilentOutput>();
    else
        core->output = std::make_unique<HeadlessAudioOutput>();
    // On failure the local core is released and `out` stays empty.
    if (!core->output || !core->output->Start(*core, rate))
        return DSERR_NODRIVER;
    out = std::make_unique<AudioDevice>(core, kind == OutputKind::Headless);
    return DS_OK;
}

} // namespace plat::audio
