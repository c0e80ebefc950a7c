/*
 * Keeps rectangles as four plain edges, and since containment compares against them directly,
 * edges given in unknown order need Normalize first: with left 10 and right 0 no x passes.
 */
#include "engine/core/float_rect.h"

#include "engine/core/vector3.h"

#include <utility>

void GFloatRect::Normalize() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

GFloatPoint GFloatRect::Center() const {
    return GFloatPoint(left + (right - left) * 0.5f, bottom + (top - bottom) * 0.5f);
}

// Works from half extents, so both sides move alike: factor 2 turns left 0 and right 10 into -5
// and 15, while a negative factor swaps the edges.
void GFloatRect::ScaleAboutCenter(float factor) {
    GFloatPoint c = Center();
    float dx = (c.x - left) * factor;
    float dy = (c.y - top) * factor;
    left = c.x - dx;
    right = c.x + dx;
    top = c.y - dy;
    bottom = c.y + dy;
}

bool GFloatRect::Contains(float x, float y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
}

bool GFloatRect::ContainsXZ(const GVector3& p) const {
    return Contains(p.x, p.z);
}

void GFloatRect::ToDegrees() {
    MultiplyAll(57.295776f);
}

void GFloatRect::ToRadians() {
    MultiplyAll(0.017453292f);
}

void GFloatRect::MultiplyAll(float k) {
    left *= k;
    top *= k;
    right *= k;
    bottom *= k;
}

bool GFloatRectList::ContainsPoint(float x, float y) const {
    for (const GFloatRect& r : mRects) {
        if (r.Contains(x, y))
            return true;
    }
    return false;
}
