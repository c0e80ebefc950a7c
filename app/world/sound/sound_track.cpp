/*
 * Plays a list of sounds, waits and random sets in turn as a script, and reads and writes that
 * list with its position as config text. Step(0) moves to the next entry and starts it; a sound's
 * end comes back through Notify, which picks the next step and sets a short timer. mState holds
 * the step before the one due: -1 leads to Step(0), 1 to Step(2), the end. mCurrent points into
 * mEntries and must be cleared before its entry is erased. Writing leaves out default values, so
 * the defaults of the reading and writing sides must change together.
 */
#include "app/world/sound/sound_track.h"

#include "app/anim/anim_world.h"
#include "app/anim/model_object.h"
#include "app/world/base/game_enums.h"
#include "engine/core/data_line_report.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/storage/g_config_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {
// Fading a paused sound back in, or a track's sound out for a pause.
constexpr int kResumeFadeMs = 1250;
// FadeSound's end actions.
constexpr int kFadeEndNone = 0, kFadeEndStop = 1, kFadeEndPause = 2;
// A day: longer waits are data errors.
constexpr long long kLongestWaitMs = 24LL * 3600 * 1000;

// Case is ignored, so a section "prs" is read like "PRS".
bool Is(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

// The keys each section of a track reads; "DeleteWhenDone" only where it is read.
const char* const kSoundKeys[] = {
    "Name", "Volume",  "Repeat",  "Random", "Loop", "StopMethod", "FadeInMS", "FadeOutMS",
    "3D",   "MinDist", "MaxDist", "X",      "Y",    "Z",          "Follow",   "DeleteWhenDone"};
// A member of a random set is played once per draw: it reads no "DeleteWhenDone". "NewSet"
// starts a set of its own right after another set (a track's saved state needs it once the
// entry between two sets has gone).
const char* const kSetKeys[] = {
    "Name", "Volume",  "Repeat",  "Random", "Loop", "StopMethod", "FadeInMS", "FadeOutMS",
    "3D",   "MinDist", "MaxDist", "X",      "Y",    "Z",          "Follow",   "NewSet"};
const char* const kWaitKeys[] = {"MinWaitMS", "MaxWaitMS", "Repeat", "Random", "DeleteWhenDone"};
const char* const kTrackKeys[] = {"SoundType"};

// A key the section does not read (a misspelling, or a line cut short) is named with its line,
// and so is a known key left without its value: either way the entry plays with the default.
template <std::size_t N>
void ReportKeys(const std::string& file, const GConfigFile::Section& section,
                const char* const (&known)[N]) {
    for (const GConfigFile::Entry& entry : section.entries) {
        if (entry.IsComment())
            continue;
        // The key is used without a test, so comment entries have to be skipped before this.
        const char* key = entry.key->c_str();
        if (std::none_of(known, known + N, [&](const char* k) { return Is(k, key); }))
            ReportDataLine(file.c_str(), entry.line, "unknown key \"%s\" in [%s], ignored", key,
                           section.name.c_str());
        else if (!entry.value.has_value())
            ReportDataLine(file.c_str(), entry.line, "\"%s\" without a value, its default taken",
                           key);
    }
}

// A key written without "=" has no value: it reads as the default.
const char* Text(const GConfigFile& file, const char* key, const char* def) {
    const char* value = file.GetString(key, def);
    return value != nullptr ? value : def;
}

// def must be the default the reading side uses for the key, since a value left out comes back
// only through it.
void SetIntIf(GConfigFile& file, const char* key, int value, int def) {
    if (value != def)
        file.SetInt(key, value);
}

// The comparison is exact: the smallest difference from the default is written.
void SetFloatIf(GConfigFile& file, const char* key, float value, float def) {
    if (value != def)
        file.SetFloat(key, value);
}
} // namespace

// Null without an engine or a sound manager; the callers then leave the sound alone.
GSoundMgr* GetTrackSounds() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
}

// Keeps the low 15 bits, so the result is 0 to 32767 on every platform.
int TrackRand() {
    return std::rand() & 0x7FFF;
}

