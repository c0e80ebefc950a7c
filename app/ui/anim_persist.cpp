/*
 * Carries animation sequences through saves by turning sprite handles into names and loading them
 * again by name. A sequence travels either as a registered object with a record per class or as a
 * description written inline under its holder's name. For objects the base record is read first
 * and only notes the lock; the strip or series record then loads the sprites, takes the lock and
 * asks for sequences without a holder to be freed after the read. Frame counts that come from a
 * save are limited before they are used.
 */
#include "app/ui/anim_persist.h"

#include "app/ui/control_persist.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

// These values are written to saves as the kind, so renumbering them would make existing
// descriptions load as something else.
enum : int { kNone = 0, kStrip = 1, kSeries = 2 };

// A sequence of more frames than this is no interface animation: a save claiming it is damaged.
constexpr int kMaxFrames = 4096;

std::string SpriteName(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    const GSprite* s = engine != nullptr && sprite != 0 ? engine->GetSprite(sprite) : nullptr;
    return s != nullptr && s->GetName() != nullptr ? s->GetName() : "";
}

// An empty name gives handle 0 without asking the engine, so a frame that had no sprite stays
// without one.
std::uint32_t LoadSpriteNamed(const std::string& name) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && !name.empty() ? engine->LoadSprite(name.c_str(), false, 0) : 0;
}

void* MakeStrip() {
    return new StripSequence;
}

// The empty list makes a series with no frames; its record fills them in afterwards.
void* MakeSeries() {
    return new SeriesSequence(std::vector<std::string>());
}

// A sequence lives inside its holder: one whose holder was left out of the save (or that a
// damaged save names for nobody) would be nobody's.
void DropUnclaimedSequences(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader()) {
        loader->FreeUnclaimed(StripSequence::sRuntimeClass);
        loader->FreeUnclaimed(SeriesSequence::sRuntimeClass);
    }
}

// Every strip or series record that is loaded asks for this. The freeing waits until the whole
// save is read, because only then is it settled which sequences a holder has claimed.
void DropUnclaimedAfterLoad(GPersistState& s) {
    if (GPersistLoader* loader = s.GetLoader())
        loader->RunAfterRead(&DropUnclaimedSequences);
}

// The lock a record read: the sprites are locked once they are there.
void LockAsSaved(AnimSequence& sequence) {
    // The flag from the save says nothing about locks held in this run. It is cleared first, and
    // Lock then takes real locks on the sprites just loaded.
    const bool locked = sequence.mLocked;
    sequence.mLocked = false;
    if (locked)
        sequence.Lock();
}

// Only the address is taken, so the list is usable whatever order the class objects are
// constructed in. The count of 1 passed beside it must match its length.
GRuntimeClass* const kSequenceBases[] = {&AnimSequence::sRuntimeClass};

} // namespace

// Abstract: a load makes the strip or series, whose constructor lists this record too.
GRuntimeClass AnimSequence::sRuntimeClass("AnimSequence", 1, sizeof(AnimSequence),
                                          GRuntimeClass::kDefaultOrder, nullptr,
                                          &AnimSequence::PersistMembers, nullptr, 0, nullptr);
GRuntimeClass StripSequence::sRuntimeClass("StripSequence", 1, sizeof(StripSequence),
                                           GRuntimeClass::kDefaultOrder, &MakeStrip,
                                           &StripSequence::PersistMembers, nullptr, 1,
                                           kSequenceBases, &DeleteInstance<StripSequence>);
GRuntimeClass SeriesSequence::sRuntimeClass("SeriesSequence", 1, sizeof(SeriesSequence),
                                            GRuntimeClass::kDefaultOrder, &MakeSeries,
                                            &SeriesSequence::PersistMembers, nullptr, 1,
                                            kSequenceBases, &DeleteInstance<SeriesSequence>);

bool AnimSequence::PersistMembers(void* object, GPersistState& s, int) {
    auto* sequence = static_cast<AnimSequence*>(object);
    // Here and in the other records the call stands before "&& ok", so a member that fails does
    // not stop the later ones from being read or written.
    bool ok = PersistInt(s, "mFrameRate", sequence->mFrameRate, 0);
    ok = PersistBlitFx(s, "mBlitFx", sequence->mBlitFx, GBlitFx{}) && ok;
    // The derived record, read after this one, locks the sprites it names.
    ok = PersistBool(s, "mLocked", sequence->mLocked, false) && ok;
    return ok;
}

