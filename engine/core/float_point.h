#pragma once

// 2-D point; points on the ground plane are stored as (x, z).
struct GFloatPoint {
    float x = 0.0f;
    float y = 0.0f;

    constexpr GFloatPoint() = default;
    constexpr GFloatPoint(float px, float py) : x(px), y(py) {}
    constexpr bool operator==(const GFloatPoint&) const = default;

    // Zero vector stays unchanged.
    void Normalize();
    // Heading of a unit direction in [0, 2*pi): acos(y), mirrored when x < 0.
    float GetHeading() const;
    bool IsNearlyEqual(const GFloatPoint& other) const;

    static const GFloatPoint kZero;
};
inline constexpr GFloatPoint GFloatPoint::kZero{};
