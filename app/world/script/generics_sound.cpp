// Script commands on sounds and sound tracks. A sound that cannot start posts its wait at
// once (the sound manager's rule), so a waiting script never hangs on a missing file.
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"

namespace {
// Script commands give no volume or priority of their own, so PlaySound sends these with each
// effect.
constexpr float kVolume = 100.0f;
constexpr int kPriority = 10;

// The engine keeps ownership of the manager; this pointer is borrowed for the length of one
// command.
GSoundMgr* Sounds() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
}
} // namespace

int Generics::PlaySound(int preload, GNotification* notify, const char* soundName) {
    GSoundMgr* sounds = Sounds();
    if (sounds == nullptr || soundName == nullptr || *soundName == '\0')
        return 1;
    // A preload returns before the playing call, so notify is neither handed on nor posted on this
    // path.
    if (preload) {
        sounds->PreloadSound(kSoundSFX, soundName, 0, false);
        return 0;
    }
    sounds->PlaySound(kSoundSFX, soundName, kVolume, false, kPriority, notify);
    return 0;
}

// Stopping a sound that cannot be found is success, and so is a missing sound manager or a null
// name. StopAllSounds differs: it returns 1 without a manager.
int Generics::StopSound(const char* soundName) {
    GSoundMgr* sounds = Sounds();
    if (sounds == nullptr || soundName == nullptr)
        return 0;
    // The id 0 means no sound of that name was found, so there is nothing to stop.
    if (const int id = sounds->FindSoundByName(soundName); id != 0)
        sounds->StopSound(id, true);
    return 0;
}

int Generics::StopAllSounds() {
    GSoundMgr* sounds = Sounds();
    if (sounds == nullptr)
        return 1;
    sounds->StopAllSounds(true);
    return 0;
}

// The command takes no notification, so a script cannot wait on the track through it. An empty
// name is refused before either the preload or the play call.
int Generics::PlaySoundTrack(int preload, const char* soundTrackName) {
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (tracks == nullptr || soundTrackName == nullptr || *soundTrackName == '\0')
        return 1;
    if (preload)
        tracks->PreloadSoundTrack(soundTrackName);
    else
        tracks->PlaySoundTrack(soundTrackName, true);
    return 0;
}

int Generics::StopSoundTrack(GNotification* notify, const char* soundTrackName) {
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (tracks == nullptr || soundTrackName == nullptr)
        return 1;
    // The track manager takes a notification object rather than a pointer, so a call without a
    // wait passes an empty one.
    tracks->StopSoundTrack(soundTrackName,
                           notify != nullptr ? GAutoNotification(*notify) : GAutoNotification());
    return 0;
}

int Generics::StopAllSoundTracks() {
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (tracks == nullptr)
        return 1;
    tracks->StopAllSoundTracks();
    return 0;
}
