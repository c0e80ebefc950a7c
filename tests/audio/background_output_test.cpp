// The output opened on its own thread: a real output that runs does the mixing; one that
// cannot run is replaced by the headless output, which keeps the buffers' time, and the output
// then says it is silent.
#include "platform/audio/background_output.h"
#include "platform/backend/headless/manual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using plat::audio::AudioOutput;
using plat::audio::BackgroundOutput;
using plat::audio::DeviceCore;
using plat::audio::Voice;

struct FakeOutput : AudioOutput {
    FakeOutput(bool starts, std::atomic<int>& stops) : starts(starts), stops(stops) {}
    bool Start(DeviceCore& core, std::uint32_t) override {
        core.periodMs = 23;
        return starts;
    }
    void Stop() override { ++stops; }
    bool starts;
    std::atomic<int>& stops;
};

std::shared_ptr<Voice> PlayingVoice() {
    auto voice = std::make_shared<Voice>();
    voice->format = {1, 1, 22050, 44100, 2, 16};
    voice->ring.assign(44100 * 2, 0);
    voice->playing = voice->looping = true;
    return voice;
}

TEST(BackgroundOutput, ARunningOutputMixesAndOneThatCannotRunIsReplacedAndSilent) {
    struct Case {
        const char* name;
        int maker; // 0: none, 1: an output that fails to start, 2: one that runs
        bool runs;
    };
    for (const Case& c :
         {Case{"no output", 0, false}, Case{"refused", 1, false}, Case{"running", 2, true}}) {
        SCOPED_TRACE(c.name);
        plat::headless::ManualClock clock(1000);
        std::atomic<int> stops{0};
        auto core = std::make_shared<DeviceCore>(22050);
        auto output = std::make_unique<BackgroundOutput>([&]() -> std::unique_ptr<AudioOutput> {
            if (c.maker == 0)
                return nullptr;
            return std::make_unique<FakeOutput>(c.maker == 2, stops);
        });
        BackgroundOutput& background = *output;
        core->output = std::move(output);
        ASSERT_TRUE(core->output->Start(*core, 22050));
        EXPECT_EQ(background.WaitStarted(), c.runs);
        // A replaced output is known to reach no speaker.
        EXPECT_EQ(background.IsSilent(), !c.runs);
        EXPECT_EQ(core->periodMs.load(), c.runs ? 23u : 0u);
        const auto voice = PlayingVoice();
        core->AddVoice(voice);
        clock.Advance(100);
        core->Pump();
        // The stand-in mixes the tenth of a second the clock moved; a running output mixes
        // when it asks, not when the buffers are asked.
        EXPECT_EQ(voice->frame, c.runs ? 0u : 2205u);
        core->output->Stop();
        EXPECT_EQ(stops.load(), c.runs ? 1 : 0);
    }
}

} // namespace
