/*
 * Builds animation sequences from config files, draws and hit-tests their frames, and works out
 * when the next frame is due. A strip cuts equal cels out of one sprite, while a series has a
 * sprite for each frame. Both pass their drawing through EffectFor and then DrawSpriteClipped,
 * which blits one piece per visible clip rectangle. Sprite locks have to be paired, and the
 * destructors release those still held. The clock functions keep no state: the caller holds the
 * next update time and the frame index.
 */
#include "app/ui/anim_sequence.h"

#include "engine/core/region.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/blit_fx.h"
#include "engine/storage/config_file.h"

#include <algorithm>

namespace {

// Sequences made without an engine object (tools, fuzzing) name no sprites; every operation
// on their frames then does nothing.
Ventrix* Engine() {
    return GetEngine();
}

// A value a sequence needs positive; the default otherwise, with a log line naming the file.
int Positive(const ConfigFile& file, const char* key, int def) {
    // A missing key yields the default and passes without a log line. The default itself is not
    // checked, so callers must give a positive one.
    const int value = file.GetInt(key, def);
    if (value > 0)
        return value;
    if (Ventrix* engine = GetEngine())
        engine->Log("%s: \"%s\" %d is not positive, %d used", file.GetFilename().c_str(), key,
                    value, def);
    return def;
}

std::string Trimmed(std::string s) {
    const auto space = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && space(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && space(static_cast<unsigned char>(s[start])))
        ++start;
    return s.substr(start);
}

} // namespace

void DrawSpriteClipped(Ventrix& engine, std::uint32_t target, std::uint32_t sprite, GPoint point,
                       const GRect* source, const GRegion& clip, const GBlitFx* fx) {
    const GRect from = source != nullptr ? *source : GRect(GPoint(), engine.GetSpriteSize(sprite));
    const GRect placed(point, from.GetSize());
    for (const GRect& r : clip) {
        GRect part;
        if (!part.Intersect(placed, r) || !part.IsValid())
            continue;
        // Shifts the visible part back into sprite coordinates. A cel at x = 64 drawn at x = 100
        // and clipped from x = 110 is cut from 64 + 110 - 100 = 74 and blitted at 110.
        GRect cut(GPoint(from.left + part.left - point.x, from.top + part.top - point.y),
                  part.GetSize());
        engine.BlitSprite(target, sprite, GPoint(part.left, part.top), &cut, fx);
    }
}

// ---- AnimSequence ----

std::unique_ptr<AnimSequence> AnimSequence::Create(const ConfigFile& file) {
    const std::string base = file.GetBasename();
    std::unique_ptr<AnimSequence> made;
    // Any other type, or none, makes a strip.
    if (StrEqualNoCase(file.GetString("Sequence Type", "").c_str(), "series")) {
        std::string list = file.GetString("Sprite List", "");
        if (Trimmed(list).empty())
            list = base;
        std::vector<std::string> names;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = list.find(',', start);
            // After the last comma the count is npos - start, which substr cuts to the rest of the
            // string. Blank entries are dropped, so "a, ,b" gives two frames.
            const std::string name = Trimmed(list.substr(start, comma - start));
            if (!name.empty())
                names.push_back(name);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        made = std::make_unique<SeriesSequence>(names);
    } else {
        std::string sprite = Trimmed(file.GetString("Sprite Name", ""));
        if (sprite.empty())
            sprite = base;
        const std::string orientation = file.GetString("Orientation", "");
        // An orientation that is neither word gives -1, which leaves the choice to the sprite's
        // shape in LoadStrip.
        const int horiz = StrEqualNoCase(orientation.c_str(), "Horizontal") ? 1
                          : StrEqualNoCase(orientation.c_str(), "Vertical") ? 0
                                                                            : -1;
        made =
            std::make_unique<StripSequence>(sprite, Positive(file, "Frame Count", 1), horiz, true);
    }
    made->mFrameRate = Positive(file, "Frame Rate", kDefaultFrameRate);
    GetBlitFx(file, made->mBlitFx, "");
    return made;
}

void AnimSequence::Preload() {
    // The brief Lock and Unlock below must not run on top of a lock the sequence already holds.
    if (mLocked)
        return;
    if (mBlitFx.mAlphaChannel != 0 && Engine() != nullptr) {
        int stride = 0;
        Engine()->LockBitmap8Pixels(mBlitFx.mAlphaChannel, &stride);
        Engine()->UnlockBitmap8(mBlitFx.mAlphaChannel);
    }
    Lock();
    Unlock();
}

// The caller's effect replaces the sequence's own except for the alpha channel, which is taken
// from the sequence even if the caller set one.
GBlitFx AnimSequence::EffectFor(const GBlitFx* fx) const {
    if (fx == nullptr)
        return mBlitFx;
    GBlitFx effect = *fx;
    effect.mAlphaChannel = mBlitFx.mAlphaChannel;
    return effect;
}

