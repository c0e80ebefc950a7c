/*
 * Checks a region that stores a set of pixels as rectangles without overlaps, and the rectangle
 * arithmetic it rests on. Random input is judged in two ways: a bitmap proves that the covered
 * pixels are exactly the union, and a plain model of the insertion rules proves that the
 * rectangles and their order agree. Fixed cases then cover merging, trimming, long chains of cuts,
 * intersection queries and moving a rectangle inside bounds. Right and bottom edges are exclusive
 * throughout.
 */
#include "engine/core/region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kSize = 48;

// Pixel model of a set of rectangles on a kSize x kSize canvas.
struct Bitmap {
    std::vector<uint8_t> bits = std::vector<uint8_t>(kSize * kSize, 0);

    // There is no clipping, so callers must keep r within 0 to kSize on both axes. An empty
    // rectangle sets nothing.
    void Fill(const GRect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                bits[static_cast<size_t>(y * kSize + x)] = 1;
    }
};

// Returns an empty string when the region is free of overlaps and covers exactly the model.
std::string CheckRegion(const GRegion& region, const Bitmap& model) {
    Bitmap covered;
    // Overlaps need a counter per pixel, since the bitmap alone cannot tell one covering from two.
    std::vector<int> count(kSize * kSize, 0);
    for (const GRect& r : region) {
        if (!r.IsValid())
            return "region holds an empty rectangle";
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (++count[static_cast<size_t>(y * kSize + x)] > 1)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) +
                           " covered twice";
        covered.Fill(r);
    }
    if (covered.bits != model.bits)
        return "covered pixels differ from the union of the added rectangles";
    return {};
}

