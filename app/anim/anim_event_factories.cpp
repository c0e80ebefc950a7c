// The "[TQ5]" keyword table and the factory of each keyword: one line's arguments become an
// event, or nothing when the line is refused.
#include "app/anim/anim_actor.h"
#include "app/anim/anim_base.h"
#include "app/anim/anim_events.h"
#include "app/anim/anim_world.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Comma tokens of an argument text.
class Tokens {
public:
    explicit Tokens(const char* text) : mPos(text) {}
    // The next token, white space trimmed, cut to `limit` characters; false at the end.
    bool Next(std::string& out, std::size_t limit = 31) {
        if (mPos == nullptr)
            return false;
        while (*mPos == ' ' || *mPos == '\t')
            ++mPos;
        const char* comma = std::strchr(mPos, ',');
        std::size_t n =
            comma != nullptr ? static_cast<std::size_t>(comma - mPos) : std::strlen(mPos);
        while (n > 0 && std::isspace(static_cast<unsigned char>(mPos[n - 1])))
            --n;
        out.assign(mPos, std::min(n, limit));
        mPos = comma != nullptr ? comma + 1 : nullptr;
        return true;
    }
    bool Int(int& out) {
        std::string t;
        if (!Next(t) || t.empty())
            return false;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (*end != '\0')
            return false;
        out = static_cast<int>(std::clamp<long>(v, -2147483647L, 2147483647L));
        return true;
    }
    // What is left, untouched.
    const char* Rest() const { return mPos != nullptr ? mPos : ""; }
    bool AtEnd() const { return mPos == nullptr; }

private:
    const char* mPos;
};

// The first token names an actor with a face; its noun. An actor in the world must have a
// face. One that is not in it now is taken by its noun alone: a load reads the animations the
// saved faces play before it makes the actors, and an event finds its actor again when it runs
// (doing nothing while none with a face is there), so the line is sound. A name that is no
// noun at all refuses the line. `found` is the actor when it is there, else null.
bool ActorWithFace(Tokens& t, int& noun, AnimActor** found = nullptr) {
    std::string name;
    if (!t.Next(name))
        return false;
    AnimWorld& world = GetAnimWorld();
    AnimActor* actor = world.FindActor(name.c_str());
    if (found != nullptr)
        *found = actor;
    if (actor == nullptr) {
        noun = world.GetActorNounByName(name.c_str());
        return noun != 0;
    }
    if (!actor->HasFace())
        return false;
    noun = actor->mNoun;
    return true;
}

std::uint32_t LoadNamedAnimation(const std::string& name, int type) {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->LoadAnimation(name.c_str(), type, false) : 0;
}

using Factory = render::GAnimEvent* (*)(int frame, const char* args, bool flag);

render::GAnimEvent* MakeMood(int frame, const char* args, bool mood) {
    Tokens t(args);
    int actor = 0;
    std::string name;
    if (!ActorWithFace(t, actor) || !t.Next(name))
        return nullptr;
    return new AnimMoodEvent(frame, actor, name, mood);
}

render::GAnimEvent* MakeBlink(int frame, const char* args, bool) {
    Tokens t(args);
    int actor = 0;
    if (!ActorWithFace(t, actor))
        return nullptr;
    std::string blink;
    const std::uint32_t handle =
        t.Next(blink) && !blink.empty() ? LoadNamedAnimation(blink, -1) : 0;
    return new AnimBlinkEvent(frame, actor, handle);
}

render::GAnimEvent* MakeGlance(int frame, const char* args, bool) {
    Tokens t(args);
    int actor = 0, x1 = 0, y1 = 0, frames = 0;
    if (!ActorWithFace(t, actor) || !t.Int(x1) || !t.Int(y1) || !t.Int(frames))
        return nullptr;
    GPoint from{x1, y1}, to = from;
    if (!t.AtEnd()) {
        int x2 = 0, y2 = 0;
        if (!t.Int(x2) || !t.Int(y2))
            return nullptr;
        to = GPoint{x2, y2};
    }
    return new AnimGlanceEvent(frame, actor, from, to, frames);
}

