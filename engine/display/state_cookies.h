#pragma once
// Scoped engine state: each cookie records state when it is made (or as the caller changes it)
// and puts it back when it goes, so temporary viewports, cameras, render modes and sound
// switches always return to what they were. No destructor throws.
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <utility>
#include <vector>

// The camera values a view cookie keeps; the renderer's camera supplies them.
class GViewCamera {
public:
    virtual ~GViewCamera() = default;
    virtual float GetHorizontalAngle() const = 0;
    virtual float GetVerticalAngle() const = 0;
    virtual GVector3 GetTarget() const = 0;
    virtual float GetDistance() const = 0;
    // Each without recomputing; UpdateCamera recomputes once.
    virtual void SetHorizontalAngle(float) = 0;
    virtual void SetVerticalAngle(float) = 0;
    virtual void SetTarget(const GVector3&) = 0;
    virtual void SetDistance(float) = 0;
    virtual void UpdateCamera() = 0;
};

class ViewStateCookie {
public:
    // Saves viewport, projection values, light and camera (when given), then sets the
    // viewport with the saved projection values (the third replaced by `value` in the second
    // form). A rectangle that leaves the screen raises the engine's fatal error as ever.
    ViewStateCookie(const GRect& rect, bool flag, GViewCamera* camera = nullptr);
    ViewStateCookie(const GRect& rect, float value, bool flag, GViewCamera* camera = nullptr);
    // Restores everything; a saved viewport the screen no longer holds (the display was reset
    // to a smaller mode meanwhile) is cut to the screen and logged instead of raising.
    ~ViewStateCookie();
    ViewStateCookie(const ViewStateCookie&) = delete;
    ViewStateCookie& operator=(const ViewStateCookie&) = delete;

private:
    void Save(GViewCamera* camera);

    GRect mViewport;
    float mValues[3] = {};
    GVector3 mLightPos;
    float mHorizontal = 0.0f;
    float mVertical = 0.0f;
    GVector3 mTarget;
    float mDistance = 0.0f;
    bool mFlag = false;
    GViewCamera* mCamera = nullptr;
};

// Keeps a flag (the game engine's incremental-rendering switch) for the cookie's life.
class IncrementalRenderingCookie {
public:
    explicit IncrementalRenderingCookie(bool& flag) : mFlag(flag), mSaved(flag) {}
    ~IncrementalRenderingCookie() { mFlag = mSaved; }
    IncrementalRenderingCookie(const IncrementalRenderingCookie&) = delete;
    IncrementalRenderingCookie& operator=(const IncrementalRenderingCookie&) = delete;

private:
    bool& mFlag;
    bool mSaved;
};

// The sound switches a sound cookie changes: categories 1, 2, 4 and 8 are sound types, 16 is
// the sound manager's global switch. The game engine supplies it.
class GSoundCategories {
public:
    static constexpr int kGlobal = 16;
    virtual ~GSoundCategories() = default;
    virtual bool IsSoundCategoryEnabled(int category) = 0;
    virtual void EnableSoundCategories(int category, bool enabled) = 0;
    virtual void StopSoundsOfType(int category) = 0;
    virtual void StopAllSounds() = 0;
};

class SoundCategoryCookie {
public:
    explicit SoundCategoryCookie(GSoundCategories& sound) : mSound(sound) {}
    // Restores the recorded states, the last change first.
    ~SoundCategoryCookie();
    SoundCategoryCookie(const SoundCategoryCookie&) = delete;
    SoundCategoryCookie& operator=(const SoundCategoryCookie&) = delete;

    void SetEnabled(int category, bool enabled, bool stopNow);

private:
    GSoundCategories& mSound;
    std::vector<std::pair<int, bool>> mChanges;
};
