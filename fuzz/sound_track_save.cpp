// Saves of the sound-track manager from outside, both forms: the pause cookie it reads (names
// and the tracks' state texts) is resumed into tracks, stepped and ended. Counts are capped by
// the save's size, every state text goes through the tracks' own checks.
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/storage/g_config_file.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size > 200000)
        return 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    std::srand(static_cast<unsigned>(size));
    SoundTrackMgr tracks(nullptr, nullptr);
    try {
        PersistRead(data, (bytes[0] & 1) != 0, "SoundTrackMgr",
                    [&](GPersistState& s) { SoundTrackMgr::PersistMembers(&tracks, s, 3); });
    } catch (GPersistState::X) {
    }
    tracks.OnMessage(SoundTrackMgr::kMsgLoadEnded);
    if (tracks.GetRunningTracks().size() > 64)
        return 0;
    for (int i = 0; i < 50; ++i) {
        for (const auto& track : tracks.GetRunningTracks()) {
            track->OnUpdate(i * 97);
            if (i % 5 == 0)
                track->Notify(SndTrack::kSoundEnded);
        }
        tracks.OnUpdate(i);
    }
    tracks.StopAllSoundTracks();
    return 0;
}
