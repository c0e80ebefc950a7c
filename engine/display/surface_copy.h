#pragma once
// Pixel copies between the surfaces behind sprite handles, screen sprites included (sprite
// blits take only loaded sprites as their source, and saving a piece of the screen needs the
// screen as the source).
#include "engine/core/rect.h"

#include <cstdint>

namespace plat {
class Surface;
}

// Copies the source rectangle to the point, cut to both surfaces; false when nothing was
// copied (no surface, nothing left after the cut, or the blit failed).
bool CopyClipped(plat::Surface* dest, GPoint at, plat::Surface* source, GRect from);
// The same between the surfaces behind two sprite handles.
bool CopySpriteRect(std::uint32_t dest, GPoint at, std::uint32_t source, const GRect& from);
