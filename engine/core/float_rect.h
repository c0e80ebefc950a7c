#pragma once

#include "engine/core/float_point.h"

#include <vector>

struct GVector3;

// Float rectangle for floor areas and views; edges are inclusive for containment.
struct GFloatRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr GFloatRect() = default;
    constexpr GFloatRect(float l, float t, float r, float b)
        : left(l), top(t), right(r), bottom(b) {}
    constexpr bool operator==(const GFloatRect&) const = default;

    void Normalize();
    GFloatPoint Center() const;
    void ScaleAboutCenter(float factor);
    bool Contains(float x, float y) const;
    // Tests the point's x and z against the rectangle.
    bool ContainsXZ(const GVector3& p) const;
    // For angle ranges kept in this shape.
    void ToDegrees();
    void ToRadians();

    static const GFloatRect kZero;

private:
    void MultiplyAll(float k);
};
inline constexpr GFloatRect GFloatRect::kZero{};

struct GFloatRectList {
    std::vector<GFloatRect> mRects;

    bool ContainsPoint(float x, float y) const;
};
