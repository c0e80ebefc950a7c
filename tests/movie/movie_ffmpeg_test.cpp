// Real movie files through the FFmpeg decoder: files made here by ffmpeg, played through the
// resource and both players into sprites, compared with ffmpeg's own decode of the frames.
#include "tests/movie/movie_files.h"
#include "tests/movie/movie_fixture.h"

#include "engine/core/sound_services.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/movie/movie_decoder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers assert that the
// movie was made before reading it.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FfmpegMovieTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        // The skip keeps the test body from running, but TearDown still runs, which is why the
        // base SetUp comes first.
        if (!HaveFfmpeg())
            GTEST_SKIP() << "the ffmpeg program is not installed";
    }

    // Plays `name` to its end into a target, the destination `scale` times the movie's size;
    // checks the last frame drawn against ffmpeg's and the end notification.
    void PlayAndCompare(const std::string& name, int scale, const TestMovieShape& shape) {
        auto movie = OpenMovie(name.c_str());
        // A failed ASSERT leaves only this helper; the calling test goes on to its next scale.
        ASSERT_TRUE(movie);
        ASSERT_EQ(movie->GetSize(), GSize(shape.width, shape.height));
        movie->SetRect(GRect(0, 0, shape.width * scale, shape.height * scale));
        EXPECT_EQ((movie->GetFlags() & GMovie::kStretched) != 0, scale != 1);
        const std::uint32_t target = MakeTarget(shape.width * scale, shape.height * scale);
        // The target is shared by both scale passes of a test, so codes left from the first would
        // spoil the exact comparison with one 42.
        mTarget.codes.clear();
        movie->Play(false, GNotification(&mTarget, 42));
        int updates = 0;
        std::uint32_t position = 0, length = 0;
        // The limit of 100 ends the loop if Update never reports the end. Drawing happens only
        // after a successful Update, so the sprite keeps the last frame once the movie is over.
        while (updates < 100 && movie->Update()) {
            movie->Draw(target);
            if (updates == 1)
                movie->GetTimes(position, length);
            // One frame's time on the manual clock, 100 ms at 10 frames a second and 50 ms at 20,
            // so each pass of the loop shows exactly one new frame. The division is whole, so a
            // rate should divide 1000.
            Tick(1000 / shape.rate);
            ++updates;
        }
        EXPECT_EQ(updates, shape.frames);
        // Times were read on the second update and count the frame being shown: 2000 / 10 is 200
        // ms, in a movie of 1000 * 5 / 10 = 500 ms.
        EXPECT_EQ(position, 2000u / shape.rate);
        EXPECT_EQ(length, 1000u * shape.frames / shape.rate);
        mEngine.DeliverNotifications();
        EXPECT_EQ(mTarget.codes, std::vector<int>{42});

        // Frame indices start at 0, so the last of 5 frames is 4. Exact equality is possible
        // because both callers keep the lossless "rawvideo" codec.
        const auto reference = ReferenceFrame565(mDir / name, shape.frames - 1);
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(shape.width * shape.height));
        int off = 0;
        // Each movie pixel must fill a scale by scale block unblended. With scale 2 and width 32,
        // target pixel (5, 3) maps to column 2 of row 1, reference index 34.
        for (int y = 0; y < shape.height * scale; ++y)
            for (int x = 0; x < shape.width * scale; ++x)
                off += PixelAt(target, x, y) != reference[(y / scale) * shape.width + x / scale];
        EXPECT_EQ(off, 0) << "pixels unlike ffmpeg's last frame";
        mEngine.UnloadSprite(target);
    }
};

TEST_F(FfmpegMovieTest, AviPlaysToItsLastFrameAtItsOwnSizeAndDoubled) {
    const TestMovieShape shape;
    ASSERT_TRUE(MakeTestMovie(mDir / "clip.avi", shape));
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        PlayAndCompare("clip.avi", scale, shape);
    }
}

