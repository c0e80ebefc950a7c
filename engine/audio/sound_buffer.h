#pragma once
// One playing sound: its id, name, type, state flags, own level and the device volume that
// follows from it, a running fade, its 3D position and distances, its voice-limit priority and
// its two notifications. The device side (GDirectSoundBuffer) implements the pure operations.
// Whoever reads or changes a sound's state holds its lock.
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

#include <cstdint>

class GDirectSoundMgr;

class GSoundBuffer {
public:
    enum Flag : std::uint32_t {
        Loop = 1,
        Hw3D = 2,
        Emulated3D = 4,
        Fading = 8,
        Paused = 16,
        Suspended = 32,
        Dirty3D = 64,
        Started = 128,
        SourceEnded = 256,
    };

    GSoundBuffer(int soundType, GDirectSoundMgr* manager);
    virtual ~GSoundBuffer() = default;
    GSoundBuffer(const GSoundBuffer&) = delete;
    GSoundBuffer& operator=(const GSoundBuffer&) = delete;

    virtual void ApplyVolume();
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool LoadData() = 0;
    virtual void PlayDevice() = 0;
    virtual void StopDevice() = 0;
    virtual void PauseDevice(std::uint32_t bit) = 0;
    virtual void ResumeDevice(std::uint32_t bit) = 0;
    virtual void OnFadingChanged() = 0;
    // Keeps the device fed; true when the sound has finished.
    virtual bool Service() = 0;
    virtual void SetDeviceFrequency(int) {}
    virtual void SetDeviceVolume(int millibels) = 0;
    virtual void SetDevicePosition(const GVector3* position) = 0;
    virtual void SetDevicePan(int pan) = 0;
    virtual void SetDeviceDistances(float minimum, float maximum) = 0;
    virtual void GetDevicePlayPosition(int& ms, int& level) = 0;
    // True when the data is decoded while it plays.
    virtual bool NeedsDecoding() = 0;
    virtual void GetPlayPosition(int& ms, int& level) { GetDevicePlayPosition(ms, level); }
    // True while the sound has not finished: started and its data not yet played out.
    virtual bool IsAudible() { return true; }

    void SetLevel(float level);
    void SetPosition(const GVector3* position);
    void SetFrequency(int hz) { SetDeviceFrequency(hz); }
    void SetDistances(float minimum, float maximum);
    void SetMode3D(int mode);
    void Apply3D();
    bool SetNameAndLoad(const char* fileName);
    void SetFlag(std::uint32_t bit);
    void ClearFlag(std::uint32_t bit);
    void Start(const GNotification* notify);
    void Stop(bool post);
    void SetNotify(const GNotification* notify);
    void SetFadeNotify(const GNotification* notify);
    void ClearNotify() { notify.Clear(); }
    void ClearFadeNotify() { fadeNotify.Clear(); }
    void FadeTo(float target, int durationMs, int endMode, const GNotification* notify);
    bool FadeStep(std::uint32_t elapsedMs);
    bool IsFadingToStop() const { return (flags & Fading) && fadeEndMode == 1; }
    void SetFading(bool on);
    int Emulate3D(int total, const GVector3& listenerPos, float heading, float verticalAngle);

    bool Has(std::uint32_t bit) const { return (flags & bit) != 0; }
    // A sound brought back by a load keeps its saved id: the ids handed out after it must
    // not meet it.
    static void KeepIdsAbove(int id);

    int id;
    char name[32] = {};
    int type;
    std::uint32_t flags = 0;
    float level = 100.0f;
    float effectiveLevel = 100.0f;
    float fadeTarget = 0.0f;
    float fadeRate = 0.0f;
    GVector3 position{};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    int priority = 0;
    int fadeEndMode = 0;
    GNotification notify;
    GNotification fadeNotify;

protected:
    void Post(GNotification& n);
    GDirectSoundMgr* mManager;
};

// Keeps one sound locked while it holds it.
class SoundHolder {
public:
    SoundHolder() = default;
    explicit SoundHolder(GSoundBuffer* sound) { Take(sound); }
    ~SoundHolder() { Release(); }
    SoundHolder(const SoundHolder&) = delete;
    SoundHolder& operator=(const SoundHolder&) = delete;

    void Take(GSoundBuffer* sound) {
        Release();
        mSound = sound;
        if (mSound)
            mSound->Lock();
    }
    // Takes a sound that is already locked (a new one from CreateBuffer).
    void Adopt(GSoundBuffer* sound) {
        Release();
        mSound = sound;
    }
    void Release() {
        if (mSound)
            mSound->Unlock();
        mSound = nullptr;
    }
    GSoundBuffer* Get() const { return mSound; }
    GSoundBuffer* operator->() const { return mSound; }
    explicit operator bool() const { return mSound != nullptr; }

private:
    GSoundBuffer* mSound = nullptr;
};