// ---- StripSequence ----

namespace {
// A depth rather than a flag, so that leaving an inner scope does not end the outer one. Being per
// thread, it does not affect sequences made on other threads.
thread_local int tUnlisted = 0;
} // namespace

AnimSequence::UnlistedScope::UnlistedScope() {
    ++tUnlisted;
}

AnimSequence::UnlistedScope::~UnlistedScope() {
    --tUnlisted;
}

// The choice is made once, in the base constructor, so the derived constructors and the
// destructors follow it even if the scope has ended by then.
AnimSequence::AnimSequence() : mListed(tUnlisted == 0) {
    List(sRuntimeClass, this);
}

// The copy takes neither the lock nor the listing of the other: it has locked no sprites itself,
// and the scope in force now decides whether it is listed.
AnimSequence::AnimSequence(const AnimSequence& other)
    : mFrameRate(other.mFrameRate), mBlitFx(other.mBlitFx), mLocked(false),
      mListed(tUnlisted == 0) {
    List(sRuntimeClass, this);
}

AnimSequence::~AnimSequence() {
    Unlist(sRuntimeClass, this);
}

void AnimSequence::List(GRuntimeClass& cls, const void* part) {
    if (mListed)
        cls.AddInstance(part);
}

void AnimSequence::Unlist(GRuntimeClass& cls, const void* part) {
    if (mListed)
        cls.RemoveInstance(part);
}

StripSequence::StripSequence() {
    List(sRuntimeClass, this);
}

StripSequence::StripSequence(const StripSequence& other)
    : AnimSequence(other), mStrip(other.mStrip), mCelSize(other.mCelSize),
      mFrameCount(other.mFrameCount), mHoriz(other.mHoriz) {
    List(sRuntimeClass, this);
}

StripSequence::StripSequence(const std::string& spriteName, int frameCount, int frameRate) {
    List(sRuntimeClass, this);
    mFrameRate = frameRate > 0 ? frameRate : kDefaultFrameRate;
    // Has to be at least 1 and set before LoadStrip, which divides the sprite's size by it.
    mFrameCount = frameCount > 0 ? frameCount : 1;
    LoadStrip(spriteName, -1);
}

StripSequence::StripSequence(const std::string& spriteName, int frameCount, int orientation, bool) {
    List(sRuntimeClass, this);
    mFrameCount = frameCount > 0 ? frameCount : 1;
    LoadStrip(spriteName, orientation);
}

StripSequence::~StripSequence() {
    Unlist(sRuntimeClass, this);
    // A load that broke off before the strip's own record leaves it locked without a strip.
    if (mLocked && mStrip != 0 && Engine() != nullptr)
        Engine()->UnlockSprite(mStrip);
}

void StripSequence::LoadStrip(const std::string& spriteName, int orientation) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    mStrip = engine->LoadSprite(spriteName.c_str(), false, 0);
    const GSize size = engine->GetSpriteSize(mStrip);
    // With orientation -1 a sprite wider than tall is horizontal and a square one vertical. A 320
    // by 40 sprite with 8 frames gives cels of 40 by 40; a remainder in the division is left out
    // of the frames.
    mHoriz = orientation < 0 ? size.cx > size.cy : orientation == 1;
    mCelSize =
        mHoriz ? GSize(size.cx / mFrameCount, size.cy) : GSize(size.cx, size.cy / mFrameCount);
}

void StripSequence::Lock() {
    AnimSequence::Lock();
    if (Engine() != nullptr)
        Engine()->LockSprite(mStrip);
}

void StripSequence::Unlock() {
    AnimSequence::Unlock();
    if (Engine() != nullptr)
        Engine()->UnlockSprite(mStrip);
}

// The index is used as given, so callers keep it inside the frame count. With cels 40 wide in a
// horizontal strip, frame 3 starts at (120, 0).
GPoint StripSequence::FrameOrigin(int index) const {
    return mHoriz ? GPoint(index * mCelSize.cx, 0) : GPoint(0, index * mCelSize.cy);
}

void StripSequence::DrawFrame(std::uint32_t target, GPoint point, const GRegion& clip, int index,
                              const GBlitFx* fx) const {
    const GRect cel(FrameOrigin(index), mCelSize);
    const GBlitFx effect = EffectFor(fx);
    if (Engine() != nullptr)
        DrawSpriteClipped(*Engine(), target, mStrip, point, &cel, clip, &effect);
}

