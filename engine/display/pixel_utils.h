#pragma once
// Routines on 16-bit pixel arrays: 2 x 2 box-filter halving, rectangle copies between
// platform surfaces, 16-bit fills and copies, and a median-cut colour quantiser.
#include "engine/core/rect.h"

#include <cstddef>
#include <cstdint>

namespace plat {
class Surface;
}

// Writes size.cx x size.cy pixels, each the box filter of a 2 x 2 block of the source, with
// a rounding bias that alternates from pixel to pixel (a checkerboard on even widths).
void DownSample2x2(std::uint16_t* dest, GSize size, int destPitch, const std::uint16_t* source,
                   int sourcePitch, int kind);
// Copies the rectangle from the source point on; answers the rectangle's width (0 when
// nothing was copied: an empty rectangle, one outside either surface, or a failed lock).
int CopySurfaceRect(plat::Surface& dest, plat::Surface& source, const GRect& destRect,
                    GPoint sourcePoint);
void Fill16(std::uint16_t* dest, std::uint16_t value, std::size_t count);
void Copy16(std::uint16_t* dest, const std::uint16_t* source, std::size_t count);
// Fills n colours (0x00BBGGRR) for the image, decoded in the screen's format. Images with
// fewer colours than asked repeat the last colour instead of splitting empty boxes.
void MedianCutQuantize(const std::uint16_t* pixels, int width, int height, int pitch, int n,
                       std::uint32_t* colors);
