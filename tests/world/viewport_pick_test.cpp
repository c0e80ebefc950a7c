// What a click on the view finds between a scene's hit-test mesh and a model, on a small scene
// compiled here: a back wall, and a hit-test pane in front of it that is never drawn; the box of
// that geometry, which holds placements inside the scene; what a walker sees through it; and
// the floor its feet find, hidden or not.
#include "app/actors/character_info.h"
#include "app/actors/constrainer.h"
#include "app/actors/model_walk_figure.h"
#include "app/anim/game_model.h"
#include "app/anim/model_object.h"
#include "app/anim/sif_records.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/viewport.h"
#include "engine/display/display_state.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/model_tools/mod_writer.h"
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/scene_compiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both faces look at the camera, which stands at z = -30 looking along +z: the wall at z = 20,
// the pane at z = 0.
const char* const kPickRoom = R"(face BACK checker 0
  v -10 -10 20 0 1
  v -10 10 20 0 0
  v 10 10 20 1 0
  v 10 -10 20 1 1
end
face PANE checker 0
  v -10 -10 0 0 1
  v -10 10 0 0 0
  v 10 10 0 1 0
  v 10 -10 0 1 1
end
)";

// A floor at y = 0 over a base at y = -50, each wound both ways so that a ray meets it from
// either side.
const char* const kFloorRoom = R"(face FLOOR checker 0
  v -100 0 -100 0 0
  v -100 0 100 0 1
  v 100 0 100 1 1
  v 100 0 -100 1 0
end
face FLOOR checker 0
  v -100 0 -100 0 0
  v 100 0 -100 1 0
  v 100 0 100 1 1
  v -100 0 100 0 1
end
face BASE checker 0
  v -100 -50 -100 0 0
  v -100 -50 100 0 1
  v 100 -50 100 1 1
  v 100 -50 -100 1 0
end
face BASE checker 0
  v -100 -50 -100 0 0
  v 100 -50 -100 1 0
  v 100 -50 100 1 1
  v -100 -50 100 0 1
end
)";

class ViewportPick : public ::testing::Test {
protected:
    ViewportPick() {
        files.SetSearchPath(PathFileMgr::kMainList, dir.Path().c_str(), false);
        previous = gFileMgr;
        gFileMgr = &files;
        GameModel::RegisterCreator(engine);
        tools::SceneDesc desc;
        std::string error;
        EXPECT_TRUE(tools::ParseSceneText(kPickRoom, "pick.scene", desc, error)) << error;
        render::BspData bsp;
        EXPECT_TRUE(tools::CompileScene(desc, bsp, error)) << error;
        dir.Write("pick.bsp", tools::WriteBsp(bsp));
        dir.Write("pick.scn", tools::WriteSceneDescription(desc, "pick"));
        tools::SceneDesc floorDesc;
        EXPECT_TRUE(tools::ParseSceneText(kFloorRoom, "floor.scene", floorDesc, error)) << error;
        render::BspData floorBsp;
        EXPECT_TRUE(tools::CompileScene(floorDesc, floorBsp, error)) << error;
        dir.Write("floor.bsp", tools::WriteBsp(floorBsp));
        dir.Write("floor.scn", tools::WriteSceneDescription(floorDesc, "floor"));
        dir.Write("cube.mod", tools::WriteModFile(tools::MakeCubeModel(1.0f)));
        files.RebuildSearchPaths();
        GetDisplayState().mViewSize = GSize(640, 480);
        engine.m_ViewportOrigin = GPoint{0, 0};
        render::SetCameraViewDist(engine, 30.0f, true);
    }
    ~ViewportPick() override {
        engine.m_Scenes.Clear();
        engine.m_Models.Clear();
        gFileMgr = previous;
    }

    HeadlessSession session;
    TempDir dir;
    PathFileMgr files;
    GFileMgr* previous = nullptr;
    TestEngine engine;
};

