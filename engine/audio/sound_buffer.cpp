/*
 * Turns a sound's level, type volume, master volume and optional 3D placement into one device
 * volume, and runs its fades, pauses and notifications. ApplyVolume gathers the volumes and, for
 * emulated 3D, passes them through Emulate3D, which also sets the pan. FadeStep moves the level
 * through SetLevel and tells its caller when the sound should be removed. A notification is posted
 * when it is replaced, so setting a null one is how an event gets reported.
 */
#include "engine/audio/sound_buffer.h"

#include "engine/audio/direct_sound_mgr.h"
#include "engine/audio/sound_volume.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
std::atomic<int> gSoundIdCounter{0};
} // namespace

GSoundBuffer::GSoundBuffer(int soundType, GDirectSoundMgr* manager)
    : id(++gSoundIdCounter), type(soundType), mManager(manager) {}

// Raises the counter to id but never lowers it: with the counter at 5, id 9 makes the next sound
// 10, while id 3 changes nothing. A failed exchange reloads seen, so a higher value from another
// thread ends the loop.
void GSoundBuffer::KeepIdsAbove(int id) {
    int seen = gSoundIdCounter.load();
    while (seen < id && !gSoundIdCounter.compare_exchange_weak(seen, id)) {
    }
}

void GSoundBuffer::Post(GNotification& n) {
    if (mManager)
        mManager->PostSoundNotification(n);
    n.Clear();
}

void GSoundBuffer::ApplyVolume() {
    float typeVolume = 100.0f;
    float master = 100.0f;
    if (mManager) {
        typeVolume = mManager->TypeVolume(type);
        master = mManager->masterVolume.load();
    }
    // Millibels are logarithmic, so adding the three terms multiplies the gains.
    int total =
        PercentToMillibels(level) + PercentToMillibels(typeVolume) + PercentToMillibels(master);
    if (Has(Emulated3D) && mManager) {
        const GDirectSoundMgr::ListenerSnapshot l = mManager->GetListenerSnapshot();
        total = Emulate3D(total, l.position, l.heading, l.verticalAngle);
    }
    total = total < -10000 ? -10000 : total > 0 ? 0 : total;
    SetDeviceVolume(total);
    effectiveLevel = MillibelsToPercent(total);
}

int GSoundBuffer::Emulate3D(int total, const GVector3& listenerPos, float heading, float) {
    const double dx = position.x - listenerPos.x;
    const double dy = position.y - listenerPos.y;
    const double dz = position.z - listenerPos.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The negated test also catches a NaN distance. While maxDistance is still its initial 0, an
    // emulated sound stays silent. This return leaves the pan as it was.
    if (!(d < maxDistance))
        return -10000;
    if (d > minDistance) {
        // Six decibels for every minimum distance beyond the minimum; a minimum of 0 (or
        // less) leaves nothing audible beyond it.
        int attenuation = -10000;
        // With a minimum of 10 and d of 25 the value is 1.5 * -600 - 0.5 = -900.5; the half turns
        // truncation into rounding.
        if (minDistance > 0.0f)
            attenuation = TruncateClamped((d - minDistance) / minDistance * -600.0 - 0.5, -10000);
        attenuation = attenuation < -10000 ? -10000 : attenuation > 0 ? 0 : attenuation;
        total += attenuation;
    }
    const double pi = std::numbers::pi;
    double rel = std::atan2(dx, dz) - (static_cast<double>(heading) + pi / 2);
    if (!std::isfinite(rel))
        rel = 0.0;
    rel = std::remainder(rel, 2 * pi); // into -pi..pi
    const double a = std::fabs(rel);
    // 31.830988 is 100 / pi, so a = 0 gives the right side 100, a quarter turn 50 and a half turn
    // 0.
    const float rightShare = static_cast<float>((pi - a) * 31.830988);
    const float leftShare = 100.0f - rightShare;
    int pan = 0;
    if (rightShare >= leftShare) {
        total += PercentToMillibels(rightShare);
        // A right share of 75 takes the pan from 2 * 25 = 50 percent; an even split takes it from
        // 100 percent, where the two branches meet.
        pan = -PercentToMillibels(2 * leftShare);
    } else {
        total += PercentToMillibels(leftShare);
        pan = PercentToMillibels(2 * rightShare);
    }
    SetDevicePan(pan);
    return total;
}

