// What an animation asks of the running game: the current scene's models and actors, its camera
// angles, the script engine and the sound distances, answered in the demo's cellar.
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/anim/anim_world.h"
#include "app/anim/model_object.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/static_config.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <vector>

TEST_F(DemoRoomRun, AnAnimationFindsTheCellarsModelsCutsToItsAnglesAndRunsItsCommands) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    AnimWorld& world = GetAnimWorld();
    EXPECT_FALSE(world.HasCurrentScene());
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    Frame(*game, 20);
    ASSERT_TRUE(world.HasCurrentScene());

    // The scene's models, its gassed props and its actors, the ego among them.
    const std::vector<ModelObject*> models = world.GetSceneModels();
    SceneData* data = Scene::mpCurrentScene->GetSceneData();
    ASSERT_NE(data->GetEgo(), nullptr);
    const ModelObject* ego = data->GetEgo();
    EXPECT_NE(std::find(models.begin(), models.end(), ego), models.end());
    EXPECT_NE(
        std::find(models.begin(), models.end(), data->FindModelByNoun(NounTable::GetId("CRATE"))),
        models.end());
    EXPECT_EQ(models.size(),
              data->mModelObjects.size() + data->mAnimGasProps.size() + data->mActors.size());

    // A camera event cuts to a named angle of the place; an unknown name is not there.
    EXPECT_FALSE(world.HasCameraAngle("no_such_angle"));
    ASSERT_TRUE(world.HasCameraAngle("face"));
    world.CutToCameraAngle("face", true);
    Frame(*game, 20);
    const GVector3 eye = app->mCamera->GetAngle().GetCameraPosition();
    const GVector3 wanted = app->mCameraAngleMgr->GetAngle("face")->GetCameraPosition();
    EXPECT_LT((eye - wanted).Length(), 1.0f) << eye.x << "," << eye.y << "," << eye.z;

    // A script event runs its line on the game's script engine.
    int opened = -1;
    ASSERT_TRUE(FlagTable::Lookup("CrateOpened", opened));
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(opened));
    EXPECT_TRUE(world.RunCommand("AnimVexilEvent", "SetFlag(\"CrateOpened\");"));
    Frame(*game, 20);
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(opened));

    // 3D sounds without their own distances take the game's defaults.
    float nearest = 0.0f, farthest = 0.0f;
    ASSERT_TRUE(world.GetDefaultSoundDistances(nearest, farthest));
    EXPECT_GT(nearest, 0.0f);
    EXPECT_GT(farthest, nearest);
    app->mStageMgr->Shutdown();
}

TEST_F(DemoRoomRun, TheScenesAmbientRangesAreReadOncePerGenerationOfTheTuningFile) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    AnimWorld& world = GetAnimWorld();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    Frame(*game, 20);
    ASSERT_TRUE(world.HasCurrentScene());
    ASSERT_NE(app->mStaticConfig, nullptr);

    // The cellar's models asked already: the answer is the file's (or the default) and stays
    // the same while the file is not read again, whatever the table holds meanwhile.
    const float model = world.ReadSceneSetting("Model Ambient Range", 0.3f);
    const float actor = world.ReadSceneSetting("Actor Ambient Range", model);
    app->mStaticConfig->OnKeyValue("Scene", "Model Ambient Range", "0.9");
    app->mStaticConfig->OnKeyValue("Scene", "Actor Ambient Range", "0.7");
    EXPECT_FLOAT_EQ(world.ReadSceneSetting("Model Ambient Range", 0.3f), model);
    EXPECT_FLOAT_EQ(world.ReadSceneSetting("Actor Ambient Range", model), actor);

    // Reading the file again starts a new generation: each key is looked up afresh (a key
    // the file does not hold keeps the table's value).
    ASSERT_TRUE(app->mStaticConfig->Parse(true));
    app->mStaticConfig->OnKeyValue("Scene", "Model Ambient Range", "0.9");
    app->mStaticConfig->OnKeyValue("Scene", "Actor Ambient Range", "0.7");
    EXPECT_FLOAT_EQ(world.ReadSceneSetting("Model Ambient Range", 0.3f), 0.9f);
    EXPECT_FLOAT_EQ(world.ReadSceneSetting("Actor Ambient Range", 0.9f), 0.7f);
    app->mStaticConfig->OnKeyValue("Scene", "Model Ambient Range", "0.5");
    EXPECT_FLOAT_EQ(world.ReadSceneSetting("Model Ambient Range", 0.3f), 0.9f);
    app->mStageMgr->Shutdown();
}