// ---- SoundParams ----

bool SoundParams::Read(GConfigFile& file) {
    mName = Text(file, "Name", "");
    if (mName.empty())
        return false;
    mVolume = file.GetFloat("Volume", 100.0f);
    mRepeat = file.GetInt("Repeat", 0);
    // Only the low byte is kept: 300 becomes 44, and -1 becomes 255, which Draws lets through
    // every time.
    mRandom = file.GetInt("Random", 100) & 0xFF;
    mLoop = file.GetBool("Loop", false);
    mStopMethod = file.GetInt("StopMethod", 0);
    // Other values fall back on the loop flag. A looping sound has no end of its own, so it gets 2
    // and is cut by Stop; a sound played once gets 0 and runs out.
    if (mStopMethod != 1 && mStopMethod != 2)
        mStopMethod = mLoop ? 2 : 0;
    mFadeInMS = file.GetInt("FadeInMS", 0);
    mFadeOutMS = file.GetInt("FadeOutMS", 0);
    m3D = file.GetBool("3D", false);
    // Without "3D" the fields below keep the values they had, and Write leaves them out as well.
    if (m3D) {
        mMinDist = file.GetFloat("MinDist", 60.0f);
        // The default follows the minimum just read: MinDist 80 alone gives 81. A maximum below
        // the minimum is replaced: 60 with 40 gives 180.
        mMaxDist = file.GetFloat("MaxDist", mMinDist + 1.0f);
        if (mMaxDist < mMinDist)
            mMaxDist = 3.0f * mMinDist;
        mPosition =
            GVector3(file.GetFloat("X", 0.0f), file.GetFloat("Y", 0.0f), file.GetFloat("Z", 0.0f));
        mFollow = Text(file, "Follow", "");
    }
    return true;
}

void SoundParams::Write(GConfigFile& file, const char* section) const {
    // The keys that follow go into this new section, and a caller may add its own afterwards, as
    // SoundTrackSound::Write does.
    file.AddSection(section);
    file.SetString("Name", mName.c_str());
    SetFloatIf(file, "Volume", mVolume, 100.0f);
    SetIntIf(file, "Repeat", mRepeat, 0);
    SetIntIf(file, "Random", mRandom, 100);
    SetIntIf(file, "Loop", mLoop ? 1 : 0, 0);
    // A looping sound reads back as stop method 2 without the key.
    SetIntIf(file, "StopMethod", mStopMethod, mLoop ? 2 : 0);
    SetIntIf(file, "FadeInMS", mFadeInMS, 0);
    SetIntIf(file, "FadeOutMS", mFadeOutMS, 0);
    if (!m3D)
        return;
    file.SetInt("3D", 1);
    SetFloatIf(file, "MinDist", mMinDist, 60.0f);
    // The default is worked out from mMinDist as in Read, so 80 with 81 writes no "MaxDist".
    SetFloatIf(file, "MaxDist", mMaxDist, mMinDist + 1.0f);
    SetFloatIf(file, "X", mPosition.x, 0.0f);
    SetFloatIf(file, "Y", mPosition.y, 0.0f);
    SetFloatIf(file, "Z", mPosition.z, 0.0f);
    if (!mFollow.empty())
        file.SetString("Follow", mFollow.c_str());
}

// Gives the centre of the bounds of the first scene model with the followed name, ignoring case.
// When it returns false, out is untouched; Play relies on this to keep the fixed position.
bool SoundParams::FollowedPosition(GVector3& out) const {
    Ventrix* engine = GetEngine();
    if (mFollow.empty() || engine == nullptr)
        return false;
    for (ModelObject* model : GetAnimWorld().GetSceneModels())
        if (model != nullptr && strcasecmp(model->mName.c_str(), mFollow.c_str()) == 0) {
            out = render::GetModelBounds(*engine, model->mHandle).GetCenter();
            return true;
        }
    return false;
}

