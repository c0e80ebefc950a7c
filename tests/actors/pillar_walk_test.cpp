// The ego walks to a position behind a pillar that its boundary map blocks with a margin.
#include "tests/actors/draw_cells.h"
#include "tests/actors/walk_fixture.h"

#include "engine/core/angles.h"
#include "tq5_paths.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef TQ5_ACTORS_GOLDEN
#define TQ5_ACTORS_GOLDEN "tests/actors/golden"
#endif

namespace {

// 24 x 24 cells of 10 units over -120..120; the pillar stands on -20..20 in x and z, its
// cells blocked with two cells of margin.
std::vector<std::string> PillarRows() {
    std::vector<std::string> rows(24, std::string(24, '.'));
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    return rows;
}

class PillarWalk : public WalkTest {
protected:
    void SetUp() override {
        const BoundaryCells cells = DrawCells(PillarRows());
        ASSERT_TRUE(map.SetMap(cells.cells, GSize(cells.width, cells.height), {240.0f, 240.0f},
                               {120.0f, 120.0f}));
        world.collision = &map;
        world.positions["behind"] = {GVector3(0.0f, 0.0f, 100.0f), 0.0f};
    }

    // Walks and returns the trace: every fifth frame's x, z and heading.
    std::string Walk() {
        Actor& ego = AddActor("EGO", {0.0f, 0.0f, -100.0f}, 0.0f);
        world.ego = &ego;
        EXPECT_TRUE(ego.WalkTo("behind", counter.Make(7), WalkFlags::Script(true)));
        const ActorWalker& w = *ego.mpWalkerMgr;
        std::ostringstream trace;
        GVector3 last = w.GetPosition();
        float lastHeading = w.GetHeading();
        const float maxTurn = 33.0f * 6.0f * w.GetDefaultTurnSpeed() + 1e-4f;
        const float stride = 60.0f * 0.033f + 2.0f;
        int frame = 0;
        while (w.GetState() != ActorWalker::kIdle && frame < 2000) {
            Step();
            const GVector3 p = w.GetPosition();
            EXPECT_TRUE(std::fabs(p.x) > 20.0f || std::fabs(p.z) > 20.0f)
                << "inside the pillar at frame " << frame << ": " << p.x << "," << p.z;
            EXPECT_LE(std::hypot(p.x - last.x, p.z - last.z), stride) << "jump at " << frame;
            EXPECT_LE(std::fabs(AngleDifference(w.GetHeading(), lastHeading)), maxTurn)
                << "turn at " << frame;
            if (frame % 5 == 0) {
                char line[64];
                std::snprintf(line, sizeof line, "%.2f %.2f %.3f\n", static_cast<double>(p.x),
                              static_cast<double>(p.z), static_cast<double>(w.GetHeading()));
                trace << line;
            }
            last = p;
            lastHeading = w.GetHeading();
            ++frame;
        }
        EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
        EXPECT_NEAR(w.GetPosition().x, 0.0f, 1e-3f);
        EXPECT_NEAR(w.GetPosition().z, 100.0f, 1e-3f);
        // A walk to a position ends facing within its fifteen degrees: one that arrives inside
        // them does not turn further.
        EXPECT_LE(std::fabs(AngleDifference(w.GetHeading(), 0.0f)), 0.2618f);
        Step();
        EXPECT_EQ(counter.codes, (std::vector<int>{7}));
        return trace.str();
    }

    Collision map;
};

std::vector<float> Numbers(const std::string& text) {
    std::vector<float> out;
    std::istringstream in(text);
    float v = 0.0f;
    while (in >> v)
        out.push_back(v);
    return out;
}

TEST_F(PillarWalk, WalksRoundThePillarOnTheGoldenTrace) {
    const std::string first = Walk();
    actors.clear();
    world.actors.clear();
    counter.codes.clear();
    const std::string second = Walk();
    EXPECT_EQ(first, second);

    const std::string golden = std::string(TQ5_ACTORS_GOLDEN) + "/pillar_walk.txt";
    if (std::getenv("TQ5_WRITE_GOLDEN") != nullptr) {
        std::ofstream(golden) << first;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in.good()) << "no golden trace " << golden;
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<float> want = Numbers(text.str());
    const std::vector<float> got = Numbers(first);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 0.01f) << "value " << i;
}

} // namespace

