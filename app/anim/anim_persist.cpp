/*
 * Writes an animation sequence as plain values and rebuilds it from them. PersistAnimSequence uses
 * one run of Persist calls for both directions: when saving, the locals are filled from the
 * sequence first; when loading, they are checked afterwards and a new sequence is made from them.
 * Counts and rates from a save are brought into range before use, and KeepFrameInside does the
 * same for a frame index once its sequence is known.
 */
#include "app/anim/anim_persist.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

// These numbers are written to saves, so changing them would make existing saves load as another
// kind.
enum : int { kNone = 0, kStrip = 1, kSeries = 2 };

// A sequence of more frames than this is no interface animation: a save claiming it is damaged.
constexpr int kMaxFrames = 4096;

// Gives an empty name for handle 0, for a missing engine and for a sprite that is unknown or
// unnamed.
std::string SpriteName(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    const GSprite* s = engine != nullptr && sprite != 0 ? engine->GetSprite(sprite) : nullptr;
    return s != nullptr && s->GetName() != nullptr ? s->GetName() : "";
}

} // namespace

bool PersistAnimSequence(GPersistState& s, const char* name,
                         std::unique_ptr<AnimSequence>& sequence) {
    GPersistScope scope(s, name, GPersistScope::kPrefix);
    int kind = kNone;
    std::vector<std::string> sprites;
    int frameCount = 1;
    bool horiz = true;
    if (s.IsSaving()) {
        // A null sequence, or one of neither type, keeps kNone and loads as null.
        if (const auto* strip = dynamic_cast<const StripSequence*>(sequence.get())) {
            kind = kStrip;
            sprites.push_back(SpriteName(strip->mStrip));
            frameCount = strip->mFrameCount;
            horiz = strip->mHoriz;
        } else if (const auto* series = dynamic_cast<const SeriesSequence*>(sequence.get())) {
            kind = kSeries;
            for (std::uint32_t sprite : series->mSprites)
                sprites.push_back(SpriteName(sprite));
        }
    }
    bool ok = PersistInt(s, scope.Name("kind").c_str(), kind, kNone);
    if (kind == kNone) {
        if (!s.IsSaving())
            sequence.reset();
        return ok;
    }
    int spriteCount = static_cast<int>(sprites.size());
    ok = PersistInt(s, scope.Name("spriteCount").c_str(), spriteCount, 0) && ok;
    // The count is limited before the resize, so a damaged save cannot ask for a huge or negative
    // size: -5 becomes 0 and 100000 becomes 4096.
    spriteCount = std::clamp(spriteCount, 0, kMaxFrames);
    sprites.resize(static_cast<std::size_t>(spriteCount));
    for (int i = 0; i < spriteCount; ++i)
        ok = PersistString(s, scope.Name(static_cast<std::size_t>(i)).c_str(),
                           sprites[static_cast<std::size_t>(i)], "") &&
             ok;
    ok = PersistInt(s, scope.Name("mFrameCount").c_str(), frameCount, 1) && ok;
    ok = PersistBool(s, scope.Name("mHoriz").c_str(), horiz, true) && ok;
    int rate = sequence ? sequence->mFrameRate : AnimSequence::kDefaultFrameRate;
    GBlitFx fx = sequence ? sequence->mBlitFx : GBlitFx{};
    bool locked = sequence && sequence->mLocked;
    ok = PersistInt(s, scope.Name("mFrameRate").c_str(), rate, AnimSequence::kDefaultFrameRate) &&
         ok;
    ok = PersistBlitFx(s, scope.Name("mBlitFx").c_str(), fx, GBlitFx{}) && ok;
    ok = PersistBool(s, scope.Name("mLocked").c_str(), locked, false) && ok;
    if (s.IsSaving())
        return ok;
    // Stays null for an unknown kind or a strip whose sprite has no name; the old sequence is then
    // replaced by null.
    std::unique_ptr<AnimSequence> made;
    if (kind == kStrip && !sprites.empty() && !sprites[0].empty())
        made = std::make_unique<StripSequence>(sprites[0], std::clamp(frameCount, 1, kMaxFrames),
                                               horiz ? 1 : 0, true);
    else if (kind == kSeries && sprites.size() <= static_cast<std::size_t>(kMaxFrames))
        made = std::make_unique<SeriesSequence>(sprites);
    if (made) {
        // A rate of zero or less falls back to the default.
        made->mFrameRate = rate > 0 ? rate : AnimSequence::kDefaultFrameRate;
        made->mBlitFx = fx;
        if (locked)
            made->Lock();
    }
    sequence = std::move(made);
    return ok;
}

void KeepFrameInside(const AnimSequence* sequence, int& frame) {
    // With 8 frames, 0 to 7 are kept while 8 and -1 become 0. The sequence must already be loaded
    // when this is called, since a null one also gives 0.
    if (sequence == nullptr || frame < 0 || frame >= sequence->GetFrameCount())
        frame = 0;
}