void SoundParams::Play(int soundType, const GNotification& notification) {
    GSoundMgr* sounds = GetTrackSounds();
    if (sounds == nullptr)
        return;
    // With a fade-in the sound starts silent, and the fade at the end of this method raises it to
    // mVolume.
    const float start = mFadeInMS > 0 ? 0.0f : mVolume;
    // A paused sound of ours continues. The entry's own id decides, not the first sound of
    // its name: two tracks may hold paused sounds of one name. An id of a save made by
    // another run may name another kind of sound now: that one is not ours.
    if (mSoundId != 0 && sounds->HasSound(mSoundId) &&
        sounds->GetSoundType(mSoundId) == soundType) {
        // Set before the sound runs on, so that its end is reported to the track that resumed it.
        sounds->SetSoundNotification(mSoundId, &notification);
        sounds->ResumeSound(mSoundId);
        // SilenceSound may have faded it towards 0, so the volume is brought back; one that is
        // already right needs no fade.
        if (std::fabs(sounds->GetSoundVolume(mSoundId) - mVolume) >= 0.000001f)
            sounds->FadeSound(mSoundId, mVolume, kResumeFadeMs, kFadeEndNone, nullptr);
        return;
    }
    const int priority = 10 * soundType;
    if (m3D) {
        // Stays in use when no model is named or found.
        GVector3 at = mPosition;
        FollowedPosition(at);
        mSoundId = sounds->PlaySound3D(soundType, mName.c_str(), start, mLoop, priority, &at,
                                       mMinDist, mMaxDist, &notification);
    } else {
        mSoundId =
            sounds->PlaySound(soundType, mName.c_str(), start, mLoop, priority, &notification);
    }
    if (mFadeInMS > 0 && mSoundId != 0)
        sounds->FadeSound(mSoundId, mVolume, mFadeInMS, kFadeEndNone, nullptr);
}

// Moves the current 3D sound to its model once; a track that is stopping is left as it is.
void SndTrack::OnSceneEntered() {
    GVector3 at;
    if (mStopping || mCurrent == nullptr || !mCurrent->mParams.m3D ||
        !mCurrent->mParams.FollowedPosition(at))
        return;
    if (GSoundMgr* sounds = GetTrackSounds())
        sounds->SetSoundPosition(mCurrent->mParams.mSoundId, &at);
}

void SoundParams::Stop() {
    GSoundMgr* sounds = GetTrackSounds();
    if (sounds == nullptr)
        return;
    // Method 1 fades out and then stops, or stops at once when the fade time is not positive.
    // Method 2 stops at once. With 0 nothing is done, and the sound plays to its end.
    if (mStopMethod == 1 && mFadeOutMS > 0)
        sounds->FadeSound(mSoundId, 0.0f, mFadeOutMS, kFadeEndStop, nullptr);
    else if (mStopMethod == 1 || mStopMethod == 2)
        sounds->StopSound(mSoundId, true);
}

// ---- entries ----

void SoundTrackSound::Write(GConfigFile& file) const {
    // Must come first, as it adds the section that "DeleteWhenDone" is written into.
    mParams.Write(file, "Sound");
    SetIntIf(file, "DeleteWhenDone", mDeleteWhenDone ? 1 : 0, 0);
}

void SoundTrackSound::Preload(int soundType) {
    if (GSoundMgr* sounds = GetTrackSounds())
        sounds->PreloadSound(soundType, mParams.mName.c_str(), mParams.m3D ? 1 : 0, false);
}

// mRepeat is written as it stands now, so a saved track goes on with the turns that are left.
void SoundTrackWait::Write(GConfigFile& file) const {
    file.AddSection("WAIT");
    SetIntIf(file, "MinWaitMS", mMinMS, 0);
    SetIntIf(file, "MaxWaitMS", mMaxMS, 0);
    SetIntIf(file, "Repeat", mRepeat, 0);
    SetIntIf(file, "Random", mRandom, 100);
    SetIntIf(file, "DeleteWhenDone", mDeleteWhenDone ? 1 : 0, 0);
}

