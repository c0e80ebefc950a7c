#include "engine/core/frame_counter.h"

int gFrame = 1;
int gPrevFrame = 0;

void AdvanceFrameCounter() {
    gPrevFrame = gFrame;
    gFrame += 1;
}