// No free encoder writes Bink data: the frame-stepping player is shown here on an AVI stream
// under a ".bik" name, which FFmpeg recognises by its content.
TEST_F(FfmpegMovieTest, BikNamedMoviePlaysThroughTheFrameSteppingPlayer) {
    TestMovieShape shape;
    shape.width = 48;
    shape.height = 32;
    shape.frames = 6;
    shape.rate = 20;
    ASSERT_TRUE(MakeTestMovie(mDir / "intro.bik", shape));
    // Opened without an extension, so the search has to find the ".bik" file by itself. The movie
    // is a temporary that is gone after this statement, before the playing passes open it again.
    ASSERT_TRUE(dynamic_cast<GBinkMovie*>(OpenMovie("intro").get()));
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        PlayAndCompare("intro.bik", scale, shape);
    }
}

TEST_F(FfmpegMovieTest, SoundGoesToTheSinkOnlyWhileTheSoundManagerRuns) {
    TestMovieShape shape;
    shape.sound = true;
    ASSERT_TRUE(MakeTestMovie(mDir / "talk.avi", shape));
    const auto bytes = ReadAll(mDir / "talk.avi");
    // The same file is decoded with and without a sink. Without one, hasAudio must be false
    // although the file holds a sound stream, so the flag tells whether sound is being delivered.
    for (bool withSink : {false, true}) {
        plat::NullMovieAudioSink sink;
        auto decoder = plat::MakeFfmpegMovieDecoder();
        ASSERT_TRUE(decoder->Open(plat::MakeMemoryMovieSource(bytes.data(), bytes.size()),
                                  withSink ? &sink : nullptr));
        EXPECT_EQ(decoder->GetInfo().hasAudio, withSink);
        while (decoder->DoFrame())
            decoder->NextFrame();
        // The number counts decoded frames and stays at 5 when DoFrame fails at the end.
        EXPECT_EQ(decoder->GetFrameNumber(), 5u);
        EXPECT_EQ(sink.mFramesWritten > 0, withSink);
    }
    // Through the resource: the engine's sound manager decides.
    mEngine.m_SoundMgr = std::make_unique<GSoundMgr>();
    // Set by hand, since this plain manager is not started in any other way here; the movie only
    // has to open and update with it present.
    mEngine.m_SoundMgr->mRunning = true;
    auto movie = OpenMovie("talk.avi");
    ASSERT_TRUE(movie);
    movie->Play(false, GNotification());
    EXPECT_TRUE(movie->Update());
    movie->Stop(false);
}

