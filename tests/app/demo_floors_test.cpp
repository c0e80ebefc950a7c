// The floors of the demo's places as a player hears them: each place has plank boards and a
// stretch of flagstones, a click on the flags walks the player there like a click on the boards,
// and the walk sounds the boards' footstep while it crosses them and the stone's once it is on
// the flags, where each step lands.
#include "app/actors/actor_walker.h"
#include "app/world/scene_data.h"
#include "app/world/viewport.h"
#include "tests/app/demo_run_fixture.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A part of the floor plane, x and z.
struct FloorArea {
    float x0, z0, x1, z1;
    // Whether the point lies inside the area with the margin to spare all round (a negative
    // margin: within that distance of it).
    bool Holds(const GVector3& p, float margin) const {
        return p.x > x0 + margin && p.x < x1 - margin && p.z > z0 + margin && p.z < z1 - margin;
    }
};

// One footstep the game played: its sound and where it sounded.
struct Step {
    std::string sound;
    GVector3 at;
};

std::string Describe(const std::vector<Step>& steps) {
    std::ostringstream text;
    for (const Step& s : steps)
        text << s.sound << " at (" << s.at.x << ", " << s.at.z << ") ";
    return text.str();
}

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

    // A point of the screen where the player's pointer is over the named floor model, its hit
    // inside the area (by a stride's margin); none when no such point shows.
    std::optional<GPoint> ScreenPointOver(const std::string& model, const FloorArea& area) {
        Viewport* view = Scene::mpCurrentScene->GetViewport();
        std::optional<GPoint> best;
        float bestDepth = -1.0f;
        for (int y = 8; y < 480; y += 16)
            for (int x = 8; x < 640; x += 16) {
                std::string name, second;
                GVector3 hit;
                if (view->Pick(GPoint(x, y), name, second, hit) == Viewport::kPickNothing ||
                    name != model || !area.Holds(hit, 40.0f))
                    continue;
                // The point deepest inside the area, so that the walk ends well on it.
                const float depth =
                    std::min({hit.x - area.x0, area.x1 - hit.x, hit.z - area.z0, area.z1 - hit.z});
                if (depth > bestDepth) {
                    bestDepth = depth;
                    best = GPoint(x, y);
                }
            }
        return best;
    }

    // The player's click at the point and the walk it starts, played out in frames of the
    // length; the footsteps the game played meanwhile, in order.
    std::vector<Step> ClickAndWalk(Actor& ego, GPoint point, int frameMs) {
        std::vector<Step> steps;
        if (!Scene::mpCurrentScene->OnClick(point, 0))
            return steps;
        int seen[2] = {0, 0};
        const char* sounds[2] = {kPlanks, kStone};
        for (int i = 0;
             i < 10 || (i * frameMs < 30000 && ego.mpWalkerMgr->GetState() != ActorWalker::kIdle);
             ++i) {
            Frame(*game, frameMs);
            for (int s = 0; s < 2; ++s) {
                const int id =
                    game->m_SoundMgr->FindSoundByName((std::string(sounds[s]) + ".wav").c_str());
                if (id != 0 && id != seen[s]) {
                    seen[s] = id;
                    steps.push_back({sounds[s], *game->m_SoundMgr->GetSoundPosition(id)});
                }
            }
        }
        return steps;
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
    const std::optional<GPoint> boards = ScreenPointOver("FLOOR", place.planks);
    ASSERT_TRUE(boards.has_value()) << "no boards in view";
    ClickAndWalk(*wren, *boards, kLongFrameMs);
    ASSERT_TRUE(place.planks.Holds(wren->mpWalkerMgr->GetPosition(), 0.0f));

    const std::optional<GPoint> flags = ScreenPointOver("FLAGS", place.flags);
    ASSERT_TRUE(flags.has_value()) << "no flags in view";
    const std::vector<Step> steps = ClickAndWalk(*wren, *flags, kStepFrameMs);
    ASSERT_GE(steps.size(), 3u) << Describe(steps);
    for (const Step& step : steps) {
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
