// The camera keys in the running demo: held while a mouse button is down they still walk the
// view as they do alone, since the buttons choose how a drag moves it, not how the keys do.
#include "tests/app/demo_run_fixture.h"

#include <string>

namespace {

TEST_F(DemoRoomRun, TheForwardCameraKeyWalksTheViewAlsoWhileAButtonIsHeld) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    SettleActions(*game);
    UntilDrawn(*game);
    for (const int button : {0, int{plat::VK_RBUTTON}, int{plat::VK_MBUTTON}}) {
        SCOPED_TRACE("button " + std::to_string(button));
        const GVector3 eye = render::GetCameraEyePos(*game);
        if (button != 0)
            plat::SetKeyDown(button, true);
        plat::SetKeyDown(plat::VK_UP, true);
        for (int i = 0; i < 4; ++i)
            Frame(*game, 20);
        plat::SetKeyDown(plat::VK_UP, false);
        if (button != 0)
            plat::SetKeyDown(button, false);
        // The motion dies down before the next case starts.
        for (int i = 0; i < 20; ++i)
            Frame(*game, 20);
        const GVector3 now = render::GetCameraEyePos(*game);
        // Forward along the floor: the eye keeps its height and leaves its place.
        EXPECT_NEAR(now.y, eye.y, 1e-3f);
        EXPECT_GT(GVector3(now.x - eye.x, 0, now.z - eye.z).Length(), 1.0f);
    }
}

} // namespace
