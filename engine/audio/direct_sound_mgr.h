#pragma once
// The sound manager over the sound device: opens the device with its primary buffer and
// listener, makes a device buffer for every sound, hands out hardware 3D voices and runs the
// update thread. It holds the playing set and the sound-data cache.
#include "engine/audio/sound_channel_set.h"
#include "engine/audio/sound_data.h"
#include "engine/audio/sound_update_thread.h"
#include "engine/core/sound_services.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class GSoundBuffer;

namespace plat::audio {
class AudioDevice;
class SoundBuffer;
class Listener;
} // namespace plat::audio

class GDirectSoundMgr : public GSoundMgr {
public:
    GDirectSoundMgr();
    ~GDirectSoundMgr() override;

    // The manager of the run (set by the constructor, cleared by the destructor).
    static GDirectSoundMgr* Instance();

    // ---- the device side ----
    virtual bool OpenDevice();
    // `loop` is known before the ring is first filled, so a short looping sound fills it with
    // repeated copies instead of one copy and silence.
    virtual GSoundBuffer* CreateBuffer(int type, const char* fileName, bool is3D,
                                       bool loop = false);
    virtual void Commit3D();
    virtual void LoadSoundData(const char* fileName, int reserved, bool decode);

    // ---- GSoundMgr ----
    void Update() override { Tick(); }
    virtual void Tick();
    void Shutdown() override;
    std::vector<int> GetPlayingSounds() override;
    std::vector<SavedSound> SaveSounds() override;
    void RestoreSounds(const std::vector<SavedSound>& saved) override;
    void DropUnclaimedSounds() override;
    bool Open() override;
    void SetIdle(bool on) override;
    virtual void ServiceSounds();
    virtual void StepFades(std::uint32_t elapsedMs);
    virtual void LimitVoices();
    void SetSoundEnabled(bool on) override;
    void SetMasterVolume(float level) override;
    void SetServiceInterval(int ms) override;
    void SetRolloff(float factor) override;
    void SetListener(const GVector3& position, float heading, float verticalAngle) override;
    void SetTypeEnabled(int type, bool on) override;
    void SetTypeVolume(int type, float level) override;

    int PlaySound(int type, const char* fileName, float loudness, bool loop, int priority,
                  const GNotification* notify) override;
    int PlaySound3D(int type, const char* fileName, float loudness, bool loop, int priority,
                    const GVector3* position, float minDistance, float maxDistance,
                    const GNotification* notify) override;
    int Play(int type, const char* fileName, float loudness, bool loop, int priority,
             const GNotification* notify, bool is3D, const GVector3* position, float minDistance,
             float maxDistance);
    void PreloadSound(int type, const char* fileName, int reserved, bool decode) override;

    using GSoundMgr::StopSound;
    void StopSound(int id, bool post) override;
    void FadeSound(int id, float loudness, int durationMs, int endMode,
                   const GNotification* notify) override;
    void PauseSound(int id) override;
    void ResumeSound(int id) override;
    void SetSoundVolume(int id, float loudness) override;
    float GetSoundVolume(int id) override;
    void SetSoundPosition(int id, const GVector3* position) override;
    const GVector3* GetSoundPosition(int id) override;
    void SetSoundFrequency(int id, int hz) override;
    bool IsSoundPaused(int id) override;
    bool IsSoundStarted(int id) override;
    bool IsPlaying(int id) override;
    bool HasSound(int id) override;
    int GetSoundType(int id) override;
    void GetPlayPosition(int id, int& ms, int& level) override;
    void SetSoundNotification(int id, const GNotification* notify) override;
    void SetSoundFadeNotification(int id, const GNotification* notify) override;

    int FindSoundByName(const char* name) override;
    void StopAllSounds(bool post) override;
    void PauseAllSounds() override;
    void ResumeAllSounds() override;
    void StopType(int type) override;
    void FadeOutMatching(SoundPredicate predicate, long userValue, int durationMs) override;
    void PauseMatching(SoundPredicate predicate, long userValue) override;
    void StopMatching(SoundPredicate predicate, long userValue, bool post) override;
    void PurgeSoundData() override;

    // Appends ".wav" to a name without '.'; empty when the result is longer than a sound's
    // name may be (the cache keeps 30 characters, and two sounds would share one entry).
    static std::string MakeSoundFileName(const char* name);

    // ---- for sounds and the update thread ----
    struct ListenerSnapshot {
        GVector3 position;
        float heading;
        float verticalAngle;
    };
    ListenerSnapshot GetListenerSnapshot();
    float TypeVolume(int type);
    // Posts at once on the main thread; from another thread the notification waits for the
    // next Tick, which posts it on the main thread (the engine's queue is the main thread's).
    void PostSoundNotification(const GNotification& n);
    void CheckResult(std::int32_t result, const char* what);
    std::uint32_t RealTime();
    // Milliseconds between the sound output's requests for frames (0: it mixes on demand).
    std::uint32_t OutputPeriod() const;
    std::uint32_t GameTime();

    plat::audio::AudioDevice* GetDevice() { return device.get(); }
    plat::audio::AudioDevice* GetAudioDevice() override { return device.get(); }
    GSoundChannelSet& GetPlayingSet() { return *playingSet; }
    SoundDataCache& GetCache() { return *cache; }
    GSoundUpdateThread& GetUpdateThread() { return updateThread; }

    std::unique_ptr<plat::audio::AudioDevice> device;
    std::unique_ptr<plat::audio::SoundBuffer> primaryBuffer;
    plat::audio::Listener* listener = nullptr;
    GSoundUpdateThread updateThread;

private:
    void ReleaseDevice();
    void FlushOutbox();
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }

    std::unique_ptr<GSoundChannelSet> playingSet;
    std::unique_ptr<SoundDataCache> cache;
    std::mutex mListenerMutex;
    std::mutex mOutboxMutex;
    std::vector<GNotification> mOutbox;
    std::thread::id mMainThread;
    bool mShutDown = false;
    // Sounds a load brought back, paused until their owners resume them.
    std::vector<int> mHeld;
};

// The settings the sound output starts with ("Sound Data Rate" and "Sound Max").
struct GSoundStartup {
    int dataRate = 44100;
    int maxSounds = 16;
};

// Installs the maker the engine object uses, so the engine runs with this manager. A start-up
// sound (may be null) is played once the file manager is there, at the first frame. The
// settings are read when the manager is made (the defaults without a reader).
void InstallSoundService(const char* startupSound = nullptr,
                         GSoundStartup (*readSettings)() = nullptr);
