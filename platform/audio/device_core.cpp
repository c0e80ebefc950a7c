#include "platform/audio/device_core.h"

#include <algorithm>
#include <cstring>

namespace plat::audio {

DeviceCore::DeviceCore(std::uint32_t rate) : outRate(rate) {}

DeviceCore::~DeviceCore() {
    if (output)
        output->Stop();
}

void DeviceCore::Mix(std::int16_t* out, std::size_t frames, std::optional<std::uint64_t> at) {
    std::lock_guard<std::mutex> guard(mutex);
    MixLocked(out, frames, at);
}

void DeviceCore::Pump() {
    std::lock_guard<std::mutex> guard(mutex);
    if (output)
        output->PumpLocked(*this);
}

void DeviceCore::MixLocked(std::int16_t* out, std::size_t frames, std::optional<std::uint64_t> at) {
    constexpr std::size_t kChunk = 1024;
    mAccum.resize(kChunk * 2);
    mStream.resize(kChunk * 2);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        std::fill(mAccum.begin(), mAccum.begin() + static_cast<std::ptrdiff_t>(2 * n), 0);
        for (const auto& voice : voices) {
            std::lock_guard<std::mutex> vg(voice->mutex);
            std::size_t skip = 0;
            if (at && voice->startPending && voice->playing) {
                // Mixed once the ticks have passed these frames, a voice started meanwhile
                // would otherwise sound from the first of them: early by up to the whole
                // stretch, and by all the output lags behind the ticks.
                const std::uint64_t start = FramesAtTick(voice->startTick, outRate);
                if (start >= *at + n)
                    continue;
                skip = start > *at ? static_cast<std::size_t>(start - *at) : 0;
            }
            if (voice->playing)
                voice->startPending = false;
            MixVoice(*voice, listener, outRate, mAccum.data() + 2 * skip, n - skip);
        }
        for (const auto& stream : streams) {
            const std::size_t got = std::min(n, stream->ReadFrames(mStream.data(), n));
            for (std::size_t i = 0; i < 2 * got; ++i)
                mAccum[i] += mStream[i];
        }
        ClipTo16(mAccum.data(), out, 2 * n);
        out += 2 * n;
        frames -= n;
        if (at)
            *at += n;
    }
}

void DeviceCore::AddVoice(const std::shared_ptr<Voice>& voice) {
    std::lock_guard<std::mutex> guard(mutex);
    voices.push_back(voice);
}

void DeviceCore::RemoveVoice(const Voice* voice) {
    std::lock_guard<std::mutex> guard(mutex);
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [voice](const auto& v) { return v.get() == voice; }),
                 voices.end());
}

} // namespace plat::audio