bool StripSequence::PersistMembers(void* object, GPersistState& s, int) {
    auto* strip = static_cast<StripSequence*>(object);
    const bool loading = !s.IsSaving();
    std::string sprite = loading ? std::string() : SpriteName(strip->mStrip);
    bool ok = PersistString(s, "mStrip", sprite, "");
    ok = PersistSize(s, "mCelSize", strip->mCelSize, GSize()) && ok;
    ok = PersistInt(s, "mFrameCount", strip->mFrameCount, 0) && ok;
    ok = PersistBool(s, "mHoriz", strip->mHoriz, true) && ok;
    if (!loading)
        return ok;
    // A count missing from the save reads as 0 and becomes 1 here.
    strip->mFrameCount = std::clamp(strip->mFrameCount, 1, kMaxFrames);
    strip->mStrip = LoadSpriteNamed(sprite);
    // Has to follow the loading of the sprite, since Lock works on the handle in mStrip.
    LockAsSaved(*strip);
    DropUnclaimedAfterLoad(s);
    return ok;
}

bool SeriesSequence::PersistMembers(void* object, GPersistState& s, int) {
    auto* series = static_cast<SeriesSequence*>(object);
    const bool loading = !s.IsSaving();
    std::vector<std::string> sprites;
    if (!loading)
        for (std::uint32_t sprite : series->mSprites)
            sprites.push_back(SpriteName(sprite));
    const bool ok = PersistSequence(s, "mSprites", sprites);
    if (!loading)
        return ok;
    if (sprites.size() > static_cast<std::size_t>(kMaxFrames))
        sprites.resize(static_cast<std::size_t>(kMaxFrames));
    series->mSprites.clear();
    // Each name adds one entry even when it yields handle 0, so the frames after it keep their
    // indices.
    for (const std::string& name : sprites)
        series->mSprites.push_back(LoadSpriteNamed(name));
    LockAsSaved(*series);
    DropUnclaimedAfterLoad(s);
    return ok;
}

bool PersistOwnedSequence(GPersistState& s, const char* name,
                          std::unique_ptr<AnimSequence>& sequence) {
    if (!s.IsSaving())
        return PersistOwned(s, name, sequence);
    // An unlisted sequence is not in the class registry, so a pointer to it would refer to an
    // object the save has no record of.
    AnimSequence* saved = sequence != nullptr && sequence->IsListed() ? sequence.get() : nullptr;
    return PersistPointer(s, name, saved);
}

bool PersistSequenceDescription(GPersistState& s, const char* name,
                                std::unique_ptr<AnimSequence>& sequence) {
    GPersistScope scope(s, name, GPersistScope::kPrefix);
    int kind = kNone;
    std::vector<std::string> sprites;
    int frameCount = 1;
    bool horiz = true;
    if (s.IsSaving()) {
        // A null sequence fails both casts and leaves the kind at kNone, after which nothing but
        // the kind is written.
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
    // The count is limited before the resize, so a damaged -1 or 1000000 asks for 0 or 4096
    // strings and no more.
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
    // The new sequence is built aside and replaces the held one only after everything is read. It
    // stays null for an unknown kind or a strip without a sprite name, and the holder then ends up
    // with no sequence.
    std::unique_ptr<AnimSequence> made;
    // The trailing true selects the constructor whose third argument is an orientation; without it
    // the 1 or 0 would be taken as a frame rate.
    if (kind == kStrip && !sprites.empty() && !sprites[0].empty())
        made = std::make_unique<StripSequence>(sprites[0], std::clamp(frameCount, 1, kMaxFrames),
                                               horiz ? 1 : 0, true);
    else if (kind == kSeries && sprites.size() <= static_cast<std::size_t>(kMaxFrames))
        made = std::make_unique<SeriesSequence>(sprites);
    if (made) {
        // The constructors used above set no rate of their own, so it is filled in here, with the
        // default in place of zero or a negative value.
        made->mFrameRate = rate > 0 ? rate : AnimSequence::kDefaultFrameRate;
        made->mBlitFx = fx;
        if (locked)
            made->Lock();
    }
    sequence = std::move(made);
    return ok;
}

void KeepFrameInside(const AnimSequence* sequence, int& frame) {
    // With 8 frames, 7 stays and 8 becomes 0. A series with no frames also gets 0, an index for
    // which SpriteAt finds no sprite.
    if (sequence == nullptr || frame < 0 || frame >= sequence->GetFrameCount())
        frame = 0;
}
