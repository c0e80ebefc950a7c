#pragma once
// Hides the program's cursor for the object's life: the show count goes down by one when it is
// made and up again when it goes, so nested hiders show the cursor only when the last one ends.
#include "engine/display/mouse_painter.h"

class HideCursor {
public:
    HideCursor() { GMouse::Get().ShowCursor(false); }
    ~HideCursor() { GMouse::Get().ShowCursor(true); }
    HideCursor(const HideCursor&) = delete;
    HideCursor& operator=(const HideCursor&) = delete;
};