bool StripSequence::HitTest(GPoint point, int index) const {
    // The point is relative to the frame's corner. One outside the cel is refused first, as it
    // could otherwise hit the pixels of a neighbouring frame.
    if (point.x < 0 || point.y < 0 || point.x >= mCelSize.cx || point.y >= mCelSize.cy ||
        Engine() == nullptr)
        return false;
    const GPoint origin = FrameOrigin(index);
    return Engine()->HitTestSprite(mStrip, GPoint(point.x + origin.x, point.y + origin.y));
}

std::unique_ptr<AnimSequence> StripSequence::Clone() const {
    auto copy = std::unique_ptr<StripSequence>(new StripSequence(*this));
    // The copy shares the sprite handle but starts without a lock; MatchLock then settles its own
    // lock state from the original's.
    copy->mLocked = false;
    copy->MatchLock(*this);
    return copy;
}

// ---- SeriesSequence ----

SeriesSequence::SeriesSequence(const std::vector<std::string>& spriteNames) {
    List(sRuntimeClass, this);
    // Without an engine each name still adds a 0, so the number of frames matches the list.
    for (const std::string& name : spriteNames)
        mSprites.push_back(Engine() != nullptr ? Engine()->LoadSprite(name.c_str(), false, 0) : 0);
}

SeriesSequence::SeriesSequence(const SeriesSequence& other)
    : AnimSequence(other), mSprites(other.mSprites) {
    List(sRuntimeClass, this);
}

SeriesSequence::~SeriesSequence() {
    Unlist(sRuntimeClass, this);
    if (mLocked)
        LockAll(false);
}

void SeriesSequence::LockAll(bool lock) {
    if (Engine() == nullptr)
        return;
    // A sprite used for several frames is locked once per frame and unlocked as often, so the
    // calls balance as long as mSprites does not change while locked.
    for (std::uint32_t sprite : mSprites) {
        if (lock)
            Engine()->LockSprite(sprite);
        else
            Engine()->UnlockSprite(sprite);
    }
}

void SeriesSequence::Lock() {
    AnimSequence::Lock();
    LockAll(true);
}

void SeriesSequence::Unlock() {
    AnimSequence::Unlock();
    LockAll(false);
}

// An index out of range gives 0, which the callers treat as no frame: its size is empty, nothing
// is drawn and no point hits it.
std::uint32_t SeriesSequence::SpriteAt(int index) const {
    return index >= 0 && index < GetFrameCount() ? mSprites[static_cast<std::size_t>(index)] : 0;
}

GSize SeriesSequence::GetFrameSize(int index) const {
    const std::uint32_t sprite = SpriteAt(index);
    return sprite != 0 && Engine() != nullptr ? Engine()->GetSpriteSize(sprite) : GSize();
}

void SeriesSequence::DrawFrame(std::uint32_t target, GPoint point, const GRegion& clip, int index,
                               const GBlitFx* fx) const {
    const std::uint32_t sprite = SpriteAt(index);
    if (sprite != 0 && Engine() != nullptr) {
        const GBlitFx effect = EffectFor(fx);
        DrawSpriteClipped(*Engine(), target, sprite, point, nullptr, clip, &effect);
    }
}

// The frame is the whole sprite, so the point needs no shift and goes to the engine as it is.
bool SeriesSequence::HitTest(GPoint point, int index) const {
    const std::uint32_t sprite = SpriteAt(index);
    return sprite != 0 && Engine() != nullptr && Engine()->HitTestSprite(sprite, point);
}

std::unique_ptr<AnimSequence> SeriesSequence::Clone() const {
    auto copy = std::unique_ptr<SeriesSequence>(new SeriesSequence(*this));
    copy->mLocked = false;
    copy->MatchLock(*this);
    return copy;
}

// ---- the frame clock ----

bool SequenceClock::Due(const AnimSequence& sequence, std::uint32_t& nextUpdate,
                        std::uint32_t time) {
    // The next update time belongs to the caller, and 0 in it means that the clock has not
    // started; a holder restarts the timing by setting it to 0.
    const auto period = static_cast<std::uint32_t>(sequence.GetFramePeriod());
    // The first update after a new sequence shows frame 0 for a whole period.
    if (nextUpdate == 0) {
        nextUpdate = time + period;
        return false;
    }
    if (time < nextUpdate)
        return false;
    // A late frame shows at once; the next is due a period later, never at once again.
    nextUpdate += period;
    // With a period of 100 and an update due at 1000, a call at 1030 sets 1100 and so keeps the
    // rhythm. A call at 1250 finds 1100 already past and sets 1350, so missed frames are not
    // caught up in a burst.
    if (nextUpdate <= time)
        nextUpdate = time + period;
    return true;
}

// Wraps after the last frame: with 8 frames, 7 is followed by 0. An empty series stays at 0.
int SequenceClock::NextFrame(const AnimSequence& sequence, int current) {
    const int next = current + 1;
    return next >= sequence.GetFrameCount() ? 0 : next;
}
