// The flag manager in saves, text and binary: everything by name, hostile rows skipped.
#include "app/actions/case_table.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/name_tables.h"
#include "tests/actions/flag_test_world.h"
#include "tests/actions/vocab_ids.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

namespace {

// Saves a flag manager through the persistence code, loads the result into a second manager and
// compares the two, once with honest data and once with damaged data. Save and Load run the same
// PersistMembers over a string, and FlagTestWorld's Attach decides which manager the scripts and
// hosts talk to. Each test declares Vocabulary first, so the name tables are in place before the
// first lookup and go away only after the world and its managers are destroyed.
struct Vocabulary {
    Vocabulary() { InstallGameVocabulary(); }
    ~Vocabulary() { InstallGameNameTables(nullptr); }
};

std::string Save(FlagMgr& f, bool text) {
    return PersistWrite(text, "FlagMgr",
                        [&](GPersistState& s) { FlagMgr::PersistMembers(&f, s, 5); });
}

// The section name and the final 5 have to match those in Save, or the data would be read under
// other terms than it was written.
void Load(FlagMgr& f, const std::string& data, bool text) {
    PersistRead(data, text, "FlagMgr",
                [&](GPersistState& s) { FlagMgr::PersistMembers(&f, s, 5); });
}

TEST(FlagPersist, RoundTripKeepsTheStoryAndClearsTheEgg) {
    Vocabulary vocabulary;
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        FlagTestWorld w;
        FlagMgr& f = *w.flags;
        int key = 0;
        ASSERT_TRUE(InvItemTable::Lookup("KEY", key));
        f.SetEgoActiveInvItem(key);
        f.SetNounVerbCount(N("MAID"), V("FOLLOW"), 3);
        f.SetChatCount(N("OLD_LADY"), 2);
        f.SetGameFlagOn(105);
        f.SetGameFlagOn(17);
        f.SetIntVariable(5, 7);
        f.SetActorLocation(3, 33);
        f.SetActorOnMap(3, true);
        f.AddEgoVisit(47, 17);
        f.AddEgoVisit(83, 1);
        f.SetInvStatus(key, InvItemStatus_BothHave, false);
        f.SetAdvancedTo(9);
        ASSERT_TRUE(f.AddCaseLogic(CaseTable::GetId("CRATE_OPEN"), "IsGameFlagSet(17)"));
        f.CommitCaseLogic();
        const std::string data = Save(f, text);

        FlagMgr loaded;
        // Moves the script pointer to the new manager too; otherwise the condition checked below
        // would be answered from the flags of f.
        w.Attach(loaded);
        Load(loaded, data, text);
        EXPECT_EQ(loaded.GetEgoActiveInvItem(), key);
        EXPECT_EQ(loaded.GetNounVerbCount(N("MAID"), V("FOLLOW")), 3);
        EXPECT_EQ(loaded.GetChatCount(N("OLD_LADY")), 2);
        // Flag 105 was on when saved and must come back off, while flag 17, set the same way,
        // stays on.
        EXPECT_FALSE(loaded.IsGameFlagSet(105));
        EXPECT_TRUE(loaded.IsGameFlagSet(17));
        EXPECT_EQ(loaded.GetIntVariable(5), 7);
        EXPECT_EQ(loaded.GetActorLocation(3), 33);
        EXPECT_TRUE(loaded.IsActorOnMap(3));
        EXPECT_EQ(loaded.GetEgoLocationCount(47, 17), 1);
        EXPECT_EQ(loaded.GetEgoLocationCount(83, 1), 1);
        EXPECT_TRUE(loaded.WasEgoInLocation(83));
        EXPECT_EQ(loaded.GetInvStatus(key), InvItemStatus_BothHave);
        EXPECT_EQ(loaded.GetAdvancedTo(), 9);
        EXPECT_EQ(loaded.GetVexilCode(), f.GetVexilCode());
        // Nothing here calls CommitCaseLogic on the loaded manager, so loading alone has to leave
        // it with a program.
        ASSERT_NE(loaded.GetProgram(), -1);
        EXPECT_TRUE(loaded.EvaluateCase(N("CRATE"), V("OPEN"), CaseTable::GetId("CRATE_OPEN")));
        // The loaded manager is destroyed before w, so the world's pointers go back to f first.
        w.Attach(f);
    }
}

TEST(FlagPersist, HostileRowsAreSkipped) {
    Vocabulary vocabulary;
    FlagTestWorld w;
    FlagMgr& f = *w.flags;
    f.SetChatCount(N("OLD_LADY"), 2);
    f.AddEgoVisit(1, 1);
    f.AddEgoVisit(30, 8);
    std::string data = Save(f, true);
    // Changes the first match only. Text that is not found fails the test, so a change in the save
    // format cannot quietly turn a hostile edit into no edit.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = data.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        data.replace(at, from.size(), to);
    };
    // A chat row of a dynamic noun, a flag row named "Unknown", counts far beyond the tables.
    replace("noun=CROW;count=0", "noun=#5;count=9");
    replace("flag=Egg;set=false", "flag=Unknown;set=true");
    // The inflated counts promise rows that do not exist; loading must still finish and keep the
    // good rows.
    replace("count = 1362", "count = 2000000000");
    replace("locationCount = 83", "locationCount = 2000000000");
    replace("location-0 = dmo", "location-0 = zzz");
    replace("count = 17", "count = 99999");
    FlagMgr loaded;
    w.Attach(loaded);
    Load(loaded, data, true);
    EXPECT_EQ(loaded.GetChatCount(N("OLD_LADY")), 2);
    // Dynamic nouns are numbered from 1363, so the "#5" written above would be 1363 + 5 = 1368.
    EXPECT_EQ(loaded.GetChatCount(1368), 0);
    EXPECT_FALSE(loaded.IsGameFlagSet(-1));
    EXPECT_FALSE(loaded.IsGameFlagSet(105));
    // The group of the unknown location was skipped; those after it still read.
    EXPECT_EQ(loaded.GetEgoLocationCount(1, 1), 0);
    EXPECT_EQ(loaded.GetEgoLocationCount(30, 8), 1);
}

} // namespace
