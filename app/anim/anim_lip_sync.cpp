/*
 * Chooses a mouth for the speaker's face on each applied frame. Execute sorts the keys and ties
 * the track to its animation, so keys have to be added before it. ApplyFrame then takes a position
 * and level from the sync sound, or from the frame number when there is none, and ChooseMouth
 * turns them into an index into mMouthNames. Keys hold such indices too, so the order of the names
 * must not change once keys exist.
 */
#include "app/anim/anim_lip_sync.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_world.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/animation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Repeats weight the draw: 7 comes up about three times in seven, 5 twice, 4 and 6 once each.
constexpr int kRandomMouths[] = {4, 5, 5, 6, 7, 7, 7};
constexpr int kRandomMouthCount = 7;

// Authored times count frames of a fifteenth of a second.
std::uint32_t FrameToMs(int frame) {
    // Adding 0.5 rounds to the nearest millisecond: frame 1 gives 67, frame 2 gives 133 and frame
    // 30 gives 2000.
    return static_cast<std::uint32_t>(static_cast<double>(frame) * 1000.0 / 15.0 + 0.5);
}

// A ".wav" sound is taken only when it is the animation's one sound.
bool IsWave(const char* name) {
    // A name without a dot counts as a wave as well.
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr || StrEqualNoCase(dot + 1, "wav");
}

} // namespace

AnimLipSyncTrack::AnimLipSyncTrack(int speaker)
    : AnimGameEvent(0, kGameSpeakerCaption, render::kEventCanApplyFrame | render::kEventCanEnd),
      mSpeaker(speaker) {
    // These names come first so that index i is "Mouth0i"; the random table and the resting index
    // 0 rely on those positions.
    for (int i = 0; i < 8; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Mouth%02d", i);
        mMouthNames.emplace_back(name);
    }
}

render::GAnimEvent* AnimLipSyncTrack::Clone(render::GAnimation&) const {
    // A clone carries no keys, names, speaker or cue: it is never played.
    auto* copy = new AnimLipSyncTrack(0);
    copy->mMouthNames.clear();
    return copy;
}

void AnimLipSyncTrack::SetCue(int frame) {
    mCue = FrameToMs(frame);
}

int AnimLipSyncTrack::MouthIndex(const std::string& name) {
    for (std::size_t i = 0; i < mMouthNames.size(); ++i)
        if (StrEqualNoCase(mMouthNames[i].c_str(), name.c_str()))
            return static_cast<int>(i);
    // An unknown shape is appended; the first one beyond the built-in eight gets index 8.
    mMouthNames.push_back(name);
    return static_cast<int>(mMouthNames.size() - 1);
}

void AnimLipSyncTrack::AddKey(const AnimLipSyncEvent& event) {
    mKeys.push_back({FrameToMs(event.m_Frame), MouthIndex(event.mShape)});
}

void AnimLipSyncTrack::Execute(render::GAnimation& animation) {
    // The stable sort keeps keys of equal time in the order they were added, so the last added
    // wins in ChooseMouth.
    std::stable_sort(mKeys.begin(), mKeys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    mKeyCursor = 0;
    mLastPosition = 0;
    mAnimation = &animation;
    FindSyncSound();
}

void AnimLipSyncTrack::FindSyncSound() {
    if (mAnimation == nullptr)
        return;
    std::vector<render::GSoundEvent*> sounds;
    mAnimation->ForEachTrack(
        [](render::GAnimEvent& e, void* data) {
            static_cast<std::vector<render::GSoundEvent*>*>(data)->push_back(
                static_cast<render::GSoundEvent*>(&e));
            return true;
        },
        render::kEventSound, &sounds);
    const render::GSoundEvent* chosen = nullptr;
    if (sounds.size() == 1)
        chosen = sounds.front();
    else
        for (const render::GSoundEvent* s : sounds)
            if (!IsWave(s->m_Name.Get())) {
                chosen = s;
                break;
            }
    // With no sound to follow, the flag keeps ApplyFrame from searching again on each frame.
    if (chosen == nullptr)
        mNoSyncSound = true;
    else
        mSyncSound = chosen->m_SoundId; // 0 until the sound has started: looked for again
}

int AnimLipSyncTrack::Random() const {
    return mRandom != nullptr ? mRandom() : (std::rand() & 0x7FFF);
}

int AnimLipSyncTrack::ChooseMouth(std::uint32_t position, int level) {
    if (position == 0) {
        mMouth = 0;
        return mMouth;
    }
    if (!mKeys.empty()) {
        // The last key at or before the position wins: with keys at 67 and 200, position 150 shows
        // the first one's mouth. Before the first key the mouth stays as it was.
        for (std::size_t i = mKeyCursor; i < mKeys.size() && mKeys[i].time <= position; ++i)
            mMouth = mKeys[i].mouth;
        return mMouth;
    }
    if (level < kSilenceLevel) {
        mMouth = 0;
        return mMouth;
    }
    // A mouth drawn at 1000 is held at 1150 and may change at 1200. Mouth 0 is not held, so sound
    // after silence gets a new mouth at once.
    if (mMouth != 0 && position - mLastPosition < kShortestHold)
        return mMouth;
    int mouth = mMouth;
    // Up to three draws look for a mouth other than the current one; after that a repeat is
    // accepted.
    for (int draw = 0; draw < 3; ++draw) {
        // The table has seven entries; the largest random number stays on the last.
        const int index = std::min(Random() * kRandomMouthCount / 32768, kRandomMouthCount - 1);
        // A random number of 16384 gives 16384 * 7 / 32768 = 3, which is mouth 6.
        mouth = kRandomMouths[index];
        if (mouth != mMouth)
            break;
    }
    mLastPosition = position;
    mMouth = mouth;
    return mMouth;
}

void AnimLipSyncTrack::ApplyFrame(int frame) {
    if (mAnimation == nullptr)
        return;
    AnimActor* actor = FindEventActor(mSpeaker);
    if (actor == nullptr)
        return;
    if (mSyncSound == 0 && !mNoSyncSound)
        FindSyncSound();
    std::uint32_t position = 0;
    int level = 0;
    Ventrix* engine = GetEngine();
    if (mSyncSound != 0) {
        int ms = 0;
        if (engine != nullptr && engine->m_SoundMgr != nullptr)
            engine->m_SoundMgr->GetPlayPosition(mSyncSound, ms, level);
        position = static_cast<std::uint32_t>(std::max(ms, 0));
    } else {
        position = static_cast<std::uint32_t>(std::max(frame, 0) * mAnimation->GetFrameTime());
        // The made-up level runs from 0 to 65536, so about one in sixteen falls below
        // kSilenceLevel and shows mouth 0 when there are no keys.
        level = static_cast<int>(static_cast<double>(Random()) / 32767.0 * 65536.0);
    }
    const int mouth = ChooseMouth(position, level);
    if (actor->HasActiveFace() && mouth >= 0 && mouth < static_cast<int>(mMouthNames.size()))
        actor->FaceSetMouth(mMouthNames[static_cast<std::size_t>(mouth)].c_str());
    if (position >= mCue) {
        // Resetting the cue makes it signal once. Frames that return early above, for instance
        // because the actor is not found, put the signal off to a later frame.
        mCue = kNoCue;
        GetAnimWorld().SignalDialogueCue(mAnimation->GetName());
    }
}

void AnimLipSyncTrack::End() {
    // A clone has no names, and front() on an empty vector is undefined.
    if (mMouthNames.empty())
        return;
    if (AnimActor* actor = FindActorWithActiveFace(mSpeaker))
        actor->FaceSetMouth(mMouthNames.front().c_str());
}
