// The floors of the demo's places as a player hears them: each place has plank boards and a
// stretch of flagstones, a click on the flags walks the player there like a click on the boards,
// and the walk sounds the boards' footstep while it crosses them and the stone's once it is on
// the flags, where each step lands.
#include "app/actors/actor_walker.h"
#include "app/world/stage/scene_data.h"
#include "tests/app/demo_floor_walk.h"
#include "tests/app/demo_run_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct Place {
    const char* location;
    const char* block;
    FloorArea flags;
    FloorArea planks; // where the walk starts: boards a short walk from the flags
};

class DemoFloors : public DemoRoomRun, public ::testing::WithParamInterface<Place> {
protected:
    static constexpr const char* kPlanks = "step_planks";
    static constexpr const char* kStone = "step_stone";
    // A footstep is shorter than a tenth of a second: frames of this length see each one, and
    // the walk steps where it does in shorter frames.
    static constexpr int kStepFrameMs = 40;
    // Frames for a walk whose footsteps are not looked at.
    static constexpr int kLongFrameMs = 100;
    // A step lands a foot about this far from the walker's position.
    static constexpr float kFootReach = 24.0f;

    // The player's click at the point and the walk it starts, played out in frames of the
    // length; the footsteps the game played meanwhile, in order.
    std::vector<FloorSound> ClickAndWalk(Actor& ego, GPoint point, int frameMs) {
        return ClickWalkAndListen(*game, ego, point, frameMs, {kPlanks, kStone},
                                  [&](int ms) { Frame(*game, ms); });
    }

    GameEngine* game = nullptr;
};

// The storeroom's flags run along the south wall from the door to the trapdoor; the laser room's
// lie in the ring of heads.
const Place kPlaces[] = {
    {"cse", "212p", {160, 0, 512, 144}, {140, 170, 320, 290}},
    {"dmo", "202p", {160, 0, 512, 144}, {140, 170, 320, 290}},
    {"lzr", "202p", {-80, -80, 80, 80}, {-200, -210, 200, -110}},
};

} // namespace

// Wren is walked onto the boards first, by a click there; then a click on the flags (the
// point of the screen over them deepest inside) walks her onto the stone. Each step sounds the
// footstep of the floor under it: planks where she is clear of the flags, stone where she is
// well on them; the walk's first step is on planks, its last on stone, and she stands on the
// flags at the end.
TEST_P(DemoFloors, AWalkFromThePlanksOntoTheFlagsStepsOnPlanksThenOnStone) {
    const Place& place = GetParam();
    Actor* wren = StartInPlace(place.location, place.block, game);
    ASSERT_NE(wren, nullptr) << Boxes();
    const std::optional<FloorPoint> boards = ScreenPointOver("FLOOR", place.planks);
    ASSERT_TRUE(boards.has_value()) << "no boards in view";
    ClickAndWalk(*wren, boards->screen, kLongFrameMs);
    ASSERT_TRUE(place.planks.Holds(wren->mpWalkerMgr->GetPosition(), 0.0f));

    const std::optional<FloorPoint> flags = ScreenPointOver("FLAGS", place.flags);
    ASSERT_TRUE(flags.has_value()) << "no flags in view";
    const std::vector<FloorSound> steps = ClickAndWalk(*wren, flags->screen, kStepFrameMs);
    ASSERT_GE(steps.size(), 3u) << Describe(steps);
    for (const FloorSound& step : steps) {
        if (place.flags.Holds(step.at, kFootReach)) {
            EXPECT_EQ(step.sound, kStone) << Describe(steps);
        } else if (!place.flags.Holds(step.at, -kFootReach)) {
            EXPECT_EQ(step.sound, kPlanks) << Describe(steps);
        }
    }
    EXPECT_EQ(steps.front().sound, kPlanks) << Describe(steps);
    EXPECT_EQ(steps.back().sound, kStone) << Describe(steps);
    EXPECT_TRUE(place.flags.Holds(wren->mpWalkerMgr->GetPosition(), kFootReach));
    EXPECT_EQ(wren->mpWalkerMgr->GetFloorName(), "FLAGS");
}

INSTANTIATE_TEST_SUITE_P(Places, DemoFloors, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             return std::string(info.param.location);
                         });
