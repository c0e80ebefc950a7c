#pragma once

struct GMatrix;

// Rotation quaternion, w last; (0, 0, 0, 1) is the identity.
struct GQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr GQuat() = default;
    constexpr GQuat(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    constexpr bool operator==(const GQuat&) const = default;
};

constexpr GQuat QuatConjugate(const GQuat& q) {
    return GQuat(-q.x, -q.y, -q.z, q.w);
}
constexpr float QuatDot(const GQuat& a, const GQuat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Hamilton product p (x) q.
void QuatMultiply(GQuat& out, const GQuat& p, const GQuat& q);
// Rescales to unit length unless |q|^2 is already within 1e-6 of 1.
void QuatNormalize(GQuat& q);
// Writes the 3x3 part of out; the translation row is left as it is.
void QuatToMatrix(const GQuat& q, GMatrix& out);
// For a rotation R, the unit quaternion whose QuatToMatrix is the transpose of R.
GQuat QuatFromMatrix(const float m[3][3]);
GQuat QuatFromMatrix(const GMatrix& m);
GQuat QuatFromEuler(float a, float b, float c);
// Spherical interpolation along the shorter arc; the result is not normalized.
void QuatSlerp(const GQuat& q0, float t, const GQuat& q1, GQuat& out);
