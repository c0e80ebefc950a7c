// The flag manager: counts, inventory, built-in and compiled cases, checkpoints and resets.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/line_reader.h"
#include "tests/actions/flag_test_world.h"
#include "tests/actions/vocab_ids.h"

#include <gtest/gtest.h>

namespace {

// Gives the inventory row of a name. The row starts at 0, so callers treat 0 as not found.
int Item(const char* name) {
    int row = 0;
    InvItemTable::Lookup(name, row);
    return row;
}

// The nouns of the two egos. Assigning one to the host's ego switches whose counts, items and
// topics are consulted.
constexpr int kToby = 507;
constexpr int kWren = 529;

TEST(FlagMgrTest, CountsStopAt255AndTopicCountsFollowTheEgo) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    // From 254 the first increment reaches 255 and the second has to stay there.
    f.SetChatCount(N("MAID"), 254);
    f.IncChatCount(N("MAID"));
    f.IncChatCount(N("MAID"));
    EXPECT_EQ(f.GetChatCount(N("MAID")), 255);
    f.SetNounVerbCount(N("LAMP"), V("OPEN"), 255);
    f.IncNounVerbCount(N("LAMP"), V("OPEN"));
    EXPECT_EQ(f.GetNounVerbCount(N("LAMP"), V("OPEN")), 255); // no wrap to 0
    // Chat counts of dynamic nouns are refused.
    f.SetChatCount(1363, 4);
    // The noun 1363 was refused, so its count still reads as 0 rather than 4.
    EXPECT_EQ(f.GetChatCount(1363), 0);

    // Topic counts are kept per kind of ego; Z_CHAT uses the chat count shared by both.
    const int maid = N("MAID");
    // After one use the count is 1, so 1ST_TIME no longer holds and 2ND_TIME does.
    f.IncTopicCount(maid, V("T_WEATHER"));
    f.IncTopicCount(maid, V("Z_CHAT"));
    EXPECT_FALSE(f.EvaluateCase(maid, V("T_WEATHER"), C("1ST_TIME")));
    EXPECT_TRUE(f.EvaluateCase(maid, V("T_WEATHER"), C("2ND_TIME")));
    // Wren has not asked about the weather, so her count is still 0 and 1ST_TIME holds for her.
    w.host.ego = kWren;
    EXPECT_TRUE(f.EvaluateCase(maid, V("T_WEATHER"), C("1ST_TIME")));
    // Toby's Z_CHAT went to the chat count, which was already full at 255; Wren reads that same
    // count.
    EXPECT_EQ(f.GetTopicCount(maid, V("Z_CHAT")), 255);
    // Raises the count for both egos in one call; it is read back as Wren and then as Toby.
    f.IncNounVerbCountBoth(maid, V("FOLLOW"));
    EXPECT_EQ(f.GetNounVerbCount(maid, V("FOLLOW")), 1);
    w.host.ego = kToby;
    EXPECT_EQ(f.GetNounVerbCount(maid, V("FOLLOW")), 1);
}

TEST(FlagMgrTest, FlagsAndVariablesOutsideTheTablesAreNeverStored) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    int unknown = 0;
    // The name "unknown" is found and gives -1, so -1 can reach the flag functions in normal use
    // and must be ignored by them.
    ASSERT_TRUE(FlagTable::Lookup("unknown", unknown));
    EXPECT_EQ(unknown, -1);
    f.SetGameFlagOn(-1);
    // Valid flags run from 0 to 185, so 186 is the first one past the end, and 185 below must
    // still work.
    f.SetGameFlagOn(186);
    EXPECT_FALSE(f.IsGameFlagSet(-1));
    EXPECT_FALSE(f.IsGameFlagSet(0));
    f.SetGameFlagOn(185);
    EXPECT_TRUE(f.IsGameFlagSet(185));
    f.SetIntVariable(-1, 9);
    // Variables run from 0 to 46. Writes at -1 and 47 are dropped, and reading -1 gives 0.
    f.SetIntVariable(47, 9);
    EXPECT_EQ(f.GetIntVariable(-1), 0);
    f.SetIntVariable(46, 9);
    EXPECT_EQ(f.GetIntVariable(46), 9);
    int egg = 0;
    ASSERT_TRUE(FlagTable::Lookup("EGG", egg));
    EXPECT_EQ(egg, 105);
}

