#pragma once
// A scripted decoder for tests: a movie of solid frames whose colours count up, paced by the
// same clock rule as the real decoder, with failures to order. It writes every call it gets
// into a log the test keeps, so call orders and double closes can be checked after the
// player that owns the decoder is gone.
#include "platform/movie/movie_decoder.h"
#include "platform/movie/movie_pacer.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

struct FakeMovieScript {
    MovieInfo info{16, 8, 4, 10, 1, false};
    bool failOpen = false;
    // DoFrame and UpdateSample fail from this 1-based frame on (0: only after the last frame).
    std::uint32_t failFrom = 0;
    // Sound frames written to the sink per decoded frame.
    int audioFramesPerFrame = 0;
};

class FakeMovieDecoder : public MovieDecoder {
public:
    FakeMovieDecoder(FakeMovieScript script, std::shared_ptr<std::vector<std::string>> log);
    ~FakeMovieDecoder() override;

    // The 565 colour of a 1-based frame (555 drops the low green bit).
    static std::uint16_t FrameColor565(std::uint32_t frame);

    bool Open(std::unique_ptr<MovieSource> source, MovieAudioSink* audio) override;
    bool IsOpen() const override { return mOpen; }
    const MovieInfo& GetInfo() const override { return mInfo; }
    void Close() override;
    void Pause(bool on) override;
    bool Wait() override;
    bool DoFrame() override;
    bool CopyToBuffer(void* pixels, int pitch, int width, int height,
                      MoviePixelFormat format) override;
    void NextFrame() override;
    std::uint32_t GetFrameNumber() const override { return mDecoded; }
    MovieSummary GetSummary() const override;
    bool Rewind() override;
    void SetRunning(bool on) override;
    bool UpdateSample() override;
    std::int64_t GetPosition() const override { return mDecoded; }
    std::int64_t GetDuration() const override { return mInfo.frameCount; }

private:
    void Note(const std::string& call) { mLog->push_back(call); }
    bool Decode();

    FakeMovieScript mScript;
    std::shared_ptr<std::vector<std::string>> mLog;
    MovieInfo mInfo;
    MoviePacer mPacer;
    MovieAudioSink* mSink = nullptr;
    bool mOpen = false;
    bool mRunning = false;
    std::uint32_t mCurrent = 0;
    std::uint32_t mDecoded = 0;
};

} // namespace plat
