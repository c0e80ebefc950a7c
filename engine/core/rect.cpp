/*
 * Moves, intersects and splits integer rectangles, relying on exclusive right and bottom edges so
 * that neighbouring pieces share an edge value without overlapping.
 */
#include "engine/core/rect.h"

#include <algorithm>

void GRect::Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

bool GRect::Intersect(const GRect& a, const GRect& b) {
    // Each edge depends on the same edge of a and b alone, so this may itself be a or b.
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
    return IsValid();
}

bool GRect::IntersectOrEmpty(const GRect& a, const GRect& b) {
    if (Intersect(a, b))
        return true;
    *this = kEmpty;
    return false;
}

bool GRect::MoveInside(const GRect& bounds) {
    if (left >= bounds.left && top >= bounds.top && right <= bounds.right &&
        bottom <= bounds.bottom)
        return false;
    // Moving toward the far edge first and then back to the near one leaves a rectangle
    // larger than bounds aligned with bounds' left and top edges.
    if (left < bounds.left) {
        Offset(bounds.left - left, 0);
    } else if (right > bounds.right) {
        // With bounds 0..100 and a rectangle 50..200, max(-100, -50) moves it by -50 to 0..150.
        Offset(std::max(bounds.right - right, bounds.left - left), 0);
    }
    if (top < bounds.top) {
        Offset(0, bounds.top - top);
    } else if (bottom > bounds.bottom) {
        Offset(0, std::max(bounds.bottom - bottom, bounds.top - top));
    }
    return true;
}

void GRect::SplitAround(const GRect& inner, GRect& outLeft, GRect& outTop, GRect& outRight,
                        GRect& outBottom) const {
    auto strip = [](int32_t l, int32_t t, int32_t r, int32_t b) {
        GRect s(l, t, r, b);
        return s.IsValid() ? s : kEmpty;
    };
    // Top and bottom take the full width, left and right just inner's height, so the strips do not
    // overlap. This assumes inner lies within the rectangle, as it is not clipped here.
    outLeft = strip(left, inner.top, inner.left, inner.bottom);
    outTop = strip(left, top, right, inner.top);
    outRight = strip(inner.right, inner.top, right, inner.bottom);
    outBottom = strip(left, inner.bottom, right, bottom);
}
