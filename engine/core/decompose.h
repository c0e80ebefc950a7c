#pragma once

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

struct GMatrix;

// Scale, rotation and translation of an affine matrix, in the decomposition's exchanged
// (y/z) axis order. sign is -1 when the 3x3 part, once its y and z columns are exchanged,
// has a negative determinant: the rotation alone cannot carry that reflection, so it is
// kept here and not folded into the scale (the Euler readers divide by the scale).
struct GTransformParts {
    GVector3 scale = GVector3(1.0f, 1.0f, 1.0f);
    GQuat rotation;
    GVector3 translation;
    float sign = 1.0f;

    bool FromMatrix(const GMatrix& m);
    void ToMatrix(GMatrix& out) const;
    // Rotation by slerp, scale and translation linearly; the sign is taken from the nearer
    // end, as a reflection has no halfway state.
    void Interpolate(float t, const GTransformParts& other, GTransformParts& out) const;
    void InterpolateToMatrix(float t, const GTransformParts& other, GMatrix& out) const;
    void InterpolateTowardMatrix(float t, const GMatrix& target, GMatrix& out) const;
};

// The full record of the polar decomposition in column-vector form: A = T F Q S, with the
// stretch S = U K U^T, t the translation, k the stretch factors and f the sign. q and u are
// the quaternions whose QuatToMatrix is the transpose of Q and U (the row-vector form), as
// QuatFromMatrix reads them.
struct GAffineParts {
    GQuat t = GQuat(0, 0, 0, 0);
    GQuat q;
    GQuat u;
    GQuat k = GQuat(1, 1, 1, 0);
    float f = 1.0f;
};

// False, with default parts, for a matrix holding NaN or infinity or too large to decompose
// in single precision.
bool DecomposeMatrix(const GMatrix& m, GTransformParts& out);
void ComposeMatrix(const GTransformParts& parts, GMatrix& out);
bool DecomposeAffine(const GMatrix& m, GAffineParts& out);
// The decomposition of the inverse transform, from the parts alone.
void InvertAffineParts(const GAffineParts& in, GAffineParts& out);
