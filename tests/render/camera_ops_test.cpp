// The engine's camera operations: the engine owns one camera, made on first use with its
// viewport's size, and every operation works on it.
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/state_cookies.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/render_context.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The session and engine members exist before the constructor body runs, and no camera is made
// until a test first asks for one. The size set here is therefore the one that camera gets.
class CameraOps : public ::testing::Test {
protected:
    CameraOps() { GetDisplayState().mViewSize = GSize(640, 480); }
    HeadlessSession session;
    TestEngine engine;
};

TEST_F(CameraOps, TheEngineOwnsOneCameraSizedToItsViewport) {
    EXPECT_EQ(engine.m_Camera, nullptr);
    render::GCamera& camera = render::GetCamera(engine);
    EXPECT_EQ(engine.m_Camera.get(), &camera);
    // A second call must return the same object. A new camera per call would lose what the setters
    // stored.
    EXPECT_EQ(&render::GetCamera(engine), &camera);
    EXPECT_EQ(camera.GetViewWidth(), 640);
    EXPECT_EQ(camera.GetViewHeight(), 480);
    EXPECT_FLOAT_EQ(camera.GetAspectScale(), 1.3333334f);
    // Computed at once: the eye is behind the target at the default distance.
    EXPECT_EQ(render::GetCameraEyePos(engine), GVector3(0, 0, -10));
    EXPECT_EQ(render::GetCameraDirection(engine), GVector3(0, 0, 1));
}

TEST_F(CameraOps, SettersChangeTheEnginesCamera) {
    // With false the setter only stores its value. The eye stays where it was until UpdateCamera
    // or a setter called with true recomputes it.
    render::SetCameraTargetPos(engine, GVector3(5, 1, 2), false);
    render::SetCameraViewDist(engine, 20.0f, false);
    // Nothing is recomputed until asked.
    EXPECT_EQ(render::GetCameraEyePos(engine), GVector3(0, 0, -10));
    render::UpdateCamera(engine);
    EXPECT_EQ(render::GetCameraTargetPos(engine), GVector3(5, 1, 2));
    EXPECT_FLOAT_EQ(render::GetCameraViewDist(engine), 20.0f);
    // Both angles are still zero, so the eye lies straight behind the target along z: 2 - 20 =
    // -18.
    EXPECT_EQ(render::GetCameraEyePos(engine), GVector3(5, 1, -18));

    render::SetCameraHorizAngle(engine, 7.0f, false);
    // 7 is more than one turn (6.2831855), so one turn is taken off and about 0.7168 is left. The
    // vertical angle below goes the other way, from -7 to about -0.7168.
    EXPECT_FLOAT_EQ(render::GetCameraHorizAngle(engine), 7.0f - 6.2831855f);
    render::SetCameraVertAngle(engine, -7.0f, true);
    EXPECT_FLOAT_EQ(render::GetCameraVertAngle(engine), -7.0f + 6.2831855f);

    // Placing the eye keeps the target and recomputes the angles and the distance.
    render::SetCameraEyePos(engine, GVector3(5, 11, 2));
    // The target is still (5, 1, 2) and the new eye (5, 11, 2), so the distance is the height
    // difference of 10.
    EXPECT_FLOAT_EQ(render::GetCameraViewDist(engine), 10.0f);
    // Only the size of the angle, a quarter turn, is checked here. The direction below settles
    // which way the camera looks: straight down, (0, -1, 0).
    EXPECT_NEAR(std::fabs(render::GetCameraVertAngle(engine)), 1.5707964f, 1e-6f);
    EXPECT_NEAR(render::GetCameraEyePos(engine).DistanceTo(GVector3(5, 11, 2)), 0.0f, 1e-4f);
    const GVector3 d = render::GetCameraDirection(engine);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, -1.0f, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-5f);
}

TEST_F(CameraOps, ViewCookiesPutTheEnginesCameraBack) {
    engine.m_MouseRect = GRect(0, 0, 640, 480);
    render::SetCameraTargetPos(engine, GVector3(1, 2, 3), false);
    render::SetCameraHorizAngle(engine, 0.25f, false);
    render::SetCameraVertAngle(engine, 0.5f, false);
    render::SetCameraViewDist(engine, 40.0f, true);
    const GVector3 eye = render::GetCameraEyePos(engine);
    {
        // The cookie restores the view in its destructor, so the closing brace of this block is
        // the step under test.
        ViewStateCookie cookie(GRect(0, 0, 320, 240), false, &render::GetCamera(engine));
        render::SetCameraTargetPos(engine, GVector3(9, 9, 9), false);
        render::SetCameraHorizAngle(engine, 2.0f, false);
        // Passing true makes the eye really move inside the block. With false it would keep its
        // old place, and the comparison after the block would prove nothing.
        render::SetCameraViewDist(engine, 5.0f, true);
    }
    EXPECT_EQ(render::GetCameraTargetPos(engine), GVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(render::GetCameraHorizAngle(engine), 0.25f);
    EXPECT_FLOAT_EQ(render::GetCameraVertAngle(engine), 0.5f);
    EXPECT_FLOAT_EQ(render::GetCameraViewDist(engine), 40.0f);
    EXPECT_EQ(render::GetCameraEyePos(engine), eye); // recomputed
    EXPECT_EQ(engine.GetViewportRect(), GRect(0, 0, 640, 480));
}

TEST_F(CameraOps, RenderLevelsOpenWithTheEnginesCameraAndViewport) {
    engine.m_ViewportOrigin = GPoint{0, 0};
    render::SetCameraHorizAngle(engine, 0.75f, true);
    render::StartRender(engine, render::GFrameSettings{});
    // A reference to the shared context, not a copy, so the level read after EndRender is the
    // current one.
    const render::GRenderContext& c = render::RenderContext();
    EXPECT_EQ(c.viewport, GRect(0, 0, 640, 480));
    EXPECT_FLOAT_EQ(c.cameraHorizAngle, 0.75f);
    EXPECT_EQ(c.view, render::GetCamera(engine).GetTransform());
    render::EndRender();
    EXPECT_EQ(c.renderLevel, 0);
}

} // namespace
