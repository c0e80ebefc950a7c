// The storeroom's glass pane and fence stand in the way of a walk as they stand in the picture:
// a click on the floor beyond either, whose straight way runs through it, walks Wren round it,
// never through it, to the point clicked.
#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/world/stage/scene.h"
#include "tests/app/demo_floor_walk.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A pane standing upright along x at depth z, from x0 to x1.
struct StoreroomPane {
    const char* name;
    float x0, x1, z;
    // Whether the way from a to b passes through the pane.
    bool Crossed(const GVector3& a, const GVector3& b) const {
        if ((a.z - z) * (b.z - z) > 0.0f || a.z == b.z)
            return false;
        const float x = a.x + (b.x - a.x) * (z - a.z) / (b.z - a.z);
        return x >= x0 && x <= x1;
    }
};

constexpr StoreroomPane kStoreroomGlass = {"the glass pane", 100.0f, 200.0f, 256.0f};
constexpr StoreroomPane kStoreroomFence = {"the fence", 300.0f, 400.0f, 384.0f};

TEST_F(DemoRoomRun, TheStoreroomsGlassPaneAndFenceAreWalkedRoundNotThrough) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    // Each leg from where the last one ended: beyond the fence from the window, then to the
    // pane's north side, then beyond the pane.
    const struct {
        const StoreroomPane& pane;
        FloorArea beyond;
    } legs[] = {
        {kStoreroomFence, {250.0f, 400.0f, 440.0f, 512.0f}},
        {kStoreroomGlass, {110.0f, 300.0f, 260.0f, 420.0f}},
        {kStoreroomGlass, {60.0f, 120.0f, 200.0f, 240.0f}},
    };
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.pane.name);
        const std::optional<FloorPoint> click = ScreenPointOver("FLOOR", leg.beyond);
        ASSERT_TRUE(click.has_value()) << "no floor in view there";
        const GVector3 start = wren->mpWalkerMgr->GetPosition();
        const GVector3 goal = click->hit;
        ASSERT_TRUE(Scene::mpCurrentScene->OnClick(click->screen, 0));
        GVector3 last = start;
        bool crossed = false;
        const bool straight = leg.pane.Crossed(start, goal);
        for (int i = 0; i < 10 || (i < 900 && wren->mpWalkerMgr->GetState() != ActorWalker::kIdle);
             ++i) {
            Frame(*game, 33);
            const GVector3 at = wren->mpWalkerMgr->GetPosition();
            crossed = crossed || leg.pane.Crossed(last, at);
            last = at;
        }
        ASSERT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle) << "still walking";
        EXPECT_FALSE(crossed) << "Wren walked through " << leg.pane.name;
        // The legs across a pane must have a straight way through it, or they prove nothing.
        if (&leg.pane == &kStoreroomFence || leg.beyond.z1 < leg.pane.z) {
            EXPECT_TRUE(straight) << "the straight way from (" << start.x << ", " << start.z
                                  << ") to (" << goal.x << ", " << goal.z << ") misses "
                                  << leg.pane.name;
        }
        EXPECT_LT(std::hypot(last.x - goal.x, last.z - goal.z), 24.0f)
            << "she stopped at (" << last.x << ", " << last.z << "), the click was at (" << goal.x
            << ", " << goal.z << ")";
    }
    GetApp()->mStageMgr->Shutdown();
}

} // namespace
