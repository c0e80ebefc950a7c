#pragma once
// Values that code everywhere compares against.

#include "engine/core/rect.h"

inline constexpr GPoint kOriginPoint{0, 0};
inline constexpr GSize kZeroPair{0, 0};
inline constexpr GRect kZeroRect{0, 0, 0, 0};
// "Not set yet": both members (all four for the rectangle) 0xFFFF.
inline constexpr GPoint kUnsetPoint{0xFFFF, 0xFFFF};
inline constexpr GSize kUnsetPair{0xFFFF, 0xFFFF};
inline constexpr GRect kUnsetRect{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