void SoundTrackRandomSet::Write(GConfigFile& file) const {
    WriteMembers(file, false);
}

void SoundTrackRandomSet::WriteMembers(GConfigFile& file, bool afterSet) const {
    // A set of one member stays a set: written as "SOUND" it would read back as a once-only
    // sound and go after its next turn, where the set plays on every pass.
    for (const auto& member : mMembers) {
        // Neighbouring "PRS" sections are read back as one set. For the sets {a, b} and {c} in a
        // row, c carries "NewSet"; without it they would return as {a, b, c}.
        member->mParams.Write(file, "PRS");
        if (afterSet && member == mMembers.front())
            file.SetInt("NewSet", 1);
    }
}

// ---- SndTrack ----

namespace {
GRuntimeClass* const kTrackBases[] = {&CScript::sRuntimeClass};
} // namespace

// No factory and no persist functions are given: a track's state travels as config text through
// WriteState and ReadRestore.
GRuntimeClass SndTrack::sRuntimeClass("SndTrack", 3, sizeof(SndTrack), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 1, kTrackBases);

SndTrack::SndTrack(std::string name, Layer* timeSource)
    : CScript(0, GNotification(), timeSource), mName(std::move(name)) {
    sRuntimeClass.AddInstance(this);
}

SndTrack::~SndTrack() {
    sRuntimeClass.RemoveInstance(this);
}

// 100 passes without using up a random number. Otherwise the remainder, 0 to 99, may equal the
// limit: 50 passes for 0 to 50, and 99 or more passes every time.
bool SndTrack::Draws(int random) {
    return random == 100 || TrackRand() % 100 <= random;
}

void SndTrack::ReadFromConfig(GConfigFile& file) {
    GConfigFile::SectionIter it;
    for (const char* name = file.GetFirstSection(it); name != nullptr;
         name = file.GetNextSection(it)) {
        // Many sections share a name, so the one to read is chosen by iterator and not by name.
        file.SetCurrentSection(it);
        if (Is(name, "SOUND") || Is(name, "PRS")) {
            if (Is(name, "SOUND"))
                ReportKeys(mName, *it, kSoundKeys);
            else
                ReportKeys(mName, *it, kSetKeys);
            auto sound = std::make_unique<SoundTrackSound>();
            if (!sound->mParams.Read(file)) {
                ReportDataLine(mName.c_str(), it->line, "[%s] without a Name, dropped", name);
                continue;
            }
            if (Is(name, "SOUND")) {
                // A once-only entry that has had its turn goes at the next advance, also
                // after a save or a pause brought the track back.
                sound->mDeleteWhenDone = file.GetBool("DeleteWhenDone", false);
                mEntries.push_back(std::move(sound));
                continue;
            }
            // Step counts no turns for a set or its members, so a "Repeat" given here is dropped.
            sound->mParams.mRepeat = 0;
            // A "PRS" joins a set that stands right before it: PRS, PRS, WAIT, PRS gives a set of
            // two, a wait and a set of one.
            if (mEntries.empty() || mEntries.back()->mKind != SoundTrackNode::kRandomSet ||
                file.GetBool("NewSet", false))
                mEntries.push_back(std::make_unique<SoundTrackRandomSet>());
            static_cast<SoundTrackRandomSet&>(*mEntries.back())
                .mMembers.push_back(std::move(sound));
        } else if (Is(name, "WAIT")) {
            ReportKeys(mName, *it, kWaitKeys);
            auto wait = std::make_unique<SoundTrackWait>();
            // Taken as written, even when negative or huge; Step limits the wait it works out.
            wait->mMinMS = file.GetInt("MinWaitMS", 0);
            wait->mMaxMS = file.GetInt("MaxWaitMS", 0);
            wait->mRepeat = file.GetInt("Repeat", 0);
            wait->mRandom = file.GetInt("Random", 100) & 0xFF;
            wait->mDeleteWhenDone = file.GetBool("DeleteWhenDone", false);
            mEntries.push_back(std::move(wait));
        } else if (Is(name, "SoundTrack")) {
            ReportKeys(mName, *it, kTrackKeys);
            int type = 4;
            const char* typeName = Text(file, "SoundType", "Music");
            const bool known = SoundTypeFromString(typeName, type) &&
                               (type == 1 || type == 2 || type == 4 || type == 8);
            if (!known)
                ReportDataLine(mName.c_str(), it->line, "unknown SoundType \"%s\", Music taken",
                               typeName);
            // The lookup may have changed type even when its result is not accepted, so the
            // fallback is set again.
            mSoundType = known ? type : 4;
        } else if (!Is(name, "Restore") &&
                   (*name != '\0' ||
                    std::any_of(it->entries.begin(), it->entries.end(),
                                [](const GConfigFile::Entry& e) { return !e.IsComment(); }))) {
            // The unnamed part holds what stands before the first header.
            if (*name == '\0')
                ReportDataLine(mName.c_str(), 1, "lines before the first section, ignored");
            else
                ReportDataLine(mName.c_str(), it->line, "unknown section [%s], ignored", name);
        }
    }
    // Read after the loop, wherever the section stands, because "CurrentNode" is an index into the
    // finished list.
    if (file.HasSection("Restore")) {
        file.SetSection("Restore");
        ReadRestore(file);
    }
    // Also has to wait for the whole file, as the section that sets mSoundType may follow the
    // entries.
    if (!mEntries.empty())
        mEntries.front()->Preload(mSoundType);
}

