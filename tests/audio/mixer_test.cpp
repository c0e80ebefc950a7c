// The mixer's sums for voices of every sample layout, looping or not, resampled up and down
// (steps longer than the ring too) and mixed in output blocks of odd sizes, beside a frame by
// frame model of its arithmetic: linear interpolation with a Q15 fraction between a frame and
// the next (the first again when looping, the same one at the end otherwise), scaled by Q15
// gains and added.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using plat::audio::ListenerState;
using plat::audio::MixVoice;
using plat::audio::Voice;

struct Case {
    int bits, channels;
    std::uint32_t frames; // in the ring
    std::uint32_t rate;   // played at; the output runs at 22050
    bool looping;
    std::int32_t volume = -600; // 0: a gain of exactly one on the side the pan leaves alone
};

std::int32_t Sample(const Voice& v, std::uint32_t frame, int channel) {
    const std::uint8_t* p = v.ring.data() + frame * v.format.blockAlign;
    if (v.format.bitsPerSample == 8)
        return (static_cast<std::int32_t>(p[channel]) - 128) * 256;
    p += 2 * channel;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The model: returns the frames it produced before a voice that does not loop ran out.
std::size_t Model(Voice& v, std::int32_t gl, std::int32_t gr, std::uint64_t step,
                  std::vector<std::int32_t>& out, std::size_t frames) {
    const std::uint32_t count = v.FrameCount();
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    std::uint64_t pos = (static_cast<std::uint64_t>(v.frame) << 32) | v.frac;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint32_t f0 = static_cast<std::uint32_t>(pos >> 32);
        const std::uint32_t f1 = f0 + 1 < count ? f0 + 1 : (v.looping ? 0 : f0);
        const std::int32_t t = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);
        std::int32_t lr[2];
        for (int c = 0; c < 2; ++c) {
            const int ch = v.format.channels == 2 ? c : 0;
            const std::int32_t a = Sample(v, f0, ch), b = Sample(v, f1, ch);
            lr[c] = a + (((b - a) * t) >> 15);
        }
        out[2 * i] += (lr[0] * gl) >> 15;
        out[2 * i + 1] += (lr[1] * gr) >> 15;
        pos += step;
        if (pos >= end) {
            if (!v.looping) {
                v.playing = false;
                return i + 1;
            }
            pos = (pos - end) % end;
        }
    }
    v.frame = static_cast<std::uint32_t>(pos >> 32);
    v.frac = static_cast<std::uint32_t>(pos);
    return frames;
}

TEST(Mixer, BlocksSumExactlyWhatFrameByFrameMixingSums) {
    const Case cases[] = {
        {16, 1, 1000, 22050, true},  {16, 2, 1000, 44100, true},    {8, 1, 777, 11025, true},
        {8, 2, 300, 30000, false},   {16, 1, 3, 22050, true},       {16, 2, 1, 8000, true},
        {16, 1, 2, 100000, true},    {16, 2, 50, 100000, false},    {8, 1, 4000, 21999, false},
        {16, 1, 64000, 32000, true}, {16, 1, 5000, 44100, true, 0}, {16, 1, 999, 30001, false, 0},
    };
    const std::size_t blocks[] = {1, 7, 64, 1000, 333};
    constexpr std::uint32_t kOut = 22050;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) +
                     " channels, " + std::to_string(c.frames) + " frames at " +
                     std::to_string(c.rate) + (c.looping ? ", looping" : ""));
        Voice v, model;
        for (Voice* voice : {&v, &model}) {
            voice->format = {1,
                             static_cast<std::uint16_t>(c.channels),
                             c.rate,
                             c.rate * c.channels * c.bits / 8,
                             static_cast<std::uint16_t>(c.channels * c.bits / 8),
                             static_cast<std::uint16_t>(c.bits)};
            voice->ring.resize(static_cast<std::size_t>(c.frames) * voice->format.blockAlign);
            for (std::size_t k = 0; k < voice->ring.size(); ++k)
                voice->ring[k] = static_cast<std::uint8_t>((k * 97 + k / 7 * 13) & 0xFF);
            voice->playing = true;
            voice->looping = c.looping;
            voice->frac = 0x12345678;
            voice->volume = c.volume;
            voice->pan = 700;
        }
        float lf = 0, rf = 0;
        VoiceGains(v, ListenerState{}, lf, rf);
        const auto q15 = [](float g) {
            return g >= 1.0f ? 32768 : static_cast<std::int32_t>(g * 32768.0f + 0.5f);
        };
        const std::uint64_t step = (static_cast<std::uint64_t>(c.rate) << 32) / kOut;
        for (const std::size_t block : blocks) {
            std::vector<std::int32_t> ours(2 * block, 5), expected(2 * block, 5);
            MixVoice(v, ListenerState{}, kOut, ours.data(), block);
            if (model.playing)
                Model(model, q15(lf), q15(rf), step, expected, block);
            ASSERT_EQ(ours, expected) << "block of " << block;
            EXPECT_EQ(v.playing, model.playing);
            if (v.playing) {
                EXPECT_EQ(v.frame, model.frame);
                EXPECT_EQ(v.frac, model.frac);
            }
        }
    }
}

} // namespace
