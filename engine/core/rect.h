#pragma once

#include <cstdint>

struct GPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr GPoint() = default;
    constexpr GPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const GPoint&) const = default;

    static const GPoint kZero;
};
inline constexpr GPoint GPoint::kZero{};

struct GSize {
    int32_t cx = 0;
    int32_t cy = 0;

    constexpr GSize() = default;
    constexpr GSize(int32_t w, int32_t h) : cx(w), cy(h) {}
    constexpr bool operator==(const GSize&) const = default;
};

// Integer rectangle; right and bottom are exclusive.
struct GRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr GRect() = default;
    constexpr GRect(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    constexpr GRect(const GPoint& origin, const GSize& size)
        : left(origin.x), top(origin.y), right(origin.x + size.cx), bottom(origin.y + size.cy) {}

    constexpr GSize GetSize() const { return GSize(right - left, bottom - top); }
    constexpr bool IsValid() const { return left < right && top < bottom; }
    constexpr bool operator==(const GRect&) const = default;

    void Offset(int32_t dx, int32_t dy);

    // this = the common part of a and b, kept even when it is empty; true when not empty.
    bool Intersect(const GRect& a, const GRect& b);
    // As Intersect, but an empty result becomes the empty rectangle.
    bool IntersectOrEmpty(const GRect& a, const GRect& b);

    // Moves (never resizes) the rectangle into bounds; false when it was inside already.
    bool MoveInside(const GRect& bounds);

    // The parts of this rectangle around inner as four strips; a strip with no area comes
    // back as the empty rectangle.
    void SplitAround(const GRect& inner, GRect& outLeft, GRect& outTop, GRect& outRight,
                     GRect& outBottom) const;

    static const GRect kEmpty;
};
inline constexpr GRect GRect::kEmpty{};
