// The collision pause's timer: it runs on the layer that was on top when the pause began, it is
// gone when the walk resumes, and a walk saved during a pause loads and walks on.
#include "app/actors/actor_schedule.h"
#include "engine/core/math_constants.h"
#include "engine/storage/member_persist.h"
#include "tests/actors/walk_fixture.h"
#include "tests/actors/walker_save.h"
#include "tests/support/persist_roundtrip.h"

namespace {

// Two walkers head for each other on a free map; Ann pauses for the ego.
class PauseTest : public WalkTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(map.SetMap(std::vector<std::uint8_t>(64 * 64, 0), GSize(64, 64),
                               {640.0f, 640.0f}, {320.0f, 320.0f}));
        world.collision = &map;
        ego = &AddActor("EGO", {0, 0, -150}, 0.0f);
        ann = &AddActor("ANN", {0, 0, 150}, kPi);
        world.ego = ego;
        ego->WalkToPoint(GVector3(0, 0, 200), counter.Make(1), WalkFlags::Script(true));
        ann->WalkToPoint(GVector3(0, 0, -200), counter.Make(2), WalkFlags::Script(false));
    }
    // Frames until Ann pauses; false when she never does.
    bool StepUntilAnnPauses() {
        for (int i = 0; i < 600; ++i) {
            Step();
            if (ann->mpWalkerMgr->GetState() == ActorWalker::kCollisionPause)
                return true;
        }
        return false;
    }
    Collision map;
    Actor* ego = nullptr;
    Actor* ann = nullptr;
};

TEST_F(PauseTest, ThePauseRunsOnTheLayerOnTopWhenItBegan) {
    // A modal layer is on top while the walkers meet.
    ParentControl modal;
    modal.Activate();
    hooks.layer = &modal;
    ASSERT_TRUE(StepUntilAnnPauses());
    const ActorSchedule* timer = ann->mpWalkerMgr->GetPauseTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->mParent, &modal);
    EXPECT_TRUE(modal.HasBroadcastTarget(timer));
    EXPECT_FALSE(layer.HasBroadcastTarget(timer));
    // The game layer's frames alone never end the pause.
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_EQ(ann->mpWalkerMgr->GetState(), ActorWalker::kCollisionPause);
    // The modal layer's frames do; the timer is gone once its update has ended.
    const std::size_t timers = ActorSchedule::sRuntimeClass.GetInstanceCount();
    for (int i = 0; i < 100 && ann->mpWalkerMgr->GetState() == ActorWalker::kCollisionPause; ++i) {
        Step();
        modal.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetTime()));
    }
    EXPECT_NE(ann->mpWalkerMgr->GetState(), ActorWalker::kCollisionPause);
    EXPECT_LT(ActorSchedule::sRuntimeClass.GetInstanceCount(), timers + 1);
    hooks.layer = &layer;
    actors.clear(); // before the modal layer goes
}

TEST_F(PauseTest, AWalkSavedDuringAPauseLoadsAndWalksOn) {
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ASSERT_TRUE(StepUntilAnnPauses());
        ASSERT_EQ(ann->mState, Actor::kStateWalking);
        const std::string data = SaveActorWalk(*ann, text);
        // The loading game: another actor where the save left Ann, whose walk goes on.
        Actor& loaded = AddActor("ANN", {0, 0, 0}, 0.0f);
        LoadActorWalk(loaded, data, text);
        EXPECT_EQ(loaded.mState, Actor::kStateWalking);
        ann->mpWalkerMgr->Stop();
        ann->mpWalkerMgr->SetPosition(GVector3(300, 0, 300), 0.0f);
        loaded.OnGameLoaded(&world, nullptr);
        EXPECT_EQ(loaded.mpWalkerMgr->GetState(), ActorWalker::kCollisionPause);
        ASSERT_NE(loaded.mpWalkerMgr->GetPauseTimer(), nullptr);
        RunUntilIdle();
        EXPECT_NEAR(loaded.mpWalkerMgr->GetPosition().z, -200.0f, 1e-3f);
        EXPECT_EQ(loaded.mpWalkerMgr->GetPauseTimer(), nullptr);

        // The next round starts from the same meeting.
        actors.clear();
        world.actors.clear();
        figures.clear();
        SetUp();
    }
}

} // namespace
