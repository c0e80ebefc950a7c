#include "app/actors/footsteps.h"
#include "engine/core/sound_services.h"
#include "engine/storage/config_file.h"
#include "tests/actors/walk_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

template <class Table> void LoadText(Table& table, const char* text) {
    ConfigFile file;
    file.Scan(text);
    table.Load(file);
}

TEST(FloorMapTest, ListsAreTakenAsTheyStandAndUnlistedModelsAreUnknown) {
    FloorMap map;
    LoadText(map, "[FloorMap]\nCarpet = rug1, rug2\nStone = tiles,Rug1\n[Other]\nX = y\n");
    EXPECT_EQ(map.GetFloorType("RUG2"), "UnknownFloorType"); // " rug2" keeps its space
    EXPECT_EQ(map.GetFloorType(" RUG2"), "Carpet");
    // A model under two floor types keeps the later one in key order.
    EXPECT_EQ(map.GetFloorType("rug1"), "Stone");
    EXPECT_EQ(map.GetFloorType("TILES"), "Stone");
    EXPECT_EQ(map.GetFloorType("y"), "UnknownFloorType");

    FloorMap none;
    LoadText(none, "[Elsewhere]\nStone = tiles\n");
    EXPECT_TRUE(none.IsEmpty());
}

TEST(FloorSoundTableTest, ShoeAndFloorMatchWithoutCaseElseFoot) {
    FloorSoundTable table;
    LoadText(table, "[Boots]\nStone = clack\nCarpet = pad, pad2\n[Default]\nStone = tap\n");
    struct Case {
        const char* shoe;
        const char* floor;
        int draw;
        const char* sound;
    };
    const Case cases[] = {
        {"boots", "STONE", 0, "clack"},           {"BOOTS", "carpet", 0, "pad"},
        {"Boots", "carpet", 32767, " pad2"},      {"Default", "stone", 500, "tap"},
        {"Default", "carpet", 0, "foot"},         {"Slippers", "stone", 0, "foot"},
        {"Boots", "UnknownFloorType", 0, "foot"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.GetSound(c.shoe, c.floor, c.draw), c.sound) << c.shoe << "/" << c.floor;
    }
}

TEST(FloorSoundTableTest, SeededPickOfThreeIsNearUniformAndNeverPastTheLast) {
    FloorSoundTable table;
    LoadText(table, "[Default]\nWood = a,b,c\n");
    GRandom random(12345);
    std::map<std::string, int> counts;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        ++counts[table.GetSound("Default", "Wood", random.Next())];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_NEAR(counts[name], kDraws / 3, kDraws / 30) << name;
    }
    // The largest draw picks the last sound, never one past it.
    EXPECT_EQ(table.GetSound("Default", "Wood", 32767), "c");
    EXPECT_EQ(table.GetSound("Default", "Wood", 32766), "c");
    EXPECT_EQ(table.GetSound("Default", "Wood", 0), "a");
}

class SoundLog : public GSoundMgr {
public:
    int PlaySound3D(int type, const char* name, float, bool loop, int, const GVector3* p, float,
                    float, const GNotification*) override {
        char text[96];
        std::snprintf(text, sizeof text, "%d %s %d %.0f", type, name, loop ? 1 : 0,
                      static_cast<double>(p->x));
        played.push_back(text);
        return 1;
    }
    std::vector<std::string> played;
};

class FootstepWalk : public WalkTest {
protected:
    void SetUp() override {
        LoadText(floors.mFloorMap, "[FloorMap]\nCarpet = rug\nStone = flags\n");
        LoadText(floors.mFootsteps,
                 "[Boots]\nCarpet = soft\nStone = hard\n[Clown]\nCarpet = honk\nStone = honk\n");
        world.floors = &floors;
        auto sounds = std::make_unique<SoundLog>();
        log = sounds.get();
        engine.m_SoundMgr = std::move(sounds);
    }
    void TearDown() override { engine.m_SoundMgr.reset(); }

    // Walks from x = 0 to x = 120 over a rug that gives way to flagstones at x = 60, with a
    // step every 20 units as the walk animation's footstep events would play it.
    void WalkAcross(Actor& a) {
        StrideFigure* figure = figures.back();
        figure->floorAt = [](const GVector3& p) { return p.x < 60.0f ? "rug" : "flags"; };
        ASSERT_TRUE(a.WalkToPoint(GVector3(120, 0, 0), GAutoNotification(), WalkFlags()));
        float nextStep = 20.0f;
        for (int frame = 0; frame < 400 && a.mpWalkerMgr->GetState() != ActorWalker::kIdle;
             ++frame) {
            Step();
            if (a.mpWalkerMgr->GetPosition().x >= nextStep) {
                a.PlayFootstep(false);
                nextStep += 40.0f;
            }
        }
    }

    FloorData floors;
    SoundLog* log = nullptr;
};

TEST_F(FootstepWalk, StepsSoundByShoeAndFloorAndScuffsFallBackToFoot) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 1.5707964f);
    a.mShoeType = "Boots";
    WalkAcross(a);
    // Steps at 20 and 60 (the flagstones begin at 60) and 100; the stop scuffs with "foot"
    // as there is no footscuff table.
    const std::vector<std::string> expected = {"1 soft 0 20", "1 hard 0 60", "1 hard 0 100",
                                               "1 foot 0 120"};
    ASSERT_EQ(log->played.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Positions are where the step fell, within a frame's stride.
        const std::string& got = log->played[i];
        EXPECT_EQ(got.substr(0, got.rfind(' ')), expected[i].substr(0, expected[i].rfind(' ')))
            << i;
        EXPECT_NEAR(std::stof(got.substr(got.rfind(' '))),
                    std::stof(expected[i].substr(expected[i].rfind(' '))), 3.0f)
            << i;
    }
}

TEST_F(FootstepWalk, ClownShoesUseTheClownSection) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 1.5707964f);
    a.mShoeType = "Boots";
    a.mpWalkerMgr->SetClownShoes(true);
    EXPECT_EQ(a.mShoeType, "Clown");
    WalkAcross(a);
    ASSERT_GE(log->played.size(), 3u);
    EXPECT_EQ(log->played[0].substr(0, 7), "1 honk ");
    EXPECT_EQ(log->played[1].substr(0, 7), "1 honk ");
}

// A standing actor that something other than a walk has carried elsewhere (a scene animation
// moving its models) steps on what lies under it now, not on the floor its last walk ended on.
TEST_F(FootstepWalk, AStandingActorStepsOnWhatLiesUnderItNow) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 1.5707964f);
    a.mShoeType = "Boots";
    StrideFigure* figure = figures.back();
    figure->floorAt = [](const GVector3& p) { return p.x < 60.0f ? "rug" : "flags"; };
    a.PlayFootstep(false);
    figure->pos.x = 100.0f;
    Step();
    ASSERT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    a.PlayFootstep(false);
    ASSERT_EQ(log->played.size(), 2u);
    EXPECT_EQ(log->played[0].substr(0, 7), "1 soft ");
    EXPECT_EQ(log->played[1].substr(0, 7), "1 hard ");
}

} // namespace