void GSoundBuffer::SetLevel(float value) {
    level = value;
    ApplyVolume();
}

void GSoundBuffer::SetPosition(const GVector3* p) {
    if (p)
        position = *p;
    SetDevicePosition(&position);
}

void GSoundBuffer::SetDistances(float minimum, float maximum) {
    minDistance = minimum;
    maxDistance = maximum;
    SetDeviceDistances(minimum, maximum);
}

void GSoundBuffer::SetMode3D(int mode) {
    flags &= ~(Hw3D | Emulated3D);
    if (mode == 1)
        flags |= Hw3D;
    else if (mode == 2)
        flags |= Emulated3D;
}

void GSoundBuffer::Apply3D() {
    ApplyVolume();
    flags &= ~Dirty3D;
}

bool GSoundBuffer::SetNameAndLoad(const char* fileName) {
    if (!mManager || !fileName)
        return false;
    std::strncpy(name, fileName, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    return LoadData();
}

void GSoundBuffer::SetFlag(std::uint32_t arg) {
    const std::uint32_t bit = arg == Suspended ? Suspended : Paused;
    if (flags & bit)
        return;
    // A pause replaces a suspension: the device is resumed for Suspended before it is paused for
    // Paused, so the two bits are not left set together here.
    if (bit == Paused && Has(Suspended))
        ClearFlag(Suspended);
    PauseDevice(bit);
    flags |= bit;
}

void GSoundBuffer::ClearFlag(std::uint32_t arg) {
    const std::uint32_t bit = arg == Suspended ? Suspended : Paused;
    if (!(flags & bit))
        return;
    flags &= ~bit;
    ResumeDevice(bit);
}

void GSoundBuffer::Start(const GNotification* n) {
    SetNotify(n);
    if (mManager && mManager->startPaused.load())
        SetFlag(Paused);
    else
        PlayDevice();
    flags |= Started;
}

void GSoundBuffer::Stop(bool post) {
    // Clearing first leaves the two setters below nothing to post; with post true they report the
    // fade and then the sound itself.
    if (!post) {
        ClearNotify();
        ClearFadeNotify();
    }
    SetFadeNotify(nullptr);
    SetNotify(nullptr);
    StopDevice();
    flags &= ~Started;
}

void GSoundBuffer::SetNotify(const GNotification* n) {
    if (notify.m_Target != 0)
        Post(notify);
    notify.Clear();
    if (n)
        notify = *n;
}

void GSoundBuffer::SetFadeNotify(const GNotification* n) {
    if (fadeNotify.m_Target != 0)
        Post(fadeNotify);
    fadeNotify.Clear();
    if (n)
        fadeNotify = *n;
}

void GSoundBuffer::FadeTo(float target, int durationMs, int endMode, const GNotification* n) {
    // Done before the check, so a call during a fade to stop leaves that fade running but still
    // swaps in its notification, posting the old one.
    SetFadeNotify(n);
    if (IsFadingToStop())
        return;
    if (durationMs <= 0)
        durationMs = 1;
    fadeTarget = target;
    fadeEndMode = endMode;
    // Level per millisecond: from 100 to 0 in 500 ms is -0.2, so a 20 ms step takes off 4.
    fadeRate = (target - level) / static_cast<float>(durationMs);
    SetFading(true);
}

bool GSoundBuffer::FadeStep(std::uint32_t elapsedMs) {
    if (!Has(Fading))
        return false;
    float v = static_cast<float>(elapsedMs) * fadeRate + level;
    // Clamping lands exactly on the target, which the equality test below depends on.
    if (fadeRate > 0.0f) {
        if (v > fadeTarget)
            v = fadeTarget;
    } else if (v < fadeTarget) {
        v = fadeTarget;
    }
    if (v != level)
        SetLevel(v);
    if (level == fadeTarget) {
        SetFadeNotify(nullptr);
        SetFading(false);
        if (fadeEndMode == 2)
            SetFlag(Paused);
        return fadeEndMode == 1;
    }
    return false;
}

void GSoundBuffer::SetFading(bool on) {
    if (on)
        flags |= Fading;
    else
        flags &= ~Fading;
    OnFadingChanged();
}
