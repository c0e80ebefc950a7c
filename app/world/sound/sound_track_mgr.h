#pragma once
// Every sound track of the game: playing, stopping and preloading tracks by name, and pausing
// them into a cookie of texts (the tracks' own file format) that builds them again afterwards,
// for a save and for a layer pushed over the game.
#include "app/anim/anim_world.h"
#include "app/ui/sound_pause_cookie.h"
#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <string>
#include <vector>

class GConfigFile;
class GPersistState;
class Layer;
class SndTrack;

class SoundTrackMgr : public BroadcastTarget, public AnimSoundTracks {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Save messages heard on the global layer.
    enum : int { kMsgSaveStarts = 1125, kMsgSaveEnded = 1126, kMsgLoadEnded = 1128 };
    // Tracks are timed by `timeSource` (the pausing global layer) and the manager hears the
    // save messages on `messageSource` (the global layer); either may be null.
    SoundTrackMgr(Layer* timeSource, Layer* messageSource);
    ~SoundTrackMgr() override;

    void PlaySoundTrack(const char* name, bool start) override;
    void PreloadSoundTrack(const char* name);
    // The notification is posted at once, whether or not the track runs.
    void StopSoundTrack(const char* name, GAutoNotification notification) override;
    void StopAllSoundTracks() override;
    void StopEachTrack();
    void StopTracksOfTypes(int typeMask, GNotification notification);
    void StartAllTracks();
    // Each running track hears that a new place was entered.
    void OnSceneEntered();
    void FadeOutTrack(const char* name);
    void ResumeTrack(const char* name);
    void PauseTracks(SoundTrackPauseCookie& cookie, int typeMask, int mode);
    void ResumeTracks(SoundTrackPauseCookie& cookie);
    void RemoveTrack(SndTrack* track);

    SndTrack* FindRunningTrack(const char* name);
    SndTrack* FindLoadedTrack(const char* name);
    std::unique_ptr<SndTrack> TakeOrLoadTrack(const char* name);
    std::unique_ptr<SndTrack> LoadTrackFile(const std::string& file);

    void OnMessage(int id) override;
    // The engine's save and load send their messages with (unused) values.
    void OnMessageData(int id, std::intptr_t value1, std::intptr_t value2) override;
    void OnUpdate(int time) override;
    // Deletes the tracks that have played out (never from inside their own step).
    void DeleteEndedTracks();

    const std::vector<std::unique_ptr<SndTrack>>& GetRunningTracks() const { return mTracks; }
    SoundTrackPauseCookie* GetPersistCookie() const { return persistCookie.get(); }

    // A save holds the pause cookie of the save's start; the application keeps the manager,
    // so a load finds it again, ends the tracks it runs and resumes the saved ones at 1128.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The name with ".stk" when it has no extension.
    static std::string CompleteName(const char* name);

    std::unique_ptr<SoundTrackPauseCookie> persistCookie;

private:
    Layer* mTimeSource;
    Layer* mMessageSource;
    std::vector<std::unique_ptr<SndTrack>> mTracks;
    std::vector<std::unique_ptr<SndTrack>> mLoaded;
};
