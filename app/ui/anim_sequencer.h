#pragma once
// Advances the current frame of a sequence with time for an object that draws it itself (the
// cursor). It is a broadcast target of the control or layer that shows it.
#include "app/ui/anim_sequence.h"
#include "engine/core/broadcast_target.h"

#include <cstdint>
#include <memory>

class GPersistState;

class AnimSequencer : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    AnimSequencer();
    explicit AnimSequencer(LoadPath path);
    ~AnimSequencer() override;

    // Takes the sequence (the previous one is deleted) and starts at frame 0.
    void SetSequence(std::unique_ptr<AnimSequence> sequence);
    void OnUpdate(int time) override;

    AnimSequence* GetSequence() const { return mSequence.get(); }

    // Saved: the sequence, its frame and its clock.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<AnimSequence> mSequence;
    int mCurrentFrame = 0;
    std::uint32_t mNextUpdate = 0;
};
