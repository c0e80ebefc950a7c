// The scuffs of the demo's floors as a player hears them: where a walk stops, Wren's boots
// scuff on the floor under them, and each floor of each place has a scuff of its own, the
// boards' a low drag and the flagstones' a high scrape, neither a step's sound nor one the game
// lacks.
#include "app/actors/actor_walker.h"
#include "tests/app/demo_floor_walk.h"
#include "tests/app/demo_run_fixture.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct WalkEnd {
    const char* location;
    const char* block;
    const char* model; // the floor model the walk ends on
    FloorArea area;    // where on it
    const char* scuff; // the sound its scuff plays
};

void PrintTo(const WalkEnd& end, std::ostream* out) {
    *out << end.location << " " << end.model;
}

class DemoScuffs : public DemoRoomRun, public ::testing::WithParamInterface<WalkEnd> {
protected:
    // Shorter than a scuff, so that each one is seen while it plays.
    static constexpr int kFrameMs = 40;

    GameEngine* game = nullptr;
};

// Both floors of the cellar and of the laser room. Wren starts on the cellar's flags at its door
// and on the laser room's boards at its entry, so that one walk of each place crosses from one
// floor onto the other and one stays on its floor.
const WalkEnd kEnds[] = {
    {"cse", "212p", "FLOOR", {140, 170, 320, 290}, "scuff_planks"},
    {"cse", "212p", "FLAGS", {160, 0, 512, 144}, "scuff_stone"},
    {"lzr", "202p", "FLOOR", {100, -220, 220, -80}, "scuff_planks"},
    {"lzr", "202p", "FLAGS", {-80, -80, 80, 80}, "scuff_stone"},
};

} // namespace

// A click on the floor (the point of the screen over it deepest inside the area) walks Wren
// there through the game's own loop; where she stops, on that floor, one scuff sounds at her
// feet, the floor's own.
TEST_P(DemoScuffs, AWalkThatStopsOnAFloorScuffsThatFloorsOwnScuffWhereWrenStops) {
    const WalkEnd& end = GetParam();
    Actor* wren = StartInPlace(end.location, end.block, game);
    ASSERT_NE(wren, nullptr) << Boxes();
    const std::optional<FloorPoint> point = ScreenPointOver(end.model, end.area);
    ASSERT_TRUE(point.has_value()) << "no " << end.model << " in view";
    const GVector3 start = wren->mpWalkerMgr->GetPosition();

    const std::vector<FloorSound> heard =
        ClickWalkAndListen(*game, *wren, point->screen, kFrameMs, {"scuff_planks", "scuff_stone"},
                           [&](int ms) { Frame(*game, ms); });
    ASSERT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle) << "still walking";
    const GVector3 stopped = wren->mpWalkerMgr->GetPosition();
    ASSERT_GT(std::hypot(stopped.x - start.x, stopped.z - start.z), 40.0f) << "she hardly walked";
    EXPECT_EQ(wren->mpWalkerMgr->GetFloorName(), end.model);
    ASSERT_EQ(heard.size(), 1u) << Describe(heard);
    EXPECT_EQ(heard[0].sound, end.scuff);
    EXPECT_LT(std::hypot(heard[0].at.x - stopped.x, heard[0].at.z - stopped.z), 1.0f)
        << Describe(heard) << "; she stopped at (" << stopped.x << ", " << stopped.z << ")";
}

INSTANTIATE_TEST_SUITE_P(Floors, DemoScuffs, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<WalkEnd>& info) {
                             return std::string(info.param.location) + "_" + info.param.model;
                         });
