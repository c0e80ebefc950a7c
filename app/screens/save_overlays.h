#pragma once
// The overlays a save or load closes first (the verb chooser and the right-click bar), and the
// test whether the game may be saved now.
#include "app/screens/rc_bar_popper.h"
#include "app/screens/verb_chooser.h"

// Closes the verb chooser and the right-click bar when they are up.
void CloseSaveOverlays();

// The location where the game is never saved.
constexpr int kNoSaveLocation = 69;

// Whether the game may be saved with a top layer of that type: not when the game's
// interruption test says no, when the verb chooser is open, at the location that forbids it,
// or over the layer types that do not allow it (0, 1, 2, 4, 6, 7, 8, 9, 10 and 15).
bool CanSaveGame(int layerType, bool interruptible, int location);
// Whether the quick key may load a game with a top layer of that type: over the layer types a
// save allows. An open verb or topic chooser is no bar: a load puts it away first.
bool CanLoadGame(int layerType);
