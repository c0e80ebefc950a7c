#pragma once
// Sequences in saves. A sequence is an object of its own class ("StripSequence" or
// "SeriesSequence", on the base record "AnimSequence"): its holder saves it as a pointer and
// owns what a load makes of it. Sprites go by name, so a save never holds sprite handles.
// Saves of the holders' first version held the sequence's description inline instead.
#include "app/ui/anim_sequence.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <memory>

// The holder's sequence as a pointer; loading takes the object the load made (the one held
// before goes). A sequence kept out of the registry is saved as none and stays through a load.
bool PersistOwnedSequence(GPersistState& state, const char* name,
                          std::unique_ptr<AnimSequence>& sequence);

// The inline description a holder's first version held (none: null); loads of such saves
// read it.
bool PersistSequenceDescription(GPersistState& state, const char* name,
                                std::unique_ptr<AnimSequence>& sequence);

// A frame index read from a save that the sequence does not have becomes 0.
void KeepFrameInside(const AnimSequence* sequence, int& frame);

// The sequences' records come after their holders' in a save: a holder's frame is checked
// against its sequence once everything is read. Every holder of the class is checked (one
// that was not loaded is inside already).
template <class Holder> void KeepHeldFramesInside(GPersistState&) {
    for (const auto& [address, record] : Holder::sRuntimeClass.GetInstances()) {
        auto* holder = static_cast<Holder*>(const_cast<void*>(address));
        KeepFrameInside(holder->mSequence.get(), holder->mCurrentFrame);
    }
}
template <class Holder> void KeepFramesInsideAfterLoad(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader())
        loader->RunAfterRead(&KeepHeldFramesInside<Holder>);
    else if (!state.IsSaving())
        KeepHeldFramesInside<Holder>(state);
}
