#pragma once
// A control that shows a sequence on screen and advances it itself while it is visible; it
// never handles input. Its frames change its size (each frame may have its own) and invalidate
// it through the interface like any control.
#include "app/ui/anim_sequence.h"
#include "engine/core/control.h"
#include "engine/display/blit_fx.h"

#include <cstdint>
#include <memory>

class GPersistState;
class GRegion;

class AnimatedControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    AnimatedControl();
    explicit AnimatedControl(LoadPath path);
    ~AnimatedControl() override;

    // Shows a copy of the sequence (the caller keeps its own) with its top-left at the point,
    // sized to the first frame.
    virtual void SetSequence(GPoint point, const AnimSequence& sequence);
    // Whether the current frame is opaque at the screen point.
    virtual bool IsOpaqueAt(GPoint point) const;
    void OnUpdate(int time) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;

    // Saved: the sequence, its frame and clock and the blit effect (the control's place and
    // visibility are the Control's).
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<AnimSequence> mSequence;
    GBlitFx mBlitFx;
    bool mUseBlitFx = false;
    int mCurrentFrame = 0;
    std::uint32_t mNextUpdate = 0;
};
