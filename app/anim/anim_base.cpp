/*
 * Turns the game's own lines of an animation file into events and options. A section line is split
 * into keyword and arguments, offered to BuildEvent and, failing that, read as an option. Once all
 * lines are in, FinishLoad sorts events and actions and folds the mouth keys into a single track,
 * which relies on that order. Sounds pass through the AddSound overrides, which settle distances
 * and, for a YAK, the speaker's place before the base class stores them.
 */
#include "app/anim/anim_base.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_events.h"
#include "app/anim/anim_lip_sync.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "engine/core/line_reader.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/mesh.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kKeywordLength = 99;
// Stands for a distance that was not given; DefaultDistances and the YAK sounds compare against
// it.
constexpr float kNoDistance = 1000000000.0f;

// A leading int of the text (decimal, or hexadecimal after "0x"); false when none.
// An int after optional blanks: decimal, or hexadecimal after "0x" (a leading 0 is no octal
// mark, so "010" is 10). False when no digit follows.
bool LeadingInt(const char* text, int& out) {
    while (*text == ' ' || *text == '\t')
        ++text;
    // The sign is skipped only to look for the prefix; the conversion starts at the text itself,
    // so "-0x10" gives -16. "0x" without a hex digit after it is read as decimal and gives 0.
    const char* digits = text + (*text == '-' || *text == '+');
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
                     std::isxdigit(static_cast<unsigned char>(digits[2]));
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, hex ? 16 : 10);
    if (end == text)
        return false;
    // Too large a number saturates instead of failing: "99999999999" gives 2147483647.
    out = static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL));
    return true;
}

int EventOrder(const render::GAnimEvent& e) {
    // The kind must be tested before the cast, as only game events carry an mEventType. Other
    // kinds compare equal here, which leaves them in file order.
    if (e.m_Kind != render::kEventGame)
        return 0;
    return static_cast<const AnimGameEvent&>(e).mEventType;
}

} // namespace

AnimBase::AnimBase(const char* name, int eventMask, const char* extension)
    : render::GAnimation(name), m_EventMask(eventMask) {
    m_Extension = extension;
}

void AnimBase::RegisterCreators(Ventrix& engine) {
    // The three types share one creator that switches on the number, so a new type needs an entry
    // here and a case in Create; without the case Create answers null.
    for (int type : {kTypeAnm, kTypeMom, kTypeYak})
        engine.AddAnimationFactory(type, &AnimBase::Create, nullptr);
    engine.m_AnimationFactories.m_UseDefaultType = true;
    engine.m_AnimationFactories.m_DefaultType = kTypeAnm;
}

::GResource* AnimBase::Create(const char* name, int type, int, void*) {
    switch (type) {
    case kTypeAnm:
        return new AnmAnimation(name);
    case kTypeMom:
        return new MomAnimation(name);
    case kTypeYak:
        return new YakAnimation(name);
    default:
        return nullptr;
    }
}

void AnimBase::Load() {
    // Taken before the base class loads, so that it tells the state on entry: an animation that
    // comes from a save or is already loaded is not sorted and merged a second time.
    const bool read = !(m_Flags & render::kAnimFromSave) && !m_Loaded;
    render::GAnimation::Load();
    if (read)
        FinishLoad();
}

int AnimBase::ReadText(LineSource& source, const char* path) {
    const int result = ReadFile(source, path);
    // Runs whatever ReadFile answered, so the events read before an error are ordered and merged
    // too.
    FinishLoad();
    return result;
}

// Orders by frame, then kind, then game event type. The sort is stable, so entries equal in all
// three keep the order they were added in. Merging comes last because it takes the mouth keys, and
// the first cue, in frame order.
void AnimBase::FinishLoad() {
    const auto order = [](const auto& a, const auto& b) {
        if (a->m_Frame != b->m_Frame)
            return a->m_Frame < b->m_Frame;
        if (a->m_Kind != b->m_Kind)
            return a->m_Kind < b->m_Kind;
        return EventOrder(*a) < EventOrder(*b);
    };
    std::stable_sort(m_Events.begin(), m_Events.end(), order);
    std::stable_sort(m_Actions.begin(), m_Actions.end(), order);
    MergeLipSync();
}

