// The engine's camera in a saved game: a load gives the engine the camera the save held, in
// both save forms, and a save made without a camera leaves the engine's camera as it was.
#include "engine/core/runtime_class.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/storage/engine_persist.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CameraPersist : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { render::InstallCameraPersistence(); }
    void TearDown() override { EngineCameraClass() = GEngineCameraClass(); }

    std::string SaveEngine() {
        GVentrixPersistEngine persistEngine(engine);
        return persist_fixture::Save(GetParam(), &persistEngine);
    }
    void LoadEngine(const std::string& data) {
        GVentrixPersistEngine persistEngine(engine);
        GPersistLoader loader(&persistEngine);
        const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
        EXPECT_TRUE(r.header && r.maps && r.objects) << r.error;
    }

    TestEngine engine;
};

TEST_P(CameraPersist, TheSavedCameraIsTheEnginesAfterLoading) {
    render::GCamera& camera = render::GetCamera(engine);
    camera.SetProjection(800, 600, 5, 900, 1.1f);
    camera.SetTargetPos(GVector3(1, 2, 3), false);
    camera.SetHorizAngle(0.75f, false);
    camera.SetVertAngle(-0.25f, false);
    camera.SetViewDist(42, true);
    const GMatrix transform = camera.GetTransform();
    const std::string data = SaveEngine();

    // The camera moves on after the save; the load puts the saved one in its place.
    camera.SetTargetPos(GVector3(-7, 0, 0), true);
    camera.SetProjection(320, 200, 0, 0, 0);
    LoadEngine(data);

    auto* back = dynamic_cast<render::GCamera*>(engine.m_Camera.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTargetPos(), GVector3(1, 2, 3));
    EXPECT_EQ(back->GetHorizAngle(), 0.75f);
    EXPECT_EQ(back->GetVertAngle(), -0.25f);
    EXPECT_EQ(back->GetViewDist(), 42.0f);
    EXPECT_EQ(back->GetTransform(), transform);
    EXPECT_EQ(back->GetViewWidth(), 800);
    EXPECT_EQ(back->GetViewHeight(), 600);
    float nearDist = 0, farDist = 0;
    back->GetProjection(nullptr, nullptr, &nearDist, &farDist, nullptr);
    EXPECT_NEAR(nearDist, 5.0f, 1e-4f);
    EXPECT_NEAR(farDist, 900.0f, 1e-2f);
    // The engine owns exactly one camera.
    EXPECT_EQ(render::GCamera::sRuntimeClass.GetInstanceCount(), 1u);
}

TEST_P(CameraPersist, ASaveWithoutCameraKeepsTheEnginesCamera) {
    const std::string data = SaveEngine(); // no camera made yet
    render::GCamera& camera = render::GetCamera(engine);
    camera.SetTargetPos(GVector3(4, 5, 6), true);
    LoadEngine(data);
    ASSERT_EQ(engine.m_Camera.get(), &camera);
    EXPECT_EQ(camera.GetTargetPos(), GVector3(4, 5, 6));
}

INSTANTIATE_TEST_SUITE_P(Forms, CameraPersist, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Text" : "Binary"; });

} // namespace
