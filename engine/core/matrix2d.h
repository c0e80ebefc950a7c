#pragma once

#include "engine/core/float_point.h"

// 2-D affine transform for row vectors: rows are the x axis, the y axis and the translation.
struct GMatrix2D {
    float m[3][2] = {{1, 0}, {0, 1}, {0, 0}};

    constexpr bool operator==(const GMatrix2D&) const = default;

    void Scale(float a, float b);
    // this = this x R; an angle of exactly 0 leaves the matrix untouched.
    void Rotate(float angle);
    void Multiply(const GMatrix2D& other);
    void TransformPoints(GFloatPoint* out, const GFloatPoint* in, int count) const;
};
