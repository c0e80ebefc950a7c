#pragma once
// Screens are laid out for 640 x 480; this maps such a rectangle to the present screen.
#include "engine/core/rect.h"

void ScaleRectToScreen(GRect& rect);
