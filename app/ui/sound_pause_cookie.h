#pragma once
// The sound tracks a pause stopped, kept as their names and texts (the tracks' own file
// format) so that the tracks can be built again afterwards: a layer pushed over others holds
// one, and so does a save.
#include <memory>
#include <string>
#include <vector>

class GConfigFile;
class GPersistState;

class SoundTrackPauseCookie {
public:
    SoundTrackPauseCookie();
    ~SoundTrackPauseCookie();
    std::vector<std::string> pausedSndTracksNames;
    std::vector<std::unique_ptr<GConfigFile>> pausedSndTracks;
};

// The cookie's names and track texts (the manager's save cookie, the cookies of layers pushed
// over others); the prefix keeps the names of several cookies in one object apart.
bool PersistSoundTrackCookie(GPersistState& state, SoundTrackPauseCookie& cookie,
                             const char* prefix = "");
