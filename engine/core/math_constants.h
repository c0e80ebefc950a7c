#pragma once

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
// Componentwise tolerance of every "nearly equal" comparison (strict).
inline constexpr float kNearlyEqual = 1e-6f;
// Divisors below this are treated as zero by the geometric tests.
inline constexpr float kGeomEpsilon = 1e-6f;
