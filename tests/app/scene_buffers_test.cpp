// A location's scene that goes gives back what drawing it grew the renderer's buffers to, so
// the next location starts from the usual sizes.
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/render/render_hooks.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/span_converter.h"
#include "tests/app/autoscript_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using SceneBuffers = AutoScriptTest;
using render::soft::GSpanConverter;
} // namespace

TEST_F(SceneBuffers, ASceneThatGoesGivesBackTheBufferMemoryItsFramesGrew) {
    // The software renderer, as the program installs it when it starts. A program an earlier
    // test ran through the 3D device may have left that path set for the process.
    render::soft::GSoftwareScene::Install();
    const bool device3D = render::RenderHooks().device3D;
    render::RenderHooks().device3D = false;
    GSpanConverter& converter = render::soft::SpanConverter();
    converter.Reserve();
    auto scene = std::make_unique<Scene>();
    scene->mpSceneData = new SceneData();
    // A frame of a large location: far more vertices than the pool keeps.
    converter.AllocScanVertices(3 * GSpanConverter::kReserveVertices);
    ASSERT_GT(converter.Vertices().capacity(), std::size_t(GSpanConverter::kReserveVertices));
    scene.reset();
    EXPECT_EQ(converter.Vertices().capacity(), std::size_t(GSpanConverter::kReserveVertices));
    render::RenderHooks().device3D = device3D;
}
