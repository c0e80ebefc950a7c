#include "engine/core/region.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Every rule of AddRect needs q and r to touch at least (closed edges meet); the scan for
// the first such rectangle is where adding spends its time, so it tests four at once.
std::size_t FindTouching(const GRect* rects, std::size_t count, std::size_t from, const GRect& r) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Lane k is set when q lies apart from r along that side: q.left > r.right,
    // q.top > r.bottom, q.right < r.left, q.bottom < r.top. The last two compare the
    // complements (~a > ~b exactly when a < b), which cannot overflow as negation would.
    const __m128i flip = _mm_set_epi32(-1, -1, 0, 0);
    const __m128i limit = _mm_set_epi32(~r.top, ~r.left, r.bottom, r.right);
    auto apart = [&](const GRect* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return _mm_cmpgt_epi32(_mm_xor_si128(v, flip), limit);
    };
    static_assert(sizeof(GRect) == 16);
    for (; i + 4 <= count; i += 4) {
        const __m128i lo = _mm_packs_epi32(apart(rects + i), apart(rects + i + 1));
        const __m128i hi = _mm_packs_epi32(apart(rects + i + 2), apart(rects + i + 3));
        // One nibble per rectangle; a zero nibble is a rectangle touching r.
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
        const std::uint32_t zero = (bits - 0x1111u) & ~bits & 0x8888u;
        if (zero != 0)
            return i + static_cast<std::size_t>(std::countr_zero(zero)) / 4;
    }
#endif
    for (; i < count; ++i) {
        const GRect& q = rects[i];
        if (q.left <= r.right && r.left <= q.right && q.top <= r.bottom && r.top <= q.bottom)
            return i;
    }
    return count;
}

} // namespace

GRegion::GRegion() {
    mRects.reserve(kInitialCapacity);
}

void GRegion::RemoveAll() {
    std::vector<GRect>().swap(mRects);
}

void GRegion::Clear() {
    mRects.clear();
}

void GRegion::RemoveAt(size_t i) {
    mRects[i] = mRects.back();
    mRects.pop_back();
}

void GRegion::AddRect(const GRect& added) {
    if (!added.IsValid())
        return;
    // A rectangle that touches none of the region's (most dirty rectangles of a frame) goes in
    // as it is; the scan that found none is not made again.
    const size_t touching = FindTouching(mRects.data(), mRects.size(), 0, added);
    if (touching == mRects.size()) {
        mRects.push_back(added);
        return;
    }
    // The pieces a rectangle is cut into are added in turn, each one completely (with the
    // pieces it is cut into) before the next: a stack of pending pieces gives that order
    // without recursion, whose depth would grow with the number of rectangles.
    mPending.clear();
    AddOne(added, touching);
    while (!mPending.empty()) {
        const GRect r = mPending.back();
        mPending.pop_back();
        AddOne(r, 0);
    }
}

void GRegion::AddOne(const GRect& r, size_t from) {
    if (!r.IsValid())
        return;
    // Pushed last-first so that they come off the stack in the order given.
    auto then = [this](std::initializer_list<GRect> pieces) {
        for (auto it = std::rbegin(pieces); it != std::rend(pieces); ++it)
            mPending.push_back(*it);
    };
    size_t i = from;
    while ((i = FindTouching(mRects.data(), mRects.size(), i, r)) < mRects.size()) {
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
