// The orbit camera: eye, transform, scales and clip planes, and its degenerate views.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using render::GCamera;

// Each world point maps into the scaled camera space and back through the inverse.
void ExpectInverse(const GCamera& camera) {
    GMatrix inverse;
    camera.GetInverseTransform(inverse);
    // The origin tests the translation alone, the other two points bring in rotation and scale as
    // well.
    for (const GVector3& p : {GVector3(1, 2, 3), GVector3(-4, 0.5f, 7), GVector3(0, 0, 0)}) {
        const GVector3 back = inverse.TransformPoint(camera.GetTransform().TransformPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }
}

TEST(Camera, DefaultViewAt640x480) {
    GCamera camera(640, 480);
    camera.SetTargetPos(GVector3(5, 1, 2), false);
    // The target was set with false, so this call also has to bring the view up to date: the eye
    // checked next is at z = 2 - 10 = -8. Zeros for near, far and field of view choose the
    // defaults read back below: 12, 24000 and 1.0471975, which is 60 degrees.
    ASSERT_TRUE(camera.SetProjection(640, 480, 0, 0, 0));
    EXPECT_EQ(camera.GetEyePos(), GVector3(5, 1, -8));
    EXPECT_FLOAT_EQ(camera.GetAspectScale(), 1.3333334f);
    // The aspect scale times the tangent of half the field of view: 1.3333334 * 0.5773503 =
    // 0.7698.
    EXPECT_NEAR(camera.GetFovScale(), 0.7698004f, 1e-6f);
    // The plane is held in scaled camera space, so the near distance of 12 appears as 12 * 0.7698
    // = 9.2376. GetProjection takes the scale out again and reports 12.
    EXPECT_NEAR(camera.GetClipPlane(0).d, -9.2376f, 1e-4f);
    float nearDist = 0, farDist = 0, fov = 0;
    camera.GetProjection(nullptr, nullptr, &nearDist, &farDist, &fov);
    EXPECT_NEAR(nearDist, 12.0f, 1e-4f);
    EXPECT_NEAR(farDist, 24000.0f, 0.01f);
    EXPECT_FLOAT_EQ(fov, 1.0471975f);
    // The target lies straight ahead at the view distance, scaled by the field of view.
    const GVector3 t = camera.GetTransform().TransformPoint(GVector3(5, 1, 2));
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.z, 10.0f * camera.GetFovScale(), 1e-4f);
    ExpectInverse(camera);
}

TEST(Camera, ProjectionDefaultsComeBackAndFlatViewsAreRefused) {
    GCamera camera;
    ASSERT_TRUE(camera.SetProjection(800, 600, 5, 100, 1.2f));
    float nearDist = 0, farDist = 0;
    camera.GetProjection(nullptr, nullptr, &nearDist, &farDist, nullptr);
    EXPECT_NEAR(nearDist, 5.0f, 1e-5f);
    EXPECT_NEAR(farDist, 100.0f, 1e-4f);
    // Zeros bring back the defaults. They do not mean "keep the current value", or 5 and 100 would
    // still be there.
    ASSERT_TRUE(camera.SetProjection(800, 600, 0, 0, 0));
    camera.GetProjection(nullptr, nullptr, &nearDist, &farDist, nullptr);
    EXPECT_NEAR(nearDist, 12.0f, 1e-4f);
    EXPECT_NEAR(farDist, 24000.0f, 0.01f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 1.0471975f);
    // A view without height would divide by zero: it is refused and nothing changes.
    EXPECT_FALSE(camera.SetProjection(800, 0, 0, 0, 0));
    EXPECT_FALSE(camera.SetProjection(0, 600, 0, 0, 0));
    EXPECT_EQ(camera.GetViewHeight(), 600);
    EXPECT_FLOAT_EQ(camera.GetAspectScale(), 800.0f / 600.0f);
}

TEST(Camera, AnglesStayWithinTwoTurns) {
    GCamera camera;
    camera.SetHorizAngle(7.0f, false);
    EXPECT_FLOAT_EQ(camera.GetHorizAngle(), 7.0f - 6.2831855f);
    camera.SetVertAngle(-7.0f, true);
    EXPECT_FLOAT_EQ(camera.GetVertAngle(), -7.0f + 6.2831855f);
    // An angle within one turn is stored unchanged, and it replaces the old angle rather than
    // adding to it.
    camera.SetHorizAngle(1.0f, true);
    EXPECT_FLOAT_EQ(camera.GetHorizAngle(), 1.0f);
}

