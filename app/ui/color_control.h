#pragma once
// A rectangle filled with one colour, opaque or blended.
#include "engine/core/control.h"

class GPersistState;

class ColorControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    // The colour is 0x00BBGGRR.
    ColorControl(const GRect& rect, std::uint32_t color, float opacity);
    explicit ColorControl(LoadPath path);
    ~ColorControl() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Draw(std::uint32_t target, const GRegion* clip) override;
    std::uint32_t GetColor() const { return mColor; }
    float GetOpacity() const { return mOpacity; }

    std::uint32_t mColor = 0;
    float mOpacity = 1.0f;
};
