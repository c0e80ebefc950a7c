// Level-of-detail generation (records, saving, drawing by depth) and collision hulls.
#include "engine/render/lod_generate.h"
#include "engine/render/model_hull.h"
#include "tests/render/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace render;

// An n x n grid of quads over size x size in the plane y = 0 with a gentle bump, facing up.
tools::ModelDesc BumpyGrid(int n, float size) {
    tools::ModelDesc desc;
    desc.meshes.resize(1);
    tools::GroupDesc g;
    g.color = 0xC0C0C0;
    g.lit = true;
    const float step = size / static_cast<float>(n);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float px = -size / 2 + x * step, pz = -size / 2 + z * step;
            g.positions.push_back({px, 2.0f * std::exp(-(px * px + pz * pz) / 50.0f), pz});
            g.normals.push_back({0, 1, 0});
            g.uvs.push_back({0, 0});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto a = static_cast<std::uint16_t>(z * (n + 1) + x);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + n + 1);
            const auto d = static_cast<std::uint16_t>(c + 1);
            g.triangles.push_back({a, c, d, 0});
            g.triangles.push_back({a, d, b, 0});
        }
    desc.meshes[0].groups.push_back(g);
    return desc;
}

class LodTest : public DrawFixture {};

TEST_F(LodTest, GridGetsCoarserRecordsThatSaveReloadAndDrawByDepth) {
    auto grid = Load("grid", BumpyGrid(16, 40));
    grid->GenerateLod(0.01f, 3);
    GMeshGroup& group = *grid->GetGroup(0, 0);
    ASSERT_GE(group.m_Lods.size(), 3u);
    EXPECT_TRUE(group.m_Lods[0].triangles.empty());
    EXPECT_FALSE(group.m_Lods[0].collapses.empty());
    for (std::size_t i = 1; i < group.m_Lods.size(); ++i) {
        const GMeshLod& lod = group.m_Lods[i];
        const std::size_t before =
            i == 1 ? group.m_Triangles.size() : group.m_Lods[i - 1].triangles.size();
        EXPECT_LE(lod.triangles.size(), before) << i;
        EXPECT_TRUE(lod.collapses.empty());
        for (const GTriangle& t : lod.triangles)
            for (int k = 0; k < 3; ++k)
                ASSERT_LT(t[k], lod.vertexMap.size());
    }
    EXPECT_LT(group.m_Lods[1].triangles.size(), group.m_Triangles.size());

    // Saved and read back, the records are the same.
    const std::string image = grid->WriteModel();
    render::GModel copy("copy");
    copy.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(),
                        "copy.mod");
    EXPECT_EQ(copy.GetGroup(0, 0)->m_Lods, group.m_Lods);

    // Near the camera the full grid draws; farther away each level draws its own count.
    grid->SetLodDistance(100.0f);
    camera.SetVertAngle(1.0f, false);
    std::vector<int> submitted;
    for (float distance : {40.0f, 200.0f, 1000.0f, 3000.0f}) {
        camera.SetViewDist(distance, false);
        camera.Update();
        Clear();
        render::GModel* list[1] = {grid.get()};
        Start();
        RenderModelList(list, 1, nullptr);
        EndRender();
        submitted.push_back(RenderContext().trianglesSubmitted);
    }
    EXPECT_EQ(submitted.front(), static_cast<int>(group.m_Triangles.size()));
    EXPECT_LT(submitted.back(), submitted.front());
    EXPECT_EQ(submitted.back(), static_cast<int>(group.m_Lods.back().triangles.size()));
}

TEST(LodGenerate, OpenQuadNeverCollapsesAndLevelsAreBounded) {
    GMeshGroup quad;
    quad.m_Positions = {GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(1, 0, 1), GVector3(0, 0, 1)};
    quad.m_Triangles = {{0, 2, 1, 0}, {0, 3, 2, 0}};
    GenerateGroupLod(quad, 1e6f, 1000000, GMatrix());
    // Every corner lies on the open border: each level repeats the two triangles, and the
    // levels stop at the cap instead of running a million passes.
    ASSERT_EQ(quad.m_Lods.size(), static_cast<std::size_t>(kMaxLodLevels + 1));
    for (std::size_t i = 1; i < quad.m_Lods.size(); ++i)
        EXPECT_EQ(quad.m_Lods[i].triangles.size(), 2u);
    GenerateGroupLod(quad, 0.01f, 0, GMatrix());
    EXPECT_TRUE(quad.m_Lods.empty());
}

