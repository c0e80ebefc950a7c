#pragma once
// Two-dimensional frame animations of the interface: a sequence is an ordered set of frames
// with a frame rate and a blend effect, either one sprite cut into equal cels (a strip) or a
// list of separate sprites (a series). Sequences are described in sections of configuration
// files (".seq" files and cursor descriptions) or built from a sprite name.
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/display/blit_fx.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ConfigFile;
class GPersistState;
class GRegion;
class Ventrix;

// Draws the sprite (the source rectangle of it, or all of it) at the point into the target,
// clipped to each rectangle of the region.
void DrawSpriteClipped(Ventrix& engine, std::uint32_t target, std::uint32_t sprite, GPoint point,
                       const GRect* source, const GRegion& clip, const GBlitFx* fx);

// Saved as class "AnimSequence" (rate, effect, lock), the base record of "StripSequence" and
// "SeriesSequence", which hold the frames' sprites by name. Its holders save it as a pointer.
class AnimSequence {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kDefaultFrameRate = 15;

    virtual ~AnimSequence();
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // While one lives, the sequences this thread makes stay out of the class registry, which
    // only the main thread may change: the pointer's painter thread makes its frames with one.
    // Their holders save them as none and keep them through a load.
    class UnlistedScope {
    public:
        UnlistedScope();
        ~UnlistedScope();
        UnlistedScope(const UnlistedScope&) = delete;
        UnlistedScope& operator=(const UnlistedScope&) = delete;
    };
    bool IsListed() const { return mListed; }

    // A strip or a series from the current section of the file; the caller owns it.
    static std::unique_ptr<AnimSequence> Create(const ConfigFile& section);

    // Loads the frames (and the alpha channel) without keeping them locked.
    virtual void Preload();
    virtual void Lock() { mLocked = true; }
    virtual void Unlock() { mLocked = false; }
    virtual int GetFrameCount() const = 0;
    virtual GSize GetFrameSize(int index) const = 0;
    virtual void DrawFrame(std::uint32_t target, GPoint point, const GRegion& clip, int index,
                           const GBlitFx* fx) const = 0;
    virtual bool HitTest(GPoint point, int index) const = 0;
    virtual std::unique_ptr<AnimSequence> Clone() const = 0;
    virtual void MatchLock(const AnimSequence& other) {
        if (other.mLocked)
            Lock();
    }
    // Milliseconds a frame shows.
    int GetFramePeriod() const { return 1000 / (mFrameRate > 0 ? mFrameRate : kDefaultFrameRate); }

    int mFrameRate = kDefaultFrameRate;
    GBlitFx mBlitFx;
    bool mLocked = false;

protected:
    AnimSequence();
    AnimSequence(const AnimSequence& other);
    // The effect a draw uses: the sequence's own, or the given one with the sequence's alpha
    // channel.
    GBlitFx EffectFor(const GBlitFx* fx) const;
    // Registers the derived part when the sequence is listed.
    void List(GRuntimeClass& cls, const void* part);
    void Unlist(GRuntimeClass& cls, const void* part);

private:
    bool mListed;
};

class StripSequence : public AnimSequence {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The empty strip a load fills.
    StripSequence();
    // A strip built directly: default effect, orientation from the sprite's shape. A frame
    // count or frame rate of 0 or less takes the default.
    StripSequence(const std::string& spriteName, int frameCount, int frameRate);
    // orientation: 1 horizontal, 0 vertical, -1 decided by the sprite's shape.
    StripSequence(const std::string& spriteName, int frameCount, int orientation, bool);
    ~StripSequence() override;

    void Lock() override;
    void Unlock() override;
    int GetFrameCount() const override { return mFrameCount; }
    GSize GetFrameSize(int) const override { return mCelSize; }
    void DrawFrame(std::uint32_t target, GPoint point, const GRegion& clip, int index,
                   const GBlitFx* fx) const override;
    bool HitTest(GPoint point, int index) const override;
    std::unique_ptr<AnimSequence> Clone() const override;
    GPoint FrameOrigin(int index) const;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::uint32_t mStrip = 0;
    GSize mCelSize;
    int mFrameCount = 1;
    bool mHoriz = true;

private:
    StripSequence(const StripSequence& other);
    void LoadStrip(const std::string& spriteName, int orientation);
};

class SeriesSequence : public AnimSequence {
    G_DECLARE_RUNTIME_CLASS()

public:
    explicit SeriesSequence(const std::vector<std::string>& spriteNames);
    ~SeriesSequence() override;

    void Lock() override;
    void Unlock() override;
    int GetFrameCount() const override { return static_cast<int>(mSprites.size()); }
    GSize GetFrameSize(int index) const override;
    void DrawFrame(std::uint32_t target, GPoint point, const GRegion& clip, int index,
                   const GBlitFx* fx) const override;
    bool HitTest(GPoint point, int index) const override;
    std::unique_ptr<AnimSequence> Clone() const override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::vector<std::uint32_t> mSprites;

private:
    SeriesSequence(const SeriesSequence& other);
    std::uint32_t SpriteAt(int index) const;
    void LockAll(bool lock);
};

// The frame clock that sequencers and animated controls share: whether the time has come for
// the next frame, and which frame follows.
struct SequenceClock {
    // False while the time is before the next update; otherwise schedules the next one (a late
    // update restarts the schedule from now instead of catching up) and answers true.
    static bool Due(const AnimSequence& sequence, std::uint32_t& nextUpdate, std::uint32_t time);
    // The frame after the current one, 0 after the last.
    static int NextFrame(const AnimSequence& sequence, int current);
};