namespace {

class MapWalk : public WalkTest {
protected:
    void Use(const std::vector<std::string>& rows) {
        const BoundaryCells cells = DrawCells(rows);
        ASSERT_TRUE(map.SetMap(cells.cells, GSize(cells.width, cells.height), {240.0f, 240.0f},
                               {120.0f, 120.0f}));
        world.collision = &map;
    }
    bool Blocked(const GVector3& p) { return !map.IsWalkable(p); }
    Collision map;
};

// A destination walled in: the walk ends at the nearest reachable cell, never inside.
TEST_F(MapWalk, EnclosedOrUnreachableDestinationNeverCrossesTheMap) {
    std::vector<std::string> rows(24, std::string(24, '.'));
    for (int x = 0; x < 24; ++x)
        rows[6][static_cast<std::size_t>(x)] = '#';
    Use(rows);
    Actor& a = AddActor("ANN", {0.0f, 0.0f, -60.0f}, 0.0f);
    // Row 6 is a wall across the whole map at z = 50..60; the point lies beyond it.
    a.WalkToPoint(GVector3(0.0f, 0.0f, 90.0f), counter.Make(1), WalkFlags::Script(false));
    RunUntilIdle();
    EXPECT_LT(a.mpWalkerMgr->GetPosition().z, 50.0f);
    EXPECT_FALSE(Blocked(a.mpWalkerMgr->GetPosition()));
    Step();
    EXPECT_EQ(counter.codes, (std::vector<int>{1}));
}

// An exact walk with no route at all arrives at once where the actor stands: penned in a cell
// of its own, the actor asked for a point outside is never put across the cells round it (to
// the point, as placing it on its exact destination would), and its waiter hears once each time.
TEST_F(MapWalk, AnExactWalkWithNoRouteEndsWhereTheActorStands) {
    std::vector<std::string> rows(24, std::string(24, '.'));
    // The free cell at row 11, column 12 holds x 0..10, z 0..10; the cells round it are blocked.
    for (int y = 10; y <= 12; ++y)
        for (int x = 11; x <= 13; ++x)
            if (y != 11 || x != 12)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    Use(rows);
    const GVector3 start(5.0f, 0.0f, 5.0f);
    Actor& a = AddActor("ANN", start, 0.0f);
    for (int ask = 1; ask <= 2; ++ask) {
        a.WalkToPoint(GVector3(5.0f, 0.0f, 90.0f), counter.Make(ask), WalkFlags::Script(false));
        RunUntilIdle();
        const GVector3 at = a.mpWalkerMgr->GetPosition();
        EXPECT_LT(std::hypot(at.x - start.x, at.z - start.z), 1e-3f)
            << "ask " << ask << " put the actor at " << at.x << "," << at.z;
        Step();
    }
    EXPECT_EQ(counter.codes, (std::vector<int>{1, 2}));
}

TEST_F(MapWalk, BlockingAModelReplansWalkers) {
    Use(std::vector<std::string>(24, std::string(24, '.')));
    Actor& a = AddActor("ANN", {0.0f, 0.0f, -100.0f}, 0.0f);
    map.SetReplanHook([&] {
        for (Actor* actor : world.actors)
            actor->mpWalkerMgr->Replan();
    });
    a.WalkToPoint(GVector3(0.0f, 0.0f, 100.0f), counter.Make(1), WalkFlags::Script(false));
    Step();
    map.BlockModel(42, GBox{GVector3(-30.0f, 0.0f, -20.0f), GVector3(30.0f, 40.0f, 20.0f)});
    bool crossed = false;
    while (a.mpWalkerMgr->GetState() != ActorWalker::kIdle && now < 100000) {
        Step();
        const GVector3 p = a.mpWalkerMgr->GetPosition();
        crossed = crossed || (std::fabs(p.x) < 30.0f && std::fabs(p.z) < 20.0f);
    }
    EXPECT_FALSE(crossed);
    EXPECT_NEAR(a.mpWalkerMgr->GetPosition().z, 100.0f, 1e-3f);
}

} // namespace
