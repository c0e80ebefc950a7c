#pragma once
// A control that shows a sequence on screen and advances it itself while it is visible; it
// never handles input. Built on the engine's parent control until the interface's Control
// exists: the few Control operations it needs (visibility, size, draw, invalidate) are its own
// here and become the Control's when that arrives.
#include "app/anim/anim_sequence.h"
#include "engine/core/parent_control.h"
#include "engine/display/blit_fx.h"

#include <cstdint>
#include <functional>
#include <memory>

class GRegion;

class AnimatedControl : public ParentControl {
public:
    AnimatedControl() = default;

    // Shows a copy of the sequence (the caller keeps its own) with its top-left at the point,
    // sized to the first frame.
    virtual void SetSequence(GPoint point, const AnimSequence& sequence);
    // Whether the current frame is opaque at the screen point.
    virtual bool IsOpaqueAt(GPoint point) const;
    void OnUpdate(int time) override;
    void Draw(std::uint32_t target, const GRegion& clip) const;

    // ---- of the Control ----
    void Show(bool show);
    bool IsVisible() const { return mVisible; }
    void SetSize(GSize size);
    void Invalidate() const;
    // Where invalidated areas go (the screen's dirty region); none: nothing is recorded.
    std::function<void(const GRect&)> mInvalidate;

    std::unique_ptr<AnimSequence> mSequence;
    GBlitFx mBlitFx;
    bool mUseBlitFx = false;
    int mCurrentFrame = 0;
    std::uint32_t mNextUpdate = 0;
    bool mVisible = false;
};
