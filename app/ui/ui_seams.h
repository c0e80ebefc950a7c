#pragma once
// What the stock controls need of the interface manager, the engine and the pointer, in one
// place so that they stay usable (and testable) without an application.
#include "engine/core/rect.h"

class Control;
class CursorSpec;

// The pointer as the interface last saw it.
GPoint CurrentMousePos();
// Mouse capture through the interface manager (nothing without one).
void CaptureMouse(Control* control);
void ReleaseMouseCaptureOf(Control* control);
bool HasMouseCapture(const Control* control);
Control* GetMouseCaptureHolder();
// The cursor description of that name without loading it; null when none was read.
CursorSpec* FindCursor(const char* name);
// The screen rectangle of the pointer's picture and its hot spot.
GRect GetPointerRect();
GPoint GetPointerHotSpot();

// Whether the engine smooths the mouse's moves (on during a locked drag; the player's "Smooth
// Mouse" setting must allow it as well).
bool GetMouseSmoothingEnabled();
void SetMouseSmoothingEnabled(bool enabled);
// Puts the pointer at the point (client coordinates).
void SetMousePosition(GPoint point);
