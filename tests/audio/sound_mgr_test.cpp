// The sound manager end to end on the headless device with the real update thread.
#include "engine/audio/direct_sound_buffer.h"
#include "engine/audio/sound_volume.h"
#include "engine/storage/member_persist.h"
#include "platform/audio/listener.h"
#include "platform/audio/sound_buffer.h"

#include "tests/audio/sound_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cstring>

namespace {

// Joins two little-endian WAV bytes into one signed sample. The sum is an int from 0 to 65535 and
// the cast folds the upper half to negatives: bytes 00 80 give 32768, which becomes -32768. Reads
// p[0] and p[1], so two bytes must remain.
std::int16_t Le16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

TEST(SoundVolume, Conversions) {
    struct Case {
        float loudness;
        int millibels;
    };
    // Loudness is linear in millibels, 40 to a point: 50 lies 50 points below full, near -2000.
    // The ends are special: above 100 is held at 0, and 0 or less drops straight to -10000 instead
    // of going on to -4000.
    for (const Case& c : {Case{100, 0}, Case{99, -39}, Case{50, -1999}, Case{1, -3959},
                          Case{0, -10000}, Case{150, 0}, Case{-5, -10000}})
        EXPECT_EQ(LoudnessToMillibels(c.loudness), c.millibels) << c.loudness;
    // Percent is an amplitude ratio and so logarithmic: half amplitude is about 6 dB down, near
    // -600, where a loudness of 50 gives -1999. The two scales can't be swapped.
    EXPECT_EQ(PercentToMillibels(50), -601);
    EXPECT_EQ(PercentToMillibels(100), 0);
    // A logarithm alone would put half a percent near -4600, yet a value this small already counts
    // as silence.
    EXPECT_EQ(PercentToMillibels(0.5f), -10000);
    // NaN answers false to every ordered comparison, so a range check written the wrong way round
    // would let it through to the logarithm.
    EXPECT_EQ(PercentToMillibels(std::nanf("")), -10000);
    EXPECT_EQ(MillibelsToPercent(0), 100.0f);
    // The way back isn't clamped: -10000 / 40 + 100 = -150. A silent sound therefore doesn't come
    // back as loudness 0.
    EXPECT_FLOAT_EQ(MillibelsToLoudness(-10000), -150.0f);
    EXPECT_FLOAT_EQ(MillibelsToLoudness(0), 100.0f);
}

TEST_F(SoundFixture, SixteenBitStereoPlaysSampleExactAndEndsAtTheNextTick) {
    std::vector<std::uint8_t> samples;
    files.Put("long.wav", Wave(2, 44100, 16, 44100 * 5, &samples));
    OpenManager(44100);
    // Taking the output also empties the capture, so what the device mixed while opening is
    // dropped and out[0] below is the first value of the sound.
    Captured();
    const GNotification done = recorder.Make(7);
    // The name matches without its extension and in another case. Full volume and a data rate
    // equal to the wave's rate leave nothing to scale or resample, which is what lets the samples
    // be compared exactly.
    const int id = mgr->PlaySound(kSoundSFX, "LONG", 100.0f, false, 0, &done);
    ASSERT_NE(id, 0);
    EXPECT_TRUE(mgr->IsPlaying(id));
    int elapsed = 0;
    // Delivered() returns every code recorded so far, so it stays empty until the completion is
    // posted. The 6000 ms limit ends the loop if that never happens.
    while (Delivered().empty() && elapsed < 6000) {
        Run(10);
        elapsed += 10;
    }
    ASSERT_EQ(recorder.codes, std::vector<int>{7});
    // Five seconds of data, noticed within a step or two of its end.
    EXPECT_GE(elapsed, 5000);
    // The slack is three steps of 10 ms: the end has to be seen by the update thread and then
    // handled by a tick.
    EXPECT_LE(elapsed, 5030);
    EXPECT_FALSE(mgr->HasSound(id));
    const auto out = Captured();
    // The vector holds bytes, while the output is a run of 16-bit values with left and right
    // interleaved. 220500 frames of 4 bytes make 882000 bytes, so n is 441000.
    const std::size_t n = samples.size() / 2;
    ASSERT_GE(out.size(), n);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], Le16(&samples[2 * i])) << i;
    // Past the end only zeros may follow; older data replayed from the buffer would show up here.
    for (std::size_t i = n; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST_F(SoundFixture, EightBitMonoShortSoundAndALoopThatNeverEnds) {
    std::vector<std::uint8_t> samples;
    // One byte a frame, so samples.size() is also the frame count, 22050 / 4 = 5512.
    files.Put("short.wav", Wave(1, 22050, 8, 22050 / 4, &samples)); // a quarter second
    OpenManager(22050);
    Captured();
    const GNotification done = recorder.Make(1);
    const int id = mgr->PlaySound(kSoundSFX, "short.wav", 100.0f, false, 0, &done);
    ASSERT_NE(id, 0);
    Run(400);
    EXPECT_EQ(Delivered(), std::vector<int>{1});
    const auto out = Captured();
    // The output is stereo even for a mono sound: source frame i lands at 2i and 2i + 1, hence
    // twice the frame count.
    ASSERT_GE(out.size(), samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // 8-bit WAV data is unsigned with its zero at 128. A byte of 128 becomes 0, 0 becomes
        // -32768 and 255 becomes 32512.
        const int expected = (samples[i] - 128) * 256;
        ASSERT_EQ(out[2 * i], expected) << i;
        ASSERT_EQ(out[2 * i + 1], expected) << i;
    }
    // Silence after an 8-bit sound is the unsigned midpoint, never a click to full scale.
    for (std::size_t i = samples.size() * 2; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;

    const int loop = mgr->PlaySound(kSoundSFX, "short.wav", 100.0f, true, 0, &done);
    Run(3000);
    EXPECT_TRUE(mgr->IsPlaying(loop));
    const auto looped = Captured();
    // Three seconds are 66150 frames, about twelve passes of 5512, so ten full passes are surely
    // there. The modulo below checks that each pass joins the next without a gap or a repeated
    // frame.
    ASSERT_GE(looped.size(), samples.size() * 2 * 10);
    for (std::size_t i = 0; i < samples.size() * 10; ++i)
        ASSERT_EQ(looped[2 * i], (samples[i % samples.size()] - 128) * 256) << i;
    // The codes pile up over the whole test, so a single 1 is still the first sound's and the loop
    // has posted nothing.
    EXPECT_EQ(Delivered(), std::vector<int>{1});
}

TEST_F(SoundFixture, StartsThatFailPostAtOnceAndMissingNamesFallBackToTheDefault) {
    files.Put("default.wav", Wave(1, 22050, 16, 100));
    OpenManager();
    const GNotification n = recorder.Make(3);
    const int fallback = mgr->PlaySound(kSoundSFX, "nothere", 100.0f, false, 0, &n);
    EXPECT_NE(fallback, 0);
    // The fallback plays the default's data but stays listed under the name that was asked for,
    // again without regard to case.
    EXPECT_EQ(mgr->FindSoundByName("NOTHERE"), fallback);

    mgr->SetTypeEnabled(kSoundMusic, false);
    // A refused start returns 0 and posts its notification inside the call; no tick comes before
    // the codes are checked.
    EXPECT_EQ(mgr->PlaySound(kSoundMusic, "default", 100.0f, false, 0, &n), 0);
    EXPECT_EQ(mgr->PlaySound(99, "default", 100.0f, false, 0, &n), 0); // a type with no entry
    // A name of 35 characters is refused outright and doesn't fall back to the default as an
    // unknown short name does.
    EXPECT_EQ(
        mgr->PlaySound(kSoundSFX, "a_name_far_longer_than_thirty_chars", 100.0f, false, 0, &n), 0);
    // The notification is optional. This start succeeds with none, so it adds no code to the three
    // from the refusals above.
    EXPECT_EQ(mgr->PlaySound(kSoundSFX, "default", 100.0f, false, 0, nullptr) != 0, true);
    EXPECT_EQ(Delivered(), (std::vector<int>{3, 3, 3}));
    mgr->SetSoundEnabled(false); // stops everything; notifications come at the next tick
    EXPECT_EQ(mgr->PlaySound(kSoundSFX, "default", 100.0f, false, 0, &n), 0);
    mgr->Tick();
    // Two more codes: one from the start refused while sound is off, one from the fallback sound,
    // whose stop is reported by the tick.
    EXPECT_EQ(Delivered(), (std::vector<int>{3, 3, 3, 3, 3}));
    // An id that is gone can still be asked about: the type is -1 and the volume 0.
    EXPECT_EQ(mgr->GetSoundType(fallback), -1);
    EXPECT_EQ(mgr->GetSoundVolume(fallback), 0.0f);
}

TEST_F(SoundFixture, TheDeviceIsTriedTwentyFiveTimesAtMost) {
    files.Put("a.wav", Wave(1, 22050, 16, 100));
    plat::audio::GetHeadlessAudioConfig().failCreates = 30;
    // OpenManager isn't used because it asserts that opening succeeds. Here the manager starts
    // closed and each PlaySound tries to open the device itself.
    mgr = std::make_unique<GDirectSoundMgr>();
    const GNotification n = recorder.Make(5);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(mgr->PlaySound(kSoundUnknown, "a", 100.0f, false, 0, &n), 0);
    EXPECT_EQ(mgr->openAttempts, 25);
    // Each try uses up one of the 30 failures, so 25 tries leave 5. The last five plays return 0
    // without touching the device.
    EXPECT_EQ(plat::audio::GetHeadlessAudioConfig().failCreates.load(), 5);
    // Giving up on the device doesn't silence the callers: all 30 plays still post their
    // notification.
    EXPECT_EQ(Delivered().size(), 30u);
}

TEST_F(SoundFixture, StopPostsInsideTheCallAndShutdownPostsNothing) {
    files.Put("a.wav", Wave(1, 22050, 16, 22050));
    OpenManager();
    const GNotification a = recorder.Make(1), b = recorder.Make(2);
    const int first = mgr->PlaySound(kSoundSFX, "a", 100.0f, true, 0, &a);
    const int second = mgr->PlaySound(kSoundSFX, "a", 100.0f, true, 0, &b);
    // Both share one cache entry.
    EXPECT_EQ(mgr->GetCache().Size(), 1u);
    // The use count follows the playing sounds, one for each, while the wave data is held once
    // under its full file name.
    EXPECT_EQ(mgr->GetCache().Find("a.wav")->useCount, 2);
    // With true the completion is posted within the call, so it can be delivered before any tick
    // has removed the sound.
    mgr->StopSound(first, true);
    EXPECT_EQ(Delivered(), std::vector<int>{1});
    mgr->StopSound(first, true); // pending removal: not found, nothing more
    mgr->Tick();
    EXPECT_EQ(Delivered(), std::vector<int>{1});
    Run(200); // streaming while it shuts down
    mgr->Shutdown();
    EXPECT_FALSE(mgr->GetUpdateThread().IsRunning());
    EXPECT_FALSE(mgr->HasSound(second));
    // The second sound's code 2 never appears: a shutdown drops the sounds still playing without
    // telling their owners.
    EXPECT_EQ(Delivered(), std::vector<int>{1});
    // The sound was streaming until the shutdown, so these counts show that its file and region
    // were given back too.
    EXPECT_EQ(files.OpenFiles(), 0);
    EXPECT_EQ(files.OpenRegions(), 0);
    mgr->Shutdown(); // twice is harmless
}

TEST_F(SoundFixture, AFadeToSilenceStepsTheVolumeAndPostsFadeThenCompletion) {
    files.Put("hum.wav", Wave(1, 22050, 16, 22050 * 3));
    OpenManager();
    const GVector3 where{0, 0, 10};
    const GNotification done = recorder.Make(1), faded = recorder.Make(2);
    const int id =
        mgr->PlaySound3D(kSoundAmbient, "hum", 100.0f, true, 0, &where, 5.0f, 1000.0f, &done);
    ASSERT_NE(id, 0);
    mgr->FadeSound(id, 0.0f, 1000, 1, &faded);
    // A fading sound no longer counts as playing although the manager still holds it. Ask HasSound
    // to learn whether the id is alive.
    EXPECT_FALSE(mgr->IsPlaying(id)); // fading to a stop
    std::vector<int> volumes;
    for (int t = 0; t < 1200 && Delivered().size() < 2; t += 50) {
        Run(50, 50);
        // The holder lives for one pass only, so the test doesn't keep the sound held while the
        // clock runs on. It stays empty once the sound has been removed, and then no volume is
        // read.
        SoundHolder h;
        mgr->GetPlayingSet().Find(id, h);
        if (h) {
            std::int32_t v = 0;
            // Reads the volume from the device buffer, so the check covers what the fade really
            // set there and not just the manager's own figure.
            static_cast<GDirectSoundBuffer*>(h.Get())->dsBuffer->GetVolume(&v);
            volumes.push_back(v);
        }
    }
    ASSERT_EQ(Delivered(), (std::vector<int>{2, 1})); // the fade first, then completion
    // A fade of 1000 ms read every 50 ms gives about twenty values. Fewer than ten would mean the
    // sound was cut short.
    ASSERT_GE(volumes.size(), 10u);
    // Equal neighbours are allowed, since two reads may fall in the same step of the fade; a rise
    // is not.
    for (std::size_t i = 1; i < volumes.size(); ++i)
        EXPECT_LE(volumes[i], volumes[i - 1]) << i;
    // On the loudness scale -3000 is 25 points out of 100, so a sound stopped well before the end
    // of its fade would fail here.
    EXPECT_LT(volumes.back(), -3000);
    EXPECT_FALSE(mgr->HasSound(id));
}

TEST_F(SoundFixture, HardwareVoicesGoFirstComeFirstServed) {
    plat::audio::GetHeadlessAudioConfig().hw3DVoices = 2;
    files.Put("a.wav", Wave(1, 22050, 16, 22050));
    OpenManager();
    const GVector3 p{1, 0, 1};
    int ids[3];
    // Three sounds compete for two hardware voices. They loop, so none of them ends and frees a
    // voice by itself.
    for (int& id : ids)
        id = mgr->PlaySound3D(kSoundSFX, "a", 100.0f, true, 0, &p, 1.0f, 100.0f, nullptr);
    // Gives 0 for an id that isn't in the playing set, so a missing sound fails the flag checks
    // instead of dereferencing an empty holder.
    auto flagsOf = [&](int id) {
        SoundHolder h;
        mgr->GetPlayingSet().Find(id, h);
        return h ? h->flags : 0u;
    };
    EXPECT_TRUE(flagsOf(ids[0]) & GSoundBuffer::Hw3D);
    EXPECT_TRUE(flagsOf(ids[1]) & GSoundBuffer::Hw3D);
    EXPECT_TRUE(flagsOf(ids[2]) & GSoundBuffer::Emulated3D);
    // No tick runs between this stop and the next play, so the voice has to be free as soon as
    // StopSound returns.
    mgr->StopSound(ids[0], false);
    const int next = mgr->PlaySound3D(kSoundSFX, "a", 100.0f, true, 0, &p, 1.0f, 100.0f, nullptr);
    EXPECT_TRUE(flagsOf(next) & GSoundBuffer::Hw3D);
    // The interval is held between 1 and 1500 ms: 0 becomes 1 and 2000 becomes 1500.
    mgr->SetServiceInterval(0);
    EXPECT_EQ(mgr->GetUpdateThread().GetServiceInterval(), 1u);
    mgr->SetServiceInterval(2000);
    EXPECT_EQ(mgr->GetUpdateThread().GetServiceInterval(), 1500u);
    mgr->SetServiceInterval(1);
    // The manager keeps the rolloff as it was given, while the listener gets it held between 0 and
    // 10. Reading it back from the manager can thus differ from what the device uses.
    mgr->SetRolloff(12.0f);
    EXPECT_EQ(mgr->soundRolloff, 12.0f);
    EXPECT_EQ(mgr->listener->GetRolloffFactor(), 10.0f);
    mgr->SetRolloff(-1.0f);
    EXPECT_EQ(mgr->listener->GetRolloffFactor(), 0.0f);
}

TEST_F(SoundFixture, TheOutputStartsOnceAtTheManagersRate) {
    plat::audio::GetHeadlessAudioConfig().outputStarts = 0;
    OpenManager(44100);
    EXPECT_TRUE(mgr->deviceOpen);
    EXPECT_EQ(mgr->GetDevice()->GetOutputRate(), 44100u);
    // Opening at one rate and then restarting at the manager's would count two starts.
    EXPECT_EQ(plat::audio::GetHeadlessAudioConfig().outputStarts.load(), 1);
}

// Sounds fed more often than the output takes frames reach nobody sooner: the update thread
// waits at least the output's period (at most the 50 ms of its fades) while sounds play.
TEST_F(SoundFixture, TheUpdateThreadWakesNoMoreOftenThanTheOutputAsks) {
    files.Put("loop.wav", Wave(1, 22050, 16, 22050));
    for (const std::uint32_t period : {0u, 20u, 80u}) {
        SCOPED_TRACE(period);
        plat::audio::GetHeadlessAudioConfig().periodMs = period;
        OpenManager(22050);
        ASSERT_NE(mgr->PlaySound(kSoundSFX, "loop", 100.0f, true, 0, nullptr), 0);
        GSoundUpdateThread& thread = mgr->GetUpdateThread();
        // With the thread stopped, Step() runs on the test's own thread, so waitTimeout can be
        // read without a race.
        thread.Stop();
        thread.Step();
        // Period 0 gives the 1 ms minimum, 20 is taken as it is and 80 is cut to 50.
        EXPECT_EQ(thread.waitTimeout, period == 0 ? 1u : std::min(period, 50u));
        // Destroys this manager before the next pass. Assigning a new one over it in OpenManager
        // would build the second while the first still had the device.
        mgr.reset();
    }
}

TEST_F(SoundFixture, ARefusedPrimaryFormatStillOpens) {
    plat::audio::GetHeadlessAudioConfig().refuseFormat = true;
    // Asks for 44100, which the device turns down. OpenManager asserts that Open() returned true,
    // so the refusal must not count as a failure.
    OpenManager(44100);
    EXPECT_TRUE(mgr->deviceOpen);
    EXPECT_EQ(mgr->GetDevice()->GetOutputRate(), 22050u); // the device's own rate
}

TEST_F(SoundFixture, ASuspendedSoundKeepsItsTimeAndResumesWhereItWouldBe) {
    std::vector<std::uint8_t> samples;
    files.Put("ramp.wav", Wave(1, 22050, 16, 22050 * 6, &samples));
    OpenManager(22050);
    const int id = mgr->PlaySound(kSoundSFX, "ramp", 100.0f, false, 0, nullptr);
    Run(500);
    {
        SoundHolder h;
        mgr->GetPlayingSet().Find(id, h);
        // The flag is set on the sound itself, and the holder is let go at the end of the block,
        // before the clock moves on.
        h->SetFlag(GSoundBuffer::Suspended);
    }
    Run(3000); // longer than the ring: the source itself skips ahead
    // Drops everything up to the resume, so out[0] below is the first value after it.
    Captured();
    {
        SoundHolder h;
        mgr->GetPlayingSet().Find(id, h);
        h->ClearFlag(GSoundBuffer::Suspended);
    }
    Run(100);
    int ms = 0, level = 0;
    mgr->GetPlayPosition(id, ms, level);
    // The suspended time counts: 500 + 3000 + 100 = 3600 ms. A sound that had merely been held
    // would stand near 600.
    EXPECT_NEAR(ms, 3600, 40);
    const auto out = Captured();
    ASSERT_GT(out.size(), 200u);
    // The first sample played after the resume is the data at about 3.5 s, on a frame boundary.
    const std::int16_t first = out[0];
    bool found = false;
    // Looks 2205 frames, 100 ms, to either side of frame 77175, which is 3.5 s. Two neighbouring
    // frames are compared because a tone passes the same value both rising and falling; out[2] is
    // the next left value in the stereo output.
    for (std::size_t f = 22050 * 3 + 22050 / 2 - 2205; f < 22050 * 3 + 22050 / 2 + 2205; ++f)
        if (Le16(&samples[2 * f]) == first && Le16(&samples[2 * f + 2]) == out[2]) {
            found = true;
            break;
        }
    EXPECT_TRUE(found);
}

TEST_F(SoundFixture, ListenerIsSavedAndPutBackOnLoad) {
    OpenManager();
    mgr->SetRolloff(2.5f);
    mgr->SetListener(GVector3{1, 2, 3}, 0.5f, 0.25f);
    // Both forms of save must carry the same state. Each pass loads into a manager of its own, so
    // nothing left from the other pass can make the checks succeed.
    for (bool text : {true, false}) {
        const std::string saved = PersistWrite(text, "GSoundMgr", [&](GPersistState& s) {
            GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(mgr.get()), s, 1);
        });
        // Writes a file only when the variable is set, and then only the text form; an ordinary
        // run leaves nothing on disk.
        if (const char* dir = std::getenv("TQ5_AUDIO_SEED_DIR"); dir && text)
            WriteFileBytes(std::string(dir) + "/state.txt",
                           std::vector<std::uint8_t>(saved.begin(), saved.end()));
        GDirectSoundMgr other;
        other.SetDataRate(22050);
        ASSERT_TRUE(other.Open());
        PersistRead(saved, text, "GSoundMgr", [&](GPersistState& s) {
            GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(&other), s, 1);
        });
        EXPECT_EQ(other.soundRolloff, 2.5f);
        EXPECT_EQ(other.GetListenerSnapshot().position, (GVector3{1, 2, 3}));
        EXPECT_EQ(other.GetListenerSnapshot().heading, 0.5f);
        // The device listener follows at the next tick.
        EXPECT_EQ(other.listener->GetPosition().z, 0.0f);
        // The load fills the snapshot alone. The tick carries it to the device listener, so z
        // stays 0 until then.
        other.Tick();
        EXPECT_EQ(other.listener->GetPosition().z, 3.0f);
    }
}

