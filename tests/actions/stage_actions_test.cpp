// The demo's noun-verb-case files with the case logic compiled by the script engine: one
// flag switches the case a noun and verb find, and a text save and load keeps the answers.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "engine/storage/name_tables.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/actions/flag_test_world.h"
#include "tests/actions/vocab_ids.h"
#include "tests/support/persist_roundtrip.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

namespace {

// A stage as the game builds one: action data from files, its case logic in the flag
// manager, the index, and the noun list attached to it.
struct Stage {
    // Pass loaded action data to build the stage from a save; with null the stage reads its
    // actions from the demo file. Either way the case logic is registered first, and the index and
    // nouns are built from the same action data.
    explicit Stage(FlagMgr& flags, std::unique_ptr<ActionData> loaded = nullptr)
        : actions(std::move(loaded)) {
        if (!actions) {
            actions = std::make_unique<ActionData>();
            EXPECT_TRUE(actions->LoadFile((std::string(TQ5_DEMO_DATA) + "/glb_all.nvc").c_str()));
        }
        // Logic the manager already holds is dropped first, so only this stage's cases are in it
        // when the new set is committed.
        flags.ResetCaseLogic();
        bool taken = false;
        // The call stands left of the "||" on purpose: with "taken" first, the first case accepted
        // would short-circuit the rest and they would never be added.
        for (const CaseLogic& c : actions->GetCases())
            taken = flags.AddCaseLogic(c.mCase, c.evalString) || taken;
        if (taken)
            flags.CommitCaseLogic();
        index = std::make_unique<NVCIndex>(actions.get());
        for (const char* n : {"FRONT_DOOR", "CRATE", "MAID", "LAMP", "SCENE"})
            nouns.AddNoun(N(n), n);
        // The walk ends at noun 0, and each node is set on the noun the list's cursor stands on,
        // so nothing in the loop may move that cursor.
        for (nouns.Rewind(); nouns.GetNoun() != 0; nouns.Next())
            nouns.SetCurrentNounNode(index->FindNode(nouns.GetNoun()));
    }

    // Gives the case name, a space and the action text, or "none" both when the noun is not in the
    // list and when no case of the verb holds.
    std::string Find(const char* noun, const char* verb) {
        NVCAction action;
        NounObject* o = nouns.FindObjectByName(noun);
        return o && o->FindCase(V(verb), action)
                   ? CaseTable::GetName(action.mCase) + " " + action.mBody.action
                   : "none";
    }

    // The order of these members matters: they are destroyed in reverse, so the nouns go before
    // the index whose nodes they were given, and the index before the action data it was built
    // from.
    std::unique_ptr<ActionData> actions;
    std::unique_ptr<NVCIndex> index;
    NounList nouns;
};

TEST(StageActions, OneFlagSwitchesTheCaseAndASaveKeepsTheAnswers) {
    // The global points at this local manager, so it is cleared at the end, after the inner block
    // has destroyed the world and the stages.
    GSimpleFileMgr files;
    gFileMgr = &files;
    InstallGameVocabulary();
    {
        FlagTestWorld w;
        Stage stage(*w.flags);
        ASSERT_NE(w.flags->GetProgram(), -1) << w.flags->GetVexilCode();
        EXPECT_EQ(stage.Find("FRONT_DOOR", "OPEN"),
                  "DOOR_LOCKED wait StartDialogue(\"glb0000002\", 1);");
        EXPECT_EQ(stage.Find("CRATE", "OPEN"),
                  "CRATE_SHUT SetFlag(\"CrateOpened\"); SetPropGAS(\"CRATE\", \"crate_open\");");
        EXPECT_EQ(stage.Find("MAID", "TALK"), "1ST_TIME wait StartDialogue(\"glb0000004\", 1);");
        EXPECT_EQ(stage.Find("SCENE", "ENTER"), "ALL IncGameVariableInt(\"RoomEntries\");");
        EXPECT_EQ(stage.nouns.FindObjectByName("LAMP")->GetDefaultVerb(), V("PUSH"));

        int opened = -1;
        ASSERT_TRUE(FlagTable::Lookup("CrateOpened", opened));
        // Only the story state changes here; the stage is not rebuilt. The same lookups now move
        // from CRATE_SHUT to CRATE_OPEN, DOOR_LOCKED to DOOR_UNLOCKED and 1ST_TIME to OTR_TIME.
        w.flags->SetGameFlagOn(opened);
        w.flags->IncTopicCount(N("MAID"), V("TALK"));
        const std::string door = stage.Find("FRONT_DOOR", "OPEN");
        const std::string crate = stage.Find("CRATE", "OPEN");
        const std::string maid = stage.Find("MAID", "TALK");
        EXPECT_EQ(door, "DOOR_UNLOCKED wait StartDialogue(\"glb0000003\", 1);");
        EXPECT_EQ(crate,
                  "CRATE_OPEN ClearFlag(\"CrateOpened\"); SetPropGAS(\"CRATE\", \"crate_idle\");");
        EXPECT_EQ(maid, "OTR_TIME wait StartDialogue(\"glb0000005\", 1);");

        // Save the story and the stage's actions as text, load them into new objects.
        const std::string flagsSaved = PersistWrite(true, "FlagMgr", [&](GPersistState& s) {
            FlagMgr::PersistMembers(w.flags.get(), s, 5);
        });
        const std::string actionsSaved = PersistWrite(true, "ActionData", [&](GPersistState& s) {
            ActionData::PersistMembers(stage.actions.get(), s, 1);
        });
        FlagMgr flags;
        w.Attach(flags);
        PersistRead(flagsSaved, true, "FlagMgr",
                    [&](GPersistState& s) { FlagMgr::PersistMembers(&flags, s, 5); });
        auto actions = std::make_unique<ActionData>();
        PersistRead(actionsSaved, true, "ActionData",
                    [&](GPersistState& s) { ActionData::PersistMembers(actions.get(), s, 1); });
        // This stage never opens the demo file: its logic is added again from the loaded cases,
        // and its answers come from the loaded flags and counts.
        Stage again(flags, std::move(actions));
        EXPECT_EQ(again.Find("FRONT_DOOR", "OPEN"), door);
        EXPECT_EQ(again.Find("CRATE", "OPEN"), crate);
        EXPECT_EQ(again.Find("MAID", "TALK"), maid);
        // The second manager is destroyed at the end of this block, before the world, so the world
        // is given its own manager back first.
        w.Attach(*w.flags);
    }
    InstallGameNameTables(nullptr);
    gFileMgr = nullptr;
}

} // namespace
