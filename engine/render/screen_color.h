#pragma once
// 8-bit colour channels to a pixel of the screen's 16-bit format.
#include "engine/display/pixel_format.h"

#include <cstdint>

namespace render {

// Each channel (taken as 8 bits) loses its format's low bits and moves to its place.
std::uint16_t PackScreenColor(int r, int g, int b, const GFormatInfo& format);
// The same in the screen's format.
std::uint16_t PackScreenColor(int r, int g, int b);

} // namespace render
