// The shared screen geometry follows the screen size, and the modifier bits follow the keys.
#include "app/anim/screen_constants.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenConstants, GeometryFollowsTheScreenSize) {
    ResetScreenGeometry(800, 600);
    const ScreenGeometry& g = GetScreenGeometry();
    // The band is 640 wide and centred, (800 - 640) / 2 = 80, a quarter of the screen high, 600 /
    // 4 = 150, and ends 5 above the bottom.
    EXPECT_EQ(g.lowerBand, GRect(80, 445, 720, 595));
    EXPECT_EQ(g.center, GPoint(400, 300));
    EXPECT_EQ(g.screenRect, GRect(0, 0, 800, 600));
    EXPECT_EQ(g.defaultViews[3], g.screenRect);
    EXPECT_FLOAT_EQ(g.aspect, 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(g.inverseAspect, 0.75f);
    ResetScreenGeometry(641, 481); // odd sizes divide down
    EXPECT_EQ(GetScreenGeometry().center, GPoint(320, 240));
    // 481 / 4 gives 120, so the band runs from 356 to 476.
    EXPECT_EQ(GetScreenGeometry().lowerBand, GRect(0, 356, 640, 476));
    // The geometry is shared by the whole process, so later tests find 640 x 480.
    ResetScreenGeometry(640, 480);
}

TEST(ScreenConstants, ModifierFlagsAreTheInputBits) {
    EXPECT_EQ(GetModifierFlags(), 0);
    plat::SetKeyDown(plat::VK_SHIFT, true);
    plat::SetKeyDown(plat::VK_MENU, true);
    EXPECT_EQ(GetModifierFlags(), 8 | 32);
    plat::SetKeyDown(plat::VK_SHIFT, false);
    plat::SetKeyDown(plat::VK_MENU, false);
    plat::SetKeyDown(plat::VK_CONTROL, true);
    EXPECT_EQ(GetModifierFlags(), 16);
    // Key states outlast the test; a key left down would break the check for 0 above on a repeated
    // run.
    plat::SetKeyDown(plat::VK_CONTROL, false);
}

} // namespace
