// A walk saved half-way loads in a fresh actor and finishes, so does a player's walk saved near
// its end; the walker's members round-trip in both forms, and a hostile save cannot leave it
// steering with nonsense.
#include "engine/storage/member_persist.h"
#include "tests/actors/walk_fixture.h"
#include "tests/actors/walker_save.h"
#include "tests/support/persist_roundtrip.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

void LoadWalker(ActorWalker& w, const std::string& data, bool text) {
    PersistRead(data, text, "ActorWalker",
                [&](GPersistState& s) { ActorWalker::PersistMembers(&w, s, 14); });
}

TEST_F(WalkTest, WalkSavedHalfWayLoadsAndFinishes) {
    for (const bool text : {false, true}) {
        actors.clear();
        world.actors.clear();
        figures.clear();
        counter.codes.clear();
        Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
        a.WalkToPoint(GVector3(0, 0, 200), counter.Make(1), WalkFlags::Script(false));
        for (int i = 0; i < 60; ++i)
            Step();
        ASSERT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kWalking);
        ASSERT_EQ(a.mState, Actor::kStateWalking);
        const GVector3 halfWay = a.mpWalkerMgr->GetPosition();
        const std::string data = SaveActorWalk(a, text);

        // The loading game: another actor object with a figure standing at the origin.
        Actor& b = AddActor("ANN", {0, 0, 0}, 0.0f);
        LoadActorWalk(b, data, text);
        EXPECT_EQ(b.mState, Actor::kStateWalking);
        b.OnGameLoaded(&world, nullptr);
        EXPECT_NEAR(b.mpWalkerMgr->GetPosition().z, halfWay.z, 1e-2f);
        // The first actor's walk is ended so only the loaded one runs.
        a.mpWalkerMgr->Stop();
        RunUntilIdle();
        EXPECT_EQ(b.mpWalkerMgr->GetState(), ActorWalker::kIdle);
        EXPECT_NEAR(b.mpWalkerMgr->GetPosition().z, 200.0f, 1e-3f);
    }
}

// A player's walk over the boundary map saved with less of it left than a click must cover
// (the shortest walk a click asks for) goes on after the load to where it was going.
TEST_F(WalkTest, AClickWalkSavedNearItsEndLoadsAndFinishes) {
    Collision map;
    ASSERT_TRUE(map.SetMap(std::vector<std::uint8_t>(64 * 64, 0), GSize(64, 64), {640.0f, 640.0f},
                           {320.0f, 320.0f}));
    world.collision = &map;
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        actors.clear();
        world.actors.clear();
        figures.clear();
        Actor& a = AddActor("EGO", {0, 0, 0}, 0.0f);
        a.mpWalkerMgr->UserWalkTo(GVector3(0, 0, 100));
        for (int i = 0; i < 600 && a.mpWalkerMgr->GetPosition().z < 84.0f; ++i)
            Step();
        ASSERT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kWalking);
        ASSERT_EQ(a.mState, Actor::kStateWalking);
        const GVector3 near = a.mpWalkerMgr->GetPosition();
        ASSERT_LT(100.0f - near.z, ActorWalker::kUserWalkMinimum);
        const std::string data = SaveActorWalk(a, text);
        // Where the walk ends when nothing interrupts it; then that actor leaves the floor.
        RunUntilIdle();
        const GVector3 end = a.mpWalkerMgr->GetPosition();
        world.actors.clear();

        Actor& b = AddActor("EGO", {0, 0, 0}, 0.0f);
        LoadActorWalk(b, data, text);
        b.OnGameLoaded(&world, nullptr);
        EXPECT_NE(b.mpWalkerMgr->GetState(), ActorWalker::kIdle);
        EXPECT_NEAR(b.mpWalkerMgr->GetPosition().z, near.z, 1e-2f);
        RunUntilIdle();
        EXPECT_NEAR(b.mpWalkerMgr->GetPosition().z, end.z, 1.0f);
        EXPECT_NEAR(b.mpWalkerMgr->GetPosition().x, end.x, 1.0f);
    }
    world.collision = nullptr;
}

TEST_F(WalkTest, HostileWalkerSaveIsTamed) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
    std::string data = PersistWrite(true, "ActorWalker", [&](GPersistState& s) {
        float nan = std::nanf("");
        int state = 77;
        float radius = -5.0f;
        PersistInt(s, "mCurWalkState", state, 0);
        PersistFloat(s, "mCurHeading", nan, 0.0f);
        PersistFloat(s, "mCollisionRadius", radius, 0.0f);
        PersistFloat(s, "mTurnSpeed", nan, 0.0f);
    });
    LoadWalker(*a.mpWalkerMgr, data, true);
    a.OnGameLoaded(&world, nullptr);
    EXPECT_LE(a.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    EXPECT_TRUE(std::isfinite(a.mpWalkerMgr->GetHeading()));
    EXPECT_GE(a.mpWalkerMgr->GetCollisionRadius(), 1.0f);
    EXPECT_GT(a.mpWalkerMgr->GetTurnSpeed(), 0.0f);
    RunUntilIdle(5000);
}

} // namespace