TEST(Camera, LookFromPlacesTheEye) {
    GCamera camera;
    camera.SetTargetPos(GVector3(1, 2, 3), false);
    camera.LookFrom(GVector3(4, 6, 3));
    // The offset from target to eye is (3, 4, 0), whose length is 5.
    EXPECT_FLOAT_EQ(camera.GetViewDist(), 5.0f);
    EXPECT_NEAR(camera.GetEyePos().DistanceTo(GVector3(4, 6, 3)), 0.0f, 1e-4f);
    ExpectInverse(camera);
}

// Looking straight up or down leaves the world's up along the view: the frame is then
// taken from the horizontal angle, so the transform stays a proper rotation.
TEST(Camera, StraightUpAndDownStillGiveAView) {
    // An eye at +10 looks straight down and one at -10 straight up. Both signs are run because the
    // two cases turn the vertical angle in opposite directions.
    for (const float dy : {10.0f, -10.0f}) {
        SCOPED_TRACE(dy);
        GCamera camera;
        // Set before LookFrom, because an eye exactly above or below the target gives no heading
        // of its own.
        camera.SetHorizAngle(0.5f, false);
        camera.LookFrom(GVector3(0, dy, 0));
        EXPECT_NEAR(std::fabs(camera.GetVertAngle()), 1.5707964f, 1e-6f);
        const GMatrix& m = camera.GetTransform();
        // Normalizing a zero-length axis would leave NaN or infinity in the matrix, and this loop
        // would find it.
        for (const auto& row : m.m)
            for (float v : row)
                EXPECT_TRUE(std::isfinite(v));
        // A determinant near zero would mean that two axes had fallen together. The bound is 0.1
        // and not 1 because the matrix also holds the view's scale.
        EXPECT_GT(std::fabs(m.Determinant3x3()), 0.1f);
        ExpectInverse(camera);
        // The target is straight ahead.
        const GVector3 t = m.TransformPoint(GVector3(0, 0, 0));
        EXPECT_NEAR(t.x, 0.0f, 1e-4f);
        EXPECT_NEAR(t.y, 0.0f, 1e-4f);
        EXPECT_GT(t.z, 0.0f);
    }
}

} // namespace

#include "tests/support/persist_roundtrip.h"

namespace {

TEST(Camera, PersistsEveryMemberInBothForms) {
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        // The size differs from that of the camera read into, which starts at 1 x 1, so an 800 x
        // 600 result must come from the saved data.
        render::GCamera camera(800, 600);
        camera.SetTargetPos(GVector3(1, 2, 3), false);
        camera.SetHorizAngle(0.75f, false);
        camera.SetVertAngle(-0.25f, false);
        // The setters above pass false, so it is this call that computes the eye, transform and
        // clip planes before they are saved.
        camera.SetProjection(800, 600, 5, 900, 1.1f);
        const std::string saved = PersistWrite(text, "GCamera", [&](GPersistState& s) {
            render::GCamera::PersistMembers(&camera, s, 3);
        });
        render::GCamera back(1, 1);
        PersistRead(saved, text, "GCamera",
                    [&](GPersistState& s) { render::GCamera::PersistMembers(&back, s, 3); });
        // The comparisons are exact, so the text form has to write floats with enough digits to
        // return the same value. Nothing calls Update on the camera after reading, so the derived
        // values must be right as soon as PersistRead returns.
        EXPECT_EQ(back.GetTargetPos(), camera.GetTargetPos());
        EXPECT_EQ(back.GetHorizAngle(), camera.GetHorizAngle());
        EXPECT_EQ(back.GetVertAngle(), camera.GetVertAngle());
        EXPECT_EQ(back.GetEyePos(), camera.GetEyePos());
        EXPECT_EQ(back.GetTransform(), camera.GetTransform());
        EXPECT_EQ(back.GetViewWidth(), 800);
        EXPECT_EQ(back.GetViewHeight(), 600);
        EXPECT_EQ(back.GetFovScale(), camera.GetFovScale());
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(back.GetClipPlane(i).n, camera.GetClipPlane(i).n);
            EXPECT_EQ(back.GetClipPlane(i).d, camera.GetClipPlane(i).d);
        }
    }
    EXPECT_EQ(GRuntimeClass::FindClassByName("GCamera"), render::GCamera::GetRuntimeClassStatic());
    EXPECT_EQ(render::GCamera::GetRuntimeClassStatic()->m_Order, 50);
}

} // namespace
