#pragma once
// The global frame counter: the pump advances it once per engine frame; resources stamp their
// last use with it.

extern int gFrame;     // starts at 1
extern int gPrevFrame; // gFrame before the last frame

// One frame's bookkeeping as the pump does it: gPrevFrame takes gFrame, gFrame grows by one.
void AdvanceFrameCounter();
