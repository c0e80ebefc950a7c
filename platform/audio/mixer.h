#pragma once
// The mixing state of one secondary buffer and the mixer that sums every playing voice into
// the device's 16-bit stereo output. Sums are kept in 32 bits and clipped once at the end.
#include "platform/audio/audio_types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace plat::audio {

// A stream of 16-bit stereo frames at the device's output rate, mixed beside the buffers (the
// sound track of a movie). Called on the mixing thread with the device's lock held: it must
// not call back into the device.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Writes up to `frames` frames; fewer (0 at the end) leaves the rest silent.
    virtual std::size_t ReadFrames(std::int16_t* stereo, std::size_t frames) = 0;
};

struct ListenerState {
    Vec3 position;
    Vec3 front{0, 0, 1};
    Vec3 top{0, 1, 0};
    float rolloff = 1.0f;
    float distanceFactor = 1.0f;
};

// A change the game made to a voice, with the tick it was made at. It waits until the voice is
// mixed next: an output that follows a virtual clock makes it at its tick's frame, however far
// behind the ticks it mixes, so that a sound stops, starts, fades, jumps, pans, changes pitch or
// moves where the run did it; any other output makes it at once.
struct VoiceChange {
    // kPosition moves the play cursor; kPlace moves a 3D voice in space.
    enum Kind : std::uint8_t { kPlay, kStop, kVolume, kPosition, kPan, kFrequency, kPlace };
    Kind kind = kPlay;
    std::uint32_t tick = 0;
    // The volume, the frame to play next, the pan, or the frequency (0: the format's own rate).
    std::int32_t value = 0;
    Vec3 place{}; // kPlace only
};

// One buffer's ring and playing state; `mutex` guards all of it.
struct Voice {
    std::mutex mutex;
    std::vector<std::uint8_t> ring;
    WaveFormat format;
    std::uint32_t flags = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    std::uint32_t frame = 0;     // next frame to play
    std::uint32_t frac = 0;      // fraction of a frame, 1/2^32 units
    std::uint32_t frequency = 0; // 0: the format's own rate
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    bool has3D = false;
    Vec3 position;
    float minDistance = 1.0f;
    float maxDistance = 1e9f;
    // `playing`, `volume`, `frame`, `pan`, `frequency` and `position` are the voice as mixed so
    // far; what the game asked for since waits here, oldest first (see VoiceChange). The game
    // sees the voice with them made.
    std::deque<VoiceChange> changes;
    // Its buffer is gone: the voice is mixed up to its last change, then dropped. Written with
    // the device's mutex held.
    bool removed = false;

    std::uint32_t FrameCount() const {
        return format.blockAlign ? static_cast<std::uint32_t>(ring.size()) / format.blockAlign : 0;
    }
    // Keeps a change for the next mix. A voice nobody mixes keeps only the latest ones: the
    // oldest are made at once.
    void Change(const VoiceChange& change);
    void Make(const VoiceChange& change);
    // The voice as the game sees it: with every waiting change made.
    bool IsPlayingForGame() const;
    std::int32_t VolumeForGame() const;
    std::uint32_t FrameForGame() const;
    std::int32_t PanForGame() const;
    std::uint32_t FrequencyForGame() const; // 0: the format's own rate
    Vec3 PlaceForGame() const;
    // A lost voice plays nothing, now or later.
    void Lose();
};

// Linear amplitude of a volume in hundredths of a decibel; -10000 and below are silent.
float MillibelsToGain(std::int32_t millibels);

// The left and right gains (1.0 = unchanged) of a voice: its volume, its pan and, for a 3D
// voice, distance attenuation and direction relative to the listener.
void VoiceGains(const Voice& voice, const ListenerState& listener, float& left, float& right);

// Adds `frames` output frames of the voice into `accum` (interleaved stereo) at `outRate`,
// advancing its play position; a voice that does not loop stops at the end of its ring.
void MixVoice(Voice& voice, const ListenerState& listener, std::uint32_t outRate,
              std::int32_t* accum, std::size_t frames);

// Clips 32-bit sums to 16 bits.
void ClipTo16(const std::int32_t* accum, std::int16_t* out, std::size_t samples);

} // namespace plat::audio