// The nearer of the two wins, the model on a tie; a pane whose hit test is off is looked
// through; and the pane is hidden again after every pick.
TEST_F(ViewportPick, TheNearerOfAHitTestMeshAndAModelWinsTheModelOnATie) {
    const std::uint32_t scene = render::LoadScene(engine, "pick", nullptr, true);
    ASSERT_NE(scene, 0u);
    const std::uint32_t cube = render::LoadModel(engine, "cube", -1, true);
    ASSERT_NE(cube, 0u);
    render::SetModelVisible(engine, cube, true);
    // Drawn over the whole view, so that a click anywhere tests it.
    auto* drawn = dynamic_cast<GameModel*>(render::GetModel(engine, cube));
    ASSERT_NE(drawn, nullptr);
    drawn->SetDrawnRect(0, GRect(0, 0, 640, 480));
    render::SetSceneModelVisible(engine, scene, "PANE", false);

    SceneData data;
    auto* pane = new ModelObject("PANE", ModelType_HitTest, 0, 0);
    data.mModelObjects.push_back(pane);
    data.mModelObjects.push_back(new ModelObject("cube", ModelType_Prop, 0, cube));
    Viewport view(&data, GRect(0, 0, 640, 480));
    view.mSceneHandle = scene;

    const struct {
        const char* what;
        float cubeZ; // the cube's near face is one unit before its centre
        bool paneTested;
        int found;
        const char* name;
    } cases[] = {
        {"the cube behind the pane", 5.0f, true, Viewport::kPickMesh, "PANE"},
        {"the cube before the pane", -5.0f, true, Viewport::kPickModel, "cube"},
        {"the cube's face on the pane", 1.0f, true, Viewport::kPickModel, "cube"},
        {"the pane off, the cube before the wall", 5.0f, false, Viewport::kPickModel, "cube"},
        {"the pane off, the cube behind the wall", 25.0f, false, Viewport::kPickMesh, "BACK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GMatrix at;
        at.Translate(GVector3(0, 0, c.cubeZ));
        render::SetModelTransform(engine, cube, at, -1);
        pane->mbHitTest = c.paneTested;
        std::string name, second;
        GVector3 hit;
        EXPECT_EQ(view.Pick(GPoint(320, 240), name, second, hit), c.found);
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(render::IsSceneModelVisible(engine, scene, "PANE"));
    }
}

// A placement held inside the scene's bounds is held inside the box of the current scene's whole
// geometry, worked out once the geometry is swapped in (a script's SetScene); a scene without
// geometry has an empty box and holds nothing in.
TEST_F(ViewportPick, ThePlacementsHeldInTheSceneKeepInsideTheBoxOfItsGeometry) {
    const std::uint32_t room = render::LoadScene(engine, "pick", nullptr, true);
    ASSERT_NE(room, 0u);
    BasicConstrainer inside;
    inside.mMaxTries = 1;
    inside.AddConstraint(BasicConstrainer::kSceneBounds, 0.0f);
    GVector3 other, third;
    {
        Scene scene;
        scene.mpSceneData = new SceneData();
        scene.SwapSceneModel(room, false);
        ASSERT_EQ(scene.mpSceneData->mCurScene, room);
        const struct {
            GVector3 from, to;
            bool moved;
        } cases[] = {
            {{40, 3, -8}, {10, 3, 0}, true},
            {{-4, -50, 30}, {-4, -10, 20}, true},
            {{1, 2, 3}, {1, 2, 3}, false},
        };
        for (const auto& c : cases) {
            GVector3 point = c.from;
            EXPECT_EQ(inside.Constrain(point, other, third), c.moved);
            EXPECT_EQ(point, c.to);
        }
    }
    Scene bare;
    bare.mpSceneData = new SceneData();
    GVector3 point(40, 3, -8);
    EXPECT_FALSE(inside.Constrain(point, other, third));
    EXPECT_EQ(point, GVector3(40, 3, -8));
    const GBox& box = bare.GetLastBoundaryBox();
    EXPECT_GT(box.pmin.x, box.pmax.x);
}

// A walker that walks until it can see a model stops only where the scene's geometry leaves the
// model in sight: a face between the eye and the model hides it unless it is the model's own.
TEST_F(ViewportPick, AWalkerSeesAModelOnlyWhereNoOtherFaceOfTheSceneHidesIt) {
    SceneData data;
    SceneWalkWorld sight(data);
    const GVector3 eye(0, 0, -30);
    // Without a scene there is nothing to see.
    EXPECT_FALSE(sight.CanSee(eye, GVector3(0, 0, -5), "statue"));

    data.mCurScene = render::LoadScene(engine, "pick", nullptr, true);
    ASSERT_NE(data.mCurScene, 0u);
    const struct {
        const char* what;
        bool paneShown;
        GVector3 point;
        const char* model;
        bool seen;
    } cases[] = {
        {"nothing between", true, {0, 0, -5}, "statue", true},
        {"the pane between", true, {0, 0, 10}, "statue", false},
        {"the pane is the model", true, {0, 0, 10}, "pane", true},
        {"the hidden pane", false, {0, 0, 10}, "statue", true},
        {"the wall between", false, {0, 0, 30}, "statue", false},
        {"the wall is the model", false, {0, 0, 30}, "BACK", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        render::SetSceneModelVisible(engine, data.mCurScene, "PANE", c.paneShown);
        EXPECT_EQ(sight.CanSee(eye, c.point, c.model), c.seen);
    }
}

// The feet of a figure in a scene find the scene's floor model also while it is hidden (a
// floor is often an invisible mesh); the geometry below it is only the fall-back.
TEST_F(ViewportPick, AFigureStandsOnTheSceneFloorAlsoWhileItIsHidden) {
    // A hip mesh and two shoe meshes, the figure standing at the origin 10 units up.
    tools::ModelDesc model;
    for (const float x : {0.0f, -5.0f, 5.0f}) {
        tools::MeshDesc mesh;
        tools::GroupDesc group;
        group.positions = {{x, 10, 0}, {x, 10, -3}, {x + 1, 10, 0}};
        group.triangles.push_back({0, 1, 2, 0});
        mesh.groups.push_back(group);
        model.meshes.push_back(mesh);
    }
    dir.Write("figure.mod", tools::WriteModFile(model));
    files.RebuildSearchPaths();
    const std::uint32_t figureModel = render::LoadModel(engine, "figure", -1, true);
    ASSERT_NE(figureModel, 0u);
    CharacterInfo info;
    info.mModelName = "figure";
    info.mHipAxes[0] = 0;
    info.mLShoeAxes[0] = 1;
    info.mRShoeAxes[0] = 2;
    info.mWalkerHeight = 60.0f;

    SceneData data;
    data.mCurScene = render::LoadScene(engine, "floor", nullptr, true);
    ASSERT_NE(data.mCurScene, 0u);
    data.mFloorName = "FLOOR";
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        render::SetSceneModelVisible(engine, data.mCurScene, "FLOOR", shown);
        ModelWalkFigure figure(engine, figureModel, info, data.mCurScene, data.mFloorName);
        figure.SetFloorRay([&data](const GVector3& from, const GVector3& to, const char* name,
                                   GVector3& hit, std::string& hitName) {
            return data.RayTestModel(from, to, name, hit, hitName);
        });
        std::string floor;
        EXPECT_NEAR(figure.FindFloorHeight(GVector3(0, 10, 0), floor), 0.0f, 1e-3f);
        EXPECT_EQ(floor, "FLOOR");
        EXPECT_EQ(render::IsSceneModelVisible(engine, data.mCurScene, "FLOOR"), shown);
    }
}

} // namespace