void SndTrack::ReadRestore(GConfigFile& file) {
    if (file.GetInt("Version", 0) <= 0)
        return;
    mState = file.GetInt("State", mState);
    // A saved state outside the step table would run nothing for ever: start the entry again.
    if (mState < -1 || mState > 2)
        mState = -1;
    const int ms = file.GetInt("MS", 0);
    // With time left, the timer leads to the step after mState. Without a timer mState is the step
    // that ran last, and going back one repeats it: 1 becomes 0, so Step(1) runs again and not
    // Step(2), which would end the track.
    if (ms > 0)
        WaitFor(ms);
    else if (mState >= 0)
        --mState;
    mStopping = file.GetInt("Stopping", mStopping ? 1 : 0) != 0;
    const int node = file.GetInt("CurrentNode", -1);
    // With -1 the next AdvancePosition begins at entry 0.
    if (node < 0 || node >= static_cast<int>(mEntries.size())) {
        mPos = -1;
        return;
    }
    mPos = node;
    // Only a state written while a sound played names one: a save in the frame after the
    // sound ended would otherwise play it again and skip the entry after it.
    if (!file.HasKey("Restore", "CurrentSound"))
        return;
    SoundTrackNode& entry = *mEntries[mPos];
    const int index = file.GetInt("CurrentSound", 0);
    if (entry.mKind == SoundTrackNode::kSound) {
        mCurrent = index == 0 ? &static_cast<SoundTrackSound&>(entry) : nullptr;
    } else if (entry.mKind == SoundTrackNode::kRandomSet) {
        auto& members = static_cast<SoundTrackRandomSet&>(entry).mMembers;
        mCurrent =
            index >= 0 && index < static_cast<int>(members.size()) ? members[index].get() : nullptr;
    }
    // The id may be out of date; Play continues it only when the manager has a sound of that id
    // and type, and otherwise starts the entry afresh.
    if (mCurrent != nullptr)
        mCurrent->mParams.mSoundId = file.GetInt("CurrentSoundHandle", 0);
}