render::GAnimEvent* MakeSpeaker(int frame, const char* args, bool) {
    Tokens t(args);
    std::string name;
    t.Next(name);
    if (StrEqualNoCase(name.c_str(), "UNKNOWN"))
        return new AnimSpeakerEvent(frame, 0);
    // Voice-over lines name the actor with "_VO" after it.
    if (name.size() > 3 && StrEqualNoCase(name.c_str() + name.size() - 3, "_VO"))
        name.resize(name.size() - 3);
    return new AnimSpeakerEvent(frame, GetAnimWorld().GetActorNounByName(name.c_str()));
}

render::GAnimEvent* MakeCaption(int frame, const char* args, bool) {
    return new AnimCaptionEvent(frame, args);
}

render::GAnimEvent* MakeDialogue(int frame, const char* args, bool) {
    const std::string key = GetAnimWorld().MakeLineKey(args);
    return new AnimDialogueEvent(frame, args, LoadNamedAnimation(key, AnimBase::kTypeYak));
}

render::GAnimEvent* MakeDialogueCue(int frame, const char*, bool) {
    return new AnimDialogueCueEvent(frame);
}

render::GAnimEvent* MakeCamera(int frame, const char* args, bool) {
    AnimWorld& world = GetAnimWorld();
    Tokens t(args);
    std::string angle, glide;
    if (!world.HasApp() || !t.Next(angle, 99) || !world.HasCameraAngle(angle.c_str()))
        return nullptr;
    t.Next(glide, 19);
    return new AnimCameraEvent(frame, angle, StrEqualNoCase(glide.c_str(), "glide"));
}

render::GAnimEvent* MakeLipSync(int frame, const char* args, bool) {
    Tokens t(args);
    int noun = 0;
    AnimActor* actor = nullptr;
    std::string shape;
    if (!ActorWithFace(t, noun, &actor) || !t.Next(shape, 19))
        return nullptr;
    // The mouth sprite is named by the actor's face: without the actor the shape is set when
    // the event runs, and the sprite is not held ahead.
    Ventrix* engine = GetEngine();
    std::uint32_t handle = 0;
    if (engine != nullptr && actor != nullptr)
        handle = engine->LoadSprite((actor->FaceMouthName() + "_" + shape).c_str(), false, 0);
    return new AnimLipSyncEvent(frame, noun, shape, handle);
}

// The rest of the line is an actor's noun name; its noun, 0 when it is none.
int ActorNoun(const char* args) {
    return GetAnimWorld().GetActorNounByName(args);
}

render::GAnimEvent* MakeFootstep(int frame, const char* args, bool step) {
    const int noun = ActorNoun(args);
    return noun != 0 ? new AnimFootstepEvent(frame, noun, step) : nullptr;
}

render::GAnimEvent* MakeActorCue(int frame, const char* args, bool) {
    const int noun = ActorNoun(args);
    return noun != 0 ? new AnimActorCueEvent(frame, noun) : nullptr;
}

// Face parts in their order; a part's extra parts may not come after it.
constexpr const char* kPartLetters = "RLHEMF";

int PartIndex(const std::string& token) {
    if (token.size() != 1)
        return -1;
    const char* p = std::strchr(kPartLetters, std::toupper(static_cast<unsigned char>(token[0])));
    return p != nullptr && token[0] != '\0' ? static_cast<int>(p - kPartLetters) : -1;
}

render::GAnimEvent* MakeFaceTex(int frame, const char* args, bool on) {
    Tokens t(args);
    int actor = 0;
    if (!ActorWithFace(t, actor))
        return nullptr;
    std::string texture, part;
    FaceTextureOptions options;
    if (on) {
        if (!t.Next(texture) || texture.empty())
            return nullptr;
        if (const std::size_t slash = texture.find('/'); slash != std::string::npos) {
            const std::string mask = texture.substr(slash + 1);
            texture.resize(slash);
            Ventrix* engine = GetEngine();
            options.mMask = true;
            options.mMaskBitmap = engine != nullptr ? engine->LoadBitmap8(mask.c_str(), false) : 0;
        }
    }
    if (!t.Next(part))
        return nullptr;
    const int main = PartIndex(part);
    if (main < 0)
        return nullptr;
    int extra = 0;
    std::string extras;
    if (on && t.Next(extras))
        for (char c : extras) {
            const int index = PartIndex(std::string(1, c));
            if (index < 0 || index > main)
                return nullptr;
            extra |= 1 << index;
        }
    extra &= ~(1 << main);
    return new AnimFaceTexEvent(frame, actor, 1 << main, extra, texture, options);
}

