#pragma once
// Movie decoding behind one interface. Two players drive it in two styles: one asks whether
// the current frame's time has come, decodes it, copies it into a 16-bit buffer and steps to
// the next; the other runs a stream and pulls one sample per call until the stream ends.
// The FFmpeg decoder plays real files; the fake decoder scripts frames for tests.
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The bytes of a movie file, read wherever they live (a disc file, an archive, memory).
class MovieSource {
public:
    virtual ~MovieSource() = default;
    // Bytes read: 0 at the end, negative on an error.
    virtual int Read(void* buffer, int size) = 0;
    // Origins 0 beginning, 1 current, 2 end; the new position or negative on an error.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t GetSize() = 0;
};

// A source over bytes the caller keeps alive.
std::unique_ptr<MovieSource> MakeMemoryMovieSource(const std::uint8_t* data, std::size_t size);

// Where a movie's sound goes: interleaved signed 16-bit frames at the sink's rate.
class MovieAudioSink {
public:
    virtual ~MovieAudioSink() = default;
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    virtual void Write(const std::int16_t* samples, int frames) = 0;
};

// The sink used until a mixer stream takes movie sound: it counts and drops.
class NullMovieAudioSink : public MovieAudioSink {
public:
    int GetSampleRate() const override { return 22050; }
    int GetChannels() const override { return 2; }
    void Write(const std::int16_t*, int frames) override { mFramesWritten += frames; }
    std::int64_t mFramesWritten = 0;
};

enum class MoviePixelFormat { k555, k565 };

struct MovieInfo {
    int width = 0;
    int height = 0;
    std::uint32_t frameCount = 0;
    // Frames per second = frameRate / frameRateDiv; both are non-zero for an open movie.
    std::uint32_t frameRate = 0;
    std::uint32_t frameRateDiv = 1;
    bool hasAudio = false;
};

struct MovieSummary {
    std::uint32_t framesPlayed = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t frameRate = 0;
    std::uint32_t frameRateDiv = 1;
};

// Largest picture a decoder accepts, so hostile headers cannot ask for huge buffers.
constexpr int kMaxMovieDimension = 4096;

class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;

    // Reads the header; on failure the decoder is closed. Sound goes to `audio` when given
    // (the sink must outlive the decoder's open state).
    virtual bool Open(std::unique_ptr<MovieSource> source, MovieAudioSink* audio) = 0;
    virtual bool IsOpen() const = 0;
    virtual const MovieInfo& GetInfo() const = 0;
    // Safe to call any number of times.
    virtual void Close() = 0;
    // Why Open cannot succeed whatever the file (a decoder library missing), by name; empty
    // when a failed Open was the file's fault.
    virtual std::string GetOpenError() const { return {}; }

    // ---- frame by frame, paced by the engine's clock ----
    // A movie opens running; pausing stops its clock.
    virtual void Pause(bool on) = 0;
    // True while the current frame's time has not yet come (always while paused).
    virtual bool Wait() = 0;
    // Decodes the current frame; false when no frame could be had (the end or bad data).
    virtual bool DoFrame() = 0;
    // The frame last decoded, scaled to width x height, into 16-bit pixels at a pitch in bytes.
    virtual bool CopyToBuffer(void* pixels, int pitch, int width, int height,
                              MoviePixelFormat format) = 0;
    virtual void NextFrame() = 0;
    // 1-based number of the frame last decoded; 0 before the first.
    virtual std::uint32_t GetFrameNumber() const = 0;
    virtual MovieSummary GetSummary() const = 0;
    // Back to the first frame, paused, as after opening.
    virtual bool Rewind() = 0;

    // ---- as a stream of samples ----
    virtual void SetRunning(bool on) = 0;
    // Brings the sample up to the stream's time, decoding at most one frame; false at the end
    // of the stream or on bad data. While the stream is stopped the sample stays as it is.
    virtual bool UpdateSample() = 0;
    // In frames.
    virtual std::int64_t GetPosition() const = 0;
    virtual std::int64_t GetDuration() const = 0;
};

struct FfmpegLoad;
// The FFmpeg decoder; the libraries load on the first call.
std::unique_ptr<MovieDecoder> MakeFfmpegMovieDecoder();
// The FFmpeg decoder over libraries loaded by the caller (or their failure to load).
std::unique_ptr<MovieDecoder> MakeFfmpegMovieDecoder(const FfmpegLoad& load);

} // namespace plat
