/*
 * Plays a scripted movie without reading a source: frames are only counted, and a picture is
 * computed from its frame number. Two ways of driving it share mCurrent and mDecoded: DoFrame
 * decodes up to mCurrent and NextFrame then moves it on, while UpdateSample decodes one frame when
 * the pacer allows and sets mCurrent itself. Both go through Decode, which applies the scripted
 * failures and feeds the sink.
 */
#include "platform/movie/fake_movie_decoder.h"

#include <cstring>
#include <vector>

namespace plat {

FakeMovieDecoder::FakeMovieDecoder(FakeMovieScript script,
                                   std::shared_ptr<std::vector<std::string>> log)
    : mScript(script), mLog(log ? std::move(log) : std::make_shared<std::vector<std::string>>()) {}

FakeMovieDecoder::~FakeMovieDecoder() {
    if (mOpen)
        Close();
}

// Frame 3 gives 0x181F. Red has five bits, so the colours repeat every 32 frames: frame 32 gives
// 0x001F.
std::uint16_t FakeMovieDecoder::FrameColor565(std::uint32_t frame) {
    // Red counts frames, blue marks that a frame was drawn at all.
    return static_cast<std::uint16_t>(((frame & 0x1F) << 11) | 0x001F);
}

bool FakeMovieDecoder::Open(std::unique_ptr<MovieSource>, MovieAudioSink* audio) {
    Note("open");
    if (mScript.failOpen || mScript.info.frameRate == 0 || mScript.info.frameRateDiv == 0)
        return false;
    mInfo = mScript.info;
    mSink = audio;
    mInfo.hasAudio = audio && mScript.audioFramesPerFrame > 0;
    mOpen = true;
    mCurrent = mDecoded = 0;
    mPacer.Reset(mInfo.frameRate, mInfo.frameRateDiv);
    return true;
}

void FakeMovieDecoder::Close() {
    Note(mOpen ? "close" : "close-again");
    mOpen = false;
    mSink = nullptr;
}

void FakeMovieDecoder::Pause(bool on) {
    Note(mOpen ? (on ? "pause" : "resume") : "pause-closed");
    mPacer.SetPaused(on);
}

bool FakeMovieDecoder::Wait() {
    return !mOpen || mPacer.IsEarly(mCurrent);
}

bool FakeMovieDecoder::Decode() {
    const std::uint32_t next = mDecoded + 1;
    // With frameCount 10 the eleventh call fails; with failFrom 4 the fourth does. A failure
    // leaves mDecoded alone, so the last good frame can still be copied.
    if (next > mInfo.frameCount || (mScript.failFrom != 0 && next >= mScript.failFrom))
        return false;
    mDecoded = next;
    if (mSink && mScript.audioFramesPerFrame > 0) {
        // Sized in samples but written in sound frames: 100 frames on two channels need 200 zeros,
        // and Write is told 100.
        std::vector<std::int16_t> silence(static_cast<std::size_t>(mScript.audioFramesPerFrame) *
                                          mSink->GetChannels());
        mSink->Write(silence.data(), mScript.audioFramesPerFrame);
    }
    return true;
}

bool FakeMovieDecoder::DoFrame() {
    Note(mOpen ? "frame" : "frame-closed");
    if (!mOpen)
        return false;
    // Repeating DoFrame without NextFrame decodes nothing more. With mDecoded 1 and mCurrent 3 it
    // decodes frames 2, 3 and 4.
    while (mDecoded < mCurrent + 1)
        if (!Decode())
            return false;
    return true;
}

bool FakeMovieDecoder::CopyToBuffer(void* pixels, int pitch, int width, int height,
                                    MoviePixelFormat format) {
    if (!mOpen || mDecoded == 0 || !pixels || width <= 0 || height <= 0 || pitch < width * 2)
        return false;
    std::uint16_t color = FrameColor565(mDecoded);
    // The shift drops the low green bit and moves red and green down one; blue is put back
    // unshifted. 0x181F becomes 0x0C1F.
    if (format == MoviePixelFormat::k555)
        color = static_cast<std::uint16_t>(((color >> 1) & 0x7FE0) | (color & 0x1F));
    auto* row = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y, row += pitch)
        for (int x = 0; x < width; ++x)
            std::memcpy(row + x * 2, &color, 2);
    return true;
}

void FakeMovieDecoder::NextFrame() {
    if (mOpen)
        ++mCurrent;
}

MovieSummary FakeMovieDecoder::GetSummary() const {
    return {mDecoded, mInfo.frameCount, mInfo.frameRate, mInfo.frameRateDiv};
}

bool FakeMovieDecoder::Rewind() {
    Note(mOpen ? "rewind" : "rewind-closed");
    if (!mOpen)
        return false;
    mCurrent = mDecoded = 0;
    mPacer.Reset(mInfo.frameRate, mInfo.frameRateDiv);
    mPacer.SetPaused(true);
    return true;
}

void FakeMovieDecoder::SetRunning(bool on) {
    Note(mOpen ? (on ? "run" : "stop") : "run-closed");
    mRunning = on;
    mPacer.SetPaused(!on);
}

bool FakeMovieDecoder::UpdateSample() {
    if (!mOpen)
        return false;
    // True here means no failure, not a new frame. The first frame skips the clock; after it,
    // mDecoded is the zero-based index of the next one.
    if (!mRunning || (mDecoded > 0 && mPacer.IsEarly(mDecoded)))
        return true;
    if (!Decode())
        return false;
    mCurrent = mDecoded;
    return true;
}

} // namespace plat