TEST(FlagMgrTest, UsingUpTheActiveItemClearsIt) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    // Tobiah's notebook: an item the table gives him from the start.
    const int key = Item("NOTEBOOK");
    ASSERT_NE(key, 0);
    EXPECT_EQ(f.GetInvStatus(key), InvItemStatus_TobyHas);
    EXPECT_TRUE(f.DoesEgoHaveInvItem(key));
    w.host.topLayer = 6;
    // Making an item active also tells the host, whose selected item follows.
    f.SetEgoActiveInvItem(key);
    EXPECT_EQ(f.GetEgoActiveInvItem(), key);
    EXPECT_EQ(w.host.selected, key);
    // An item that is used up cannot stay in the ego's hand: the active item falls back to 0 and
    // the host is refreshed once.
    f.SetInvStatus(key, InvItemStatus_Used, true);
    EXPECT_EQ(f.GetEgoActiveInvItem(), 0);
    EXPECT_EQ(w.host.refreshed, 1);
    // Another ego keeps its own active item; an ego that is neither has none.
    w.host.ego = 0;
    // An ego of 0 is neither Toby nor Wren, so there is nowhere to keep an active item and the
    // call has no effect.
    f.SetEgoActiveInvItem(Item("CAMERA"));
    EXPECT_EQ(f.GetEgoActiveInvItem(), 0);
}

TEST(FlagMgrTest, BuiltInCases) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    // An empty list: the topic cases below find no object for the maid and so no topics left.
    NounList nouns;
    w.host.nouns = &nouns;
    const int maid = N("MAID");
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("ALL")));
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("TIME_BLOCK")));
    // No logic has been compiled and there is no built-in rule for this case, so it does not hold.
    EXPECT_FALSE(f.EvaluateCase(maid, V("TALK"), C("CRATE_OPEN")));
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("TOBY_ALL")));
    EXPECT_FALSE(f.EvaluateCase(maid, V("TALK"), C("WREN_ALL")));
    EXPECT_FALSE(f.EvaluateCase(maid, V("TALK"), C("CLOSE_UP")));
    // On layer 7 both CLOSE_UP and IN_INVENTORY hold and NOT_CLOSEUP does not; back on layer 6
    // NOT_CLOSEUP holds again.
    w.host.topLayer = 7;
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("CLOSE_UP")));
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("IN_INVENTORY")));
    EXPECT_FALSE(f.EvaluateCase(maid, V("TALK"), C("NOT_CLOSEUP")));
    w.host.topLayer = 6;
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("NOT_CLOSEUP")));
    // Without topics left (no object of the noun in the noun list).
    EXPECT_TRUE(f.EvaluateCase(maid, V("TALK"), C("NOT_DIALOGUE_TOPICS_LEFT")));
    EXPECT_FALSE(f.EvaluateCase(maid, V("TALK"), C("DIALOGUE_TOPICS_LEFT")));
}

TEST(FlagMgrTest, ATopicUsedByTobyStillHoldsForWrenUnlessRecurring) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    const int maid = N("MAID");
    const int weather = V("T_WEATHER");
    const int rumours = V("T_GOSSIPS");
    // The verb's type decides whether a used topic closes. The table is shared by the whole
    // program, so it is reset at the end of the test.
    TextLineSource lines("T_WEATHER, type = topic\nT_GOSSIPS, type = recurringTopic\n");
    VerbTable::Get().Load(lines, "verbs.txt");
    // Both topics are entered as used by Toby, the last field being true.
    w.host.used.insert({maid, weather, C("ALL"), true});
    w.host.used.insert({maid, rumours, C("ALL"), true});
    // A used topic fails even under ALL, while the recurring one stays open.
    EXPECT_FALSE(f.EvaluateCase(maid, weather, C("ALL")));
    EXPECT_TRUE(f.EvaluateCase(maid, rumours, C("ALL")));
    w.host.ego = kWren;
    EXPECT_TRUE(f.EvaluateCase(maid, weather, C("ALL")));
    VerbTable::Get().Reset();
}

