#pragma once
// The engine's sound service as the rest of the program sees it. The engine object holds one;
// the audio subsystem installs the maker of the real one (`SetSoundMgrMaker`), and without a
// maker the engine runs with this silent base, whose starts fail (posting their notification
// at once, so nobody waits for a sound that never plays) and whose queries give defaults.

#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::audio {
class AudioDevice;
}

// Sound types: single bits, so that masks select several.
enum GSoundType : int {
    kSoundUnknown = 0,
    kSoundSFX = 1,
    kSoundAmbient = 2,
    kSoundMusic = 4,
    kSoundDialogue = 8,
};
// In the game's category masks, the bit that stands for the whole sound system.
constexpr int kSoundSystemBit = 16;

// Selects sounds for the matching operations: (sound id, user value) -> selected. Runs while
// the playing set is walked: it must not start, stop or remove sounds.
using SoundPredicate = bool (*)(int id, long userValue);

struct SoundTypeSettings {
    bool enabled = true;
    // Level percent; read by the update thread when a fade re-applies a volume.
    std::atomic<float> volume{100.0f};

    SoundTypeSettings() = default;
    SoundTypeSettings(const SoundTypeSettings& other)
        : enabled(other.enabled), volume(other.volume.load()) {}
    SoundTypeSettings& operator=(const SoundTypeSettings& other) {
        enabled = other.enabled;
        volume = other.volume.load();
        return *this;
    }
};

class GSoundMgr {
public:
    // "GSoundMgr", version 2, no factory: the rolloff, the listener and the sounds playing
    // are saved; loading them puts the listener back and brings the sounds back where they
    // were (defined with the audio subsystem). Version 1 saves hold no sounds.
    static GRuntimeClass sRuntimeClass;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // A playing sound as a save holds it: enough to go on from where it was, under its own
    // id, so that whoever played it (a sound track) finds it again after the load.
    struct SavedSound {
        int id = 0;
        std::string name;
        int type = 0;
        // How far it has played; a looping sound counts its passes too.
        int positionMs = 0;
        bool paused = false;
        bool loop = false;
        // Its own level in percent (before its type's and the master's).
        float level = 100.0f;
        int priority = 0;
        bool is3D = false;
        GVector3 position{};
        float minDistance = 0.0f;
        float maxDistance = 0.0f;

        bool Persist(GPersistState& state, const char* name);
    };
    // The sounds playing now, paused ones included; a sound fading out to its stop is left
    // out, as it is gone a moment later.
    virtual std::vector<SavedSound> SaveSounds() { return {}; }
    // A load replaces the game: its sounds stop without telling anyone (their listeners go
    // with it), and the saved ones come back paused at their places, each under its saved
    // id, held until their owners resume them.
    virtual void RestoreSounds(const std::vector<SavedSound>&) {}
    // The load has ended: a sound brought back that no owner resumed stops, since nobody
    // would hear of its end and nothing would ever resume it.
    virtual void DropUnclaimedSounds() {}

    GSoundMgr() { typeSettings[kSoundUnknown] = SoundTypeSettings(); }
    virtual ~GSoundMgr() = default;
    GSoundMgr(const GSoundMgr&) = delete;
    GSoundMgr& operator=(const GSoundMgr&) = delete;

    // Once per frame, after the animations (the manager's Tick).
    virtual void Update() {}
    // Before deletion, at engine shut-down.
    virtual void Shutdown() {}

    // What a pause needs: the ids of the sounds playing now (paused ones included), their
    // paused state, and pausing, stopping (notifications posted) and resuming one of them.
    virtual std::vector<int> GetPlayingSounds() { return {}; }
    virtual bool IsSoundPaused(int) { return false; }
    virtual void PauseSound(int) {}
    virtual void StopSound(int id) { StopSound(id, true); }
    virtual void ResumeSound(int) {}

