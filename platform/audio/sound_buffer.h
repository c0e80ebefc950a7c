#pragma once
// A secondary sound buffer: a ring of PCM bytes the mixer plays in a loop, with a play cursor,
// volume, pan and frequency, and for a 3D buffer its position and distances. Every call may
// come from any thread; the engine never calls one buffer from two threads at once.
#include "platform/audio/audio_types.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace plat::audio {

class DeviceCore;
struct Voice;
class Buffer3D;

class SoundBuffer {
public:
    SoundBuffer(std::shared_ptr<DeviceCore> core, std::shared_ptr<Voice> voice, bool primary);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // One or two writable regions (the second when the range wraps); the ring stays locked
    // against the mixer until Unlock. DSERR_BUFFERLOST while the buffer is lost.
    std::int32_t Lock(std::uint32_t offset, std::uint32_t bytes, void** region1,
                      std::uint32_t* bytes1, void** region2, std::uint32_t* bytes2);
    std::int32_t Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2);
    std::int32_t Play(std::uint32_t flags);
    // Halts playback; the cursor stays where it is.
    std::int32_t Stop();
    // The next byte the mixer plays (block-aligned); the write cursor is one block ahead.
    std::int32_t GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
    // Rounded down to a whole block.
    std::int32_t SetCurrentPosition(std::uint32_t offset);
    std::int32_t SetVolume(std::int32_t millibels);
    std::int32_t GetVolume(std::int32_t* millibels);
    std::int32_t SetPan(std::int32_t pan);
    std::int32_t GetPan(std::int32_t* pan);
    // 100..100000 Hz, or 0 for the format's own rate.
    std::int32_t SetFrequency(std::uint32_t hz);
    std::int32_t GetFrequency(std::uint32_t* hz);
    std::int32_t GetStatus(std::uint32_t* status);
    // Makes a lost buffer usable again; its contents are silence afterwards.
    std::int32_t Restore();
    // Primary buffer only: the device's output format.
    std::int32_t SetFormat(const WaveFormat& format);
    std::int32_t GetFormat(WaveFormat* format);
    // The 3D interface of a buffer made with DSBCAPS_CTRL3D; null (and a code) otherwise.
    std::int32_t Query3D(Buffer3D** out);

    // Marks the buffer lost, as when the output device goes away.
    void MarkLost();
    std::uint32_t GetSize() const;
    bool IsPrimary() const { return mPrimary; }

private:
    friend class AudioDevice;
    std::shared_ptr<DeviceCore> mCore;
    std::shared_ptr<Voice> mVoice;
    std::unique_ptr<Buffer3D> m3D;
    bool mPrimary;
    std::atomic<bool> mLocked{false};
};

// The 3D controls of a secondary buffer (immediate settings only).
class Buffer3D {
public:
    explicit Buffer3D(std::shared_ptr<Voice> voice) : mVoice(std::move(voice)) {}
    std::int32_t SetPosition(float x, float y, float z, std::uint32_t apply);
    std::int32_t GetPosition(Vec3* position);
    std::int32_t SetMinDistance(float distance, std::uint32_t apply);
    std::int32_t SetMaxDistance(float distance, std::uint32_t apply);
    std::int32_t GetDistances(float* minimum, float* maximum);

private:
    std::shared_ptr<Voice> mVoice;
};

} // namespace plat::audio
