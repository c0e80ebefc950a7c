/*
 * Keeps the place in a running animation: on timed updates it asks SequenceClock whether the next
 * frame is due and moves mCurrentFrame on, for other code to draw. SetSequence clears the frame
 * and the clock together, so the index does not carry over from the sequence before.
 */
#include "app/ui/anim_sequencer.h"

#include "app/ui/anim_persist.h"
#include "engine/storage/member_persist.h"

namespace {
GRuntimeClass* const kAnimSequencerBases[] = {&BroadcastTarget::sRuntimeClass};
void* MakeSequencer() {
    return new AnimSequencer(BroadcastTarget::LoadPath{});
}
} // namespace

// Version 2 saves the sequence as a pointer to its own record; version 1 held its description.
GRuntimeClass AnimSequencer::sRuntimeClass("AnimSequencer", 2, sizeof(AnimSequencer),
                                           GRuntimeClass::kDefaultOrder, MakeSequencer,
                                           AnimSequencer::PersistMembers, nullptr, 1,
                                           kAnimSequencerBases, &DeleteInstance<AnimSequencer>);

AnimSequencer::AnimSequencer() {
    sRuntimeClass.AddInstance(this);
}

AnimSequencer::AnimSequencer(LoadPath path) : BroadcastTarget(path) {
    sRuntimeClass.AddInstance(this);
}

AnimSequencer::~AnimSequencer() {
    sRuntimeClass.RemoveInstance(this);
}

void AnimSequencer::SetSequence(std::unique_ptr<AnimSequence> sequence) {
    if (sequence.get() != mSequence.get())
        mSequence = std::move(sequence);
    mCurrentFrame = 0;
    // Zero makes the next OnUpdate due at once.
    mNextUpdate = 0;
}

void AnimSequencer::OnUpdate(int time) {
    if (mSequence == nullptr ||
        !SequenceClock::Due(*mSequence, mNextUpdate, static_cast<std::uint32_t>(time)))
        return;
    // Due has already moved mNextUpdate, so a sequence of one frame or none keeps its clock
    // running while its frame stays put.
    if (mSequence->GetFrameCount() < 2)
        return;
    mCurrentFrame = SequenceClock::NextFrame(*mSequence, mCurrentFrame);
}

bool AnimSequencer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* sequencer = static_cast<AnimSequencer*>(object);
    // Only the load of an older record reads the description; a save writes the owned sequence
    // whatever the version.
    bool ok = !s.IsSaving() && version < 2
                  ? PersistSequenceDescription(s, "mSequence", sequencer->mSequence)
                  : PersistOwnedSequence(s, "mSequence", sequencer->mSequence);
    // The call stands before && so that an earlier failure does not skip the members after it.
    ok = PersistInt(s, "mCurrentFrame", sequencer->mCurrentFrame, 0) && ok;
    ok = PersistUInt(s, "mNextUpdate", sequencer->mNextUpdate, 0) && ok;
    KeepFramesInsideAfterLoad<AnimSequencer>(s);
    return ok;
}
