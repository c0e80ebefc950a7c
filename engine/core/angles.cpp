/*
 * Compares and wraps angles in radians, and computes aim angles with atan2 over the depth along z.
 */
#include "engine/core/angles.h"

#include "engine/core/math_constants.h"
#include "engine/core/vector3.h"

#include <cmath>

namespace {

// Keeps the sign of the depth: with minDistance 1, 0.3 becomes 1 and -0.3 becomes -1. A depth of 0
// counts as in front.
float AimDepth(const GVector3& eye, const GVector3& target, float minDistance) {
    float dz = target.z - eye.z;
    if (dz >= 0.0f)
        return dz < minDistance ? minDistance : dz;
    return dz > -minDistance ? -minDistance : dz;
}

} // namespace

// Stepping by 2*pi would never end for infinities and huge values; the remainder is exact.
float AngleDifference(float a, float b) {
    float d = a - b;
    if (!std::isfinite(d))
        return d;
    // For a = 3 and b = -3 the difference 6 becomes 6 - 2pi, about -0.28.
    return std::remainder(d, kTwoPi);
}

bool IsAngleWithin(float a, float b, float tolerance) {
    return std::fabs(AngleDifference(a, b)) <= tolerance;
}

float WrapAngle(float a) {
    if (!std::isfinite(a))
        return a;
    // The sign of a is kept: 7 gives about 0.72 and -7 about -0.72.
    return std::fmod(a, kTwoPi);
}

float GetAimYaw(const GVector3& eye, const GVector3& target, float minDistance) {
    return std::atan2(target.x - eye.x, AimDepth(eye, target, minDistance));
}

float GetAimPitch(const GVector3& eye, const GVector3& target, float minDistance) {
    // The height is negated, so a higher target in front gives a negative pitch.
    return std::atan2(-(target.y - eye.y), AimDepth(eye, target, minDistance));
}
