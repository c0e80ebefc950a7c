#pragma once
// Values many game classes read: the screen's geometry (recomputed when the screen size
// changes), markers for coordinates nobody gave, and the keyboard's modifier bits.

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <array>

struct ScreenGeometry {
    GSize size;
    GRect screenRect;
    GPoint center;
    float aspect = 0.0f;        // width / height
    float inverseAspect = 0.0f; // height / width
    // The views a screen starts with: the whole screen.
    std::array<GRect, 4> defaultViews{};
    // A 640-wide band just above the bottom edge, a quarter of the height tall.
    GRect lowerBand;
};

// 640 x 480 until the first ResetScreenGeometry.
const ScreenGeometry& GetScreenGeometry();
void ResetScreenGeometry(int width, int height);

// A coordinate of 2^31 means "not given"; a point, vector or rectangle made only of it is
// unset as a whole.
inline constexpr float kUnsetCoordinate = 2147483648.0f;
inline constexpr GFloatPoint kUnsetFloatPoint{kUnsetCoordinate, kUnsetCoordinate};
inline constexpr GVector3 kUnsetVector{kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
inline constexpr GFloatRect kUnsetFloatRect{kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate,
                                            kUnsetCoordinate};
inline constexpr GFloatPoint kUnitScale{1.0f, 1.0f};
inline constexpr GVector3 kUnitVector{1.0f, 1.0f, 1.0f};

// The modifier keys held now: Shift 8, Ctrl 16, Alt 32, the bits of the input flags.
int GetModifierFlags();
