/*
 * Checks rectangle operations in sequence on shared values, so later expectations depend on the
 * earlier steps.
 */
#include "engine/core/float_rect.h"
#include "engine/core/vector3.h"

#include <gtest/gtest.h>

namespace {

TEST(FloatRect, Operations) {
    GFloatRect r(4.0f, 6.0f, 0.0f, 2.0f);
    // Swaps both pairs, since left 4 exceeds right 0 and top 6 exceeds bottom 2.
    r.Normalize();
    EXPECT_EQ(r, GFloatRect(0.0f, 2.0f, 4.0f, 6.0f));
    EXPECT_EQ(r.Center(), GFloatPoint(2.0f, 4.0f));
    EXPECT_TRUE(r.Contains(0.0f, 6.0f)); // edges included
    EXPECT_FALSE(r.Contains(4.01f, 3.0f));
    // Tests z against top and bottom; the height of 100 plays no part.
    EXPECT_TRUE(r.ContainsXZ(GVector3(1.0f, 100.0f, 3.0f)));
    // The centre (2, 4) stays and the half size grows from 2 to 4.
    r.ScaleAboutCenter(2.0f);
    EXPECT_EQ(r, GFloatRect(-2.0f, 0.0f, 6.0f, 8.0f));

    GFloatRect a(90.0f, -45.0f, 180.0f, 0.0f);
    a.ToRadians();
    EXPECT_NEAR(a.left, 1.5707963f, 1e-6f);
    a.ToDegrees();
    EXPECT_NEAR(a.right, 180.0f, 1e-4f);

    GFloatRectList list;
    list.mRects = {GFloatRect(0, 0, 1, 1), GFloatRect(5, 5, 6, 6)};
    EXPECT_TRUE(list.ContainsPoint(5.5f, 6.0f));
    EXPECT_FALSE(list.ContainsPoint(3.0f, 3.0f));
}

} // namespace
