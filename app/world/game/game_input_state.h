#pragma once
// The game engine's record of the player's input at one moment: what a load keeps while the
// running game is given up and gives back to the loaded one.
#include "engine/core/rect.h"

struct GameInputState {
    // Buttons held and modifiers, as GetInputFlags reports them.
    int flags = 0;
    GPoint lastMousePos{65535, 65535};
    GPoint mousePos{65535, 65535};
    GPoint lButtonDownPos{65535, 65535};
    GPoint rButtonDownPos{65535, 65535};
    GPoint mButtonDownPos{65535, 65535};
    bool dragging = false;
    // The previous smoothed move and the one before it.
    GPoint smoothNewer;
    GPoint smoothOlder;
};
