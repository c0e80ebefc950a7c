// The sound device layer on the headless output: ring semantics, the play cursor on the
// virtual clock, gains, resampling, lost buffers and the injected faults.
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/audio/listener.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_buffer.h"
#include "platform/backend/headless/manual_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace plat::audio;

namespace {

// The block size follows from the other two numbers: stereo 16-bit gives 2 * 16 / 8 = 4 bytes a
// frame. Nothing is checked here, so a test can also build a format the device must refuse.
WaveFormat Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits};
}

// Each test gets a fresh headless device whose primary buffer runs at 44100 Hz in 16-bit stereo,
// so a millisecond of the clock is 44.1 output frames. Time moves only by clock.Advance, which
// makes the cursor positions and captured samples exact.
class DeviceTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so they are cleared first, and capture and the
    // output kind are set before the device is created.
    void SetUp() override {
        GetHeadlessAudioConfig().Reset();
        GetHeadlessAudioConfig().capture = true;
        SetOutputKind(OutputKind::Headless);
        ASSERT_EQ(DirectSoundCreate(device), DS_OK);
        BufferDesc primaryDesc{DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr};
        ASSERT_EQ(device->CreateSoundBuffer(primaryDesc, primary), DS_OK);
        ASSERT_EQ(primary->SetFormat(Pcm(2, 44100, 16)), DS_OK);
    }
    // The buffer goes before the device that made it. The reset keeps a fault injected by one test
    // out of the next.
    void TearDown() override {
        primary.reset();
        device.reset();
        GetHeadlessAudioConfig().Reset();
        SetOutputKind(OutputKind::Automatic);
    }

    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // The default flags allow volume, pan and frequency changes; a test passes fewer to see a
    // control refused.
    std::unique_ptr<SoundBuffer> Make(const WaveFormat& format, std::uint32_t bytes,
                                      std::uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                                            DSBCAPS_CTRLFREQUENCY) {
        std::unique_ptr<SoundBuffer> buffer;
        BufferDesc desc{flags, bytes, &format};
        EXPECT_EQ(device->CreateSoundBuffer(desc, buffer), DS_OK);
        return buffer;
    }

    // Copies the first region only: a lock from offset 0 that is no longer than the buffer does
    // not wrap, so the second region has nothing to fill.
    static void Fill(SoundBuffer& buffer, const void* bytes, std::uint32_t size) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(buffer.Lock(0, size, &p1, &n1, &p2, &n2), DS_OK);
        std::memcpy(p1, bytes, n1);
        buffer.Unlock(p1, n1, p2, n2);
    }

    plat::headless::ManualClock clock{1000};
    std::unique_ptr<AudioDevice> device;
    std::unique_ptr<SoundBuffer> primary;
};

TEST_F(DeviceTest, PlaysTheRingSampleExactAndAdvancesTheCursorWithTheClock) {
    std::vector<std::int16_t> samples(4410 * 2);
    // The 8820 values climb from -30000 to 31733, within 16 bits and without a repeat, so a
    // shifted frame or swapped channels would show.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 7 - 30000);
    auto buffer = Make(Pcm(2, 44100, 16), static_cast<std::uint32_t>(samples.size() * 2));
    Fill(*buffer, samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    // Throws away what was captured so far, so that the next take begins with the sound's first
    // frame.
    device->TakeCaptured();
    ASSERT_EQ(buffer->Play(DSBPLAY_LOOPING), DS_OK);
    clock.Advance(50); // 2205 frames
    std::uint32_t play = 0, write = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 2205u * 4);
    EXPECT_EQ(write, 2206u * 4);
    // 150 ms have now played, 6615 frames from a ring of 4410: one full pass and 2205 frames of
    // the second.
    clock.Advance(100); // wraps the 100 ms ring
    const auto out = device->TakeCaptured();
    ASSERT_EQ(out.size(), 6615u * 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], samples[i % samples.size()]) << i;
    // Had the sound gone on, the next 10 ms would have moved the cursor by 441 frames, to 2646.
    buffer->Stop();
    clock.Advance(10);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2205u * 4); // Stop keeps the cursor
}

