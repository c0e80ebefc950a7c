#pragma once
// The size label of the ShowSurfSizes debug view: "<width>x<height>" written into a cached
// image with a small built-in font (digits and "x", seven rows high), black one pixel down and
// right, then white, centred; images too small for it get none.
#include "engine/render/soft/surface_cache_fill.h"

namespace render::soft {

// False (nothing written) when the image is narrower than six pixels a character or lower
// than eight.
bool DrawSizeLabel(const GFillTarget& image);

} // namespace render::soft
