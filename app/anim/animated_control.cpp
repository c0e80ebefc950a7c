#include "app/anim/animated_control.h"

#include "engine/core/region.h"
#include "engine/core/ventrix.h"

void AnimatedControl::SetSequence(GPoint point, const AnimSequence& sequence) {
    mSequence = sequence.Clone();
    mCurrentFrame = 0;
    mNextUpdate = 0;
    SetRect(GRect(point, GSize(1, 1)));
    SetSize(mSequence->GetFrameSize(0));
}

bool AnimatedControl::IsOpaqueAt(GPoint point) const {
    if (!mVisible || mSequence == nullptr)
        return false;
    return mSequence->HitTest(GPoint(point.x - mRect.left, point.y - mRect.top), mCurrentFrame);
}

void AnimatedControl::OnUpdate(int time) {
    ParentControl::OnUpdate(time);
    if (!mVisible || mSequence == nullptr ||
        !SequenceClock::Due(*mSequence, mNextUpdate, static_cast<std::uint32_t>(time)))
        return;
    if (mSequence->GetFrameCount() < 2)
        return;
    mCurrentFrame = SequenceClock::NextFrame(*mSequence, mCurrentFrame);
    SetSize(mSequence->GetFrameSize(mCurrentFrame));
    Invalidate();
}

void AnimatedControl::Draw(std::uint32_t target, const GRegion& clip) const {
    if (!mVisible || mSequence == nullptr || !clip.Intersects(mRect))
        return;
    mSequence->DrawFrame(target, GPoint(mRect.left, mRect.top), clip, mCurrentFrame,
                         mUseBlitFx ? &mBlitFx : nullptr);
}

void AnimatedControl::Show(bool show) {
    if (!show)
        Invalidate();
    mVisible = show;
    if (show)
        Invalidate();
}

void AnimatedControl::SetSize(GSize size) {
    const GRect old = mRect;
    const GRect sized(GPoint(mRect.left, mRect.top), size);
    if (sized == old)
        return;
    Invalidate();
    SetRect(sized);
    Invalidate();
}

void AnimatedControl::Invalidate() const {
    if (mVisible && mRect.IsValid() && mInvalidate)
        mInvalidate(mRect);
}
