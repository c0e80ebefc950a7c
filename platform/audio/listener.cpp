/*
 * Checks and stores the listener values that the mixer places 3D sounds by. An immediate call
 * writes into the core's listener under the core's mutex; a deferred position or orientation waits
 * in this object, under its own mutex, until the commit copies it over. The getters read the core,
 * so a deferred value does not show in them before the commit.
 */
#include "platform/audio/listener.h"

#include "platform/audio/device_core.h"

#include <cmath>

namespace plat::audio {

namespace {
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

Listener::Listener(std::shared_ptr<DeviceCore> core) : mCore(std::move(core)) {}

std::int32_t Listener::SetPosition(float x, float y, float z, std::uint32_t apply) {
    const Vec3 p{x, y, z};
    if (!Finite(p))
        return DSERR_INVALIDPARAM;
    // Any other value of apply takes effect at once.
    if (apply == DS3D_DEFERRED) {
        std::lock_guard<std::mutex> guard(mMutex);
        mPosition = p;
        mHasPosition = true;
        return DS_OK;
    }
    std::lock_guard<std::mutex> guard(mCore->mutex);
    mCore->listener.position = p;
    return DS_OK;
}

std::int32_t Listener::SetOrientation(const Vec3& front, const Vec3& top, std::uint32_t apply) {
    if (!Finite(front) || !Finite(top))
        return DSERR_INVALIDPARAM;
    if (apply == DS3D_DEFERRED) {
        std::lock_guard<std::mutex> guard(mMutex);
        mFront = front;
        mTop = top;
        mHasOrientation = true;
        return DS_OK;
    }
    std::lock_guard<std::mutex> guard(mCore->mutex);
    mCore->listener.front = front;
    mCore->listener.top = top;
    return DS_OK;
}

// The second argument is ignored: a rolloff or distance factor applies at once even with
// DS3D_DEFERRED.
std::int32_t Listener::SetRolloffFactor(float factor, std::uint32_t) {
    // The negated range also refuses NaN, for which both comparisons are false.
    if (!(factor >= 0.0f && factor <= 10.0f))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mCore->mutex);
    mCore->listener.rolloff = factor;
    return DS_OK;
}

std::int32_t Listener::SetDistanceFactor(float factor, std::uint32_t) {
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mCore->mutex);
    mCore->listener.distanceFactor = factor;
    return DS_OK;
}

std::int32_t Listener::CommitDeferredSettings() {
    // The core's mutex comes first, then the local one. Mixing runs under the core's mutex, so it
    // sees the new position and orientation together.
    std::lock_guard<std::mutex> core(mCore->mutex);
    std::lock_guard<std::mutex> guard(mMutex);
    // Only what was deferred since the last commit is copied; a position alone leaves the
    // orientation as it was.
    if (mHasPosition)
        mCore->listener.position = mPosition;
    if (mHasOrientation) {
        mCore->listener.front = mFront;
        mCore->listener.top = mTop;
    }
    mHasPosition = mHasOrientation = false;
    return DS_OK;
}

Vec3 Listener::GetPosition() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    return mCore->listener.position;
}

void Listener::GetOrientation(Vec3* front, Vec3* top) {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    *front = mCore->listener.front;
    *top = mCore->listener.top;
}

float Listener::GetRolloffFactor() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    return mCore->listener.rolloff;
}

float Listener::GetDistanceFactor() {
    std::lock_guard<std::mutex> guard(mCore->mutex);
    return mCore->listener.distanceFactor;
}

} // namespace plat::audio
