// An output that follows a virtual clock (a replayed run writing its sound to a file) mixes a
// block once the ticks have passed it, and may run behind them on a busy machine: a sound
// started, stopped, faded, rewound, panned, pitched or moved meanwhile changes at its call's tick
// all the same, to the frame. A sound card's output (no clock given) plays what it is given from
// its first frame.
#include "platform/audio/device_core.h"
#include "platform/audio/sound_buffer.h"
#include "platform/backend/headless/manual_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using plat::audio::DeviceCore;
using plat::audio::SoundBuffer;
using plat::audio::Voice;

// The output runs at 8000 frames a second: a tick is 8 frames.
constexpr std::uint32_t kRate = 8000;

// An output that is there, so that a buffer let go is kept until it has been mixed; the test
// mixes by hand.
class HandMixedOutput : public plat::audio::AudioOutput {
public:
    bool Start(DeviceCore&, std::uint32_t) override { return true; }
    void Stop() override {}
};

struct Playing {
    std::shared_ptr<DeviceCore> core = std::make_shared<DeviceCore>(kRate);
    std::shared_ptr<Voice> voice = std::make_shared<Voice>();
    std::unique_ptr<SoundBuffer> buffer;

    // A steady tone, so that every frame it plays is heard; or, as a ramp, a second of frames
    // each 1000 plus its own number, so that the output tells which frame it played. `flags`
    // name the buffer's controls.
    explicit Playing(bool ramp = false, std::uint32_t flags = plat::audio::DSBCAPS_CTRLVOLUME) {
        voice->format = {1, 1, kRate, kRate * 2, 2, 16};
        voice->flags = flags;
        voice->has3D = (flags & plat::audio::DSBCAPS_CTRL3D) != 0;
        voice->ring.assign(kRate * 2, 0);
        for (std::size_t i = 0; i < voice->ring.size(); i += 2) {
            const int sample = ramp ? 1000 + static_cast<int>(i / 2) : 0x1000;
            voice->ring[i] = static_cast<std::uint8_t>(sample & 0xFF);
            voice->ring[i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
        core->output = std::make_unique<HandMixedOutput>();
        core->AddVoice(voice);
        buffer = std::make_unique<SoundBuffer>(core, voice, false);
    }
    // The left samples of one block.
    std::vector<std::int16_t> Samples(std::size_t frames, std::optional<std::uint64_t> at) {
        std::vector<std::int16_t> out(2 * frames, 0);
        core->Mix(out.data(), frames, at);
        std::vector<std::int16_t> left(frames);
        for (std::size_t i = 0; i < frames; ++i)
            left[i] = out[2 * i];
        return left;
    }
    // The frames of one block, true where the tone is heard.
    std::vector<bool> Block(std::size_t frames, std::optional<std::uint64_t> at) {
        std::vector<bool> heard;
        for (const std::int16_t sample : Samples(frames, at))
            heard.push_back(sample != 0);
        return heard;
    }
};

// Where the tone is first heard in the blocks, counted from the first block's first frame
// (-1: never), whether it is heard from there on to the end without a gap, and the frame after
// the last one it is heard in.
struct Heard {
    long first = -1;
    bool steady = true;
    long end = -1;
};
Heard Listen(const std::vector<std::vector<bool>>& blocks) {
    Heard heard;
    long index = 0;
    for (const auto& block : blocks)
        for (const bool on : block) {
            if (on && heard.first < 0)
                heard.first = index;
            if (!on && heard.first >= 0)
                heard.steady = false;
            if (on)
                heard.end = index + 1;
            ++index;
        }
    return heard;
}

TEST(PacedStart, ASoundStartsAtItsPlaysTickWhereverTheOutputHasGotTo) {
    struct Case {
        const char* name;
        std::uint32_t playTick;
        std::optional<std::uint64_t> at; // the first block's first frame; none: a sound card
        std::vector<std::size_t> blocks; // their lengths
        long first;                      // the tone's first frame, from the first block's
    };
    const Case cases[] = {
        // Mixed once the ticks passed the block: the tone started at its tick 105 within it.
        {"started within the block", 105, 800, {1024}, 840 - 800},
        // The output lags: its block covers ticks 100 to 228 while the clock is at 400.
        {"started while the output lags the ticks", 400, 800, {1024, 1024, 1024}, 3200 - 800},
        // One block longer than the mixer's own stretch of 1024 frames.
        {"started in a long block's third stretch", 400, 800, {3000}, 3200 - 800},
        // Played before the output's first frame (as before it opened): from its first frame.
        {"started before the block", 50, 800, {1024}, 0},
        {"played on a sound card", 105, std::nullopt, {1024}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::ManualClock clock(c.playTick);
        Playing playing;
        ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
        std::vector<std::vector<bool>> blocks;
        std::optional<std::uint64_t> at = c.at;
        for (const std::size_t frames : c.blocks) {
            blocks.push_back(playing.Block(frames, at));
            if (at)
                *at += frames;
        }
        const Heard heard = Listen(blocks);
        EXPECT_EQ(heard.first, c.first);
        EXPECT_TRUE(heard.steady);
    }
}

TEST(PacedStart, ASoundWaitingForItsTickHasNotMovedAndAPlayAgainKeepsItGoing) {
    plat::headless::ManualClock clock(400);
    Playing playing;
    ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
    // Ticks 100 to 228: the tone's tick is still ahead, and the game finds it at its start.
    EXPECT_EQ(Listen({playing.Block(1024, 800)}).first, -1);
    std::uint32_t position = 1;
    ASSERT_EQ(playing.buffer->GetCurrentPosition(&position, nullptr), 0);
    EXPECT_EQ(position, 0u);
    // Heard from tick 400 on; a Play while it plays (looping asked again) is no new start.
    const auto third = playing.Block(2048, 800 + 1024);
    clock.Set(700);
    ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
    const Heard heard = Listen({third, playing.Block(1024, 800 + 1024 + 2048)});
    EXPECT_EQ(heard.first, 3200 - 800 - 1024);
    EXPECT_TRUE(heard.steady);
}

// Stopped while the output has not mixed up to the stop's tick, the sound is heard to that tick's
// frame, not to where the output had got to; the game sees it stopped at once.
TEST(PacedStop, ASoundStopsAtItsStopsTickWhereverTheOutputHasGotTo) {
    struct Case {
        const char* name;
        std::uint32_t playTick, stopTick;
        std::optional<std::uint64_t> at; // the first block's first frame; none: a sound card
        std::vector<std::size_t> blocks; // their lengths
        long first, end;                 // where the tone is heard, from the first block's frame
    };
    const Case cases[] = {
        {"stopped within the block", 105, 120, 800, {1024}, 840 - 800, 960 - 800},
        // The output lags: its first block covers ticks 100 to 228 while the clock is at 400.
        {"stopped while the output lags the ticks",
         150,
         400,
         800,
         {1024, 1024, 1024},
         1200 - 800,
         3200 - 800},
        {"stopped in a long block's third stretch", 150, 400, 800, {3000}, 1200 - 800, 3200 - 800},
        {"played and stopped before the block", 40, 50, 800, {1024}, -1, -1},
        {"stopped on a sound card", 105, 400, std::nullopt, {1024}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::ManualClock clock(c.playTick);
        Playing playing;
        ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
        clock.Set(c.stopTick);
        ASSERT_EQ(playing.buffer->Stop(), 0);
        std::uint32_t status = 1;
        ASSERT_EQ(playing.buffer->GetStatus(&status), 0);
        EXPECT_EQ(status & plat::audio::DSBSTATUS_PLAYING, 0u);
        std::vector<std::vector<bool>> blocks;
        std::optional<std::uint64_t> at = c.at;
        for (const std::size_t frames : c.blocks) {
            blocks.push_back(playing.Block(frames, at));
            if (at)
                *at += frames;
        }
        const Heard heard = Listen(blocks);
        EXPECT_EQ(heard.first, c.first);
        EXPECT_EQ(heard.end, c.end);
    }
}

// The engine stops a sound by stopping its buffer and rewinding it, and plays it again later:
// each lands at its own tick while the output lags, the game sees the rewind at once, and the
// sound plays again from the ring's first frame.
TEST(PacedStop, AStopARewindAndAPlayAgainEachLandAtTheirTicks) {
    plat::headless::ManualClock clock(100);
    Playing playing(true);
    ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
    clock.Set(200);
    ASSERT_EQ(playing.buffer->Stop(), 0);
    ASSERT_EQ(playing.buffer->SetCurrentPosition(0), 0);
    std::uint32_t position = 1;
    ASSERT_EQ(playing.buffer->GetCurrentPosition(&position, nullptr), 0);
    EXPECT_EQ(position, 0u);
    clock.Set(300);
    ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
    clock.Set(500);
    // Ticks 100 to 356: played from tick 100 (frame 800), stopped at 200 (1600), again at 300.
    const std::vector<std::int16_t> out = playing.Samples(2048, 800);
    const auto ringFrameAt = [&](std::size_t i) { return out[i] - 1000; };
    EXPECT_NEAR(ringFrameAt(0), 0, 1);
    EXPECT_NEAR(ringFrameAt(799), 799, 1);
    for (std::size_t i = 800; i < 1600; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_NEAR(ringFrameAt(1600), 0, 1);
    EXPECT_NEAR(ringFrameAt(2047), 447, 1);
}

// A buffer let go while it sounds (as the engine releases a sound it stopped) is heard to the
// tick it was let go at, and its voice goes once mixed that far.
TEST(PacedStop, ABufferLetGoWhileItSoundsIsHeardToItsTickThenGoes) {
    plat::headless::ManualClock clock(100);
    Playing playing;
    ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
    clock.Set(250);
    playing.buffer.reset();
    const auto voices = [&] {
        std::lock_guard<std::mutex> guard(playing.core->mutex);
        return playing.core->voices.size();
    };
    EXPECT_EQ(voices(), 1u);
    const Heard heard = Listen({playing.Block(1024, 800), playing.Block(1024, 800 + 1024)});
    EXPECT_EQ(heard.first, 0);
    EXPECT_EQ(heard.end, 2000 - 800);
    EXPECT_EQ(voices(), 0u);
}

// A fade is the game stepping the volume: each step is heard from its own tick's frame, however
// far behind the ticks the output mixes. A sound card's output takes the latest at once.
TEST(PacedFade, AFadesStepsAreHeardAtTheirTicks) {
    struct Step {
        std::uint32_t tick;
        std::int32_t volume;
    };
    const Step fade[] = {{150, -600}, {200, -1200}, {250, -10000}};
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "sound card");
        plat::headless::ManualClock clock(100);
        Playing playing;
        ASSERT_EQ(playing.buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
        for (const Step& step : fade) {
            clock.Set(step.tick);
            ASSERT_EQ(playing.buffer->SetVolume(step.volume), 0);
            std::int32_t volume = 1;
            ASSERT_EQ(playing.buffer->GetVolume(&volume), 0);
            EXPECT_EQ(volume, step.volume);
        }
        clock.Set(400);
        // Ticks 100 to 356.
        const std::vector<std::int16_t> out =
            playing.Samples(2048, paced ? std::optional<std::uint64_t>(800) : std::nullopt);
        // Where the level changes, and what it changes to.
        std::vector<std::pair<std::size_t, std::int16_t>> changes;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (i == 0 || out[i] != out[i - 1])
                changes.emplace_back(i, out[i]);
        const std::int16_t full = 0x1000;
        if (paced) {
            ASSERT_EQ(changes.size(), 4u);
            EXPECT_NEAR(changes[0].second, full, 1);
            EXPECT_EQ(changes[1].first, 1200u - 800u);
            EXPECT_NEAR(changes[1].second, full / 2, 8); // -6 dB
            EXPECT_EQ(changes[2].first, 1600u - 800u);
            EXPECT_NEAR(changes[2].second, full / 4, 8);
            EXPECT_EQ(changes[3], std::make_pair(std::size_t{2000 - 800}, std::int16_t{0}));
        } else {
            EXPECT_EQ(changes, (std::vector<std::pair<std::size_t, std::int16_t>>{{0, 0}}));
        }
    }
}

// A pan, a frequency and a place in space set while the output lags behind the ticks are heard
// from their own tick's frame, as from an output that had mixed up to that frame when the call
// came; the game reads the new value at once. A sound card's output takes them at once.
TEST(PacedControls, APanAFrequencyAndAPlaceAreHeardAtTheirTicks) {
    using plat::audio::Buffer3D;
    using plat::audio::Vec3;
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::function<void(SoundBuffer&)> set;
        std::function<bool(SoundBuffer&)> reads; // the game reads what it set
        // The first frame the change is heard in, counted from the change's own: a new pitch
        // moves the cursor faster from that frame on, so the next one is the first to differ.
        std::size_t heardAfter;
    };
    const auto place = [](SoundBuffer& buffer) {
        Buffer3D* b3d = nullptr;
        return buffer.Query3D(&b3d) == 0 ? b3d : nullptr;
    };
    const Case cases[] = {
        {"pan", plat::audio::DSBCAPS_CTRLPAN, [](SoundBuffer& b) { ASSERT_EQ(b.SetPan(600), 0); },
         [](SoundBuffer& b) {
             std::int32_t pan = 0;
             return b.GetPan(&pan) == 0 && pan == 600;
         },
         0},
        {"frequency", plat::audio::DSBCAPS_CTRLFREQUENCY,
         [](SoundBuffer& b) { ASSERT_EQ(b.SetFrequency(2 * kRate), 0); },
         [](SoundBuffer& b) {
             std::uint32_t hz = 0;
             return b.GetFrequency(&hz) == 0 && hz == 2 * kRate;
         },
         1},
        // To the listener's right, twice the minimum distance away: heard on the right at half.
        {"3D position", plat::audio::DSBCAPS_CTRL3D,
         [&](SoundBuffer& b) {
             ASSERT_NE(place(b), nullptr);
             ASSERT_EQ(place(b)->SetPosition(2, 0, 0, plat::audio::DS3D_IMMEDIATE), 0);
         },
         [&](SoundBuffer& b) {
             Vec3 at;
             return place(b) && place(b)->GetPosition(&at) == 0 && at.x == 2 && at.y == 0 &&
                    at.z == 0;
         },
         0},
    };
    constexpr std::uint64_t kFirst = 800;               // the block's first frame: tick 100's
    constexpr std::size_t kChangeFrame = 1600 - kFirst; // tick 200's, from the block's first
    constexpr std::size_t kFrames = 2048;               // ticks 100 to 356
    const auto mix = [](Playing& playing, std::int16_t* out, std::size_t frames,
                        std::optional<std::uint64_t> at) { playing.core->Mix(out, frames, at); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool paced : {true, false}) {
            SCOPED_TRACE(paced ? "paced" : "sound card");
            const std::optional<std::uint64_t> at =
                paced ? std::optional<std::uint64_t>(kFirst) : std::nullopt;
            // The ramp, so that a new pitch shows in which frames are played: one voice left as
            // it is, one changed at tick 200 while its output has not mixed past tick 100, and
            // one whose output had mixed up to tick 200 when the change came.
            plat::headless::ManualClock clock(100);
            Playing unchanged(true, c.flags), changed(true, c.flags), onTime(true, c.flags);
            for (Playing* playing : {&unchanged, &changed, &onTime})
                ASSERT_EQ(playing->buffer->Play(plat::audio::DSBPLAY_LOOPING), 0);
            std::vector<std::int16_t> before(2 * kFrames), out(2 * kFrames), expected(2 * kFrames);
            mix(onTime, expected.data(), kChangeFrame, at);
            clock.Set(200);
            c.set(*changed.buffer);
            c.set(*onTime.buffer);
            EXPECT_TRUE(c.reads(*changed.buffer));
            mix(onTime, expected.data() + 2 * kChangeFrame, kFrames - kChangeFrame,
                paced ? std::optional<std::uint64_t>(kFirst + kChangeFrame) : std::nullopt);
            clock.Set(400);
            mix(unchanged, before.data(), kFrames, at);
            mix(changed, out.data(), kFrames, at);
            std::size_t differs = 0;
            while (differs < out.size() && out[differs] == before[differs])
                ++differs;
            EXPECT_EQ(differs / 2, (paced ? kChangeFrame : 0) + c.heardAfter);
            if (paced) {
                EXPECT_EQ(out, expected);
            }
        }
    }
}

} // namespace
