#pragma once
// The 3D listener of a device's primary buffer. Position and orientation may be deferred:
// they then take effect, together, at CommitDeferredSettings.
#include "platform/audio/audio_types.h"

#include <memory>
#include <mutex>

namespace plat::audio {

class DeviceCore;

class Listener {
public:
    explicit Listener(std::shared_ptr<DeviceCore> core);

    std::int32_t SetPosition(float x, float y, float z, std::uint32_t apply);
    std::int32_t SetOrientation(const Vec3& front, const Vec3& top, std::uint32_t apply);
    // 0..10.
    std::int32_t SetRolloffFactor(float factor, std::uint32_t apply);
    std::int32_t SetDistanceFactor(float factor, std::uint32_t apply);
    std::int32_t CommitDeferredSettings();

    // What the mixer uses now.
    Vec3 GetPosition();
    void GetOrientation(Vec3* front, Vec3* top);
    float GetRolloffFactor();
    float GetDistanceFactor();

private:
    std::shared_ptr<DeviceCore> mCore;
    std::mutex mMutex; // guards the deferred values
    bool mHasPosition = false;
    bool mHasOrientation = false;
    Vec3 mPosition;
    Vec3 mFront{0, 0, 1};
    Vec3 mTop{0, 1, 0};
};

} // namespace plat::audio
