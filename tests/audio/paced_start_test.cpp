// An output that follows a virtual clock (a replayed run writing its sound to a file) mixes a
// block once the ticks have passed it, and may run behind them on a busy machine: a sound
// started meanwhile begins at its Play's tick all the same, to the frame. A sound card's output
// (no clock given) plays what it is given from its first frame.
#include "platform/audio/device_core.h"
#include "platform/audio/sound_buffer.h"
#include "platform/backend/headless/manual_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using plat::audio::DeviceCore;
using plat::audio::SoundBuffer;
using plat::audio::Voice;

// The output runs at 8000 frames a second: a tick is 8 frames.
constexpr std::uint32_t kRate = 8000;

struct Playing {
    std::shared_ptr<DeviceCore> core = std::make_shared<DeviceCore>(kRate);
    std::shared_ptr<Voice> voice = std::make_shared<Voice>();
    std::unique_ptr<SoundBuffer> buffer;

    Playing() {
        // A steady tone, so that every frame it plays is heard.
        voice->format = {1, 1, kRate, kRate * 2, 2, 16};
        voice->ring.assign(kRate * 2, 0);
        for (std::size_t i = 0; i < voice->ring.size(); i += 2)
            voice->ring[i + 1] = 0x10;
        core->AddVoice(voice);
        buffer = std::make_unique<SoundBuffer>(core, voice, false);
    }
    // The frames of one block, true where the tone is heard.
    std::vector<bool> Block(std::size_t frames, std::optional<std::uint64_t> at) {
        std::vector<std::int16_t> out(2 * frames, 0);
        core->Mix(out.data(), frames, at);
        std::vector<bool> heard(frames);
        for (std::size_t i = 0; i < frames; ++i)
            heard[i] = out[2 * i] != 0;
        return heard;
    }
};

// Where the tone is first heard in the blocks, counted from the first block's first frame
// (-1: never), and whether it is heard from there on without a gap.
struct Heard {
    long first = -1;
    bool steady = true;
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

} // namespace
