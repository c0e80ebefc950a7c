/*
 * Runs a fade as a small state machine and writes the current opacity into the blend record that
 * drawing reads through GetBlitFx. Setup sets the limits and lengths, Show and Hide start or
 * reverse a fade, and Update has to be called with times from the same clock as Now until Finish
 * settles the state. Progress is kept only as a start time, so a fade is reversed by moving that
 * start.
 */
#include "app/ui/alpha_fader.h"

#include "engine/core/control.h"
#include "engine/core/game_clock.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <cstdint>

GRuntimeClass AlphaFader::sRuntimeClass("AlphaFader", 1, sizeof(AlphaFader),
                                        GRuntimeClass::kDefaultOrder, nullptr,
                                        &AlphaFader::PersistMembers, nullptr, 0, nullptr);

AlphaFader::AlphaFader() {
    sRuntimeClass.AddInstance(this);
}

AlphaFader::~AlphaFader() {
    sRuntimeClass.RemoveInstance(this);
}

unsigned AlphaFader::Now() const {
    return static_cast<unsigned>(mUseSystemTime ? EngineRealTime() : EngineTime());
}

void AlphaFader::SetControl(Control* control) {
    mControl = control;
    mState = control != nullptr && control->IsVisible() ? kShown : kHidden;
}

void AlphaFader::Setup(const GBlitFx& fx, unsigned hideTime, unsigned showTime) {
    // Ends a running fade under the old limits, so the state and the control's visibility are
    // settled before the new ones apply.
    Finish();
    mBlitFx = fx;
    mBlitFx.mFunction = kBlitAdd;
    mMaxOpacity = fx.mSrcOpacity;
    mMinOpacity = fx.mDstOpacity;
    mHideTime = hideTime;
    mShowTime = showTime;
}

// Moves the start back by the share of the old fade that was left. Hiding for 250 of 1000 leaves
// 0.75, so a show of length 500 starts at now - 375 and stands at 375/500, the same 0.75.
unsigned AlphaFader::ShiftedStart(unsigned now, unsigned otherLength, unsigned length) const {
    const std::int32_t elapsed = static_cast<std::int32_t>(now - mStartTime);
    if (elapsed <= 0 || otherLength == 0)
        return now;
    const double left = 1.0 - std::min(1.0, static_cast<double>(elapsed) / otherLength);
    return now - static_cast<unsigned>(left * length);
}

void AlphaFader::Show(bool atOnce) {
    if (atOnce) {
        mState = kShown;
        SetOpacity(mMaxOpacity);
        if (mControl != nullptr)
            mControl->Show(true);
        return;
    }
    // A repeated call must not restart a fade that is already under way.
    if (mState == kShowing || mState == kShown)
        return;
    const unsigned now = Now();
    mStartTime = mState == kHiding ? ShiftedStart(now, mHideTime, mShowTime) : now;
    if (mControl != nullptr)
        mControl->Show(true);
    mState = kShowing;
    Update(now);
}

void AlphaFader::Hide(bool atOnce) {
    if (atOnce) {
        mState = kHidden;
        SetOpacity(0.0f);
        if (mControl != nullptr)
            mControl->Show(false);
        return;
    }
    if (mState == kHidden || mState == kHiding)
        return;
    const unsigned now = Now();
    mStartTime = mState == kShowing ? ShiftedStart(now, mShowTime, mHideTime) : now;
    mState = kHiding;
    Update(now);
}

void AlphaFader::Update(unsigned now) {
    if (mState != kHiding && mState != kShowing)
        return;
    const unsigned length = mState == kHiding ? mHideTime : mShowTime;
    // The unsigned difference read as signed stays right when the clock wraps, and is negative for
    // a start still ahead.
    const std::int32_t elapsed = static_cast<std::int32_t>(now - mStartTime);
    // A fade of no length is over as soon as it starts.
    if (length == 0 || elapsed >= static_cast<std::int64_t>(length)) {
        Finish();
        return;
    }
    const float part = static_cast<float>(std::max(elapsed, 0)) / static_cast<float>(length);
    SetOpacity((mState == kHiding ? 1.0f - part : part) * mMaxOpacity);
}

void AlphaFader::SetOpacity(float x) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    x = std::clamp(x, 0.0f, std::max(mMaxOpacity, 0.0f));
    mBlitFx.mSrcOpacity = x;
    // Without an alpha channel the destination's weight falls as x rises: with a maximum of 1 and
    // a minimum of 0.25, x = 0.5 gives 0.875.
    if (mBlitFx.mAlphaChannel != 0)
        mBlitFx.mDstOpacity = mMinOpacity;
    else
        mBlitFx.mDstOpacity = 1.0f - (mMaxOpacity > 0.0f ? x / mMaxOpacity : 0.0f) * mMinOpacity;
    if (mControl != nullptr)
        mControl->Invalidate();
}

void AlphaFader::Finish() {
    if (mState == kHiding) {
        SetOpacity(0.0f);
        if (mControl != nullptr)
            mControl->Show(false);
        mState = kHidden;
    } else if (mState == kShowing) {
        SetOpacity(mMaxOpacity);
        mState = kShown;
    }
}

bool AlphaFader::PersistMembers(void* object, GPersistState& s, int) {
    auto* f = static_cast<AlphaFader*>(object);
    bool ok = PersistPointer(s, "mControl", f->mControl);
    // Read before the start time, because it selects the clock that the start is counted from.
    ok = PersistBool(s, "mUseSystemTime", f->mUseSystemTime, false) && ok;
    ok = PersistFloat(s, "mMaxOpacity", f->mMaxOpacity, 1.0f) && ok;
    ok = PersistFloat(s, "mMinOpacity", f->mMinOpacity, 0.0f) && ok;
    ok = PersistUInt(s, "mHideTime", f->mHideTime, 1000) && ok;
    ok = PersistUInt(s, "mShowTime", f->mShowTime, 500) && ok;
    ok = PersistInt(s, "mState", f->mState, kShown) && ok;
    ok = PersistBlitFx(s, "mBlitFx", f->mBlitFx, GBlitFx{}) && ok;
    // The real clock does not stand still between a save and its load (nor start from the same
    // point in another run): a fade on it keeps its start counted from the moment of the save,
    // and goes on from the moment of the load where it stood.
    const unsigned now = f->mUseSystemTime ? f->Now() : 0;
    // Saved at 10000 with a start of 9800, this wraps to -200; loaded at 500 it gives 300, again
    // 200 elapsed.
    unsigned start = f->mStartTime - now;
    ok = PersistUInt(s, "mStartTime", start, 0) && ok;
    if (!s.IsSaving())
        f->mStartTime = start + now;
    if (!s.IsSaving() && (f->mState < kHidden || f->mState > kShown))
        f->mState = kShown;
    return ok;
}