// The first rectangle seeds the box, so the region must not be empty.
GRect Covering(const GRegion& region) {
    GRect box = region[0];
    for (const GRect& r : region) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

TEST(Region, RandomAddRectKeepsExactUnionWithoutOverlaps) {
    std::mt19937 rng(20261212u);
    // Yields 0 to n - 1, so n must be positive. The fixed seed makes each failure repeatable.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    for (int round = 0; round < 400; ++round) {
        GRegion region;
        Bitmap model;
        const int adds = 1 + pick(60);
        // Small grids make shared edges and exact containment frequent.
        const int grid = 1 + pick(6);
        for (int k = 0; k < adds; ++k) {
            // Corners fall on multiples of grid: with grid 5 there are 48 / 5 + 1 = 10 choices, 0
            // to 45. Two equal picks give an empty rectangle, which must change neither the region
            // nor the bitmap.
            int x0 = pick(kSize / grid + 1) * grid, x1 = pick(kSize / grid + 1) * grid;
            int y0 = pick(kSize / grid + 1) * grid, y1 = pick(kSize / grid + 1) * grid;
            GRect r(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
            r.right = std::min(r.right, kSize);
            r.bottom = std::min(r.bottom, kSize);
            model.Fill(r);
            region.AddRect(r);
            // Checking after each addition makes a failure name the first rectangle that broke the
            // region.
            std::string problem = CheckRegion(region, model);
            ASSERT_EQ(problem, "") << "round " << round << " add " << k << " rect " << r.left << ","
                                   << r.top << "," << r.right << "," << r.bottom;
        }
    }
}

// The rules of AddRect applied one rectangle at a time, with no shortcut: the region's fast
// scan must leave exactly the same rectangles in exactly the same order.
class ModelRegion {
public:
    // Pieces cut from a rectangle go back through the same rules, since each may meet other stored
    // rectangles. The pending list works as a stack, so whatever the first piece leads to is
    // finished before the second piece starts.
    void Add(const GRect& added) {
        std::vector<GRect> pending{added};
        while (!pending.empty()) {
            const GRect r = pending.back();
            pending.pop_back();
            AddOne(r, pending);
        }
    }
    std::vector<GRect> rects;

private:
    // The last rectangle moves into the gap. This reordering is part of the rules, because the
    // test compares lists position by position.
    void RemoveAt(size_t i) {
        rects[i] = rects.back();
        rects.pop_back();
    }
    void AddOne(const GRect& r, std::vector<GRect>& pending) {
        if (!r.IsValid())
            return;
        // Pushing in reverse makes the first listed piece the next one popped.
        auto then = [&](std::vector<GRect> pieces) {
            pending.insert(pending.end(), pieces.rbegin(), pieces.rend());
        };
        // The index advances only at the bottom of the loop: after a removal, slot i holds the
        // former last rectangle, which still has to be examined.
        for (size_t i = 0; i < rects.size();) {
            // A copy is needed because the slot is overwritten or trimmed below while the old
            // edges are still used to build the pieces.
            const GRect q = rects[i];
            // A rectangle already covered, or equal to a stored one, adds nothing.
            if (r.left >= q.left && r.top >= q.top && r.right <= q.right && r.bottom <= q.bottom)
                return;
            // A stored rectangle inside r is dropped and the scan goes on with r unchanged.
            if (q.left >= r.left && q.top >= r.top && q.right <= r.right && q.bottom <= r.bottom) {
                RemoveAt(i);
                continue;
            }
            // The strict comparisons leave out rectangles that merely touch; those are handled as
            // merges further down.
            if (q.left < r.right && r.left < q.right && q.top < r.bottom && r.top < q.bottom) {
                // The band holds the rows both rectangles share, at their joint width. For q =
                // (0,0,10,10) and r = (5,5,15,15) it is (0,5,15,10); q shrinks to (0,0,10,5) and
                // the rest of r is (5,10,15,15).
                const GRect band(std::min(q.left, r.left), std::max(q.top, r.top),
                                 std::max(q.right, r.right), std::min(q.bottom, r.bottom));
                if (r.top <= q.top) {
                    // This is empty when both tops are equal; AddOne then discards it, so no
                    // special case is needed.
                    const GRect above(r.left, r.top, r.right, q.top);
                    if (q.bottom <= r.bottom) {
                        // All rows of q lie in the band, so q itself can go.
                        RemoveAt(i);
                        then({above, band, GRect(r.left, q.bottom, r.right, r.bottom)});
                    } else {
                        // q reaches below r and keeps just those rows. With q = (0,10,10,30) and r
                        // = (5,0,15,20), q becomes (0,20,10,30), the band (0,10,15,20) and the
                        // part above (5,0,15,10).
                        rects[i].top = r.bottom;
                        then({above, band});
                    }
                } else {
                    // Below the band is left either the lower part of r or, when q reaches at
                    // least as far down, the lower part of q. q's own slot keeps the rows above r.
                    const GRect piece = q.bottom < r.bottom
                                            ? GRect(r.left, q.bottom, r.right, r.bottom)
                                            : GRect(q.left, r.bottom, q.right, q.bottom);
                    rects[i].bottom = r.top;
                    then({piece, band});
                }
                // r is now fully represented by the trimmed q and the pending pieces, so storing
                // it as well would cover pixels twice.
                return;
            }
            // Two rectangles merge only when they share a whole edge, since only then is their
            // bounding box free of extra pixels.
            const bool columns =
                q.left == r.left && q.right == r.right && (q.bottom == r.top || q.top == r.bottom);
            const bool rows =
                q.top == r.top && q.bottom == r.bottom && (q.right == r.left || q.left == r.right);
            if (columns || rows) {
                RemoveAt(i);
                // The merged rectangle is queued rather than stored, as it may now merge with or
                // swallow others.
                then({GRect(std::min(q.left, r.left), std::min(q.top, r.top),
                            std::max(q.right, r.right), std::max(q.bottom, r.bottom))});
                return;
            }
            ++i;
        }
        rects.push_back(r);
    }
};

// Random rectangles on a screen, some at the ends of the coordinate range (the scan compares
// without negating, so extreme edges must not wrap), and a region cleared between frames.
TEST(Region, MatchesTheRulesRectangleForRectangle) {
    std::mt19937 rng(77u);
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // The region outlives the frames, so anything Clear left behind would show up against the
    // fresh model.
    GRegion region;
    for (int frame = 0; frame < 60; ++frame) {
        region.Clear();
        ModelRegion model;
        // Every third frame packs its 200 rectangles into a small area to force many overlaps; the
        // others are sparser.
        const int spread = frame % 3 == 0 ? 64 : 512;
        for (int k = 0; k < 200; ++k) {
            int32_t l = static_cast<int32_t>(rng() % spread),
                    t = static_cast<int32_t>(rng() % spread);
            GRect r(l, t, l + 1 + static_cast<int32_t>(rng() % 40),
                    t + 1 + static_cast<int32_t>(rng() % 40));
            // Four values in sixteen push one edge to the end of its range. The rectangle stays
            // non-empty, because the opposite edge is an ordinary coordinate.
            switch (rng() % 16) {
            case 0:
                r.left = kMin;
                break;
            case 1:
                r.right = kMax;
                break;
            case 2:
                r.top = kMin;
                break;
            case 3:
                r.bottom = kMax;
                break;
            default:
                break;
            }
            region.AddRect(r);
            model.Add(r);
            ASSERT_EQ(std::vector<GRect>(region.begin(), region.end()), model.rects)
                << "frame " << frame << " add " << k;
        }
    }
}

TEST(Region, ListedCases) {
    GRegion side;
    side.AddRect(GRect(0, 0, 10, 10));
    // By the model's rules the shared band (0,0,15,10) replaces both squares, and the parts above
    // and below are empty.
    side.AddRect(GRect(5, 0, 15, 10));
    Bitmap model;
    model.Fill(GRect(0, 0, 15, 10));
    EXPECT_EQ(CheckRegion(side, model), "");
    EXPECT_EQ(Covering(side), GRect(0, 0, 15, 10));

    GRegion stacked;
    stacked.AddRect(GRect(0, 0, 10, 10));
    stacked.AddRect(GRect(0, 10, 10, 20));
    ASSERT_EQ(stacked.GetCount(), 1);
    EXPECT_EQ(stacked[0], GRect(0, 0, 10, 20));

    GRegion inside;
    inside.AddRect(GRect(0, 0, 10, 10));
    inside.AddRect(GRect(2, 2, 5, 5));
    ASSERT_EQ(inside.GetCount(), 1);
    EXPECT_EQ(inside[0], GRect(0, 0, 10, 10));

    GRegion covering;
    covering.AddRect(GRect(0, 0, 4, 4));
    covering.AddRect(GRect(10, 10, 14, 14));
    // Both stored rectangles lie inside this one, so a single scan has to remove them both.
    covering.AddRect(GRect(-1, -1, 20, 20));
    ASSERT_EQ(covering.GetCount(), 1);
    EXPECT_EQ(covering[0], GRect(-1, -1, 20, 20));
}

// The piece of r above q merges with q while q is still to be trimmed: the trim must not land
// on whatever rectangle the merge moved into q's slot.
TEST(Region, TrimSurvivesMergeOfPieceWithSameRectangle) {
    GRegion region;
    Bitmap model;
    for (GRect r :
         {GRect(0, 10, 10, 30), GRect(20, 0, 30, 5), GRect(40, 40, 45, 45), GRect(0, 0, 10, 20)}) {
        region.AddRect(r);
        model.Fill(r);
    }
    EXPECT_EQ(CheckRegion(region, model), "");
    // The last rectangle and the tall one it overlaps end up joined as (0,0,10,30); the two
    // distant rectangles must survive untouched.
    EXPECT_EQ(region.GetCount(), 3);
}

// A tall stack of rows, each cut by the one wide rectangle added last: the cutting runs a
// chain as long as the stack, with no recursion to run out of stack.
TEST(Region, LongCuttingChainCoversEachPixelOnce) {
    constexpr int kRows = 4000;
    GRegion region;
    // Widths alternate between 1 and 2, so neighbouring rows never share a full edge and stay
    // separate. Only the odd rows reach into column 1, where the wide rectangle cuts them.
    for (int y = 0; y < kRows; ++y)
        region.AddRect(GRect(0, y, 1 + y % 2, y + 1));
    region.AddRect(GRect(1, 0, 3, kRows));
    // One counter for each pixel of a canvas 3 wide and 4000 high. The union fills it completely,
    // so each must end at exactly 1.
    std::vector<int> count(3 * kRows, 0);
    for (const GRect& r : region) {
        // These bounds also protect the counter index below; ASSERT leaves the test before a stray
        // rectangle could write outside the array.
        ASSERT_TRUE(r.IsValid());
        ASSERT_GE(r.left, 0);
        ASSERT_LE(r.right, 3);
        ASSERT_GE(r.top, 0);
        ASSERT_LE(r.bottom, kRows);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ++count[static_cast<size_t>(y * 3 + x)];
    }
    for (size_t i = 0; i < count.size(); ++i)
        ASSERT_EQ(count[i], 1) << "pixel " << i % 3 << "," << i / 3;
}

TEST(Region, IntersectionQueries) {
    GRegion region;
    region.AddRect(GRect(0, 0, 10, 10));
    region.AddRect(GRect(20, 0, 30, 10));
    EXPECT_TRUE(region.Intersects(GRect(9, 9, 21, 10)));
    EXPECT_FALSE(region.Intersects(GRect(10, 0, 20, 10))); // touching edges only
    GRegion out;
    out.AddRect(GRect(40, 40, 41, 41));
    // The output region is replaced, not extended: the rectangle put into it beforehand must be
    // gone. The clipped pieces follow the order of the region.
    EXPECT_TRUE(region.IntersectRect(GRect(5, 5, 25, 25), out));
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out[0], GRect(5, 5, 10, 10));
    EXPECT_EQ(out[1], GRect(20, 5, 25, 10));
    // Even a query that finds nothing has to clear the output.
    EXPECT_FALSE(region.IntersectRect(GRect(10, 0, 20, 10), out));
    EXPECT_TRUE(out.IsEmpty());

    GRegion both;
    both.AddRegion(region);
    // Source and target are the same object here, so the additions must not disturb the walk over
    // it. Every rectangle is already covered and the count stays 2.
    both.AddRegion(both);
    EXPECT_EQ(both.GetCount(), 2);
    both.RemoveAll();
    EXPECT_TRUE(both.IsEmpty());
    both.AddRect(GRect(3, 3, 3, 9)); // empty
    EXPECT_TRUE(both.IsEmpty());
}