TEST_F(FfmpegMovieTest, DecoderRewindsConvertsTo555AndRefusesGarbage) {
    TestMovieShape shape;
    shape.codec = "mjpeg";
    ASSERT_TRUE(MakeTestMovie(mDir / "m.avi", shape));
    const auto bytes = ReadAll(mDir / "m.avi");
    auto decoder = plat::MakeFfmpegMovieDecoder();
    ASSERT_TRUE(decoder->Open(plat::MakeMemoryMovieSource(bytes.data(), bytes.size()), nullptr));
    const plat::MovieInfo info = decoder->GetInfo();
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.frameCount, 5u);
    EXPECT_EQ(info.frameRate / info.frameRateDiv, 10u);
    ASSERT_TRUE(decoder->DoFrame());
    // Rows are 40 pixels apart for a 32-pixel movie, leaving 8 spare columns. The fill 0xFFFF has
    // its top bit set, which the 555 pixels expected below never have, so a stray write there
    // would show.
    std::vector<std::uint16_t> pixels(40 * 24, 0xFFFF);
    // The pitch is in bytes: 40 is too small for 32 pixels of 2 bytes, which need 64, so the copy
    // must be refused. The next call passes 80, the buffer's true row length.
    EXPECT_FALSE(decoder->CopyToBuffer(pixels.data(), 40, 32, 24, plat::MoviePixelFormat::k555));
    ASSERT_TRUE(decoder->CopyToBuffer(pixels.data(), 80, 32, 24, plat::MoviePixelFormat::k555));
    // The same frame in 565 has every 555 pixel's colours with one more bit of green.
    std::vector<std::uint16_t> wide(32 * 24);
    ASSERT_TRUE(decoder->CopyToBuffer(wide.data(), 64, 32, 24, plat::MoviePixelFormat::k565));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const unsigned p = wide[y * 32 + x];
            // Shifting right moves red and green down one place and the mask drops green's lowest
            // bit; blue is taken unshifted. Full green 0x07E0 becomes 0x03F0, then 0x03E0. Both
            // copies come from one decoded frame, as NextFrame has not been called between them.
            EXPECT_EQ(pixels[y * 40 + x], (p >> 1 & 0x7FE0) | (p & 0x1F)) << x << "," << y;
        }
        EXPECT_EQ(pixels[y * 40 + 35], 0xFFFF); // beyond the width, untouched
    }
    decoder->NextFrame();
    ASSERT_TRUE(decoder->DoFrame());
    EXPECT_EQ(decoder->GetFrameNumber(), 2u);
    ASSERT_TRUE(decoder->Rewind());
    EXPECT_EQ(decoder->GetFrameNumber(), 0u);
    EXPECT_TRUE(decoder->Wait()); // rewound movies wait paused
    decoder->Pause(false);
    EXPECT_FALSE(decoder->Wait());
    ASSERT_TRUE(decoder->DoFrame());
    EXPECT_EQ(decoder->GetFrameNumber(), 1u);
    // Closing twice must be harmless, and a closed decoder must answer DoFrame with false.
    decoder->Close();
    decoder->Close();
    EXPECT_FALSE(decoder->IsOpen());
    EXPECT_FALSE(decoder->DoFrame());

    // Garbage, a truncated file and nothing at all are refused.
    const std::vector<std::uint8_t> noise(4096, 0x5A);
    // The first 64 bytes start like a real AVI but stop inside its headers, so recognising the
    // signature is not enough to open it.
    const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 64);
    // The decoder closed above is used again, so a refused Open must also leave it closed for the
    // next attempt.
    for (const auto* data : {&noise, &truncated}) {
        EXPECT_FALSE(
            decoder->Open(plat::MakeMemoryMovieSource(data->data(), data->size()), nullptr));
        EXPECT_FALSE(decoder->IsOpen());
    }
    EXPECT_FALSE(decoder->Open(nullptr, nullptr));
}

// Frames reach the game's 16-bit pixels with their colour intact: within 35 dB of ffmpeg's own
// decode, for chroma at full resolution (4:4:4) and at a quarter (4:2:0).
TEST_F(FfmpegMovieTest, FramesKeepTheirColourAgainstFfmpegsDecode) {
    for (const char* format : {"yuvj444p", "yuvj420p"}) {
        TestMovieShape shape;
        shape.width = 64;
        shape.height = 48;
        shape.frames = 2;
        shape.codec = "mjpeg";
        shape.pixelFormat = format;
        // The format is part of the name, so the second pass does not reuse the first pass's movie
        // or reference file.
        const std::string path = mDir / (std::string(format) + ".avi");
        ASSERT_TRUE(MakeTestMovie(path, shape)) << format;
        const std::vector<std::uint16_t> reference = ReferenceFrame565(path, 0);
        ASSERT_EQ(reference.size(), 64u * 48u) << format;
        const auto bytes = ReadAll(path);
        auto decoder = plat::MakeFfmpegMovieDecoder();
        ASSERT_TRUE(
            decoder->Open(plat::MakeMemoryMovieSource(bytes.data(), bytes.size()), nullptr));
        ASSERT_TRUE(decoder->DoFrame());
        std::vector<std::uint16_t> pixels(64 * 48);
        ASSERT_TRUE(
            decoder->CopyToBuffer(pixels.data(), 128, 64, 48, plat::MoviePixelFormat::k565));
        double sum = 0.0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint16_t a = pixels[i], b = reference[i];
            // Differences are widened to a 0 to 255 scale so that channels of unequal depth weigh
            // alike: one step of red or blue is about 8.2, one of green about 4.0.
            const double d[3] = {((a >> 11) - (b >> 11)) * 255.0 / 31.0,
                                 (((a >> 5) & 63) - ((b >> 5) & 63)) * 255.0 / 63.0,
                                 ((a & 31) - (b & 31)) * 255.0 / 31.0};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
        const double mse = sum / (3.0 * static_cast<double>(pixels.size()));
        // Identical frames would divide by zero, so they score 99. For the limit of 35, one step
        // of red wrong in every pixel gives a mean square of about 22.6, or 34.6 dB, and fails.
        const double psnr = mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
        std::printf("%s: %.1f dB\n", format, psnr);
        EXPECT_GT(psnr, 35.0) << format;
    }
}

