/*
 * Plays a private copy of a sequence as a control: updates choose the current frame, and drawing
 * and hit tests read it. SetSequence or a load supplies the sequence; without one, or while the
 * control is hidden, no frame advances, is drawn or is hit. A frame change sets the new size
 * before it invalidates, so the rectangle already fits the frame to be drawn.
 */
#include "app/anim/animated_control.h"

#include "app/ui/anim_persist.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kAnimatedControlBases[] = {&Control::sRuntimeClass};
void* MakeAnimatedControl() {
    return new AnimatedControl(BroadcastTarget::LoadPath{});
}
} // namespace

// Version 2 saves the sequence as a pointer to its own record; version 1 held its description.
GRuntimeClass AnimatedControl::sRuntimeClass("AnimatedControl", 2, sizeof(AnimatedControl),
                                             GRuntimeClass::kDefaultOrder, MakeAnimatedControl,
                                             AnimatedControl::PersistMembers, nullptr, 1,
                                             kAnimatedControlBases,
                                             &DeleteInstance<AnimatedControl>);

AnimatedControl::AnimatedControl() {
    sRuntimeClass.AddInstance(this);
}

AnimatedControl::AnimatedControl(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

AnimatedControl::~AnimatedControl() {
    sRuntimeClass.RemoveInstance(this);
}

void AnimatedControl::SetSequence(GPoint point, const AnimSequence& sequence) {
    mSequence = sequence.Clone();
    mCurrentFrame = 0;
    mNextUpdate = 0;
    // The size comes from the copy, because the argument may be the control's old sequence, which
    // the assignment above has destroyed.
    SetRect(GRect(point, mSequence->GetFrameSize(0)));
}

bool AnimatedControl::IsOpaqueAt(GPoint point) const {
    if (!mVisible || mSequence == nullptr)
        return false;
    // The sequence tests in its own coordinates: with the control's corner at (100, 50), the
    // screen point (103, 58) becomes (3, 8).
    return mSequence->HitTest(GPoint(point.x - mRect.left, point.y - mRect.top), mCurrentFrame);
}

void AnimatedControl::OnUpdate(int time) {
    Control::OnUpdate(time);
    if (!mVisible || mSequence == nullptr ||
        !SequenceClock::Due(*mSequence, mNextUpdate, static_cast<std::uint32_t>(time)))
        return;
    // With one frame or none there is nothing to step to, so no resize or redraw follows.
    if (mSequence->GetFrameCount() < 2)
        return;
    mCurrentFrame = SequenceClock::NextFrame(*mSequence, mCurrentFrame);
    SetSize(mSequence->GetFrameSize(mCurrentFrame));
    Invalidate();
}

void AnimatedControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || mSequence == nullptr)
        return;
    // Stands in for a missing clip and covers the whole control; it is declared out here because
    // clip may point to it until DrawFrame returns.
    GRegion whole;
    if (clip == nullptr) {
        whole.AddRect(mRect);
        clip = &whole;
    }
    if (!clip->Intersects(mRect))
        return;
    mSequence->DrawFrame(target, GPoint(mRect.left, mRect.top), *clip, mCurrentFrame,
                         mUseBlitFx ? &mBlitFx : nullptr);
}

bool AnimatedControl::PersistMembers(void* object, GPersistState& s, int version) {
    auto* control = static_cast<AnimatedControl*>(object);
    // Only loading version 1 data reads a description; a save writes the owned form whatever the
    // version.
    bool ok = !s.IsSaving() && version < 2
                  ? PersistSequenceDescription(s, "mSequence", control->mSequence)
                  : PersistOwnedSequence(s, "mSequence", control->mSequence);
    ok = PersistBlitFx(s, "mBlitFx", control->mBlitFx, GBlitFx{}) && ok;
    ok = PersistBool(s, "mUseBlitFx", control->mUseBlitFx, false) && ok;
    ok = PersistInt(s, "mCurrentFrame", control->mCurrentFrame, 0) && ok;
    ok = PersistUInt(s, "mNextUpdate", control->mNextUpdate, 0) && ok;
    KeepFramesInsideAfterLoad<AnimatedControl>(s);
    return ok;
}
