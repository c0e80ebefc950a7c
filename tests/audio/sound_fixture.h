#pragma once
// A sound manager on the headless device, with the virtual clock, an engine for the
// notifications, sound files in memory and the real update thread.
#include "engine/audio/direct_sound_mgr.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/audio/memory_file_mgr.h"
#include "tests/support/test_engine.h"
#include "tools/wave_writer/wave_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class NotifyRecorder : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    GNotification Make(int code) const { return GNotification(this, code); }
    std::vector<int> codes;
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::GetHeadlessAudioConfig().capture = true;
        plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
        gFileMgr = &files;
    }
    void TearDown() override {
        mgr.reset();
        gFileMgr = nullptr;
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::SetOutputKind(plat::audio::OutputKind::Automatic);
    }

    // Makes and opens the manager at `rate` with the game's four types entered.
    void OpenManager(int rate = 44100) {
        mgr = std::make_unique<GDirectSoundMgr>();
        for (int type : {kSoundSFX, kSoundAmbient, kSoundMusic, kSoundDialogue})
            mgr->SetTypeVolume(type, 100.0f);
        mgr->SetDataRate(rate);
        ASSERT_TRUE(mgr->Open());
    }

    // Moves the virtual clock on by `ms` in steps, letting the update thread run a step after
    // each (it waits for the thread, never for time), then ticks the manager.
    void Run(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            clock.Advance(static_cast<std::uint32_t>(step));
            mgr->GetUpdateThread().WaitForSteps(2);
            mgr->Tick();
        }
    }

    std::vector<int> Delivered() {
        engine.DeliverNotifications();
        return recorder.codes;
    }

    std::vector<std::int16_t> Captured() { return mgr->GetDevice()->TakeCaptured(); }

    static std::vector<std::uint8_t> Wave(std::uint16_t channels, std::uint32_t rate,
                                          std::uint16_t bits, std::uint32_t frames,
                                          std::vector<std::uint8_t>* samples = nullptr) {
        WaveFormat format;
        format.channels = channels;
        format.sampleRate = rate;
        format.bitsPerSample = bits;
        std::vector<std::uint8_t> data = MakeTone(format, 441.0, frames, 0.6);
        if (samples)
            *samples = data;
        return MakeWave(format, data);
    }

    plat::headless::ManualClock clock{1000};
    TestEngine engine;
    MemoryFileMgr files;
    NotifyRecorder recorder;
    std::unique_ptr<GDirectSoundMgr> mgr;
};