// Replaces the separate mouth keys by one track, which takes its actor from the first key and
// absorbs the first dialogue cue, if there is one. Any further cue stays an event.
void AnimBase::MergeLipSync() {
    std::vector<AnimLipSyncEvent*> keys;
    for (const auto& e : m_Events)
        if (e->m_Kind == render::kEventGame &&
            static_cast<AnimGameEvent&>(*e).mEventType == kGameLipSync)
            keys.push_back(static_cast<AnimLipSyncEvent*>(e.get()));
    // A dialogue cue in a file without mouth keys stays an event of its own, so that a
    // dialogue waiting on it still hears it at its frame.
    if (keys.empty())
        return;
    auto track = std::make_unique<AnimLipSyncTrack>(keys.front()->mActor);
    auto cue = std::find_if(m_Events.begin(), m_Events.end(), [](const auto& e) {
        return e->m_Kind == render::kEventGame &&
               static_cast<AnimGameEvent&>(*e).mEventType == kGameDialogueCue;
    });
    if (cue != m_Events.end()) {
        // The cue is kept as its frame plus one, so a cue at frame 12 is passed as 13. The frame
        // has to be read before the erase destroys the event.
        track->SetCue((*cue)->m_Frame + 1);
        m_Events.erase(cue);
    }
    // The pointers in keys are owned by m_Events, so the track must take each key before the erase
    // below destroys them. Erasing the cue did no harm, as it moves only the owning pointers and
    // not the events.
    for (AnimLipSyncEvent* key : keys)
        track->AddKey(*key);
    std::erase_if(m_Events, [](const auto& e) {
        return e->m_Kind == render::kEventGame &&
               static_cast<AnimGameEvent&>(*e).mEventType == kGameLipSync;
    });
    AddEvent(track.release());
}

render::GAnimation* AnimBase::Clone(const char* name, int kindMask) {
    render::GAnimation* copy = render::GAnimation::Clone(name, kindMask);
    // The base class makes the copy and knows nothing of these members; a copy that is null or no
    // AnimBase is returned as it came.
    if (auto* game = dynamic_cast<AnimBase*>(copy)) {
        game->m_EventMask = m_EventMask;
        game->m_SimpleFrames = m_SimpleFrames;
    }
    return copy;
}

// Both distances are replaced as soon as one is missing: 50 with no maximum becomes 200 and 2000,
// or what the world puts in their place. Without an app they stay as given.
void AnimBase::DefaultDistances(float& minDistance, float& maxDistance) {
    if (!GetAnimWorld().HasApp() || (minDistance != kNoDistance && maxDistance != kNoDistance))
        return;
    minDistance = 200.0f;
    maxDistance = 2000.0f;
    GetAnimWorld().GetDefaultSoundDistances(minDistance, maxDistance);
}

void AnimBase::AddSound(int frame, int, const char* name, int volume, bool is3D,
                        const GVector3& position, render::GModelHandle model, float minDistance,
                        float maxDistance) {
    if (is3D)
        DefaultDistances(minDistance, maxDistance);
    // The type passed in is ignored in favour of SoundType(), so a caller cannot choose another
    // one.
    render::GAnimation::AddSound(frame, SoundType(), name, volume, is3D, position, model,
                                 minDistance, maxDistance);
}

