// The replay's sound written by SDL's disk driver: the n-th frame of the file is tick n's, even
// when the driver's thread wrote silence while the device it had opened was still paused (a busy
// machine keeps the opener from unpausing it at once): many blocks of it, more than the time
// before the opening holds, or fewer.
#include "platform/audio/device_core.h"
#include "platform/audio/sdl_audio_output.h"
#include "platform/audio/sound_buffer.h"
#include "platform/backend/headless/manual_clock.h"
#include "platform/backend/sdl/sdl_library.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::audio::DeviceCore;
using plat::audio::SoundBuffer;
using plat::audio::Voice;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kBlockBytes = 1024 * 4;

std::string gFile;
decltype(&::SDL_PauseAudioDevice) gUnpause = nullptr;
int gHeldOpenings = 0;

std::uint64_t FileBytes() {
    struct stat file {};
    return ::stat(gFile.c_str(), &file) == 0 ? static_cast<std::uint64_t>(file.st_size) : 0;
}

// The opener held up between opening the device and unpausing it, as a busy machine holds it,
// until the driver has written this many blocks of silence.
constexpr std::uint64_t kHeldBlocks = 8;
void HeldUnpause(SDL_AudioDeviceID device, int pauseOn) {
    if (pauseOn == 0 && gHeldOpenings > 0) {
        --gHeldOpenings;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FileBytes() < kHeldBlocks * kBlockBytes && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gUnpause(device, pauseOn);
}

class SdlDiskOutput : public ::testing::Test {
protected:
    void SetUp() override {
        gFile = (std::filesystem::temp_directory_path() /
                 ("tq5_disk_output_" + std::to_string(::getpid()) + ".raw"))
                    .string();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", gFile.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);
        if (plat::LoadSdlLibrary() == nullptr)
            GTEST_SKIP() << "the SDL library cannot be loaded";
        auto& sdl = const_cast<plat::SdlLibrary&>(plat::Sdl());
        gUnpause = sdl.SDL_PauseAudioDevice;
        sdl.SDL_PauseAudioDevice = &HeldUnpause;
    }
    void TearDown() override {
        if (gUnpause != nullptr)
            const_cast<plat::SdlLibrary&>(plat::Sdl()).SDL_PauseAudioDevice = gUnpause;
        gHeldOpenings = 0;
        std::filesystem::remove(gFile);
    }
};

// A steady tone, so that every frame it plays is heard.
std::shared_ptr<Voice> Tone() {
    auto voice = std::make_shared<Voice>();
    voice->format = {1, 1, kRate, kRate * 2, 2, 16};
    voice->flags = plat::audio::DSBCAPS_CTRLVOLUME;
    voice->ring.assign(kRate * 2, 0);
    for (std::size_t i = 0; i < voice->ring.size(); i += 2)
        voice->ring[i + 1] = 0x10;
    return voice;
}

TEST_F(SdlDiskOutput, ATonePlayedAtATickIsInTheFileAtThatTicksFrame) {
    struct Case {
        const char* name;
        std::uint32_t openTick, playTick;
    };
    const Case cases[] = {
        // The blocks of silence fall within the second before the opening.
        {"silence within the time before the opening", 1000, 1500},
        // They reach past the tenth of a second before it, where the tone starts.
        {"silence past the time before the opening", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::ManualClock clock(c.openTick);
        auto core = std::make_shared<DeviceCore>(kRate);
        auto voice = Tone();
        core->AddVoice(voice);
        core->output = plat::audio::CreateSdlAudioOutput();
        ASSERT_NE(core->output, nullptr);
        gHeldOpenings = 1;
        ASSERT_TRUE(core->output->Start(*core, kRate));
        SoundBuffer buffer(core, voice, false);
        clock.Set(c.playTick);
        ASSERT_EQ(buffer.Play(plat::audio::DSBPLAY_LOOPING), 0);
        // Half a second of the tone, a frame's step at a time, and a little more for the block
        // that holds its last frame.
        const std::uint32_t endTick = c.playTick + 500;
        for (std::uint32_t tick = c.playTick; tick < endTick + 100; tick += 20)
            clock.Set(tick + 20);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FileBytes() < plat::audio::FramesAtTick(endTick, kRate) * 4 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        core->output->Stop();

        std::ifstream in(gFile, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::uint64_t first = 0;
        const std::uint64_t frames = bytes.size() / 4;
        while (first < frames && bytes[first * 4] == 0 && bytes[first * 4 + 1] == 0)
            ++first;
        EXPECT_EQ(first, plat::audio::FramesAtTick(c.playTick, kRate));
        // Heard from there to the last tick the run reached.
        const std::uint64_t last = plat::audio::FramesAtTick(endTick, kRate);
        ASSERT_GE(frames, last);
        std::uint64_t heard = first;
        while (heard < last && (bytes[heard * 4] != 0 || bytes[heard * 4 + 1] != 0))
            ++heard;
        EXPECT_EQ(heard, last);
        core->output.reset();
    }
}

} // namespace
