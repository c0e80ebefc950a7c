// Sound tracks in saves. At the save's start the manager pauses every track into its cookie of
// texts (the tracks' own file format), so the save holds that cookie and nothing of the tracks
// themselves; the end of the load turns it back into running tracks.
//
// The cookie is written inside the manager, not as an object of its own: layers pushed over the
// game hold cookies too, and a load would make those again with nobody to own or resume them.
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool SoundTrackMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* mgr = static_cast<SoundTrackMgr*>(object);
    if (!s.IsSaving()) {
        // The running game's tracks give way to the saved ones. Their sounds are the sound
        // manager's to end: its load has ended them or brought them back, and a sound it
        // brought back may carry the id one of these tracks still holds.
        for (const auto& track : mgr->GetRunningTracks())
            track->ForgetSound();
        mgr->StopAllSoundTracks();
    }
    // No cookie is written as an empty one: either resumes nothing.
    SoundTrackPauseCookie none;
    SoundTrackPauseCookie* cookie = mgr->persistCookie ? mgr->persistCookie.get() : &none;
    GPersistScope scope(s, "persistCookie", GPersistScope::kGroup);
    const bool ok = PersistSoundTrackCookie(s, *cookie);
    if (!s.IsSaving() && !none.pausedSndTracks.empty()) {
        mgr->persistCookie = std::make_unique<SoundTrackPauseCookie>();
        mgr->persistCookie->pausedSndTracksNames.swap(none.pausedSndTracksNames);
        mgr->persistCookie->pausedSndTracks.swap(none.pausedSndTracks);
    }
    return ok;
}