// A 3D sound on an actor's model comes from the actor's own sound source, with its distances where
// it has them. If the model, the actor or the source cannot be found, the given place and
// distances go on unchanged.
void YakAnimation::AddSound(int frame, int type, const char* name, int volume, bool is3D,
                            const GVector3& position, render::GModelHandle model, float minDistance,
                            float maxDistance) {
    GVector3 place = position;
    Animator* animator = GetAnimWorld().GetAnimator();
    Ventrix* engine = GetEngine();
    if (is3D && model != 0 && animator != nullptr && engine != nullptr) {
        const render::GModel* m = render::GetModel(*engine, model);
        AnimActor* actor =
            m != nullptr ? animator->FindAnimActorByModelName(m->GetName()) : nullptr;
        float ownMin = kNoDistance, ownMax = kNoDistance;
        GVector3 speech;
        if (actor != nullptr && actor->GetSoundSource(speech, ownMin, ownMax)) {
            // The sound event adds the model's centre back when it plays.
            const GBox box = render::GetModelBounds(*engine, model);
            // With a box from 0 to 70 in y and speech at 60, the centre is 35 and 25 is stored,
            // which becomes 60 again on playing. An empty box has no usable centre, so nothing is
            // subtracted.
            place = render::IsEmptyBox(box) ? speech : speech - (box.pmin + box.pmax) * 0.5f;
            if (ownMin < kNoDistance)
                minDistance = ownMin;
            if (ownMax < kNoDistance)
                maxDistance = ownMax;
        }
    }
    AnimBase::AddSound(frame, type, name, volume, is3D, place, model, minDistance, maxDistance);
}

int AnimBase::ClassifySection(const char* section) {
    if (StrEqualNoCase(section, "[SETTINGS]") || StrEqualNoCase(section, "[COMMENTS]"))
        return 1;
    return IsOwnSection(section) ? 0 : 2;
}

// The brackets are part of the name: "[options]" matches, "OPTIONS" does not.
bool AnimBase::IsOwnSection(const char* section) {
    return StrEqualNoCase(section, "[TQ5]") || StrEqualNoCase(section, "[OPTIONS]");
}

int AnimBase::ReadSectionLine(int frame, const char* section, const char* rest) {
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    const char* comma = std::strchr(rest, ',');
    // "MOOD, happy" gives the keyword "MOOD" and the arguments " happy", blank included. Without a
    // comma the whole rest is the keyword and the arguments are empty, not null. Cutting a long
    // keyword does not shift the arguments, which are found from the comma.
    const std::size_t length =
        comma != nullptr ? static_cast<std::size_t>(comma - rest) : std::strlen(rest);
    // A comma token keeps its trailing blanks: "MOOD ," names no keyword.
    const std::string keyword(rest, std::min(length, kKeywordLength));
    const char* arguments = comma != nullptr ? comma + 1 : "";
    return HandleLine(frame, section, keyword.c_str(), arguments) ? render::kReadDone
                                                                  : render::kReadError;
}

bool AnimBase::HandleLine(int frame, const char* section, const char* keyword,
                          const char* arguments) {
    // Events are tried first in every section, so an option is looked at only when its line builds
    // no event. False from here ends up as a read error.
    if (render::GAnimEvent* event =
            BuildEvent(frame, section, keyword, arguments, m_EventMask, m_Extension.c_str())) {
        AddLoadedEvent(event);
        return true;
    }
    if (!StrEqualNoCase(section, "[OPTIONS]"))
        return false;
    // A known option counts as handled even when its value is unusable, so a bad rate keeps the
    // present frame time. The rate becomes whole milliseconds, rounded down: 15 gives 66.
    if (StrEqualNoCase(keyword, "FRAMERATE")) {
        int rate = 0;
        // Above 1000 frames a second a frame still lasts a millisecond.
        if (LeadingInt(arguments, rate) && rate > 0)
            m_FrameRate = std::max(1000 / rate, 1);
        return true;
    }
    if (StrEqualNoCase(keyword, "SIMPLE")) {
        int frames = 0;
        // Unlike the frame rate, an unreadable count resets the value to 0.
        m_SimpleFrames = LeadingInt(arguments, frames) ? frames : 0;
        return true;
    }
    if (StrEqualNoCase(keyword, "INTERPOLATE") || StrEqualNoCase(keyword, "NOINTERPOLATE")) {
        SetInterpolation(StrEqualNoCase(keyword, "INTERPOLATE"));
        return true;
    }
    return false;
}
