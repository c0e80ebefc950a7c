/*
 * Saves and loads a pause cookie with one function for both directions, asking the state which is
 * under way. The names go first as a sequence; the track texts follow in a group as a count and
 * numbered entries, from which loading builds new config files.
 */
#include "app/ui/sound_pause_cookie.h"

#include "engine/storage/container_persist.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

// Defaulted here since destroying the unique_ptr elements needs the complete GConfigFile, which
// the header only declares.
SoundTrackPauseCookie::SoundTrackPauseCookie() = default;
SoundTrackPauseCookie::~SoundTrackPauseCookie() = default;

bool PersistSoundTrackCookie(GPersistState& s, SoundTrackPauseCookie& cookie, const char* prefix) {
    const std::string names = std::string(prefix) + "pausedSndTracksNames";
    const std::string texts = std::string(prefix) + "pausedSndTracks";
    bool ok = PersistSequence(s, names.c_str(), cookie.pausedSndTracksNames);
    GPersistScope scope(s, texts.c_str(), GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(cookie.pausedSndTracks.size());
    // The call stands left of && so that an earlier failure does not skip it.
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
