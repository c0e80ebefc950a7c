/*
 * Adds one voice's ring of PCM samples, resampled and scaled, to a 32-bit stereo accumulator.
 * MixVoice derives the source step and two Q15 gains and picks the MixLoop instance for the sample
 * format; the loop walks a 32.32 fixed-point position, interpolates linearly and writes the
 * position and playing state back to the voice. With SSE2, packed 16-bit runs away from the ring's
 * edges go through MixMono16 or MixStereo16 first, and the scalar code finishes them. ClipTo16
 * then brings the sum of the voices back to 16 bits.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::audio {

// 2000 millibels are a factor of ten in amplitude: -2000 gives 0.1 and -600 about 0.5. Positive
// values do not amplify, and the lowest volume is true silence instead of 0.00001.
float MillibelsToGain(std::int32_t millibels) {
    if (millibels <= DSBVOLUME_MIN)
        return 0.0f;
    if (millibels >= 0)
        return 1.0f;
    return std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& a) {
    return std::sqrt(Dot(a, a));
}

// Distance gain of the usual inverse-distance model, scaled by the rolloff factor.
float DistanceGain(const Voice& voice, const ListenerState& listener, float distance) {
    // The floor avoids 0/0 below when both the minimum distance and the rolloff are zero.
    const float minD = std::max(voice.minDistance, 1e-6f);
    float d = distance;
    if (d > voice.maxDistance) {
        if (voice.flags & DSBCAPS_MUTE3DATMAXDISTANCE)
            return 0.0f;
        // Without the mute flag the gain just stops falling beyond the maximum distance.
        d = voice.maxDistance;
    }
    if (d <= minD)
        return 1.0f;
    // With a minimum of 1, a rolloff of 1 and a distance of 4 this is 1 / (1 + 3) = 0.25.
    const float g = minD / (minD + listener.rolloff * (d - minD));
    return std::isfinite(g) ? std::clamp(g, 0.0f, 1.0f) : 0.0f;
}

// Q15 gain from a float gain in 0..1.
std::int32_t ToQ15(float g) {
    // The negated test sends NaN to silence as well.
    if (!(g > 0.0f))
        return 0;
    if (g >= 1.0f)
        return 32768;
    return static_cast<std::int32_t>(g * 32768.0f + 0.5f);
}

template <typename Sample> inline std::int32_t ReadSample(const std::uint8_t* p);
template <> inline std::int32_t ReadSample<std::uint8_t>(const std::uint8_t* p) {
    // Unsigned 8-bit samples have their silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    return (static_cast<std::int32_t>(*p) - 128) * 256;
}
template <> inline std::int32_t ReadSample<std::int16_t>(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

#if defined(__SSE2__)
// Packed 16-bit voices away from the ring's edges, with the scalar path's integer arithmetic:
// l0 + ((l1 - l0) * t >> 15) is (l0 * (32767 - t) + l1 * t + l0) >> 15, one multiply-add of a
// lane holding the two source samples, and each gain is split in two halves that fit 16 bits.
// Each lane of the arithmetic is one channel of one output frame; `fracs` holds the Q32
// fractions of the lanes, `interpolate` the lanes' sample pairs. Returns the frames mixed.
struct Lanes16 {
    __m128i gains;
    __m128i full = _mm_set1_epi32(32767);
    __m128i lowHalf = _mm_set1_epi32(0xFFFF);

    // Full gain, 32768, does not fit a signed 16-bit lane, but its halves of 16384 do. An odd gain
    // such as 3 splits into 1 and 2, so the sum stays exact.
    Lanes16(std::int32_t gl, std::int32_t gr) {
        const auto half = [](std::int32_t g) { return static_cast<short>(g / 2); };
        const auto rest = [](std::int32_t g) { return static_cast<short>(g - g / 2); };
        gains = _mm_set_epi16(rest(gr), half(gr), rest(gl), half(gl), rest(gr), half(gr), rest(gl),
                              half(gl));
    }
    // Interpolated samples, one a lane, from lanes of (first, second) sample pairs.
    __m128i Interpolate(__m128i pairs, __m128i fracs) const {
        // Keeping 15 bits of the fraction lets both weights fit signed 16-bit lanes. Samples 100
        // and 200 at t = 16384 give (100 * 16383 + 200 * 16384 + 100) >> 15 = 150.
        const __m128i t = _mm_srli_epi32(fracs, 17);
        const __m128i w = _mm_or_si128(_mm_slli_epi32(t, 16), _mm_sub_epi32(full, t));
        const __m128i first = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), first), 15);
    }
    // Lanes of left, right, left, right samples scaled by their gains and added to `at`.
    void Add(__m128i samples, std::int32_t* at) const {
        // Each sample is doubled within its lane, so the multiply-add yields sample * half +
        // sample * rest, which is sample * gain.
        const __m128i twice =
            _mm_or_si128(_mm_and_si128(samples, lowHalf), _mm_slli_epi32(samples, 16));
        auto* out = reinterpret_cast<__m128i*>(at);
        const __m128i scaled = _mm_srai_epi32(_mm_madd_epi16(twice, gains), 15);
        _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), scaled));
    }
};

// Mixes groups of four frames and leaves up to three to the caller, with pos already advanced past
// those done. Each position must have a following frame inside the ring, because a sample and its
// successor are read together.
std::size_t MixMono16(const std::uint8_t* data, std::uint64_t& pos, std::uint64_t step,
                      std::int32_t gl, std::int32_t gr, std::int32_t* out, std::size_t frames) {
    const Lanes16 lanes(gl, gr);
    // Only the fractions are stepped in 32-bit lanes; their overflow is dropped because pos
    // carries the whole frames.
    const auto low = static_cast<std::uint32_t>(pos), s = static_cast<std::uint32_t>(step);
    __m128i fracs = _mm_set_epi32(static_cast<int>(low + 3 * s), static_cast<int>(low + 2 * s),
                                  static_cast<int>(low + s), static_cast<int>(low));
    const __m128i fracStep = _mm_set1_epi32(static_cast<int>(4 * s));
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        std::int32_t pairs[4];
        for (std::int32_t& pair : pairs) {
            std::memcpy(&pair, data + static_cast<std::size_t>(pos >> 32) * 2, 4);
            pos += step;
        }
        const __m128i l =
            lanes.Interpolate(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs)), fracs);
        // Doubling each mono result fills the left and right lanes of two output frames.
        lanes.Add(_mm_unpacklo_epi32(l, l), out + 2 * i);
        lanes.Add(_mm_unpackhi_epi32(l, l), out + 2 * i + 4);
        fracs = _mm_add_epi32(fracs, fracStep);
    }
    return i;
}

std::size_t MixStereo16(const std::uint8_t* data, std::uint64_t& pos, std::uint64_t step,
                        std::int32_t gl, std::int32_t gr, std::int32_t* out, std::size_t frames) {
    const Lanes16 lanes(gl, gr);
    const auto low = static_cast<std::uint32_t>(pos), s = static_cast<std::uint32_t>(step);
    // Both channels of a frame share one fraction, so the four lanes hold two frames.
    __m128i fracs = _mm_set_epi32(static_cast<int>(low + s), static_cast<int>(low + s),
                                  static_cast<int>(low), static_cast<int>(low));
    const __m128i fracStep = _mm_set1_epi32(static_cast<int>(2 * s));
    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        std::uint64_t frame[2]; // left, right of a frame and of the next
        for (std::uint64_t& f : frame) {
            std::memcpy(&f, data + static_cast<std::size_t>(pos >> 32) * 4, 8);
            pos += step;
        }
        __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame));
        // Reorders left, right, next left, next right into left, next left, right, next right: the
        // sample pairs that Interpolate expects.
        pairs = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, _MM_SHUFFLE(3, 1, 2, 0)),
                                    _MM_SHUFFLE(3, 1, 2, 0));
        lanes.Add(lanes.Interpolate(pairs, fracs), out + 2 * i);
        fracs = _mm_add_epi32(fracs, fracStep);
    }
    return i;
}
#endif

// `Packed`: the frames are exactly their samples wide (as good files are), so the frame size is
// known to the compiler.
template <typename Sample, int Channels, bool Packed>
void MixLoop(Voice& v, std::int32_t gl, std::int32_t gr, std::uint64_t step, std::int32_t* out,
             std::size_t frames) {
    // The ring must hold at least one frame, which MixVoice checks; otherwise count - 1 below
    // would wrap.
    const std::uint8_t* data = v.ring.data();
    const std::uint32_t count = v.FrameCount();
    const std::uint32_t block =
        Packed ? static_cast<std::uint32_t>(Channels * sizeof(Sample)) : v.format.blockAlign;
    const std::uint32_t chanBytes = sizeof(Sample);
    std::uint64_t pos = (static_cast<std::uint64_t>(v.frame) << 32) | v.frac;
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    // One output frame: the two source frames around pos, interpolated, scaled and added.
    auto mix = [&](std::size_t i, std::uint32_t f0, std::uint32_t f1) {
        const std::int32_t t = static_cast<std::int32_t>((pos >> 17) & 0x7FFF); // Q15 fraction
        const std::uint8_t* p0 = data + f0 * block;
        const std::uint8_t* p1 = data + f1 * block;
        std::int32_t l0 = ReadSample<Sample>(p0);
        std::int32_t l1 = ReadSample<Sample>(p1);
        const std::int32_t l = l0 + (((l1 - l0) * t) >> 15);
        std::int32_t r = l;
        if constexpr (Channels == 2) {
            const std::int32_t r0 = ReadSample<Sample>(p0 + chanBytes);
            const std::int32_t r1 = ReadSample<Sample>(p1 + chanBytes);
            r = r0 + (((r1 - r0) * t) >> 15);
        }
        out[2 * i] += (l * gl) >> 15;
        out[2 * i + 1] += (r * gr) >> 15;
    };
    // Frames mix in blocks within which the next source frame is inside the ring and the
    // position stays short of its end, so they need no test; the frame at an edge takes the
    // careful way, with the wrap or the stop.
    const std::uint64_t lastPair = static_cast<std::uint64_t>(count - 1) << 32;
    // Below this bound both the next source frame and the position after the step stay inside the
    // ring. With 100 frames and a step of 1.5 it is min(99, 98.5) = 98.5. A step as long as the
    // ring or longer gives 0, so each frame takes the careful way.
    const std::uint64_t bound = end > step ? std::min(lastPair, end - step) : 0;
    std::size_t i = 0;
    while (i < frames) {
        if (pos < bound) {
            const std::uint64_t room = bound - pos;
            std::size_t run = frames - i;
            // The run is the room divided by the step, rounded up: from 96 to a bound of 98.5 with
            // step 1.5 that is 2 frames, at 96 and 97.5. A zero step does not move the position,
            // so all the remaining frames fit.
            if (step != 0)
                run = static_cast<std::size_t>(
                    std::min<std::uint64_t>(run, (room + step - 1) / step));
            const std::size_t stop = i + run;
#if defined(__SSE2__)
            if constexpr (Packed && sizeof(Sample) == 2)
                i += (Channels == 1 ? MixMono16 : MixStereo16)(data, pos, step, gl, gr, out + 2 * i,
                                                               run);
#endif
            // Takes the frames left over from the vector groups, or the whole run where there was
            // no vector path.
            for (; i < stop; ++i) {
                const std::uint32_t f0 = static_cast<std::uint32_t>(pos >> 32);
                mix(i, f0, f0 + 1);
                pos += step;
            }
            continue;
        }
        const std::uint32_t f0 = static_cast<std::uint32_t>(pos >> 32);
        // At the last frame a looping voice blends into frame 0, while a one-shot holds its last
        // sample.
        std::uint32_t f1 = f0 + 1;
        if (f1 >= count)
            f1 = v.looping ? 0 : f0;
        mix(i, f0, f1);
        ++i;
        pos += step;
        if (pos >= end) {
            // A one-shot rewinds and stops here; the rest of the accumulator keeps what other
            // voices put there.
            if (!v.looping) {
                pos = 0;
                v.playing = false;
                break;
            }
            pos -= end;
            // With 4 frames and a step of 10, position 3 moves to 13, then 9 after the
            // subtraction, and ends at 1.
            if (pos >= end) // a step longer than the ring
                pos %= end;
        }
    }
    // The fraction is saved too, so the next call goes on exactly where this one ended, however
    // the output is split into chunks.
    v.frame = static_cast<std::uint32_t>(pos >> 32);
    v.frac = static_cast<std::uint32_t>(pos);
}

} // namespace

void VoiceGains(const Voice& voice, const ListenerState& listener, float& left, float& right) {
    const float g = MillibelsToGain(voice.volume);
    left = right = g;
    // Pan only lowers the opposite side: 600 to the right leaves the right gain alone and roughly
    // halves the left.
    if (voice.pan > 0)
        left *= MillibelsToGain(-voice.pan);
    else if (voice.pan < 0)
        right *= MillibelsToGain(voice.pan);
    if (!voice.has3D)
        return;
    const Vec3 toSound = Sub(voice.position, listener.position);
    const float distance = Length(toSound);
    const float dg = DistanceGain(voice, listener, distance);
    left *= dg;
    right *= dg;
    // A sound at the listener's own place has no direction, so it stays centred.
    if (distance > 1e-6f && std::isfinite(distance)) {
        // With top (0, 1, 0) and front (0, 0, 1) this is (1, 0, 0), so +x is to the right.
        Vec3 rightAxis = Cross(listener.top, listener.front);
        const float len = Length(rightAxis);
        // Parallel or zero vectors give no right axis; only the distance gain then applies.
        if (len > 1e-6f) {
            const float x = std::clamp(Dot(toSound, rightAxis) / (len * distance), -1.0f, 1.0f);
            // The nearer side keeps its gain and the farther one fades: x = 0.5 gives left 0.5 and
            // right 1, x = 1 silences the left.
            left *= std::min(1.0f, 1.0f - x);
            right *= std::min(1.0f, 1.0f + x);
        }
    }
}

// Adds to the accumulator, so the caller clears it before the first voice. The voice is both read
// and changed, and DeviceCore holds its mutex around the call.
void MixVoice(Voice& v, const ListenerState& listener, std::uint32_t outRate, std::int32_t* accum,
              std::size_t frames) {
    if (!v.playing || v.lost || outRate == 0 || v.FrameCount() == 0)
        return;
    // A frequency of zero means the rate of the format.
    const std::uint32_t rate = v.frequency ? v.frequency : v.format.samplesPerSec;
    // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives
    // 0x80000000, half a frame.
    const std::uint64_t step = (static_cast<std::uint64_t>(rate) << 32) / outRate;
    float lf = 0, rf = 0;
    VoiceGains(v, listener, lf, rf);
    const std::int32_t gl = ToQ15(lf);
    const std::int32_t gr = ToQ15(rf);
    const bool eight = v.format.bitsPerSample == 8;
    const bool stereo = v.format.channels == 2;
    const std::uint32_t packed = (stereo ? 2u : 1u) * (eight ? 1u : 2u);
    // Frames with a block align other than their samples' width need the stride read at run time.
    if (v.format.blockAlign != packed) {
        if (eight)
            stereo ? MixLoop<std::uint8_t, 2, false>(v, gl, gr, step, accum, frames)
                   : MixLoop<std::uint8_t, 1, false>(v, gl, gr, step, accum, frames);
        else
            stereo ? MixLoop<std::int16_t, 2, false>(v, gl, gr, step, accum, frames)
                   : MixLoop<std::int16_t, 1, false>(v, gl, gr, step, accum, frames);
    } else if (eight) {
        stereo ? MixLoop<std::uint8_t, 2, true>(v, gl, gr, step, accum, frames)
               : MixLoop<std::uint8_t, 1, true>(v, gl, gr, step, accum, frames);
    } else {
        stereo ? MixLoop<std::int16_t, 2, true>(v, gl, gr, step, accum, frames)
               : MixLoop<std::int16_t, 1, true>(v, gl, gr, step, accum, frames);
    }
}

// Clipping waits until all the voices are summed, so loud ones of opposite sign can still cancel;
// a sum of 40000 becomes 32767 instead of wrapping.
void ClipTo16(const std::int32_t* accum, std::int16_t* out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(accum[i], -32768, 32767));
}

} // namespace plat::audio