TEST(FlagMgrTest, CompiledCaseLogicAndTheBuiltInFallback) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    // Empty source and a call to an unknown function are both refused when added, so neither ends
    // up in the program.
    EXPECT_FALSE(f.AddCaseLogic(C("CRATE_OPEN"), ""));
    EXPECT_FALSE(f.AddCaseLogic(C("CRATE_OPEN"), "NoSuchFunction(1)"));
    ASSERT_TRUE(f.AddCaseLogic(C("CRATE_OPEN"), "IsGameFlagSet(3)"));
    ASSERT_TRUE(f.AddCaseLogic(C("CRATE_OPEN"), "IsGameFlagSet(4)")); // joined with "||"
    ASSERT_TRUE(f.AddCaseLogic(C("ALL"), "IsGameFlagSet(5)"));
    // Inside a condition n$ stands for the noun being asked about.
    ASSERT_TRUE(f.AddCaseLogic(C("LAMP_LIT"), "n$ == 42"));
    // The conditions added so far become one program here; until then there is nothing to run. A
    // program of -1 means there is none, and the failure message then prints the generated code.
    f.CommitCaseLogic();
    ASSERT_NE(f.GetProgram(), -1) << f.GetVexilCode();
    const int lamp = N("LAMP");
    EXPECT_FALSE(f.EvaluateCase(lamp, V("OPEN"), C("CRATE_OPEN")));
    // Flag 4 alone, and further down flag 3 alone, so each side of the joined condition is seen to
    // be enough by itself.
    f.SetGameFlagOn(4);
    EXPECT_TRUE(f.EvaluateCase(lamp, V("OPEN"), C("CRATE_OPEN")));
    f.SetGameFlagOff(4);
    f.SetGameFlagOn(3);
    EXPECT_TRUE(f.EvaluateCase(lamp, V("OPEN"), C("CRATE_OPEN")));
    // The compiled condition of ALL is false; the built-in rule still holds.
    EXPECT_TRUE(f.EvaluateCase(lamp, V("OPEN"), C("ALL")));
    // The program sees the noun it is asked about.
    EXPECT_TRUE(f.EvaluateCase(42, V("OPEN"), C("LAMP_LIT")));
    EXPECT_FALSE(f.EvaluateCase(43, V("OPEN"), C("LAMP_LIT")));
    f.ResetCaseLogic();
    // With the program gone CRATE_OPEN fails again, although flag 3 is still set.
    EXPECT_EQ(f.GetProgram(), -1);
    EXPECT_FALSE(f.EvaluateCase(lamp, V("OPEN"), C("CRATE_OPEN")));
}

