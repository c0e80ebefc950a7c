/*
 * Checks which path point a walker steers at, when it counts a point as reached, how it jumps
 * ahead along a path, and when two lists of actor positions count as the same. Path points are
 * flat pairs whose second number is the world z.
 */
#include "app/actors/actor_location.h"
#include "app/actors/path_walker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PathWalker, SetPathWithThreePointsSteersAtTheThird) {
    PathWalker w;
    // The second point is passed over at once when a third exists; with two points the target is
    // index 1, the last.
    w.SetPath({{0, 0}, {0, 10}, {0, 100}});
    EXPECT_EQ(w.GetCurrentPoint(), 2);
    w.SetPath({{0, 0}, {0, 10}});
    EXPECT_EQ(w.GetCurrentPoint(), 1);
}

TEST(PathWalker, AdvancePassesAMiddlePointAndArrivesAtTheLast) {
    PathWalker m;
    m.SetPath({{0, 0}, {0, 100}});
    m.SetPosition(GVector3(0, 0, 83), 0.0f);
    EXPECT_TRUE(m.Advance()) << "17 from the last point arrives";
    PathWalker mid;
    mid.SetPath({{0, 0}, {0, 100}, {100, 100}, {200, 100}});
    // SetPath left index 2 as the target, and x 83 is 17 short of it, so the walker moves on to
    // index 3 instead of arriving.
    mid.SetPosition(GVector3(83, 0, 100), 0.0f);
    EXPECT_FALSE(mid.Advance());
    EXPECT_EQ(mid.GetCurrentPoint(), 3);
    EXPECT_NEAR(mid.GetDesiredHeading(), 1.5707964f, 1e-4f);
}

TEST(PathWalker, WalkJumpsToTheEndOrDoesNothing) {
    PathWalker::JumpProbe probe;
    struct Case {
        std::vector<GFloatPoint> path;
        float accuracy;
        int result;
        GFloatPoint end;
    };
    // With accuracy 10 an end 10 away is already close enough, so the position stays put.
    const Case cases[] = {
        {{{0, 0}, {0, 10}}, 10.0f, PathWalker::kNothing, {0, 0}},
        {{{0, 0}, {0, 36}}, 0.0f, PathWalker::kEndOfPath, {0, 36}},
        {{{0, 0}, {0, 50}, {50, 50}}, 0.0f, PathWalker::kEndOfPath, {50, 50}},
    };
    for (const Case& c : cases) {
        PathWalker w;
        w.SetPath(c.path);
        GVector3 p(0, 0, 0);
        float h = 0.0f;
        EXPECT_EQ(w.Walk(18.0f, p, h, c.accuracy, false, probe), c.result);
        EXPECT_NEAR(p.x, c.end.x, 1e-3f);
        EXPECT_NEAR(p.z, c.end.y, 1e-3f);
    }
}

TEST(PathWalker, WalkWithViewTestStopsInViewOrDoesNothing) {
    PathWalker w;
    w.SetPath({{0, 0}, {0, 200}});
    PathWalker::JumpProbe probe;
    // The start itself is in view here, which rules out the jump although z 90 would also qualify.
    probe.inView = [](const GVector3& p) { return p.z >= 90.0f || p.z < 0.5f; };
    GVector3 p(0, 0, 0);
    float h = 0.0f;
    EXPECT_EQ(w.Walk(18.0f, p, h, 0.0f, true, probe), PathWalker::kNothing);
    probe.inView = [](const GVector3& p) { return p.z >= 90.0f; };
    // From 0, strides of 18 give 18, 36, 54, 72 and 90, the first position in view.
    EXPECT_EQ(w.Walk(18.0f, p, h, 0.0f, true, probe), PathWalker::kStoppedInView);
    EXPECT_NEAR(p.z, 90.0f, 1e-3f);
}

TEST(ActorLocationList, SameWithinThreeUnits) {
    // Made-up addresses that serve as distinct identities and must not be dereferenced.
    Actor* a = reinterpret_cast<Actor*>(0x10);
    Actor* b = reinterpret_cast<Actor*>(0x20);
    ActorLocationList empty1;
    ActorLocationList empty2;
    EXPECT_TRUE(empty1.IsSame(empty2));
    ActorLocationList one;
    one.push_back({a, {0, 0}});
    EXPECT_FALSE(one.IsSame(empty1));
    struct Case {
        GFloatPoint moved;
        bool same;
    };
    // Each axis is compared alone and strictly below 3: (2.9, 2.9) is about 4.1 away yet still the
    // same.
    for (const Case& c :
         {Case{{2.9f, 2.9f}, true}, Case{{3.0f, 0.0f}, false}, Case{{0.0f, -3.0f}, false}}) {
        ActorLocationList other;
        other.push_back({a, c.moved});
        EXPECT_EQ(one.IsSame(other), c.same) << c.moved.x << "," << c.moved.y;
    }
    ActorLocationList swapped;
    swapped.push_back({b, {0, 0}});
    EXPECT_FALSE(one.IsSame(swapped));
}

} // namespace