// Nothing asked the output for its frames for a while: a sound started then plays from its own
// tick, not from the first frame the output still owes, or it would be heard cut short by all
// the output owed.
TEST_F(DeviceTest, ASoundStartedWhileTheOutputOwesFramesStartsAtItsOwnTick) {
    std::vector<std::int16_t> samples(4410 * 2, 1000);
    auto buffer = Make(Pcm(2, 44100, 16), static_cast<std::uint32_t>(samples.size() * 2));
    Fill(*buffer, samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    device->TakeCaptured();
    // 250 ms are 11025 frames, two and a half passes of the 4410-frame ring. A cursor wrongly run
    // from the first owed frame would stand at 2205, not at 0, and so be noticed.
    clock.Advance(250); // unpumped; not a whole number of the ring's passes
    ASSERT_EQ(buffer->Play(DSBPLAY_LOOPING), DS_OK);
    std::uint32_t play = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);
    clock.Advance(50);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2205u * 4);
    // The owed frames before the start are silence.
    const auto out = device->TakeCaptured();
    // 300 ms make 13230 frames of two samples. The sound starts at frame 11025, so the left
    // samples one frame to either side of it are compared.
    ASSERT_EQ(out.size(), 300u * 44100 / 1000 * 2);
    EXPECT_EQ(out[2 * 11024], 0);
    EXPECT_EQ(out[2 * 11026], 1000);
}

