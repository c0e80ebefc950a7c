// Triggers and regions on the floor: what is found where, and what a trigger starts.
#include "app/actions/noun_table.h"
#include "app/world/stage/triggers.h"
#include "tests/actions/action_test_host.h"

#include <gtest/gtest.h>

namespace {

// Checks how triggers and named regions are found by floor position, and what a trigger does when
// notified. This host stands in for the game: one noun at a time has a case for verb 333, a switch
// says whether an action may start, and started actions are recorded instead of run.
struct WalkHost : TestActionHost {
    bool HasValidCase(int noun, int verb) override { return verb == 333 && noun == walkable; }
    bool CanStartAction() override { return canStart; }
    void ExecuteAction(int noun, int verb) override { started.push_back({noun, verb}); }
    int walkable = 0;
    bool canStart = false;
    std::vector<std::pair<int, int>> started;
};

TEST(Triggers, OnlyEnabledTriggersWithAWalkCaseAreFound) {
    WalkHost host;
    const int door = NounTable::GetId("FRONT_DOOR");
    const int lamp = NounTable::GetId("LAMP");
    TriggerColl triggers;
    triggers.Add(std::make_unique<Trigger>(lamp, GFloatRect(0, 0, 10, 10), true));
    triggers.Add(std::make_unique<Trigger>(door, GFloatRect(0, 0, 10, 10), false));
    triggers.Add(std::make_unique<Trigger>(door, GFloatRect(5, 5, 20, 20), true));
    host.walkable = door;
    // The point lies in the first two rectangles, not in the third, which begins at 5. The door
    // there has the case but is disabled, so neither trigger qualifies.
    EXPECT_EQ(triggers.FindAt(GVector3(2, 0, 2)), nullptr); // the lamp has no WALK case now
    // All three rectangles cover (7, 7), but only the third is both enabled and walkable.
    Trigger* found = triggers.FindAt(GVector3(7, 0, 7));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->mEnable);
    EXPECT_EQ(found->mNoun, door);
    host.walkable = lamp;
    EXPECT_EQ(triggers.FindAt(GVector3(2, 0, 2))->mNoun, lamp);

    // While an action runs a trigger starts nothing.
    found->Notify(1);
    EXPECT_TRUE(host.started.empty());
    host.canStart = true;
    found->Notify(1);
    EXPECT_EQ(host.started, (std::vector<std::pair<int, int>>{{door, 333}}));

    // Removal goes by noun and takes the disabled door too: of three triggers only the lamp's is
    // left.
    triggers.RemoveByNoun(door);
    EXPECT_EQ(triggers.FindByNoun(door), nullptr);
    EXPECT_EQ(triggers.GetCount(), 1u);
}

TEST(Triggers, ARegionAddedInAnotherLetterCaseReplaces) {
    RegionColl regions;
    regions.Add("Porch", GFloatRect(0, 0, 1, 1));
    // The second rectangle replaces the first rather than joining it, so (0.5, 0.5) is outside
    // afterwards.
    regions.Add("PORCH", GFloatRect(2, 2, 3, 3));
    ASSERT_NE(regions.Find("porch"), nullptr);
    EXPECT_EQ(*regions.Find("porch"), GFloatRect(2, 2, 3, 3));
    EXPECT_TRUE(regions.Contains(GVector3(2.5f, 0, 2.5f), "Porch"));
    EXPECT_FALSE(regions.Contains(GVector3(0.5f, 0, 0.5f), "Porch"));
    // A name that was never added contains no point.
    EXPECT_FALSE(regions.Contains(GVector3(0.5f, 0, 0.5f), "Garden"));
}

} // namespace
