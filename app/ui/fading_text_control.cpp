/*
 * Draws text over a filled background and fades both out by the share of time left. StartFade
 * records the time and the notification; OnUpdate uses its first call to start the clock and later
 * ones as steps, until the time is used up and the notification is posted. A zero mFadeTime means
 * no fade is running. While one runs, mBackOpacity holds the already faded value, so a step or
 * StopFade first divides out mBlitFx.mSrcOpacity to get the full opacity back.
 */
#include "app/ui/fading_text_control.h"

#include "app/ui/ui_paint.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kFadingTextControlBases[] = {&TextControl::sRuntimeClass};
void* MakeFadingTextControl() {
    return new FadingTextControl(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass FadingTextControl::sRuntimeClass("FadingTextControl", 1, sizeof(FadingTextControl),
                                               GRuntimeClass::kDefaultOrder, &MakeFadingTextControl,
                                               &FadingTextControl::PersistMembers, nullptr, 1,
                                               kFadingTextControlBases,
                                               &DeleteInstance<FadingTextControl>);

FadingTextControl::FadingTextControl() {
    sRuntimeClass.AddInstance(this);
}

FadingTextControl::FadingTextControl(const GRect& rect) : TextControl(rect) {
    sRuntimeClass.AddInstance(this);
}

FadingTextControl::FadingTextControl(LoadPath path) : TextControl(path) {
    sRuntimeClass.AddInstance(this);
}

FadingTextControl::~FadingTextControl() {
    sRuntimeClass.RemoveInstance(this);
}

void FadingTextControl::StartFade(unsigned time, const GNotification* notify) {
    mFadeTime = mTimeLeft = time;
    if (notify != nullptr)
        mNotify = *notify;
    else
        mNotify.Clear();
    mBlitFx.mFunction = kBlitAdd;
    mBlitFx.mSrcOpacity = 1.0f;
    mBlitFx.mDstOpacity = 0.0f;
}

void FadingTextControl::StopFade() {
    // Gives the background back its full opacity. After a finished fade the source opacity is 0:
    // the test avoids dividing by it, and the background stays at 0.
    if (mBlitFx.mSrcOpacity > 0.0f)
        mBackOpacity /= mBlitFx.mSrcOpacity;
    mTimeLeft = mLastUpdate = mFadeTime = 0;
    mBlitFx.mFunction = kBlitNone;
    mBlitFx.mSrcOpacity = mBlitFx.mDstOpacity = 1.0f;
}

void FadingTextControl::OnUpdate(int time) {
    if (mFadeTime == 0)
        return;
    const unsigned now = static_cast<unsigned>(time);
    if (mLastUpdate == 0) {
        mLastUpdate = now;
        return;
    }
    // Unsigned subtraction keeps the elapsed time right even when the clock wraps past zero
    // between two updates.
    const unsigned elapsed = now - mLastUpdate;
    if (elapsed >= mTimeLeft) {
        mTimeLeft = mLastUpdate = mFadeTime = 0;
        mBackOpacity = 0.0f;
        mBlitFx.mSrcOpacity = 0.0f;
        mBlitFx.mDstOpacity = 1.0f;
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(mNotify);
    } else {
        // With a fade of 1000 and a background of 0.8, 250 elapsed gives s = 0.75 and stores 0.6.
        // At the next 250, 0.6 / 0.75 restores 0.8, which times 0.5 stores 0.4. Without the
        // division the steps would multiply up and the background would fade faster than the text.
        if (mBlitFx.mSrcOpacity > 0.0f)
            mBackOpacity /= mBlitFx.mSrcOpacity;
        mTimeLeft -= elapsed;
        const float s = static_cast<float>(mTimeLeft) / static_cast<float>(mFadeTime);
        mBlitFx.mSrcOpacity = s;
        mBlitFx.mDstOpacity = 1.0f - s;
        mBackOpacity *= s;
        mLastUpdate = now;
    }
    AutoInvalidate();
}

void FadingTextControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    const int count = VisibleCount();
    if (count <= 0)
        return;
    Font* font = GetFont();
    for (const GRect& r : ClipRects(clip, mRect)) {
        FillColor(target, mBackColor, r, mBackOpacity);
        font->DrawText(target, GPoint(mRect.left + mBorderWidth, mRect.top), kCenterAbsoluteTop,
                       mText.c_str(), count, &r, &mBlitFx);
    }
}

bool FadingTextControl::PersistMembers(void* object, GPersistState& s, int version) {
    auto* c = static_cast<FadingTextControl*>(object);
    // Saves of version 2 named the fade's members after the fields; the same values in the
    // same order.
    const bool fieldNames = !s.IsSaving() && version == 2;
    bool ok = PersistBlitFx(s, fieldNames ? "mBlitFx" : "blitFx", c->mBlitFx, GBlitFx{});
    ok = PersistUInt(s, fieldNames ? "mFadeTime" : "fadeTime", c->mFadeTime, 0) && ok;
    ok = PersistUInt(s, fieldNames ? "mTimeLeft" : "timeLeft", c->mTimeLeft, 0) && ok;
    ok = PersistUInt(s, fieldNames ? "mLastUpdate" : "lastUpdate", c->mLastUpdate, 0) && ok;
    ok = c->mNotify.Persist(s, "mNotify") && ok;
    ok = PersistHexInt(s, "mBackColor", c->mBackColor, 0) && ok;
    ok = PersistFloat(s, "mBackOpacity", c->mBackOpacity, 0.0f) && ok;
    if (!s.IsSaving())
        c->mTimeLeft = std::min(c->mTimeLeft, c->mFadeTime);
    return ok;
}
