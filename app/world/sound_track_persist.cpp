// Sound tracks in saves. At the save's start the manager pauses every track into its cookie of
// texts (the tracks' own file format), so the save holds that cookie and nothing of the tracks
// themselves; the end of the load turns it back into running tracks.
//
// The cookie is written inside the manager, not as an object of its own: layers pushed over the
// game hold cookies too, and a load would make those again with nobody to own or resume them.
#include "app/world/sound_track.h"
#include "app/world/sound_track_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool PersistSoundTrackCookie(GPersistState& s, SoundTrackPauseCookie& cookie, const char* prefix) {
    const std::string names = std::string(prefix) + "pausedSndTracksNames";
    const std::string texts = std::string(prefix) + "pausedSndTracks";
    bool ok = PersistSequence(s, names.c_str(), cookie.pausedSndTracksNames);
    GPersistScope scope(s, texts.c_str(), GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(cookie.pausedSndTracks.size());
    ok = persist_detail::PersistCount(s, scope.Name("-count"), count, 0) && ok;
    if (!s.IsSaving()) {
        // Name for name: a damaged save with fewer names than files gets none for the rest.
        cookie.pausedSndTracksNames.resize(count);
        cookie.pausedSndTracks.clear();
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (s.IsSaving())
            text = cookie.pausedSndTracks[i]->WriteToString();
        ok = PersistString(s, scope.Name(i).c_str(), text, "") && ok;
        if (s.IsSaving())
            continue;
        auto file = std::make_unique<GConfigFile>(cookie.pausedSndTracksNames[i].c_str());
        file->ParseText(text);
        cookie.pausedSndTracks.push_back(std::move(file));
    }
    return ok;
}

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
