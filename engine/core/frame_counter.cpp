#include "engine/core/frame_counter.h"

int gFrame = 1;
int gPrevFrame = 0;

void AdvanceFrameCounter() {
    gPrevFrame = gFrame;
    // Wraps instead of overflowing; ages are taken as wrapping differences too.
    gFrame = static_cast<int>(static_cast<unsigned>(gFrame) + 1u);
}
