// Scoped view and sound state.
#include "engine/display/state_cookies.h"

#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"

#include <algorithm>

// Save has to run first: the call below changes the viewport Save records and passes on the
// projection values it has just copied.
ViewStateCookie::ViewStateCookie(const GRect& rect, bool flag, GViewCamera* camera) : mFlag(flag) {
    Save(camera);
    if (Ventrix* engine = GetEngine())
        engine->SetViewportRect(rect, mValues[0], mValues[1], mValues[2], mFlag);
}

// The given value goes only to this call. mValues[2] keeps the saved one, so the destructor puts
// the earlier projection back.
ViewStateCookie::ViewStateCookie(const GRect& rect, float value, bool flag, GViewCamera* camera)
    : mFlag(flag) {
    Save(camera);
    if (Ventrix* engine = GetEngine())
        engine->SetViewportRect(rect, mValues[0], mValues[1], value, mFlag);
}

void ViewStateCookie::Save(GViewCamera* camera) {
    mCamera = camera;
    const GDisplayState& d = GetDisplayState();
    std::copy(std::begin(d.mViewValues), std::end(d.mViewValues), mValues);
    // Without an engine the viewport and light stay at their defaults, while the projection values
    // and the camera are still recorded.
    if (Ventrix* engine = GetEngine()) {
        mViewport = engine->GetViewportRect();
        mLightPos = engine->m_LightPos;
    }
    if (mCamera) {
        mHorizontal = mCamera->GetHorizontalAngle();
        mVertical = mCamera->GetVerticalAngle();
        mTarget = mCamera->GetTarget();
        mDistance = mCamera->GetDistance();
    }
}

ViewStateCookie::~ViewStateCookie() {
    // The engine is asked for again here rather than kept from construction. If there is none by
    // now, nothing is restored, the camera included.
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    try {
        GRect rect = mViewport;
        const GRect& screen = engine->m_MouseRect;
        // Each edge is clamped on its own: a saved 0,0,800,600 on a 640 x 480 screen becomes
        // 0,0,640,480. A viewport wholly to the right collapses to zero width at the screen's
        // right edge.
        const GRect cut(std::clamp(rect.left, screen.left, screen.right),
                        std::clamp(rect.top, screen.top, screen.bottom),
                        std::clamp(rect.right, screen.left, screen.right),
                        std::clamp(rect.bottom, screen.top, screen.bottom));
        if (!(cut == rect)) {
            engine->Log("Saved viewport %d,%d,%d,%d no longer fits the screen; cut to %d,%d,%d,%d",
                        rect.left, rect.top, rect.right, rect.bottom, cut.left, cut.top, cut.right,
                        cut.bottom);
            rect = cut;
        }
        engine->SetViewportRect(rect, mValues[0], mValues[1], mValues[2], mFlag);
        engine->SetLightPos(mLightPos);
        if (mCamera) {
            mCamera->SetHorizontalAngle(mHorizontal);
            mCamera->SetVerticalAngle(mVertical);
            mCamera->SetTarget(mTarget);
            mCamera->SetDistance(mDistance);
            mCamera->UpdateCamera();
        }
    } catch (...) {
        // A destructor must not throw: whatever failed has been reported on its way.
    }
}

// Undoing in reverse matters when one category was changed twice. On, then off, then on records
// (on), (off); playing them backwards sets off and then on, which ends at the first state.
SoundCategoryCookie::~SoundCategoryCookie() {
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
        mSound.EnableSoundCategories(it->first, it->second);
}

// Only a real change is recorded, so repeated calls with the same value add nothing to undo. The
// stop is separate: it happens whenever stopNow is set, even if the switch already had that value,
// and the destructor does not restart what was stopped.
void SoundCategoryCookie::SetEnabled(int category, bool enabled, bool stopNow) {
    const bool current = mSound.IsSoundCategoryEnabled(category);
    if (current != enabled) {
        mChanges.emplace_back(category, current);
        mSound.EnableSoundCategories(category, enabled);
    }
    if (stopNow) {
        if (category == GSoundCategories::kGlobal)
            mSound.StopAllSounds();
        else
            mSound.StopSoundsOfType(category);
    }
}

ModelVisCookie::~ModelVisCookie() {
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
        mModels.SetModelVisible(it->first, it->second);
}

// With force an unchanged model is set and recorded too; undoing that entry just sets the same
// value again.
void ModelVisCookie::SetVisible(std::uint32_t model, bool visible, bool force) {
    const bool current = mModels.IsModelVisible(model);
    if (!force && current == visible)
        return;
    // Recorded before the change, so if the list cannot grow the exception leaves the model as it
    // was.
    mChanges.emplace_back(model, current);
    mModels.SetModelVisible(model, visible);
}

SceneModelVisCookie::SceneModelVisCookie(GModelVisibility& models)
    : mModels(models), mScene(models.GetCurrentScene()) {}

// Delegating finishes construction before the body runs, so if SetVisible throws, the destructor
// still runs and undoes whatever was recorded.
SceneModelVisCookie::SceneModelVisCookie(GModelVisibility& models, const std::string& model,
                                         bool visible, bool force)
    : SceneModelVisCookie(models) {
    SetVisible(model, visible, force);
}

SceneModelVisCookie::~SceneModelVisCookie() {
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
        mModels.SetSceneModelVisible(mScene, it->first, it->second);
}

// Works on mScene, fixed at construction, and not on the current scene, so the records and their
// undoing refer to the same scene.
void SceneModelVisCookie::SetVisible(const std::string& model, bool visible, bool force) {
    const bool current = mModels.IsSceneModelVisible(mScene, model);
    if (!force && current == visible)
        return;
    mChanges.emplace_back(model, current);
    mModels.SetSceneModelVisible(mScene, model, visible);
}

// Flags 0x01 with enabled set become 0x11 and the change bits gain 0x2. A second identical call
// returns false and touches neither, so a change mark that was already consumed is not raised
// again.
bool SetShadowEnabled(std::uint32_t& flags, std::uint32_t& changeFlags, bool enabled) {
    const std::uint32_t next = enabled ? (flags | kModelFlagShadow) : (flags & ~kModelFlagShadow);
    if (next == flags)
        return false;
    flags = next;
    changeFlags |= kModelChangedShadow;
    return true;
}
