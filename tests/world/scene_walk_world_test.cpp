// Walks in a scene built from its description: positions, regions and a missing map.
#include "app/actions/action_host.h"
#include "app/anim/sif_records.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/triggers.h"
#include "tests/actors/walk_fixture.h"

namespace {

// The WALK verb a trigger starts.
constexpr int kWalkVerb = 333;

TEST_F(WalkTest, SceneWorldAnswersFromTheScene) {
    SceneData scene;
    SifPosition door;
    door.label = "door";
    door.pos = GVector3(100.0f, 0.0f, 50.0f);
    door.heading = 1.0f;
    ASSERT_TRUE(scene.AddPosition(door));
    SceneWalkWorld sceneWorld(scene);
    sceneWorld.LoadBoundaryMap();
    // The description names no map: walkers go straight.
    EXPECT_EQ(sceneWorld.GetCollision(), nullptr);
    GVector3 p;
    float h = 0.0f;
    // The position was added as "door" and is asked for in capitals: the lookup ignores case.
    ASSERT_TRUE(sceneWorld.FindPosition("DOOR", p, h));
    EXPECT_EQ(p, door.pos);
    EXPECT_FLOAT_EQ(h, 1.0f);
    GFloatRect r;
    EXPECT_FALSE(sceneWorld.FindRegion("rug", r));
    for (int i = 0; i < 100; ++i) {
        const int draw = sceneWorld.Random();
        EXPECT_GE(draw, 0);
        EXPECT_LE(draw, 32767);
    }

    // An actor of the scene walks to its position through the scene's world.
    auto* actor = new Actor("EGO", ModelObject::kTypePlayer, 1, 0);
    // The actor joins the list after the world was made, yet GetActors below must return it, so
    // the world has to look at the scene itself and not at a list taken at construction.
    scene.mActors.push_back(actor);
    auto figure = std::make_unique<StrideFigure>();
    actor->Init(&sceneWorld, std::move(figure), now);
    sceneWorld.SetEgo(actor);
    EXPECT_EQ(sceneWorld.GetActors(), std::vector<Actor*>{actor});
    ASSERT_TRUE(actor->WalkTo("door", counter.Make(1), WalkFlags::Script(true)));
    // Time is stepped by hand, 33 at a time. The bound of 20000 allows 607 updates; a walker that
    // never becomes idle then fails the position checks below instead of hanging the test.
    for (int t = 0; t < 20000 && actor->mpWalkerMgr->GetState() != ActorWalker::kIdle; t += 33)
        actor->Update(now + t);
    EXPECT_NEAR(actor->mpWalkerMgr->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(actor->mpWalkerMgr->GetPosition().z, 50.0f, 1e-3f);
}

// The ego walking through a trigger's rectangle starts its WALK action once; another actor
// crossing it starts nothing.
TEST_F(WalkTest, TheEgoWalkingIntoATriggerStartsItsWalkActionOnce) {
    // Installs itself as the action host for as long as it lives and agrees to whatever it is
    // asked, so it holds nothing back itself: a second start of the same action would show up as a
    // second pair in done.
    struct Actions : ActionHost {
        Actions() { SetActionHost(this); }
        ~Actions() override { SetActionHost(nullptr); }
        Actions(const Actions&) = delete;
        Actions& operator=(const Actions&) = delete;
        bool HasValidCase(int, int) override { return true; }
        bool CanStartAction() override { return true; }
        void ExecuteAction(int noun, int verb) override { done.emplace_back(noun, verb); }
        std::vector<std::pair<int, int>> done;
    } actions;
    SceneData scene;
    scene.mTriggers = new TriggerColl;
    // The rectangle reaches from z 80 to 120 while the walk below ends at z 200, so the walker has
    // to leave it again and does not stop inside.
    scene.mTriggers->Add(std::make_unique<Trigger>(42, GFloatRect(-20, 80, 20, 120), true));
    SceneWalkWorld sceneWorld(scene);
    sceneWorld.LoadBoundaryMap();
    // The other actor goes first because done is not cleared between the rounds: it must still be
    // empty after the first and hold exactly one pair after the second.
    for (const bool ego : {false, true}) {
        SCOPED_TRACE(ego ? "ego" : "other");
        auto* actor = new Actor("EGO", ModelObject::kTypePlayer, ego ? 1 : 2, 0);
        scene.mActors.push_back(actor);
        actor->Init(&sceneWorld, std::make_unique<StrideFigure>(), now);
        sceneWorld.SetEgo(ego ? actor : nullptr);
        ASSERT_TRUE(
            actor->WalkToPoint(GVector3(0, 0, 200), counter.Make(1), WalkFlags::Script(ego)));
        for (int t = 33; t < 20000 && actor->mpWalkerMgr->GetState() != ActorWalker::kIdle; t += 33)
            actor->Update(now + t);
        // Delivers what the walk has left waiting in the engine before done is compared.
        engine.DeliverNotifications();
        EXPECT_NEAR(actor->mpWalkerMgr->GetPosition().z, 200.0f, 1e-3f);
        const std::vector<std::pair<int, int>> expected =
            ego ? std::vector<std::pair<int, int>>{{42, kWalkVerb}}
                : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(actions.done, expected);
    }
}

} // namespace
