#pragma once
// Full-motion video as a cached resource. A movie decodes each frame into a surface of its
// own size and blits it into a target sprite inside its destination rectangle, stretching
// when the rectangle differs in size. Two players share the resource logic: GBinkMovie steps
// frame by frame on the decoder's clock and stops itself on the last frame; GAviMovie runs a
// stream and stops when a sample update fails at the end. Both post their end notification
// once and report their times in milliseconds.
#include "engine/core/notify.h"
#include "engine/core/rect.h"
#include "engine/core/resource.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {
class MovieDecoder;
class MovieAudioSink;
} // namespace plat
class GSurface;
class GRegion;

class GMovie : public GResource {
public:
    enum : std::uint8_t {
        kPlaying = 0x01,
        kPaused = 0x02,
        kLooping = 0x04,
        kStretched = 0x08,
        kTransparent = 0x10,
    };

    explicit GMovie(const char* name);
    ~GMovie() override;

    void Load() override;
    int Unload() override;
    int Unlock() override;
    const char* GetTypeName() const override { return "movie"; }

    // Load's result: whether the player opened the file.
    bool TryLoad();

    // ---- the player's part ----
    virtual bool Open(const char* path) = 0;
    // Safe to call on a closed movie.
    virtual void Close() = 0;
    virtual void StartPlayback() = 0;
    virtual void PausePlayback() = 0;
    virtual void ResumePlayback() = 0;
    // False once the movie has ended (it has stopped itself then).
    virtual bool AdvanceFrame() = 0;
    virtual void DrawFrame(std::uint32_t sprite) = 0;
    virtual void StopPlayback() = 0;
    virtual GSize GetSize() const = 0;
    virtual void ApplyTransparency(bool on, std::uint32_t colorKey) = 0;
    // Milliseconds; called with both zeroed.
    virtual void QueryTimes(std::uint32_t& position, std::uint32_t& length) = 0;

    // ---- the resource's part ----
    void Play(bool loop, const GNotification& notification);
    void Stop(bool notify);
    void Pause();
    void Resume();
    // Once per frame while playing: false when not playing or when the movie has ended.
    bool Update();
    void Draw(std::uint32_t sprite);
    // Draws only the parts of the movie's rectangle inside the clip (none: all of it).
    void Draw(std::uint32_t sprite, const GRegion* clip);
    void SetRect(const GRect& rect);
    void SetTransparency(bool on, std::uint32_t colorKey);
    void GetTimes(std::uint32_t& position, std::uint32_t& length);

    std::uint8_t GetFlags() const { return mFlags; }
    bool IsPlaying() const { return (mFlags & kPlaying) != 0; }
    const GRect& GetRect() const { return mRect; }
    const GNotification& GetNotification() const { return mNotification; }

protected:
    // Opens `mDecoder` on the file: the factory's decoder with the sound sink for it. False,
    // with no decoder left, when the file or the decoder refuses.
    bool OpenDecoder(const char* path);
    // Closes and drops the decoder; safe without one.
    void CloseDecoder();
    // Blits `source` (whole) into the destination rectangle of the target sprite.
    void BlitToSprite(std::uint32_t sprite, GSurface& source);

    std::uint8_t mFlags = 0;
    GNotification mNotification;
    GRect mRect;
    // Whether an owner placed the movie (SetRect): a reload keeps that rectangle, where a
    // movie nobody placed takes its own size.
    bool mRectGiven = false;
    // The colour key the owner gave, applied again when a reload makes the player's surfaces
    // anew.
    std::uint32_t mColorKey = 0;
    // The clip of the draw under way, or none.
    const GRegion* mClip = nullptr;

private:
    std::unique_ptr<plat::MovieDecoder> MakeDecoder();
    plat::MovieAudioSink* GetAudioSink();
    // Takes the sink's stream off the sound device when that device is still the one open.
    void ReleaseAudioSink();

    std::unique_ptr<plat::MovieAudioSink> mAudioSink;

protected:
    // Declared after the sink it plays into, so it goes first.
    std::unique_ptr<plat::MovieDecoder> mDecoder;
};

class GBinkMovie : public GMovie {
public:
    explicit GBinkMovie(const char* name);
    ~GBinkMovie() override;

    bool Open(const char* path) override;
    void Close() override;
    void StartPlayback() override;
    void PausePlayback() override;
    void ResumePlayback() override;
    bool AdvanceFrame() override;
    void DrawFrame(std::uint32_t sprite) override;
    void StopPlayback() override;
    GSize GetSize() const override;
    void ApplyTransparency(bool, std::uint32_t) override {}
    void QueryTimes(std::uint32_t& position, std::uint32_t& length) override;

    // 0 doubles small movies on large screens, 1 keeps their size, 2 leaves stretching to
    // the hardware surface when there is one.
    void SetStretchMode(int mode);
    int GetStretchMode() const { return mStretchMode; }
    bool HasHardwareSurface() const { return mHardwareSurface; }

private:
    void SetUpSurfaces();
    bool CreateDecodeSurface();

    bool mHardwareSurface = false;
    std::unique_ptr<GSurface> mDecodeSurface;
    std::unique_ptr<GSurface> mVideoSurface;
    int mStretchMode = 0;
    bool mFrameReady = false;
    char mPath[261] = {};
};

class GAviMovie : public GMovie {
public:
    explicit GAviMovie(const char* name);
    ~GAviMovie() override;

    bool Open(const char* path) override;
    void Close() override;
    void StartPlayback() override;
    void PausePlayback() override;
    void ResumePlayback() override;
    bool AdvanceFrame() override;
    void DrawFrame(std::uint32_t sprite) override;
    void StopPlayback() override;
    GSize GetSize() const override;
    void ApplyTransparency(bool on, std::uint32_t colorKey) override;
    void QueryTimes(std::uint32_t& position, std::uint32_t& length) override;

private:
    std::unique_ptr<GSurface> mSurface;
    bool mHaveSample = false;
};

// ".avi" and ".bik" (any case) make their player; a name without extension takes
// "<name>.bik", else "<name>.avi", as the file manager finds them. Null for any other
// extension (the disk is not asked) and when the movie cannot be opened.
std::unique_ptr<GMovie> OpenMovie(const char* name);

// Where players get their decoders: the FFmpeg one unless tests install another. Answers the
// previous maker; an empty maker restores FFmpeg.
using GMovieDecoderMaker = std::function<std::unique_ptr<plat::MovieDecoder>()>;
GMovieDecoderMaker SetMovieDecoderMaker(GMovieDecoderMaker maker);

// Milliseconds of `frames` at rate / div frames per second, rounded; 0 for a zero rate.
std::uint32_t MovieFramesToMs(std::uint64_t frames, std::uint32_t rate, std::uint32_t div);