render::GAnimEvent* MakeVexil(int frame, const char* args, bool) {
    return *args != '\0' ? new AnimVexilEvent(frame, args) : nullptr;
}

render::GAnimEvent* MakePlayTrack(int frame, const char* args, bool) {
    return *args != '\0' ? new AnimPlaySoundTrackEvent(frame, args) : nullptr;
}

render::GAnimEvent* MakeStopTrack(int frame, const char* args, bool) {
    return *args != '\0' ? new AnimStopSoundTrackEvent(frame, args) : nullptr;
}

render::GAnimEvent* MakeStopAllTracks(int frame, const char*, bool) {
    return new AnimStopAllSoundTracksEvent(frame);
}

render::GAnimEvent* MakePlayTrackTBS(int frame, const char* args, bool) {
    return *args != '\0' ? new AnimPlaySoundTrackTBSEvent(frame, args) : nullptr;
}

render::GAnimEvent* MakeSpeakerCaption(int frame, const char* args, bool) {
    Tokens t(args);
    std::string end, noun;
    int id = 0;
    if (!t.Next(end) || !t.Next(noun) || !GetAnimWorld().LookupNoun(noun.c_str(), id))
        return nullptr;
    // A caption that ends before it starts is shown for no time at all.
    const int frames = std::max(std::atoi(end.c_str()) - frame + 1, 0);
    return new AnimSpeakerCaptionEvent(frame, id, t.Rest(), frames);
}

struct KeywordRow {
    const char* keyword;
    int bit;
    Factory factory;
    bool flag;
};

constexpr KeywordRow kKeywords[] = {
    {"MOOD", 0x1, MakeMood, true},
    {"EXPRESSION", 0x2, MakeMood, false},
    {"BLINK", 0x4, MakeBlink, false},
    {"GLANCE", 0x8, MakeGlance, false},
    {"SPEAKER", 0x10, MakeSpeaker, false},
    {"CAPTION", 0x20, MakeCaption, false},
    {"DIALOGUE", 0x40, MakeDialogue, false},
    {"DIALOGUECUE", 0x80, MakeDialogueCue, false},
    {"CAMERA", 0x100, MakeCamera, false},
    {"LIPSYNCH", 0x200, MakeLipSync, false},
    {"FOOTSTEP", 0x400, MakeFootstep, true},
    {"FOOTSCUFF", 0x800, MakeFootstep, false},
    {"ACTORCUE", 0x1000, MakeActorCue, false},
    {"FACETEX", 0x2000, MakeFaceTex, true},
    {"UNFACETEX", 0x2000, MakeFaceTex, false},
    {"VEXIL", 0x4000, MakeVexil, false},
    {"PlaySoundTrack", 0x8000, MakePlayTrack, false},
    {"StopSoundTrack", 0x8000, MakeStopTrack, false},
    {"StopAllSoundTracks", 0x8000, MakeStopAllTracks, false},
    {"PlaySoundTrackTBS", 0x8000, MakePlayTrackTBS, false},
    {"SpeakerCaption", 0x10000, MakeSpeakerCaption, false},
};

} // namespace

render::GAnimEvent* AnimBase::BuildEvent(int frame, const char* section, const char* keyword,
                                         const char* arguments, int allowedMask, const char*) {
    if (!StrEqualNoCase(section, "[TQ5]"))
        return nullptr;
    for (const KeywordRow& row : kKeywords)
        if (StrEqualNoCase(keyword, row.keyword))
            return (row.bit & allowedMask) != 0
                       ? row.factory(frame, arguments != nullptr ? arguments : "", row.flag)
                       : nullptr;
    return nullptr;
}