void SndTrack::WriteState(GConfigFile& file) const {
    file.AddSection("SoundTrack");
    file.SetString("SoundType", SoundTypeToString(mSoundType));
    file.AddSection("Restore");
    file.SetInt("Version", 1);
    // The time left is saved, not the target, and ReadRestore counts it from its own present. A
    // target already passed is saved as 1, because 0 would read as no timer.
    if (mTgtTime != 0) {
        const int left = mTgtTime - Now();
        file.SetInt("MS", left > 0 ? left : 1);
    }
    file.SetInt("State", mState);
    if (mStopping)
        file.SetInt("Stopping", 1);
    if (mPos >= 0 && mPos < static_cast<int>(mEntries.size())) {
        file.SetInt("CurrentNode", mPos);
        const SoundTrackNode& entry = *mEntries[mPos];
        // Stays -1 when no sound is current. "CurrentSound" is then left out, which tells
        // ReadRestore that there is nothing to resume.
        int index = -1;
        if (mCurrent != nullptr && entry.mKind == SoundTrackNode::kSound) {
            index = 0;
        } else if (mCurrent != nullptr && entry.mKind == SoundTrackNode::kRandomSet) {
            const auto& members = static_cast<const SoundTrackRandomSet&>(entry).mMembers;
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].get() == mCurrent)
                    index = static_cast<int>(i);
        }
        if (index >= 0) {
            file.SetInt("CurrentSound", index);
            file.SetInt("CurrentSoundHandle", mCurrent->mParams.mSoundId);
        }
    }
    // Lets WriteMembers know when a set directly follows another set.
    const SoundTrackNode* previous = nullptr;
    for (const auto& entry : mEntries) {
        if (entry->mKind == SoundTrackNode::kRandomSet)
            static_cast<const SoundTrackRandomSet&>(*entry).WriteMembers(
                file, previous != nullptr && previous->mKind == SoundTrackNode::kRandomSet);
        else
            entry->Write(file);
        previous = entry.get();
    }
}

void SndTrack::Start() {
    if (mEnded)
        return;
    if (IsRunning()) {
        // A start while running takes back an earlier Stop and plays nothing anew.
        mStopping = false;
        return;
    }
    mStatus = kRunning;
    // A paused or restored track still has its sound, which Play continues or starts again.
    if (mCurrent != nullptr)
        PlayEntry(mCurrent);
    // A pending timer keeps its remaining wait; without one the next step runs at once.
    if (mTgtTime == 0)
        Run();
}

void SndTrack::Stop(GNotification notification) {
    // Set before the sound is stopped, so that its end takes Notify to the last step and not to
    // the next entry. The notification goes out now, not after a fade-out.
    mStopping = true;
    notification.Send();
    if (mCurrent != nullptr)
        mCurrent->mParams.Stop();
}

void SndTrack::SilenceSound(bool immediate) {
    GSoundMgr* sounds = GetTrackSounds();
    if (mCurrent == nullptr || sounds == nullptr)
        return;
    // mCurrent is kept either way for a later Start. The fade leaves the sound paused, so Play can
    // find it by its id and go on.
    if (immediate)
        sounds->StopSound(mCurrent->mParams.mSoundId, false);
    else
        sounds->FadeSound(mCurrent->mParams.mSoundId, 0.0f, kResumeFadeMs, kFadeEndPause, nullptr);
}

void SndTrack::Notify(int code) {
    if (code != kSoundEnded) {
        CScript::Notify(code);
        return;
    }
    // The sound is over, so Start, Stop and SilenceSound must no longer use its id.
    mCurrent = nullptr;
    // -1 leads to Step(0) and the next entry, 1 to Step(2) and the end.
    mState = mStopping ? 1 : -1;
    // Leaves the next step to the clock, so that no new entry is started from inside the
    // notification.
    WaitFor(1);
}

void SndTrack::PlayEntry(SoundTrackSound* sound) {
    sound->mParams.Play(mSoundType, GNotification(this, kSoundEnded));
}

void SndTrack::AdvancePosition() {
    if (mEntries.empty()) {
        mPos = -1;
        return;
    }
    // Not begun yet, or out of range: goes to the first entry and removes nothing.
    if (mPos < 0 || mPos >= static_cast<int>(mEntries.size())) {
        mPos = 0;
        return;
    }
    // The mark is set when the last turn begins, but the entry must live while its sound plays, so
    // it is removed only here, on the way to the next turn.
    if (mEntries[mPos]->mDeleteWhenDone) {
        if (mCurrent == mEntries[mPos].get())
            mCurrent = nullptr;
        // The next entry slides into mPos: in A, B, C, removing B at 1 leaves C at 1. Removing C
        // at 2 leaves two entries, so mPos returns to 0.
        mEntries.erase(mEntries.begin() + mPos);
        if (mEntries.empty())
            mPos = -1;
        else if (mPos >= static_cast<int>(mEntries.size()))
            mPos = 0;
        return;
    }
    mPos = (mPos + 1) % static_cast<int>(mEntries.size());
}