TEST_F(DeviceTest, LockGivesTwoRegionsWhenTheRangeWrapsAndRefusesBadRanges) {
    auto buffer = Make(Pcm(1, 22050, 8), 1000);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // Bytes 900 to 1199 of a 1000-byte ring: 100 up to the end, then 200 from the start.
    ASSERT_EQ(buffer->Lock(900, 300, &p1, &n1, &p2, &n2), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_NE(p2, nullptr);
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, &p2, &n2), DSERR_INVALIDCALL); // still locked
    buffer->Unlock(p1, n1, p2, n2);
    // An offset equal to the size, a length one byte over it and a length of nothing are each
    // refused. The unlock above matters, or these calls would meet the lock still held.
    EXPECT_EQ(buffer->Lock(1000, 1, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
}

TEST_F(DeviceTest, VolumePanEightBitAndClipping) {
    struct Case {
        std::int32_t volume, pan;
        std::int16_t left, right;
    };
    // A full-scale 8-bit mono sample (255 -> +127 * 256 = 32512) at several settings.
    const Case cases[] = {
        {0, 0, 32512, 32512},  {-602, 0, 16256, 16256}, // about half
        {0, 10000, 0, 32512},                           // panned fully right
        {0, -10000, 32512, 0}, {-10000, 0, 0, 0},
    };
    // 8-bit samples are unsigned with silence at 128, so 255 is the loudest positive value.
    std::vector<std::uint8_t> ones(100, 255);
    for (const Case& c : cases) {
        // The buffer lives for one case only; were it still playing in the next, its samples would
        // be added to that case's result.
        auto buffer = Make(Pcm(1, 44100, 8), 100);
        Fill(*buffer, ones.data(), 100);
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        device->TakeCaptured();
        buffer->Play(DSBPLAY_LOOPING);
        // One millisecond yields some 44 frames, enough to read the first left and right sample.
        clock.Advance(1);
        const auto out = device->TakeCaptured();
        ASSERT_GE(out.size(), 2u);
        EXPECT_NEAR(out[0], c.left, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 2) << c.volume << " " << c.pan;
    }
    // Two full-scale voices clip instead of wrapping.
    auto a = Make(Pcm(1, 44100, 8), 100);
    auto b = Make(Pcm(1, 44100, 8), 100);
    Fill(*a, ones.data(), 100);
    Fill(*b, ones.data(), 100);
    device->TakeCaptured();
    a->Play(DSBPLAY_LOOPING);
    b->Play(DSBPLAY_LOOPING);
    clock.Advance(1);
    // The sum is 2 * 32512 = 65024; cut to 16 bits without clipping it would come out as -512.
    EXPECT_EQ(device->TakeCaptured()[0], 32767);
    // Volume is an attenuation in hundredths of a decibel, so 0 is the loudest setting and 1 is
    // already out of range. Pan ends at 10000 on either side.
    EXPECT_EQ(a->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(a->SetPan(10001), DSERR_INVALIDPARAM);
}

TEST_F(DeviceTest, FrequencyResamplesAndBoundsAreChecked) {
    std::vector<std::int16_t> ramp(44100);
    // Neighbouring samples differ by 1000, so a value read between two of them shows that the
    // mixer interpolates.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i % 2 ? 1000 : 0);
    auto buffer = Make(Pcm(1, 44100, 16), 44100 * 2);
    Fill(*buffer, ramp.data(), 44100 * 2);
    EXPECT_EQ(buffer->SetFrequency(22050), DS_OK);
    // 99 and 100001 lie just outside the allowed range. The refused calls must leave 22050 in
    // force, which the half-speed cursor below confirms.
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
    device->TakeCaptured();
    buffer->Play(DSBPLAY_LOOPING);
    // 4410 output frames at half a source frame each consume 2205 source frames of 2 bytes.
    clock.Advance(100);
    std::uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2205u * 2); // half speed
    const auto out = device->TakeCaptured();
    // Index 2 is the left sample of output frame 1, which falls at source position 0.5.
    EXPECT_EQ(out[2], 500); // halfway between 0 and 1000
    std::uint32_t hz = 0;
    // A frequency of 0 returns the buffer to the rate of its own format.
    buffer->SetFrequency(0);
    buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, 44100u);
    auto fixed = Make(Pcm(1, 44100, 16), 100, DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(fixed->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
}

TEST_F(DeviceTest, ALostBufferRefusesPlayAndLockUntilRestored) {
    // Any value but 0 will do: it lets the silence after the restore be told from the old
    // contents.
    std::vector<std::int16_t> loud(50, 12345);
    auto buffer = Make(Pcm(1, 44100, 16), 100);
    Fill(*buffer, loud.data(), 100);
    device->LoseAllBuffers();
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    EXPECT_EQ(buffer->Play(DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, nullptr, nullptr), DSERR_BUFFERLOST);
    std::uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    ASSERT_EQ(buffer->Lock(0, 100, &p1, &n1, nullptr, nullptr), DS_OK);
    EXPECT_EQ(static_cast<std::int16_t*>(p1)[0], 0); // contents are silence after a restore
    buffer->Unlock(p1, n1, nullptr, 0);
    EXPECT_EQ(buffer->Play(DSBPLAY_LOOPING), DS_OK);
}

TEST_F(DeviceTest, InjectedFaults) {
    HeadlessAudioConfig& config = GetHeadlessAudioConfig();
    // The count is used up by failures: two creations are refused and the third succeeds.
    config.failCreates = 2;
    std::unique_ptr<AudioDevice> other;
    EXPECT_EQ(DirectSoundCreate(other), DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate(other), DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate(other), DS_OK);

    // A refused format must leave the primary buffer's earlier rate in place.
    config.refuseFormat = true;
    EXPECT_EQ(primary->SetFormat(Pcm(2, 22050, 16)), DSERR_BADFORMAT);
    EXPECT_EQ(device->GetOutputRate(), 44100u);
    config.refuseFormat = false;

    const WaveFormat mono = Pcm(1, 22050, 16);
    std::unique_ptr<SoundBuffer> buffer;
    config.controlUnavailable = true;
    // The fault refuses the mute flag, not 3D as such: the same description without that flag is
    // accepted.
    BufferDesc muted{DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE, 1000, &mono};
    EXPECT_EQ(device->CreateSoundBuffer(muted, buffer), DSERR_CONTROLUNAVAIL);
    muted.flags &= ~DSBCAPS_MUTE3DATMAXDISTANCE;
    ASSERT_EQ(device->CreateSoundBuffer(muted, buffer), DS_OK);
    Buffer3D* b3 = nullptr;
    EXPECT_EQ(buffer->Query3D(&b3), DS_OK);
    // The same buffer gave its 3D interface a moment ago, so the fault acts at the query, not at
    // creation.
    config.fail3DBuffer = true;
    EXPECT_EQ(buffer->Query3D(&b3), DSERR_NOINTERFACE);
    config.failListener = true;
    Listener* listener = nullptr;
    EXPECT_EQ(device->QueryListener(*primary, &listener), DSERR_NOINTERFACE);

    config.hw3DVoices = 4;
    DeviceCaps caps;
    device->GetCaps(caps);
    EXPECT_EQ(caps.freeHw3DAllBuffers, 4u);

    // Each description has one thing wrong: this one has a valid size and three channels, the next
    // a valid format and no bytes.
    const WaveFormat bad = Pcm(3, 22050, 16);
    BufferDesc badDesc{0, 1000, &bad};
    EXPECT_EQ(device->CreateSoundBuffer(badDesc, buffer), DSERR_BADFORMAT);
    BufferDesc empty{0, 0, &mono};
    EXPECT_EQ(device->CreateSoundBuffer(empty, buffer), DSERR_INVALIDPARAM);
}

// Calls the gain calculation directly, without device or clock. With a rolloff of 1 the gain is
// the minimum distance over the distance, here 10 / 20 = 0.5, and 1 inside the minimum.
TEST(MixerGains, ThreeDimensionalDistanceAndDirection) {
    ListenerState listener; // at the origin facing +z, up +y
    listener.rolloff = 1.0f;
    Voice voice;
    voice.has3D = true;
    voice.minDistance = 10;
    voice.maxDistance = 100;
    float l = 0, r = 0;
    voice.position = {0, 0, 5}; // ahead, within the minimum distance
    VoiceGains(voice, listener, l, r);
    EXPECT_FLOAT_EQ(l, 1.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    voice.position = {0, 0, 20}; // twice the minimum: half
    VoiceGains(voice, listener, l, r);
    EXPECT_NEAR(l, 0.5f, 1e-5);
    voice.position = {30, 0, 0}; // to the right
    VoiceGains(voice, listener, l, r);
    EXPECT_NEAR(l, 0.0f, 1e-5);
    EXPECT_GT(r, 0.0f);
    // Without the hold the gain at 200 would be 10 / 200 = 0.05.
    voice.position = {0, 0, 200}; // beyond the maximum: held at the maximum's gain
    VoiceGains(voice, listener, l, r);
    EXPECT_NEAR(l, 10.0f / 100.0f, 1e-5);
    voice.flags = DSBCAPS_MUTE3DATMAXDISTANCE;
    VoiceGains(voice, listener, l, r);
    EXPECT_EQ(l, 0.0f);
}

// A frame is a left and right pair, so twice as many samples are written. Returning the full count
// means the stream does not run dry.
class ConstantStream : public StreamSource {
public:
    std::size_t ReadFrames(std::int16_t* stereo, std::size_t frames) override {
        for (std::size_t i = 0; i < 2 * frames; ++i)
            stereo[i] = 100;
        return frames;
    }
};

TEST_F(DeviceTest, AStreamIsMixedBesideTheBuffersAndTheListenerDefers) {
    auto stream = std::make_shared<ConstantStream>();
    device->AddStream(stream);
    device->TakeCaptured();
    clock.Advance(1);
    auto out = device->TakeCaptured();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 100);
    device->RemoveStream(stream.get());

    Listener* listener = nullptr;
    ASSERT_EQ(device->QueryListener(*primary, &listener), DS_OK);
    // A deferred setting stays unseen until it is committed, so the position still reads as the
    // origin in between.
    listener->SetPosition(1, 2, 3, DS3D_DEFERRED);
    EXPECT_EQ(listener->GetPosition().x, 0.0f);
    listener->CommitDeferredSettings();
    EXPECT_EQ(listener->GetPosition().z, 3.0f);
    // DirectSound's rolloff factor ends at 10.
    EXPECT_EQ(listener->SetRolloffFactor(11.0f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

} // namespace
