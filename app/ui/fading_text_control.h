#pragma once
// Text over a coloured background that can fade away over a time and then tell someone.
#include "app/ui/text_control.h"
#include "engine/core/notify.h"
#include "engine/display/blit_fx.h"

class GPersistState;

class FadingTextControl : public TextControl {
    G_DECLARE_RUNTIME_CLASS()
    FadingTextControl();
    explicit FadingTextControl(const GRect& rect);
    explicit FadingTextControl(LoadPath path);
    ~FadingTextControl() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void StartFade(unsigned time, const GNotification* notify);
    void StopFade();
    // The background is 0x00BBGGRR.
    void SetBackground(std::uint32_t color, float opacity) {
        mBackColor = color & 0xFFFFFF;
        mBackOpacity = opacity;
    }

    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnUpdate(int time) override;

    GBlitFx mBlitFx;
    unsigned mFadeTime = 0;
    unsigned mTimeLeft = 0;
    unsigned mLastUpdate = 0;
    GNotification mNotify;
    std::uint32_t mBackColor = 0;
    float mBackOpacity = 0.0f;
};
