/*
 * Carries out the vector operations that need square roots, angles or tolerances, for GVector3 and
 * GFloatPoint alike.
 */
#include "engine/core/vector3.h"

#include "engine/core/float_point.h"
#include "engine/core/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {
bool Near(float a, float b) {
    // The tolerance is absolute, whatever the size of the values, and a NaN is near nothing.
    return std::fabs(a - b) < kNearlyEqual;
}
} // namespace

float GVector3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

float GVector3::DistanceTo(const GVector3& other) const {
    return (*this - other).Length();
}

void GVector3::Normalize() {
    float len = Length();
    if (len == 0.0f)
        return;
    x /= len;
    y /= len;
    z /= len;
}

bool GVector3::IsNearlyEqual(const GVector3& o) const {
    return Near(x, o.x) && Near(y, o.y) && Near(z, o.z);
}

float GVector3::HeadingTo(const GVector3& other) const {
    // The x difference goes first, which turns the usual angle round: +z is 0 and +x is a quarter
    // turn.
    return std::atan2(other.x - x, other.z - z);
}

GVector3 MaxVector(const GVector3& a, const GVector3& b) {
    return GVector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

void GFloatPoint::Normalize() {
    float len = std::sqrt(x * x + y * y);
    if (len == 0.0f)
        return;
    x /= len;
    y /= len;
}

float GFloatPoint::GetHeading() const {
    // A direction a rounding step away from unit length must not turn into NaN.
    float a = std::acos(std::clamp(y, -1.0f, 1.0f));
    // acos covers only half a turn, so the sign of x picks the side: (1, 0) gives pi/2 and (-1, 0)
    // gives kTwoPi - pi/2.
    return x >= 0.0f ? a : kTwoPi - a;
}

bool GFloatPoint::IsNearlyEqual(const GFloatPoint& o) const {
    return Near(x, o.x) && Near(y, o.y);
}