    // ---- device and settings ----
    virtual bool Open() { return false; }
    // The open sound device, which also mixes streams beside the sounds (movie sound); null
    // while none is open.
    virtual plat::audio::AudioDevice* GetAudioDevice() { return nullptr; }
    virtual void SetDataRate(int hz) {
        dataRate = hz == 44100 ? 44100 : hz == 11025 ? 11025 : 22050;
    }
    virtual void SetIdle(bool) {}
    virtual void SetSoundEnabled(bool on) { soundEnabled = on; }
    virtual void SetMasterVolume(float level) { masterVolume = level; }
    virtual void SetServiceInterval(int) {}
    virtual void SetRolloff(float factor) { soundRolloff = factor; }
    virtual void SetListener(const GVector3& position, float heading, float verticalAngle) {
        listenerPos = position;
        listenerHeading = heading;
        listenerHeadingVertAngle = verticalAngle;
    }
    virtual void SetMaxSounds(int count) { maxSounds = count; }
    virtual void SetTypeEnabled(int type, bool on) { typeSettings[type].enabled = on; }
    virtual void SetTypeVolume(int type, float level) { typeSettings[type].volume = level; }

    // ---- starting sounds (loudness 0..100); 0 when the sound cannot start ----
    virtual int PlaySound(int, const char*, float, bool, int, const GNotification* notify) {
        PostAtOnce(notify);
        return 0;
    }
    virtual int PlaySound3D(int, const char*, float, bool, int, const GVector3*, float, float,
                            const GNotification* notify) {
        PostAtOnce(notify);
        return 0;
    }
    virtual void PreloadSound(int, const char*, int, bool) {}

    // ---- one sound by id; an unknown id does nothing and gives the default ----
    virtual void StopSound(int, bool) {}
    virtual void FadeSound(int, float, int, int, const GNotification*) {}
    virtual void SetSoundVolume(int, float) {}
    virtual float GetSoundVolume(int) { return 0.0f; }
    virtual void SetSoundPosition(int, const GVector3*) {}
    virtual const GVector3* GetSoundPosition(int) { return &kOrigin; }
    virtual void SetSoundFrequency(int, int) {}
    virtual bool IsSoundStarted(int) { return false; }
    virtual bool IsPlaying(int) { return false; }
    virtual bool HasSound(int) { return false; }
    virtual int GetSoundType(int) { return -1; }
    virtual void GetPlayPosition(int, int& ms, int& level) { ms = level = 0; }
    virtual void SetSoundNotification(int, const GNotification*) {}
    virtual void SetSoundFadeNotification(int, const GNotification*) {}

    // ---- several sounds ----
    virtual int FindSoundByName(const char*) { return 0; }
    virtual void StopAllSounds(bool) {}
    virtual void PauseAllSounds() {}
    virtual void ResumeAllSounds() {}
    virtual void StopType(int) {}
    virtual void FadeOutMatching(SoundPredicate, long, int) {}
    virtual void PauseMatching(SoundPredicate, long) {}
    virtual void StopMatching(SoundPredicate, long, bool) {}
    virtual void PurgeSoundData() {}
    // Other names callers use for the same operations.
    void PauseSoundsIf(SoundPredicate p, long v) { PauseMatching(p, v); }
    void StopSoundsIf(SoundPredicate p, long v, bool post) { StopMatching(p, v, post); }
    void StopSoundsOfType(int type) { StopType(type); }

    bool deviceOpen = false;
    int openAttempts = 0;
    int dataRate = 44100;
    float soundRolloff = 3.0f;
    GVector3 listenerPos{};
    float listenerHeading = 0.0f;
    float listenerHeadingVertAngle = 0.0f;
    std::atomic<int> maxSounds{16}; // read by the update thread
    int freeHw3DVoices = 0;
    // Written by the game while a change of location runs: sounds that start meanwhile wait.
    std::atomic<bool> startPaused{false};
    bool soundEnabled = true;
    std::atomic<float> masterVolume{100.0f};
    // Entries are made at start-up, before any sound plays; later writes change values only.
    std::map<int, SoundTypeSettings> typeSettings;

    // True once a sound output exists (movies check it before playing their own sound).
    bool mRunning = false;
    int mCaptionThreshold = 0;

protected:
    static void PostAtOnce(const GNotification* notify) {
        if (notify) {
            GNotification copy = *notify;
            copy.Send();
        }
    }
    static inline const GVector3 kOrigin{};
};

using GSoundMgrMaker = std::unique_ptr<GSoundMgr> (*)();
// The maker the engine object uses at start-up; null (the default) gives the silent base.
inline GSoundMgrMaker& SoundMgrMakerSlot() {
    static GSoundMgrMaker maker = nullptr;
    return maker;
}
inline void SetSoundMgrMaker(GSoundMgrMaker maker) {
    SoundMgrMakerSlot() = maker;
}
