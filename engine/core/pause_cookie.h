#pragma once

#include "engine/core/runtime_class.h"

#include <cstdint>
#include <vector>

// Remembers what one pause stopped, so that exactly those animations and sounds, and
// nothing that was paused already or started since, are restarted when the pause ends.
// Derived cookies pause only part of what plays.
class GPauseCookie {
    G_DECLARE_RUNTIME_CLASS()
    GPauseCookie();
    virtual ~GPauseCookie();
    GPauseCookie(const GPauseCookie&) = delete;
    GPauseCookie& operator=(const GPauseCookie&) = delete;

    virtual bool ShouldPauseAnimation(std::uint32_t handle);
    virtual bool ShouldPauseSound(int soundId);
    virtual bool ShouldResumeAnimation(std::uint32_t handle);
    virtual bool ShouldResumeSound(int soundId);

    static bool PersistMembers(void* object, GPersistState& state, int flags);

    bool mStopInstead = false;
    std::vector<int> mSounds;          // not persisted
    std::vector<std::uint32_t> mAnims; // animation handles
};

// An empty persistent class of the same family.
class GCacheCookie {
    G_DECLARE_RUNTIME_CLASS()
    GCacheCookie();
    virtual ~GCacheCookie();

    static bool PersistMembers(void* object, GPersistState& state, int flags);
};

// Undoes a FreezeTime of the engine; pausing code freezes and later calls this.
void ThawEngineTime();
