#pragma once

#include "engine/core/vector3.h"

#include <cstddef>

struct GQuat;

// Affine transform for row vectors: rows 0-2 are the x, y and z axes, row 3 the
// translation, so p' = p.x * row0 + p.y * row1 + p.z * row2 + row3.
// Products post-multiply: A.Multiply(B) applies A first, then B.
struct GMatrix {
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    constexpr GMatrix() = default;
    constexpr bool operator==(const GMatrix&) const = default;

    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    GVector3 GetRow(int r) const { return GVector3(m[r][0], m[r][1], m[r][2]); }
    void SetRow(int r, const GVector3& v);

    void Translate(const GVector3& v);
    // Scales the columns of all four rows, the translation included.
    void Scale(float sx, float sy, float sz);
    void SwapYZ();

    // this = this x R; an angle of exactly 0 leaves the matrix untouched.
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void RotateAxis(const GVector3& unitAxis, float a);

    void Multiply(const GMatrix& other);

    // Transforms count points read every inputStride bytes into packed out; out may be in.
    void TransformPoints(GVector3* out, const void* in, int count, std::size_t inputStride) const;
    GVector3 TransformPoint(const GVector3& p) const;
    GVector3 TransformDirection(const GVector3& d) const;

    // Computed in double precision. A singular or non-finite matrix is left unchanged and
    // false returned.
    bool Invert();

    bool IsNearlyEqual(const GMatrix& other) const;
    void NormalizeAxes();
    float Determinant3x3() const;

    // Angles (ax, ay, az) of a matrix made as Rx(ax) x Ry(ay) x Rz(az).
    void GetEulerAngles(float& ax, float& ay, float& az) const;
    void GetEulerAnglesUnscaled(float& ax, float& ay, float& az) const;
    void GetRotationEulerAngles(float& ax, float& ay, float& az) const;
    void GetXYAngles(float& ax, float& ay) const;
    // Scale, then RotateX, RotateY, RotateZ, then the translation; start from identity.
    void BuildFromEuler(const GVector3& scale, const GVector3& angles, const GVector3& translation);

    // Decomposes both matrices, interpolates the parts and composes the result.
    void Interpolate(float t, const GMatrix& other, GMatrix& out) const;
    void GetRotation(GQuat& out) const;

    static const GMatrix kIdentity;

private:
    void PostMultiply3x3(const float r[3][3]);
    GMatrix WithoutScale() const;
};
inline constexpr GMatrix GMatrix::kIdentity{};
