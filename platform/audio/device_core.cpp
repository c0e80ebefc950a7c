#include "platform/audio/device_core.h"

#include "platform/os/clock.h"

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

namespace {

// Mixes `frames` frames of the voice into `accum`. Mixed once the ticks have passed these frames,
// a change the game made meanwhile would otherwise take effect from the first of them: early by
// up to the whole stretch, and by all the output lags behind the ticks. Where the frames lie on
// the ticks (`at`) each change is made at its tick's frame; without it they are all made first.
void MixWithChanges(Voice& voice, const ListenerState& listener, std::uint32_t rate,
                    std::int32_t* accum, std::size_t frames, std::optional<std::uint64_t> at) {
    std::size_t done = 0;
    while (done < frames) {
        std::size_t until = frames;
        while (!voice.changes.empty()) {
            if (at) {
                const std::uint64_t due = FramesAtTick(voice.changes.front().tick, rate);
                if (due > *at + done) {
                    until = static_cast<std::size_t>(std::min<std::uint64_t>(frames, due - *at));
                    break;
                }
            }
            voice.Make(voice.changes.front());
            voice.changes.pop_front();
        }
        MixVoice(voice, listener, rate, accum + 2 * done, until - done);
        done = until;
    }
}

// Buffers let go that may still be heard up to their stop (a fraction of a second's worth).
constexpr std::size_t kMaxDrainingVoices = 64;

bool IsDrained(const Voice& voice) {
    return voice.lost || (!voice.playing && voice.changes.empty());
}

} // namespace

void DeviceCore::MixLocked(std::int16_t* out, std::size_t frames, std::optional<std::uint64_t> at) {
    constexpr std::size_t kChunk = 1024;
    mAccum.resize(kChunk * 2);
    mStream.resize(kChunk * 2);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        std::fill(mAccum.begin(), mAccum.begin() + static_cast<std::ptrdiff_t>(2 * n), 0);
        for (const auto& voice : voices) {
            std::lock_guard<std::mutex> vg(voice->mutex);
            MixWithChanges(*voice, listener, outRate, mAccum.data(), n, at);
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
    std::erase_if(voices, [](const std::shared_ptr<Voice>& voice) {
        std::lock_guard<std::mutex> vg(voice->mutex);
        return voice->removed && IsDrained(*voice);
    });
}

void DeviceCore::AddVoice(const std::shared_ptr<Voice>& voice) {
    std::lock_guard<std::mutex> guard(mutex);
    voices.push_back(voice);
}

void DeviceCore::RemoveVoice(const Voice* voice) {
    std::lock_guard<std::mutex> guard(mutex);
    for (const auto& v : voices)
        if (v.get() == voice) {
            // A buffer let go while it sounds stops there; until it is mixed that far, its
            // voice stays (an output that follows the ticks plays it on to the stop's frame).
            std::lock_guard<std::mutex> vg(v->mutex);
            if (v->IsPlayingForGame())
                v->Change({VoiceChange::kStop, plat::TimeGetTime()});
            v->removed = true;
        }
    // Without an output nothing mixes them; past a few, the oldest go unheard rather than be
    // kept without end.
    std::size_t draining = 0;
    std::erase_if(voices, [&](const std::shared_ptr<Voice>& v) {
        std::lock_guard<std::mutex> vg(v->mutex);
        const bool drop = v->removed && (IsDrained(*v) || output == nullptr);
        draining += v->removed && !drop ? 1 : 0;
        return drop;
    });
    for (auto it = voices.begin(); draining > kMaxDrainingVoices && it != voices.end();)
        if ((*it)->removed) {
            it = voices.erase(it);
            --draining;
        } else {
            ++it;
        }
}

} // namespace plat::audio