TEST(FlagMgrTest, CheckpointsAndResets) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    // Passed by reference: a successful advance may move it.
    int location = 30;
    f.SetAdvancedTo(9);
    f.SetNounVerbCount(N("OLD_LADY"), V("TALK"), 1);
    // Refused because 9 is already recorded as reached from block 8. The same call with false as
    // its last argument does not look at that record.
    EXPECT_FALSE(f.CanAdvanceTimeBlock(location, 30, 8, true));
    EXPECT_TRUE(f.CanAdvanceTimeBlock(location, 30, 8, false));
    f.SetAdvancedTo(0);
    EXPECT_TRUE(f.CanAdvanceTimeBlock(location, 30, 8, true));
    // The successful call with true recorded the next block, 9, so asking again in the same way
    // would be refused.
    EXPECT_EQ(f.GetAdvancedTo(), 9);
    // Time block 7 moves the ego from the lobby to the cellar stairs.
    location = 33;
    for (const char* n : {"PARCHMENTS", "MAP_IN_CLOSET"})
        f.SetNounVerbCount(N(n), V("PICKUP"), 2);
    f.SetNounVerbCount(N("GUN_CASE"), V("OPEN"), 1);
    f.SetNounVerbCount(N("MAGAZINE"), V("READ"), 1);
    // Everything for block 7 is in place except following the maid, and the single count added
    // next makes the difference.
    EXPECT_FALSE(f.CanAdvanceTimeBlock(location, 33, 7, false));
    f.SetNounVerbCount(N("MAID"), V("FOLLOW"), 1);
    EXPECT_TRUE(f.CanAdvanceTimeBlock(location, 33, 7, false));
    EXPECT_EQ(location, 14);
    EXPECT_FALSE(f.CanAdvanceTimeBlock(location, 33, 10, false));

    // A new time block keeps flags, variables, inventory and noun-verb counts.
    f.SetGameFlagOn(7);
    f.SetIntVariable(2, 11);
    f.SetInvStatus(Item("ROPE"), InvItemStatus_WrenHas, false);
    f.SetChatCount(N("MAID"), 3);
    f.AddEgoVisit(30, 8);
    f.SetActorLocation(4, 27);
    f.ResetForTimeBlock();
    EXPECT_TRUE(f.IsGameFlagSet(7));
    EXPECT_EQ(f.GetIntVariable(2), 11);
    EXPECT_EQ(f.GetInvStatus(Item("ROPE")), InvItemStatus_WrenHas);
    EXPECT_EQ(f.GetNounVerbCount(N("OLD_LADY"), V("TALK")), 1);
    // That the ego has ever been in 30 is remembered across blocks, while the number of visits in
    // block 8, below, starts again at 0.
    EXPECT_TRUE(f.WasEgoInLocation(30));
    EXPECT_EQ(f.GetChatCount(N("MAID")), 0);
    EXPECT_EQ(f.GetEgoLocationCount(30, 8), 0);
    EXPECT_EQ(f.GetActorLocation(4), 0);
    // Unlike the reset for a time block, this one clears flags, inventory and noun-verb counts
    // too.
    f.ResetAll();
    EXPECT_FALSE(f.IsGameFlagSet(7));
    EXPECT_EQ(f.GetInvStatus(Item("ROPE")), InvItemStatus_NotPlaced);
    EXPECT_EQ(f.GetNounVerbCount(N("OLD_LADY"), V("TALK")), 0);
}

} // namespace

namespace {

TEST(FlagMgrTest, DialogueTopicCasesFollowTheTopicsLeft) {
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    TextLineSource verbs("T_WEATHER, type = topic\nT_GOSSIPS, type = recurringTopic\n");
    VerbTable::Get().Load(verbs, "verbs.txt");
    ActionData data;
    TextLineSource lines("MAID, T_WEATHER, 1ST_TIME\n"
                         "MAID, T_GOSSIPS, DIALOGUE_TOPICS_LEFT\n"
                         "MAID, TALK, DIALOGUE_TOPICS_INTRO\n"
                         "MAID, TALK, DIALOGUE_TOPICS_NOT_INTRO\n"
                         "MAID, TALK, NOT_DIALOGUE_TOPICS_LEFT\n");
    data.LoadLines(lines, "maid.nvc");
    // The index is built over data, and the noun list takes a node from the index, so the three
    // are declared in this order and outlive their users.
    NVCIndex index(&data);
    NounList nouns;
    nouns.AddNoun(N("MAID"), "maid");
    nouns.SetNounNodeForNoun(N("MAID"), index.FindNode(N("MAID")));
    // The flag manager finds the maid's remaining topics through the host's noun list.
    w.host.nouns = &nouns;
    NounObject* maid = nouns.FindObjectByName("maid");
    NVCAction action;
    ASSERT_TRUE(maid->FindCase(V("TALK"), action));
    // The weather has not been asked, so topics are left, and T_INTRODUCE still counts 0: the
    // introduction is chosen.
    EXPECT_EQ(action.mCase, C("DIALOGUE_TOPICS_INTRO"));
    // One introduction is enough to move TALK from the INTRO case to the NOT_INTRO one, with the
    // weather still open.
    f.IncTopicCount(N("MAID"), V("T_INTRODUCE"));
    ASSERT_TRUE(maid->FindCase(V("TALK"), action));
    EXPECT_EQ(action.mCase, C("DIALOGUE_TOPICS_NOT_INTRO"));
    // The weather is asked; the rumours' case asks for topics left itself, which holds none.
    f.IncTopicCount(N("MAID"), V("T_WEATHER"));
    ASSERT_TRUE(maid->FindCase(V("TALK"), action));
    // With no topic left both introduction cases fail, and the last of the three TALK lines is the
    // one that holds.
    EXPECT_EQ(action.mCase, C("NOT_DIALOGUE_TOPICS_LEFT"));
    VerbTable::Get().Reset();
}

} // namespace