namespace {
// Marks an entry for removal when its plays are used up; negative counts play for ever.
void CountRepeat(int& repeat, bool& deleteWhenDone) {
    // The count is of extra turns: 2 becomes 1, then 0, and the third turn sets the mark. A count
    // of 0 gives one turn.
    if (repeat > 0)
        --repeat;
    else if (repeat == 0)
        deleteWhenDone = true;
}
} // namespace

int SndTrack::Step(int state) {
    if (state == 0) {
        // State and timer are set first for an entry that does not play: the early returns below
        // then lead back to Step(0) for the next entry after 1 ms.
        mState = -1;
        WaitFor(1);
        AdvancePosition();
        if (mPos < 0) {
            mState = 1;
            return 2;
        }
        mCurrent = nullptr;
        SoundTrackNode& entry = *mEntries[mPos];
        if (entry.mKind == SoundTrackNode::kSound) {
            auto& sound = static_cast<SoundTrackSound&>(entry);
            // Counted before the draw, so a turn that the draw skips is used up too.
            CountRepeat(sound.mParams.mRepeat, sound.mDeleteWhenDone);
            if (!Draws(sound.mParams.mRandom))
                return 2;
            mCurrent = &sound;
            // Set before the call, so that a sound-ended notification arriving during it is not
            // overwritten.
            mState = 0;
            PlayEntry(mCurrent);
        } else if (entry.mKind == SoundTrackNode::kWait) {
            auto& wait = static_cast<SoundTrackWait&>(entry);
            CountRepeat(wait.mRepeat, wait.mDeleteWhenDone);
            if (!Draws(wait.mRandom))
                return 2;
            // 64 bits keep the difference of two int bounds from overflowing. Bounds of 1000 and
            // 3000 give 1000 to 2999; a maximum not above the minimum gives the minimum. mState is
            // still -1, so Step(0) follows the wait.
            long long ms = wait.mMinMS;
            if (wait.mMaxMS != 0 && wait.mMaxMS > wait.mMinMS)
                ms += TrackRand() % (static_cast<long long>(wait.mMaxMS) - wait.mMinMS);
            // Hostile numbers must not wrap the layer clock's target.
            WaitFor(static_cast<int>(std::clamp(ms, 0LL, kLongestWaitMs)));
        } else {
            auto& members = static_cast<SoundTrackRandomSet&>(entry).mMembers;
            if (members.empty())
                return 2;
            // One member is picked first, then its own "Random" decides; when that fails, the
            // whole set is skipped for this pass.
            SoundTrackSound* member = members[TrackRand() % members.size()].get();
            if (!Draws(member->mParams.mRandom))
                return 2;
            mCurrent = member;
            mState = 0;
            PlayEntry(mCurrent);
        }
        return 2;
    }
    if (state == 1) {
        GVector3 at;
        if (mCurrent != nullptr && mCurrent->mParams.m3D &&
            mCurrent->mParams.FollowedPosition(at)) {
            if (GSoundMgr* sounds = GetTrackSounds())
                sounds->SetSoundPosition(mCurrent->mParams.mSoundId, &at);
            // Brings this step back for as long as the model is found, so the sound moves with it.
            // Otherwise no new timer is set, and the track rests until the sound's end reaches
            // Notify.
            mState = 0;
            WaitFor(0);
        }
        return 2;
    }
    if (state == 2) {
        // The manager deletes the track once this step has returned.
        mEnded = true;
        // mEnded is already set, so a Start after this returns at once.
        Reset();
    }
    return 2;
}
