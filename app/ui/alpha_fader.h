#pragma once
// Fades a control in and out through the blend its owner draws it with. A fade reversed
// halfway continues from the opacity it had reached.
#include "engine/core/runtime_class.h"
#include "engine/display/blit_fx.h"

class GPersistState;

class Control;

class AlphaFader {
    G_DECLARE_RUNTIME_CLASS()
    enum State : int { kHidden = 0, kHiding = 1, kShowing = 2, kShown = 3 };

    AlphaFader();
    ~AlphaFader();
    static bool PersistMembers(void* object, GPersistState& state, int version);
    AlphaFader(const AlphaFader&) = delete;
    AlphaFader& operator=(const AlphaFader&) = delete;

    void SetControl(Control* control);
    void Setup(const GBlitFx& fx, unsigned hideTime, unsigned showTime);
    void Show(bool atOnce);
    void Hide(bool atOnce);
    void Update(unsigned now);
    void Finish();
    // The time base the fades run on.
    unsigned Now() const;
    const GBlitFx& GetBlitFx() const { return mBlitFx; }

    Control* mControl = nullptr;
    bool mUseSystemTime = false;
    float mMaxOpacity = 1.0f;
    float mMinOpacity = 0.0f;
    unsigned mHideTime = 1000;
    unsigned mShowTime = 500;
    int mState = kShown;
    GBlitFx mBlitFx;
    unsigned mStartTime = 0;

private:
    void SetOpacity(float x);
    // The start that makes a fade of `length` continue a reversed one of `otherLength`.
    unsigned ShiftedStart(unsigned now, unsigned otherLength, unsigned length) const;
};