// A save holds the sounds playing. A load ends the sounds of the moment and brings the saved
// ones back held paused, under their own ids, where they were: the one its owner resumes plays
// the rest of its data, the one nobody resumes goes when the load has ended. A save of the
// first form, which holds no sounds, still ends the sounds of the moment.
TEST_F(SoundFixture, ALoadBringsTheSavedSoundsBackWhereTheyWereUnderTheirIds) {
    files.Put("long.wav", Wave(1, 44100, 16, 44100 * 3));
    files.Put("short.wav", Wave(1, 22050, 8, 22050 / 4));
    OpenManager(44100);
    const int voice = mgr->PlaySound(kSoundDialogue, "long", 80.0f, false, 30, nullptr);
    const int loop = mgr->PlaySound(kSoundSFX, "short", 100.0f, true, 10, nullptr);
    ASSERT_NE(voice, 0);
    ASSERT_NE(loop, 0);
    Run(1000);
    // One sound is saved playing and the other paused, so the load has to bring back both kinds.
    mgr->PauseSound(loop);
    int before = 0, level = 0;
    mgr->GetPlayPosition(voice, before, level);
    // The position may trail the clock a little, so the real value is kept and used below instead
    // of 1000.
    ASSERT_GE(before, 950);
    const float volume = mgr->GetSoundVolume(voice);
    auto save = [&](bool text) {
        return PersistWrite(text, "GSoundMgr", [&](GPersistState& s) {
            GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(mgr.get()), s, 2);
        });
    };
    // Both saves are taken at the same moment, before either load changes the manager, so `before`
    // and `volume` hold for both passes.
    const std::string saves[] = {save(true), save(false)};
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // The game plays on: the voice ends and another sound starts.
        Run(2500);
        // In the first pass the voice has had 1000 + 2500 ms, more than its 3000 ms of data. In
        // the second it already ended after its resume.
        ASSERT_FALSE(mgr->HasSound(voice));
        // No time passes between this start and the load, so the quarter-second sound is surely
        // alive when the load ends it.
        const int later = mgr->PlaySound(kSoundSFX, "short", 100.0f, false, 0, nullptr);
        ASSERT_NE(later, 0);
        PersistRead(saves[text ? 0 : 1], text, "GSoundMgr", [&](GPersistState& s) {
            GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(mgr.get()), s, 2);
        });
        EXPECT_FALSE(mgr->HasSound(later)) << "a sound of the game given up plays on";
        ASSERT_TRUE(mgr->HasSound(voice));
        ASSERT_TRUE(mgr->HasSound(loop));
        // The voice was playing when saved and still comes back paused, which gives its owner the
        // chance to claim it.
        EXPECT_TRUE(mgr->IsSoundPaused(voice));
        EXPECT_TRUE(mgr->IsSoundPaused(loop));
        EXPECT_EQ(mgr->GetSoundType(voice), kSoundDialogue);
        EXPECT_EQ(mgr->GetSoundVolume(voice), volume);
        // Held where it was until its owner resumes it.
        Run(200);
        int at = 0;
        mgr->GetPlayPosition(voice, at, level);
        EXPECT_NEAR(at, before, 1);
        // The order matters: DropUnclaimedSounds ends the restored sounds that nobody has resumed,
        // so calling it first would take the voice as well.
        mgr->ResumeSound(voice);
        mgr->DropUnclaimedSounds();
        EXPECT_FALSE(mgr->HasSound(loop)) << "nobody took the loop back";
        int elapsed = 0;
        while (mgr->HasSound(voice) && elapsed < 4000) {
            Run(10);
            elapsed += 10;
        }
        // With `before` near 1000 the rest lasts about 2000 ms. A voice restarted from its
        // beginning would take 3000.
        EXPECT_NEAR(elapsed, 3000 - before, 30) << "the rest of its three seconds";
    }
    // The first form: the rolloff and the listener, nothing more.
    const std::string first = PersistWrite(true, "GSoundMgr", [&](GPersistState& s) {
        float rolloff = 2.0f, heading = 0.0f, vertical = 0.0f;
        GVector3 position{};
        PersistFloat(s, "soundRolloff", rolloff, 3.0f);
        PersistVector(s, "listenerPos", position, GVector3{});
        PersistFloat(s, "listenerHeading", heading, 0.0f);
        PersistFloat(s, "listenerHeadingVertAngle", vertical, 0.0f);
    });
    const int playing = mgr->PlaySound(kSoundSFX, "long", 100.0f, false, 0, nullptr);
    PersistRead(first, true, "GSoundMgr", [&](GPersistState& s) {
        GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(mgr.get()), s, 1);
    });
    EXPECT_EQ(mgr->soundRolloff, 2.0f);
    EXPECT_FALSE(mgr->HasSound(playing));
}

} // namespace

