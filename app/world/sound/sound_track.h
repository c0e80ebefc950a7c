#pragma once
// A running sound track: the sounds, random sets and waits of a ".stk" file played in turn,
// pass after pass, until every entry has used up its repeats or the track is stopped. Its state
// is written as text in the file's own format, so that a save or a pausing layer can take the
// track apart and build it again where it was.
#include "app/anim/cscript.h"
#include "engine/core/vector3.h"

#include <memory>
#include <string>
#include <vector>

class GConfigFile;
class GSoundMgr;
class Layer;
class SoundTrackMgr;

// How one sound of a track plays and stops.
struct SoundParams {
    int mSoundId = 0;
    std::string mName;
    float mVolume = 100.0f;
    int mRepeat = 0;
    int mRandom = 100;
    bool mLoop = false;
    int mStopMethod = 0;
    int mFadeInMS = 0;
    int mFadeOutMS = 0;
    bool m3D = false;
    float mMinDist = 60.0f;
    float mMaxDist = 61.0f;
    GVector3 mPosition;
    // The scene model whose place the sound follows; empty for none.
    std::string mFollow;

    // False when the section names no sound.
    bool Read(GConfigFile& file);
    void Write(GConfigFile& file, const char* section) const;
    void Play(int soundType, const GNotification& notification);
    void Stop();
    // Where a followed model stands now; false when it is not in the scene.
    bool FollowedPosition(GVector3& out) const;
};

class SoundTrackNode {
public:
    enum : int { kSound = 1, kWait = 2, kRandomSet = 3 };
    explicit SoundTrackNode(int kind) : mKind(kind) {}
    virtual ~SoundTrackNode() = default;
    virtual void Write(GConfigFile& file) const = 0;
    virtual void Preload(int) {}

    int mKind;
    bool mDeleteWhenDone = false;
};

class SoundTrackSound : public SoundTrackNode {
public:
    SoundTrackSound() : SoundTrackNode(kSound) {}
    void Write(GConfigFile& file) const override;
    void Preload(int soundType) override;
    SoundParams mParams;
};

class SoundTrackWait : public SoundTrackNode {
public:
    SoundTrackWait() : SoundTrackNode(kWait) {}
    void Write(GConfigFile& file) const override;
    int mMinMS = 0;
    int mMaxMS = 0;
    int mRepeat = 0;
    int mRandom = 100;
};

class SoundTrackRandomSet : public SoundTrackNode {
public:
    SoundTrackRandomSet() : SoundTrackNode(kRandomSet) {}
    void Write(GConfigFile& file) const override;
    // A set that follows another set in the list marks its first member with "NewSet", or the
    // two would read back as one set.
    void WriteMembers(GConfigFile& file, bool afterSet) const;
    std::vector<std::unique_ptr<SoundTrackSound>> mMembers;
};

// Registered as class "SndTrack" with no saved members of its own: a save pauses every track
// into the manager's cookie first, which carries its state.
class SndTrack : public CScript {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Notification code of the current sound's end.
    enum : int { kSoundEnded = 3 };

    SndTrack(std::string name, Layer* timeSource);
    ~SndTrack() override;

    void Notify(int code) override;
    void Start() override;
    int Step(int state) override;
    void Stop(GNotification notification);
    void SilenceSound(bool immediate);
    // The track lets go of its current sound without touching it (a load has taken the
    // sounds over).
    void ForgetSound() { mCurrent = nullptr; }
    // A new place was entered: a sound that follows a model is put where the model of that
    // name stands in the new place before its first frame is heard.
    void OnSceneEntered();

    void ReadFromConfig(GConfigFile& file);
    void WriteState(GConfigFile& file) const;

    const std::string& GetName() const { return mName; }
    int GetSoundType() const { return mSoundType; }
    bool IsStopping() const { return mStopping; }
    // Set once the track has played out; its manager deletes it outside its step.
    bool HasEnded() const { return mEnded; }
    const std::vector<std::unique_ptr<SoundTrackNode>>& GetEntries() const { return mEntries; }
    int GetPosition() const { return mPos; }
    const SoundTrackSound* GetCurrentSound() const { return mCurrent; }

private:
    void ReadRestore(GConfigFile& file);
    void AdvancePosition();
    void PlayEntry(SoundTrackSound* sound);
    static bool Draws(int random);

    std::string mName;
    int mSoundType = 4;
    bool mStopping = false;
    bool mEnded = false;
    SoundTrackSound* mCurrent = nullptr;
    int mPos = -1;
    std::vector<std::unique_ptr<SoundTrackNode>> mEntries;
};

// The sound manager the tracks play through (the engine's), or null.
GSoundMgr* GetTrackSounds();
// The program's pseudo-random generator, 0..32767.
int TrackRand();