TEST_F(FfmpegMovieTest, FilesThatAreNotMoviesMakeNoMovie) {
    WriteFile("fake.avi", std::string(2000, 'A'));
    // Zero length is the edge case, under the extension that the frame-stepping player uses.
    WriteFile("empty.bik", "");
    EXPECT_FALSE(OpenMovie("fake.avi"));
    EXPECT_FALSE(OpenMovie("empty.bik"));
}

} // namespace

namespace {

// A running sound manager over a headless sound device, as the audio side's manager offers
// its device.
class DeviceSoundMgr : public GSoundMgr {
public:
    DeviceSoundMgr() {
        // The headless settings are global, so leftovers are cleared first. Capture and the output
        // kind must be set before the device is created, or it would not be a headless one that
        // records its mix.
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::GetHeadlessAudioConfig().capture = true;
        plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
        plat::audio::DirectSoundCreate(device);
        mRunning = device != nullptr;
    }
    ~DeviceSoundMgr() override {
        // Released by hand because members are otherwise destroyed after this body, when the
        // settings the device was made under would already be gone.
        device.reset();
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::SetOutputKind(plat::audio::OutputKind::Automatic);
    }
    plat::audio::AudioDevice* GetAudioDevice() override { return device.get(); }
    std::unique_ptr<plat::audio::AudioDevice> device;
};

// An empty vector also counts as silence, so a caller proving silence must check separately that
// something was mixed.
bool AnyNonZero(const std::vector<std::int16_t>& samples) {
    for (std::int16_t s : samples)
        if (s != 0)
            return true;
    return false;
}

TEST_F(FfmpegMovieTest, MovieSoundReachesTheSoundDeviceUntilTheMovieGoes) {
    TestMovieShape shape;
    shape.sound = true;
    shape.frames = 10;
    ASSERT_TRUE(MakeTestMovie(mDir / "talk.avi", shape));
    auto owned = std::make_unique<DeviceSoundMgr>();
    // Taken before the manager moves into the engine. The move leaves the device where it is, so
    // the pointer holds until the manager is destroyed.
    plat::audio::AudioDevice* device = owned->device.get();
    ASSERT_NE(device, nullptr);
    mEngine.m_SoundMgr = std::move(owned);

    auto movie = OpenMovie("talk.avi");
    ASSERT_TRUE(movie);
    movie->Play(false, GNotification());
    // Throws away whatever was captured so far, so that only sound mixed during the loop is
    // judged.
    device->TakeCaptured();
    std::vector<std::int16_t> heard;
    for (int i = 0; i < 20 && movie->Update(); ++i) {
        Tick(100);
        device->Pump();
        const std::vector<std::int16_t> mixed = device->TakeCaptured();
        heard.insert(heard.end(), mixed.begin(), mixed.end());
    }
    EXPECT_TRUE(AnyNonZero(heard)) << heard.size() << " samples mixed";

    // Once the movie is gone its stream leaves the device: what is mixed then is silence.
    movie->Play(false, GNotification());
    // Playing again and updating once puts the movie in mid-play when it is destroyed, with most
    // of its second of sound still to come.
    EXPECT_TRUE(movie->Update());
    movie.reset();
    Tick(500);
    device->Pump();
    const std::vector<std::int16_t> after = device->TakeCaptured();
    // Samples must still arrive, or the silence check below would pass on a device that had
    // stopped mixing.
    EXPECT_FALSE(after.empty());
    EXPECT_FALSE(AnyNonZero(after));

    // A movie that outlives the sound manager lets go of its device without touching it.
    movie = OpenMovie("talk.avi");
    ASSERT_TRUE(movie);
    movie->Play(false, GNotification());
    EXPECT_TRUE(movie->Update());
    // The manager goes first here, the reverse of the case above, and takes the device with it;
    // `device` must not be used after this.
    mEngine.m_SoundMgr.reset();
    movie.reset();
}

} // namespace