TEST(Rect, Operations) {
    GRect a(GPoint(2, 3), GSize(10, 20));
    EXPECT_EQ(a, GRect(2, 3, 12, 23));
    EXPECT_EQ(a.GetSize(), GSize(10, 20));
    a.Offset(-2, 1);
    EXPECT_EQ(a, GRect(0, 4, 10, 24));

    GRect i;
    // The left edge is the larger of 0 and 7 and the right edge the smaller of 5 and 9, which
    // gives an inverted result.
    EXPECT_FALSE(i.Intersect(GRect(0, 0, 5, 5), GRect(7, 1, 9, 3)));
    EXPECT_EQ(i, GRect(7, 1, 5, 3)); // edges kept
    EXPECT_FALSE(i.IntersectOrEmpty(GRect(0, 0, 5, 5), GRect(7, 1, 9, 3)));
    EXPECT_EQ(i, GRect::kEmpty);
    EXPECT_TRUE(i.IntersectOrEmpty(GRect(0, 0, 5, 5), GRect(3, 1, 9, 3)));
    EXPECT_EQ(i, GRect(3, 1, 5, 3));
    EXPECT_TRUE(GRect(0, 0, 1, 1) != GRect(0, 0, 1, 2));

    GRect l, t, r, b;
    // The top and bottom strips take the full width, while left and right cover only the rows of
    // the hole, so the four never overlap.
    GRect(0, 0, 100, 100).SplitAround(GRect(10, 10, 90, 90), l, t, r, b);
    EXPECT_EQ(l, GRect(0, 10, 10, 90));
    EXPECT_EQ(t, GRect(0, 0, 100, 10));
    EXPECT_EQ(r, GRect(90, 10, 100, 90));
    EXPECT_EQ(b, GRect(0, 90, 100, 100));
    GRect(0, 0, 100, 100).SplitAround(GRect(0, 0, 100, 90), l, t, r, b);
    EXPECT_EQ(l, GRect::kEmpty);
    EXPECT_EQ(t, GRect::kEmpty);
    EXPECT_EQ(b, GRect(0, 90, 100, 100));
}

TEST(Rect, MoveInside) {
    const GRect bounds(0, 0, 640, 480);
    // The flag tells whether the rectangle had to move, and its size is kept. For example
    // (600,450,700,500) is 60 too far right and 20 too low, so it shifts to (540,430,640,480).
    struct Case {
        GRect in;
        bool moved;
        GRect out;
    } cases[] = {
        {{-20, 10, 80, 60}, true, {0, 10, 100, 60}},
        {{10, 10, 80, 60}, false, {10, 10, 80, 60}},
        {{600, 450, 700, 500}, true, {540, 430, 640, 480}},
        {{100, -5, 200, 20}, true, {100, 0, 200, 25}},
        {{10, 10, 700, 500}, true, {0, 0, 690, 490}}, // larger than bounds: left/top aligned
        {{-10, -10, 700, 500}, true, {0, 0, 710, 510}},
    };
    for (const Case& c : cases) {
        GRect r = c.in;
        EXPECT_EQ(r.MoveInside(bounds), c.moved);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top;
    }
}

} // namespace
