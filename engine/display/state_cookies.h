#pragma once
// Scoped engine state: each cookie records state when it is made (or as the caller changes it)
// and puts it back when it goes, so temporary viewports, cameras, render modes and sound
// switches always return to what they were. No destructor throws.
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <string>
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

// The game engine's incremental-rendering switch. Setting it goes through the game engine, which
// tells the current scene, so the view draws the way the switch says from the next frame on.
class GIncrementalRendering {
public:
    virtual ~GIncrementalRendering() = default;
    virtual bool IsIncrementalRendering() = 0;
    virtual void SetIncrementalRendering(bool on) = 0;
};

// Keeps the incremental-rendering switch for the cookie's life: saved when made, set back
// (through the switch's setter) when destroyed.
class IncrementalRenderingCookie {
public:
    explicit IncrementalRenderingCookie(GIncrementalRendering& rendering)
        : mRendering(rendering), mSaved(rendering.IsIncrementalRendering()) {}
    ~IncrementalRenderingCookie() { mRendering.SetIncrementalRendering(mSaved); }
    IncrementalRenderingCookie(const IncrementalRenderingCookie&) = delete;
    IncrementalRenderingCookie& operator=(const IncrementalRenderingCookie&) = delete;

private:
    GIncrementalRendering& mRendering;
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

// What the visibility cookies change: models by handle, and the named models of a scene by
// scene handle. The renderer's models and scenes supply it.
class GModelVisibility {
public:
    virtual ~GModelVisibility() = default;
    virtual bool IsModelVisible(std::uint32_t model) = 0;
    virtual void SetModelVisible(std::uint32_t model, bool visible) = 0;
    // The scene shown now (0: none).
    virtual std::uint32_t GetCurrentScene() = 0;
    virtual bool IsSceneModelVisible(std::uint32_t scene, const std::string& model) = 0;
    virtual void SetSceneModelVisible(std::uint32_t scene, const std::string& model,
                                      bool visible) = 0;
};

class ModelVisCookie {
public:
    explicit ModelVisCookie(GModelVisibility& models) : mModels(models) {}
    // Puts every recorded model back, the last change first.
    ~ModelVisCookie();
    ModelVisCookie(const ModelVisCookie&) = delete;
    ModelVisCookie& operator=(const ModelVisCookie&) = delete;

    // Records and changes the visibility when forced or when it differs.
    void SetVisible(std::uint32_t model, bool visible, bool force);

private:
    GModelVisibility& mModels;
    std::vector<std::pair<std::uint32_t, bool>> mChanges;
};

// The same for the named models of the scene shown when the cookie was made; it restores that
// scene even when another is shown by then.
class SceneModelVisCookie {
public:
    explicit SceneModelVisCookie(GModelVisibility& models);
    SceneModelVisCookie(GModelVisibility& models, const std::string& model, bool visible,
                        bool force);
    ~SceneModelVisCookie();
    SceneModelVisCookie(const SceneModelVisCookie&) = delete;
    SceneModelVisCookie& operator=(const SceneModelVisCookie&) = delete;

    void SetVisible(const std::string& model, bool visible, bool force);
    std::uint32_t GetScene() const { return mScene; }

private:
    GModelVisibility& mModels;
    std::uint32_t mScene;
    std::vector<std::pair<std::string, bool>> mChanges;
};

// Model flag and change bits the shadow switch uses.
enum : std::uint32_t { kModelFlagShadow = 0x10, kModelChangedShadow = 0x2 };

// Sets or clears the shadow bit of a model's flags; when it changed, marks the model changed
// so its shadow is drawn or left out from the next draw on. True when it changed.
bool SetShadowEnabled(std::uint32_t& flags, std::uint32_t& changeFlags, bool enabled);
