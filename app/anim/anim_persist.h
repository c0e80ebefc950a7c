#pragma once
// Sequences in saves. A sequence is saved as its description (strip or series, the sprites by
// name, frame count, orientation, rate, effect and lock) and built again from it on loading,
// so a save never holds sprite handles.
#include "app/anim/anim_sequence.h"

#include <memory>

class GPersistState;

// A member scope named by the member; loading replaces the sequence (none: null).
bool PersistAnimSequence(GPersistState& state, const char* name,
                         std::unique_ptr<AnimSequence>& sequence);

// A frame index read from a save that the sequence does not have becomes 0.
void KeepFrameInside(const AnimSequence* sequence, int& frame);