#include "tests/audio/mpeg_fixture.h"

namespace {

TEST_F(SoundFixture, MpegAudioInsideWavePlaysAndAPreloadKeepsItsPcm) {
    if (!HaveMpegTools())
        GTEST_SKIP() << "lame is needed";
    TempDir dir;
    const auto mp3 = EncodeTone(dir, "music", 22050, 1, 1000, "-t -b 32 -m m");
    ASSERT_FALSE(mp3.empty());
    WaveFormat format;
    // 0x55 is the registered WAVE format tag for MPEG Layer 3. Such data has no fixed sample
    // width, hence the 0 bits below.
    format.formatTag = 0x55;
    format.channels = 1;
    format.sampleRate = 22050;
    format.bitsPerSample = 0;
    format.plainFormat = false;
    files.Put("music.wav", MakeWave(format, mp3));
    OpenManager(22050);
    Captured();
    const GNotification done = recorder.Make(4);
    const int id = mgr->PlaySound(kSoundMusic, "music", 100.0f, false, 0, &done);
    ASSERT_NE(id, 0);
    {
        SoundHolder h;
        mgr->GetPlayingSet().Find(id, h);
        EXPECT_TRUE(h->NeedsDecoding());
    }
    int elapsed = 0;
    while (Delivered().empty() && elapsed < 3000) {
        Run(20, 20);
        elapsed += 20;
    }
    EXPECT_EQ(recorder.codes, std::vector<int>{4});
    // An encoder pads its stream, so one second of tone doesn't come out as exactly one second;
    // the bounds leave 200 ms either way.
    EXPECT_GT(elapsed, 800);
    EXPECT_LT(elapsed, 1200);
    const auto out = Captured();
    // MPEG coding is lossy and the samples can't be compared one by one. A peak above 8000 is
    // enough to tell decoded sound from silence.
    int loud = 0;
    for (std::int16_t s : out)
        loud = std::max(loud, std::abs(static_cast<int>(s)));
    EXPECT_GT(loud, 8000);

    // The preload leaves decoded PCM in the cache with a use count of 0: the entry stays although
    // no sound is using it.
    mgr->PreloadSound(kSoundMusic, "music", 0, true);
    GWaveData* entry = mgr->GetCache().Find("music.wav");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->format->IsPcm());
    EXPECT_EQ(entry->useCount, 0);
    const int again = mgr->PlaySound(kSoundMusic, "music", 100.0f, false, 0, nullptr);
    SoundHolder h;
    mgr->GetPlayingSet().Find(again, h);
    ASSERT_TRUE(h);
    // The second play takes the cached PCM, so unlike the first it has nothing to decode.
    EXPECT_FALSE(h->NeedsDecoding());
}

} // namespace

namespace {

// The sound output starts with the settings' data rate and voice limit, not fixed values.
TEST_F(SoundFixture, StartUpReadsTheDataRateAndTheVoiceLimitFromTheSettings) {
    // The reader supplies the rate and the voice limit, and it is asked when the maker runs. The
    // manager is never opened here; only the values it was built with are read.
    InstallSoundService(nullptr, [] { return GSoundStartup{11025, 5}; });
    std::unique_ptr<GSoundMgr> made = SoundMgrMakerSlot()();
    InstallSoundService(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->dataRate, 11025);
    EXPECT_EQ(made->maxSounds.load(), 5);
    made.reset();
    // Without a reader the defaults hold.
    made = SoundMgrMakerSlot()();
    EXPECT_EQ(made->dataRate, 44100);
    EXPECT_EQ(made->maxSounds.load(), 16);
    // The maker slot is global, so it is emptied to keep this service out of the tests that
    // follow.
    SetSoundMgrMaker(nullptr);
}

} // namespace
