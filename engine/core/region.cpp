#include "engine/core/region.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

constexpr size_t kInitialCapacity = 32;

bool Contains(const GRect& outer, const GRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const GRect& a, const GRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool ShareFullEdge(const GRect& q, const GRect& r) {
    if (q.left == r.left && q.right == r.right)
        return q.bottom == r.top || q.top == r.bottom;
    if (q.top == r.top && q.bottom == r.bottom)
        return q.right == r.left || q.left == r.right;
    return false;
}

} // namespace

GRegion::GRegion() {
    mRects.reserve(kInitialCapacity);
}

void GRegion::RemoveAll() {
    std::vector<GRect>().swap(mRects);
}

void GRegion::RemoveAt(size_t i) {
    mRects[i] = mRects.back();
    mRects.pop_back();
}

void GRegion::AddRect(const GRect& added) {
    // The pieces a rectangle is cut into are added in turn, each one completely (with the
    // pieces it is cut into) before the next: a stack of pending pieces gives that order
    // without recursion, whose depth would grow with the number of rectangles.
    mPending.clear();
    mPending.push_back(added);
    while (!mPending.empty()) {
        const GRect r = mPending.back();
        mPending.pop_back();
        AddOne(r);
    }
}

void GRegion::AddOne(const GRect& r) {
    if (!r.IsValid())
        return;
    // Pushed last-first so that they come off the stack in the order given.
    auto then = [this](std::initializer_list<GRect> pieces) {
        for (auto it = std::rbegin(pieces); it != std::rend(pieces); ++it)
            mPending.push_back(*it);
    };
    size_t i = 0;
    while (i < mRects.size()) {
        // q is a copy, and its own entry is trimmed or removed before any piece is added:
        // adding pieces reorders the array, so an index held across it can point elsewhere.
        const GRect q = mRects[i];
        if (Contains(q, r))
            return;
        if (Contains(r, q)) {
            RemoveAt(i);
            continue;
        }
        if (Overlap(q, r)) {
            const GRect band(std::min(q.left, r.left), std::max(q.top, r.top),
                             std::max(q.right, r.right), std::min(q.bottom, r.bottom));
            if (r.top <= q.top) {
                const GRect above(r.left, r.top, r.right, q.top);
                if (q.bottom <= r.bottom) {
                    const GRect below(r.left, q.bottom, r.right, r.bottom);
                    RemoveAt(i);
                    then({above, band, below});
                } else {
                    mRects[i].top = r.bottom;
                    then({above, band});
                }
            } else {
                const GRect piece = q.bottom < r.bottom
                                        ? GRect(r.left, q.bottom, r.right, r.bottom)
                                        : GRect(q.left, r.bottom, q.right, q.bottom);
                mRects[i].bottom = r.top;
                then({piece, band});
            }
            return;
        }
        if (ShareFullEdge(q, r)) {
            const GRect merged(std::min(q.left, r.left), std::min(q.top, r.top),
                               std::max(q.right, r.right), std::max(q.bottom, r.bottom));
            RemoveAt(i);
            then({merged});
            return;
        }
        ++i;
    }
    mRects.push_back(r);
}

void GRegion::AddRegion(const GRegion& other) {
    if (&other == this)
        return; // every rectangle is already covered
    for (const GRect& r : other.mRects)
        AddRect(r);
}

bool GRegion::Intersects(const GRect& r) const {
    return std::any_of(mRects.begin(), mRects.end(), [&](const GRect& q) { return Overlap(q, r); });
}

bool GRegion::IntersectRect(const GRect& r, GRegion& out) const {
    // Collected aside so that out may be this region itself.
    std::vector<GRect> parts;
    for (const GRect& q : mRects) {
        if (Overlap(q, r)) {
            GRect part;
            part.Intersect(q, r);
            parts.push_back(part);
        }
    }
    out.mRects.clear();
    out.mRects.insert(out.mRects.end(), parts.begin(), parts.end());
    return !out.mRects.empty();
}