TEST(LodGenerate, QuadricErrorOfAPlane) {
    // The plane y = 2 (normal (0, 1, 0), d = -2): squared distance.
    const GQuadric q = GQuadric::FromPlane(GVector3(0, 1, 0), -2.0f, 1.0);
    EXPECT_DOUBLE_EQ(q.Error(GVector3(5, 2, 7)), 0.0);
    EXPECT_DOUBLE_EQ(q.Error(GVector3(5, 5, 7)), 9.0);
}

// A closed box hull from the cube model (half 10 about the origin).
class HullTest : public RenderFixture {
protected:
    HullTest() {
        cube =
            std::make_unique<render::GModel>(WriteModel("cube", tools::MakeCubeModel(10)).c_str());
        cube->Load();
        hull.Build(*cube, false, 0);
    }
    std::unique_ptr<render::GModel> cube;
    GModelHull hull;
};

TEST_F(HullTest, HeightsBelowTheCeiling) {
    EXPECT_FLOAT_EQ(hull.HeightAt(GVector3(1, 50, 2), 50), 10.0f);
    // The top is not strictly below a ceiling at its own height.
    EXPECT_EQ(hull.HeightAt(GVector3(1, 50, 2), 10), kNoHeight);
    EXPECT_EQ(hull.HeightAt(GVector3(11, 50, 2), 50), kNoHeight);
    EXPECT_FLOAT_EQ(hull.HeightAt(GVector3(10, 50, -10), 50), 10.0f); // the box edge counts
}

TEST_F(HullTest, SpherePushedOutOfTheTop) {
    GVector3 c(0, 11.5f, 0); // radius 2, 1.5 above the top
    ASSERT_TRUE(hull.PushSphereOut(c, 2.0f));
    EXPECT_NEAR(c.y, 12.1f, 1e-4f);
    GVector3 away(0, 30, 0);
    EXPECT_FALSE(hull.PushSphereOut(away, 2.0f));
}

TEST_F(HullTest, MoveSphereStopsAtTheWall) {
    std::vector<GModelHull*> hulls = {&hull};
    std::vector<render::GModel*> models = {cube.get()};
    GVector3 pos(0, 0, -50);
    MoveSphere(pos, GVector3(0, 0, 0), 2.0f, hulls, models);
    EXPECT_NEAR(pos.z, -12.1f, 1e-3f);
    EXPECT_NEAR(pos.x, 0.0f, 1e-4f);

    // A target closer than half the radius, away from the hull, is reached in one step.
    pos = GVector3(0, 0, -50);
    MoveSphere(pos, GVector3(0.5f, 0, -50), 2.0f, hulls, models);
    EXPECT_EQ(pos, GVector3(0.5f, 0, -50));

    // No hulls: straight to the target.
    pos = GVector3(0, 0, -50);
    MoveSphere(pos, GVector3(0, 0, 0), 2.0f, {}, {});
    EXPECT_EQ(pos, GVector3(0, 0, 0));
}

TEST_F(HullTest, RebuiltHullsFollowTheirModel) {
    hull.m_Rebuild = 1;
    GMatrix moved;
    moved.Translate(GVector3(0, 0, 100));
    cube->SetMeshTransform(moved, -1);
    std::vector<GModelHull*> hulls = {&hull};
    std::vector<render::GModel*> models = {cube.get()};
    GVector3 pos(0, 0, -50);
    MoveSphere(pos, GVector3(0, 0, 0), 2.0f, hulls, models);
    EXPECT_EQ(pos, GVector3(0, 0, 0));
    EXPECT_EQ(hull.m_Rebuild, 1);
    EXPECT_FLOAT_EQ(hull.GetBox().pmin.z, 90.0f);
}

} // namespace
