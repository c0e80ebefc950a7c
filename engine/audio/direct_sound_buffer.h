#pragma once
// The sound buffer over a device buffer: a looping ring of two seconds that the update thread
// keeps refilling from the sound's source, with the bookkeeping that tells how far the sound
// has played, lets a suspended sound keep its time running, and tells when it has finished.
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_source.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace plat::audio {
class AudioDevice;
class SoundBuffer;
class Buffer3D;
} // namespace plat::audio

class GDirectSoundBuffer : public GSoundBuffer {
public:
    GDirectSoundBuffer(int soundType, GDirectSoundMgr* manager, SoundDataCache* cache);
    ~GDirectSoundBuffer() override;

    void Lock() override;
    void Unlock() override;
    bool LoadData() override;
    void PlayDevice() override;
    void StopDevice() override;
    void PauseDevice(std::uint32_t bit) override;
    void ResumeDevice(std::uint32_t bit) override;
    void OnFadingChanged() override {}
    bool Service() override;
    void SetDeviceFrequency(int hz) override;
    void SetDeviceVolume(int millibels) override;
    void SetDevicePosition(const GVector3* position) override;
    void SetDevicePan(int pan) override;
    void SetDeviceDistances(float minimum, float maximum) override;
    void GetDevicePlayPosition(int& ms, int& level) override;
    bool NeedsDecoding() override;
    bool IsAudible() override;

    bool Create(plat::audio::AudioDevice* device, bool hardware);
    // A sound made but not yet started goes on from `ms` into its data (a looping one from
    // that point of its pass); false when that lies past the end of a sound that does not
    // loop.
    bool StartAt(std::uint32_t ms);
    // How far the sound has played, as far as the update thread has followed it: a sound
    // started in this frame counts 0 even where the device places its start a little ahead.
    std::uint32_t PlayedMs() const;
    bool CreateDeviceBuffer(plat::audio::AudioDevice* device, const GWaveFormat& format,
                            bool hardware);
    void Refill(std::uint32_t target);
    void FillRegion(std::uint8_t* pointer, std::uint32_t length);
    bool ReadLooping(std::uint8_t* pointer, std::uint32_t length, std::uint32_t& got);

    GSoundSource source;
    std::unique_ptr<plat::audio::SoundBuffer> dsBuffer;
    plat::audio::Buffer3D* ds3DBuffer = nullptr;
    std::uint32_t ringSize = 0;
    std::uint32_t writePos = 0;
    std::uint32_t lastPlayPos = 0;
    // 64 bits: a looping sound never wraps them and ends by itself.
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesPlayed = 0;
    std::uint32_t suspendTime = 0;

private:
    bool StreamService();
    bool SuspendedService();
    std::uint32_t Block() const;
    std::uint32_t Rate() const;
    void Check(std::int32_t result, const char* what);

    std::recursive_mutex mLock;
    bool mLockEnabled = true;
};
