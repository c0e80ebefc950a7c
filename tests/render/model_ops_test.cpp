// The engine's model operations by handle, model lists and picking.
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "tests/render/model_fixture.h"

#include <map>

namespace {

using render::GModelHandle;

// Drives the model operations that take an engine and a handle: loading by name, cloning, locking,
// model lists, picking, saving, textures and hulls. A handle holds a slot number in its low 16
// bits and a serial above them, so one kept after its model is deleted no longer matches, and the
// operations tried with it answer zero, false or null. The maker for models must be installed
// before the first load; the fixture does so for each test and removes it afterwards.
class ModelOps : public RenderFixture {
protected:
    ModelOps() { render::InstallModelMaker(); }
    ~ModelOps() override { ResourceKindMakers().model = nullptr; }
};

TEST_F(ModelOps, OneNameOneModel) {
    WriteModel("cube", tools::MakeCubeModel());
    // Names are matched without regard to case, so the second load finds the first model and the
    // count stays at 1.
    const GModelHandle a = render::LoadModel(engine, "cube", -1, true);
    const GModelHandle b = render::LoadModel(engine, "CUBE", -1, false);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(engine.m_Models.GetCount(), 1);
    EXPECT_EQ(render::GetMeshCount(engine, a), 1);
    char name[8];
    EXPECT_TRUE(render::GetModelName(engine, a, name, sizeof name));
    EXPECT_STREQ(name, "CUBE");
    // A clone under a name already taken is that model.
    EXPECT_EQ(render::CloneModel(engine, a, "cube"), a);
    // A name not yet in use gives a separate model with a handle of its own and both of the cube's
    // groups.
    const GModelHandle copy = render::CloneModel(engine, a, "second");
    EXPECT_NE(copy, a);
    EXPECT_EQ(render::GetGroupCount(engine, copy, 0), 2);
}

TEST_F(ModelOps, StaleHandlesNameNoModel) {
    WriteModel("cube", tools::MakeCubeModel());
    const GModelHandle old = render::LoadModel(engine, "cube", -1, true);
    engine.m_Models.Delete(engine.m_Models.Get(old));
    // There is no other.mod on disk. With false as the last argument a handle is given out all the
    // same, because nothing here reads the model.
    const GModelHandle fresh = render::LoadModel(engine, "other", -1, false);
    EXPECT_EQ(fresh & 0xFFFF, old & 0xFFFF); // the slot is reused
    // The slot is occupied again, so only the serial tells the old handle from the new one.
    // Comparing slots alone would return the wrong model.
    EXPECT_EQ(render::GetModel(engine, old), nullptr);
    EXPECT_EQ(render::GetMeshCount(engine, old), 0);
    EXPECT_FALSE(render::IsModelVisible(engine, old));
    render::SetModelVisible(engine, old, true); // nothing to do, and no crash
    EXPECT_EQ(render::GetModel(engine, 0), nullptr);
    // Slot 0xFFFF lies far past the single slot in use, so the lookup must check the range before
    // it reads the slot.
    EXPECT_EQ(render::GetModel(engine, 0x0001FFFF), nullptr);
}

TEST_F(ModelOps, UnloadLeavesLockedModelsLoaded) {
    WriteModel("cube", tools::MakeCubeModel());
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    // The lock makes the unload that follows do nothing. Once it is released, the purge may drop
    // the model.
    render::LockModel(engine, h);
    render::UnloadModel(engine, h);
    EXPECT_TRUE(render::GetModel(engine, h)->IsLoaded());
    render::UnlockModel(engine, h);
    render::PurgeUnlockedModels(engine);
    // The purge drops the geometry but not the model: its handle still resolves, and its mesh list
    // is empty.
    EXPECT_FALSE(render::GetModel(engine, h)->IsLoaded());
    EXPECT_TRUE(render::GetModel(engine, h)->m_Meshes.empty());
}

TEST_F(ModelOps, ModelListsLoadShownOrHidden) {
    for (const char* name : {"a", "b", "c", "d"})
        WriteModel(name, tools::MakeCubeModel());
    // The section tag may be followed by a comment, and the count covers models, not lines: the
    // blank line is skipped and is not one of the four. A name without a word after it is shown,
    // and on and off are read in either case.
    Write("scene.lst", "[MODELS] // the scene's props\n4\na\nb, OFF\n\nc,Off\nd, on\n");
    std::vector<GModelHandle> table;
    render::LoadModelList(engine, "scene.lst", &table, false);
    ASSERT_EQ(table.size(), 4u);
    const bool shown[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(render::IsModelVisible(engine, table[i]), shown[i]) << i;
    // Loading the list again adds no handle twice.
    render::LoadModelList(engine, "scene.lst", &table, false);
    // Handles already in the table are recognised, so a second load leaves it at four entries
    // instead of eight.
    EXPECT_EQ(table.size(), 4u);
}

TEST_F(ModelOps, MalformedListsNameTheLine) {
    WriteModel("a", tools::MakeCubeModel());
    const std::map<std::string, std::string> cases = {
        {"[MODELS]\n3\na\na\n", "line 4"},    {"[MODEL]\n1\na\n", "line 1"},
        {"[MODELS]\nmany\na\n", "line 2"},    {"", "line 0"},
        {"[MODELS]\n2\na\n,off\n", "line 4"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        Write("bad.lst", text);
        EXPECT_EQ(FatalText([&] { render::LoadModelList(engine, "bad.lst", nullptr, false); }),
                  "Error reading bad.lst, " + line);
    }
    // A list that can't be opened has its own message, without a line number.
    EXPECT_EQ(FatalText([&] { render::LoadModelList(engine, "none.lst", nullptr, false); }),
              "Error opening none.lst");
}

TEST_F(ModelOps, PickingFindsTheNearerOfTwoCubes) {
    // The cubes overlap: the first has its front face at z = -1, the second, with half size 1.5
    // and its centre at z = 1, at 1 - 1.5 = -0.5. Seen from z = -30 the faces lie 29 and 29.5
    // away, so the first must win.
    WriteModel("near", tools::MakeCubeModel(1.0f, {0, 0, 0}));
    WriteModel("far", tools::MakeCubeModel(1.5f, {0, 0, 1}));
    const GModelHandle nearCube = render::LoadModel(engine, "near", -1, true);
    const GModelHandle farCube = render::LoadModel(engine, "far", -1, true);
    render::SetModelVisible(engine, nearCube, true);
    render::SetModelVisible(engine, farCube, true);
    GetDisplayState().mViewSize = GSize(640, 480);
    engine.m_ViewportOrigin = GPoint{0, 0};
    render::SetCameraViewDist(engine, 30.0f, true); // eye at (0, 0, -30), looking along +z
    // Both orders are tried because the nearest hit has to win, not the first or last model in the
    // array.
    for (const auto& order : {std::vector{nearCube, farCube}, std::vector{farCube, nearCube}}) {
        GModelHandle hit = 0;
        GVector3 point;
        // The pixel is the middle of the 640 by 480 view, so its ray runs straight along z. The
        // handle is returned and also stored through the pointer, and both are checked.
        EXPECT_EQ(render::RayTestModels(engine, &hit, order.data(), 2, GPoint{320, 240}, &point),
                  nearCube);
        EXPECT_EQ(hit, nearCube);
        EXPECT_NEAR(point.z, -1.0f, 1e-3f);
    }
    // The far cube alone is hit at its own face; a hidden model is never hit.
    GModelHandle hit = 0;
    GVector3 point;
    EXPECT_EQ(render::RayTestModels(engine, &hit, &farCube, 1, GPoint{320, 240}, &point), farCube);
    EXPECT_NEAR(point.z, -0.5f, 1e-3f);
    render::SetModelVisible(engine, farCube, false);
    EXPECT_EQ(render::RayTestModels(engine, &hit, &farCube, 1, GPoint{320, 240}, &point), 0u);
    // A point off to the side misses both.
    const GModelHandle both[2] = {nearCube, farCube};
    EXPECT_EQ(render::RayTestModels(engine, &hit, both, 2, GPoint{5, 5}, &point), 0u);
}

// The ray tests keep each triangle's plane between tests: a model moved or reshaped since the
// last test is hit where it is now.
TEST_F(ModelOps, PickingFollowsAModelMovedOrReshapedBetweenPicks) {
    WriteModel("cube", tools::MakeCubeModel(1.0f, {0, 0, 0}));
    const GModelHandle cube = render::LoadModel(engine, "cube", -1, true);
    render::SetModelVisible(engine, cube, true);
    const GVector3 start(0, 0, -30), end(0, 0, 30);
    // Picks along a fixed line through the origin and answers the z of the hit, or 1000 when the
    // cube isn't picked, a value no expected hit comes near.
    const auto hitZ = [&] {
        GModelHandle picked = 0;
        GVector3 point(0, 0, 1000);
        render::PickModel(engine, &picked, &cube, 1, start, end, &point);
        return picked == cube ? point.z : 1000.0f;
    };
    EXPECT_NEAR(hitZ(), -1.0f, 1e-3f);
    GMatrix moved;
    // The move takes the front face from -1 to -1 + 5 = 4. A plane kept from the first pick would
    // still give -1.
    moved.Translate(GVector3(0, 0, 5));
    render::SetModelTransform(engine, cube, moved, -1);
    EXPECT_NEAR(hitZ(), 4.0f, 1e-3f);
    // Going back to the identity must refresh the planes as well, not only a move away from it.
    render::SetModelTransform(engine, cube, GMatrix(), -1);
    EXPECT_NEAR(hitZ(), -1.0f, 1e-3f);
    // Every vertex twice as far from the centre: the front face comes to z = -2.
    render::GModel* model = render::GetModel(engine, cube);
    ASSERT_NE(model, nullptr);
    const int count = model->GetGroupVertexCount(0, 0);
    std::vector<GVector3> points(static_cast<std::size_t>(count));
    ASSERT_TRUE(model->GetMeshVertices(0, 0, points.data(), 0, count, false));
    for (GVector3& p : points)
        p = p * 2.0f;
    // Here the vertices change while the transform stays the same, so the kept planes must also be
    // dropped when vertices are replaced.
    ASSERT_TRUE(model->SetGroupVertices(0, 0, points.data(), 0, count));
    EXPECT_NEAR(hitZ(), -2.0f, 1e-3f);
}

TEST_F(ModelOps, SaveFailuresAreShown) {
    WriteModel("cube", tools::MakeCubeModel());
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    render::GetModel(engine, h)->m_LodDistance = 42.0f;
    EXPECT_TRUE(render::SaveModel(engine, h, false)); // found along the search path
    // The clone's name has no file on the search path, so there is no place to save it; the save
    // answers false and shows the message.
    GModelHandle copy = render::CloneModel(engine, h, "nowhere");
    EXPECT_FALSE(render::SaveModel(engine, copy, false));
    EXPECT_EQ(session.backend().ShownBoxes().back().text, "Error writing NOWHERE.mod");
}

// Textures through the seam: group -1 replaces every texture, and a locked model moves its
// locks from the old texture to the new one once per group.
std::map<render::GTextureHandle, int> gLocks;

// The counts live at namespace scope because the hook lambdas capture nothing. They outlast the
// test, so they are cleared first.
TEST_F(ModelOps, GroupTexturesMoveTheirLocks) {
    gLocks.clear();
    render::RenderHooks().textures.load = [](const char* name) -> render::GTextureHandle {
        return std::string(name) == "checker" ? 7 : 9;
    };
    render::RenderHooks().textures.lock = [](render::GTextureHandle t) { ++gLocks[t]; };
    render::RenderHooks().textures.unlock = [](render::GTextureHandle t) { --gLocks[t]; };
    render::RenderHooks().textures.name = [](render::GTextureHandle) { return "marble"; };
    tools::ModelDesc desc = tools::MakeCubeModel();
    // Both groups now use texture 7, so locking the model must count 2, one for each group and not
    // one for each texture.
    desc.meshes[0].groups[1].texture = "checker";
    WriteModel("cube", desc);
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    render::LockModel(engine, h);
    EXPECT_EQ(gLocks[7], 2);
    // The model stays locked during the change, so texture 7 goes from 2 to 0 and texture 5 from 0
    // to 2. Had the locks not moved, the unlock below would take texture 5 to -2.
    render::SetGroupTexture(engine, h, 0, -1, 5);
    EXPECT_EQ(gLocks[7], 0);
    EXPECT_EQ(gLocks[5], 2);
    // The stored name is asked of the texture hook, so it follows the new handle.
    EXPECT_EQ(render::GetModel(engine, h)->GetGroup(0, 1)->m_TextureName, "marble");
    render::UnlockModel(engine, h);
    EXPECT_EQ(gLocks[5], 0);
}

} // namespace

namespace {

// The cube reaches 10 units each way and gives one hull entry for each of its 12 triangles.
// Passing true also fills one set of texture values per entry.
TEST_F(ModelOps, HullsByHandleAndSweepsThroughThem) {
    WriteModel("cube", tools::MakeCubeModel(10));
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    std::unique_ptr<render::GModelHull> hull = render::CreateModelHull(engine, h, true);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetCount(), 12);
    EXPECT_EQ(hull->m_Rebuild, 0);
    EXPECT_EQ(hull->m_Values.size(), 12u); // with texture data
    EXPECT_FLOAT_EQ(hull->GetBox().pmin.z, -10.0f);

    // Hulls and handles are parallel arrays: the handle at an index names the model from which the
    // hull at that index is rebuilt.
    render::GModelHull* hulls[1] = {hull.get()};
    GVector3 pos(0, 0, -50);
    // The sphere heads from z = -50 for the origin and stops in front of the face at -10: -10 - 2
    // - 0.1 = -12.1.
    render::MoveSphere(engine, pos, GVector3(0, 0, 0), 2.0f, hulls, &h, 1);
    EXPECT_NEAR(pos.z, -12.1f, 1e-3f); // radius plus the push margin from the wall

    // A rebuilt hull follows its model through the handle.
    hull->m_Rebuild = 1;
    GMatrix moved;
    moved.Translate(GVector3(0, 0, 100));
    render::SetModelTransform(engine, h, moved, -1);
    pos = GVector3(0, 0, -50);
    render::MoveSphere(engine, pos, GVector3(0, 0, 0), 2.0f, hulls, &h, 1);
    // With its model moved by 100 the hull starts at z = 90, so the way is clear and the sphere
    // reaches its target exactly. The rebuild mark stays set, so later sweeps follow the model
    // too.
    EXPECT_EQ(pos, GVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(hull->GetBox().pmin.z, 90.0f);
    EXPECT_EQ(hull->m_Rebuild, 1);
}

TEST_F(ModelOps, HullsOfHandlesThatNameNoModel) {
    WriteModel("cube", tools::MakeCubeModel(10));
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    const GModelHandle stale = h + 0x10000; // same slot, another serial
    EXPECT_EQ(render::CreateModelHull(engine, stale, false), nullptr);
    EXPECT_EQ(render::CreateModelHull(engine, 0, false), nullptr);

    // A hull to rebuild whose handle names nothing is emptied rather than kept stale, and the
    // sweep goes through where the model no longer is.
    std::unique_ptr<render::GModelHull> hull = render::CreateModelHull(engine, h, false);
    ASSERT_NE(hull, nullptr);
    hull->m_Rebuild = 1;
    render::GModelHull* hulls[1] = {hull.get()};
    GVector3 pos(0, 0, -50);
    render::MoveSphere(engine, pos, GVector3(0, 0, 0), 2.0f, hulls, &stale, 1);
    EXPECT_EQ(pos, GVector3(0, 0, 0));
    EXPECT_EQ(hull->GetCount(), 0);
    // Emptying the hull doesn't clear its rebuild mark.
    EXPECT_EQ(hull->m_Rebuild, 1);
    // A hull kept as it is (no rebuild) still blocks, whatever its handle.
    std::unique_ptr<render::GModelHull> fixed = render::CreateModelHull(engine, h, false);
    hulls[0] = fixed.get();
    pos = GVector3(0, 0, -50);
    render::MoveSphere(engine, pos, GVector3(0, 0, 0), 2.0f, hulls, &stale, 1);
    EXPECT_NEAR(pos.z, -12.1f, 1e-3f);
}

TEST_F(ModelOps, BillboardsAndSmoothNormalsByHandle) {
    WriteModel("cube", tools::MakeCubeModel());
    const GModelHandle h = render::LoadModel(engine, "cube", -1, true);
    render::GModel* m = render::GetModel(engine, h);
    // Clearing the bits left by loading makes sure that the one tested below was set by the
    // billboard call.
    m->m_ChangeFlags = 0;
    render::MakeModelBillboard(engine, h, 0);
    EXPECT_TRUE(render::IsModelBillboard(engine, h));
    EXPECT_NE(m->m_ChangeFlags & 2, 0u);
    render::SetModelSmoothNormals(engine, h, true);
    EXPECT_NE(m->m_Flags & render::kModelSmoothNormals, 0u);
    render::SetModelSmoothNormals(engine, h, false);
    EXPECT_EQ(m->m_Flags & render::kModelSmoothNormals, 0u);
    // Handles that name nothing change nothing.
    render::MakeModelBillboard(engine, h + 0x10000, 0);
    // The real model is a billboard by now, so false shows that the query compares serials and
    // doesn't fall through to the model in the same slot.
    EXPECT_FALSE(render::IsModelBillboard(engine, h + 0x10000));
}

} // namespace
