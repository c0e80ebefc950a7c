#pragma once

#include "engine/core/rect.h"

#include <cstddef>
#include <vector>

// Dirty rectangles collected each frame. Filled through AddRect, the rectangles never
// overlap, so each pixel is redrawn once.
class GRegion {
public:
    GRegion();

    void AddRect(const GRect& r);
    void AddRegion(const GRegion& other);
    // Frees the array.
    void RemoveAll();
    // Empties the region but keeps its storage, for a region refilled every frame.
    void Clear();

    // True when any rectangle overlaps r (strictly on all four sides).
    bool Intersects(const GRect& r) const;
    // out receives the parts of r inside each overlapping rectangle, in order.
    bool IntersectRect(const GRect& r, GRegion& out) const;

    int GetCount() const { return static_cast<int>(mRects.size()); }
    bool IsEmpty() const { return mRects.empty(); }
    const GRect& operator[](int i) const { return mRects[static_cast<std::size_t>(i)]; }
    const GRect* begin() const { return mRects.data(); }
    const GRect* end() const { return mRects.data() + mRects.size(); }

private:
    // Removal moves the last entry into the gap so the array never shifts.
    void RemoveAt(std::size_t i);
    // Rectangles before `from` are known not to touch r.
    void AddOne(const GRect& r, std::size_t from);

    std::vector<GRect> mRects;
    // Pieces still to be added by the AddRect in progress; kept to reuse its storage.
    std::vector<GRect> mPending;
};
