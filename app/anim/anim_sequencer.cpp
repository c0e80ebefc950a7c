/*
 * Steps a sequence forward one frame when its clock falls due; taking a sequence, even the one
 * already held, rewinds to frame 0 and clears the next update time.
 */
#include "app/anim/anim_sequencer.h"

void AnimSequencer::SetSequence(std::unique_ptr<AnimSequence> sequence) {
    if (sequence.get() != mSequence.get())
        mSequence = std::move(sequence);
    mCurrentFrame = 0;
    mNextUpdate = 0;
}

void AnimSequencer::OnUpdate(int time) {
    if (mSequence == nullptr ||
        !SequenceClock::Due(*mSequence, mNextUpdate, static_cast<std::uint32_t>(time)))
        return;
    if (mSequence->GetFrameCount() < 2)
        return;
    mCurrentFrame = SequenceClock::NextFrame(*mSequence, mCurrentFrame);
}
