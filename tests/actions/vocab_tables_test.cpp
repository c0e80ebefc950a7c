// Names to ids and back in the compiled-in vocabularies, the noun groups, case priorities,
// time blocks and locations.
#include "app/actions/case_table.h"
#include "app/actions/locations.h"
#include "app/actions/name_ids.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

TEST(VocabTables, NoneGivesZeroInEveryVocabulary) {
    for (const char* none : {"none", "None", "NONE"}) {
        // Starting from 7 shows that Lookup itself writes the 0, and does not just leave the
        // caller's value alone. It is set again before each lookup for the same reason.
        int id = 7;
        EXPECT_TRUE(NounTable::Lookup(none, id));
        EXPECT_EQ(id, 0);
        id = 7;
        EXPECT_TRUE(VerbTable::Lookup(none, id));
        EXPECT_EQ(id, 0);
        id = 7;
        EXPECT_TRUE(CaseTable::Lookup(none, id));
        EXPECT_EQ(id, 0);
    }
    int id = 7;
    // "none" and an unknown name both leave 0 in id, so only the return value tells them apart.
    EXPECT_FALSE(NounTable::Lookup("NO_SUCH_NOUN", id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(VerbTable::Lookup(nullptr, id));
}

// A dynamic noun's id is 1363 plus the number after the '#': "#5" gives 1368, and "#0x10" is 16
// and gives 1379. Text without digits counts as 0 and is accepted. The largest number that fits is
// 2147482284, since 1363 more is 2147483647, the top of a 32-bit int; one higher is refused and
// does not wrap round to a negative id.
TEST(VocabTables, DynamicNounsReadDecimalAndHexAndRefuseNegativeOrHugeNumbers) {
    const struct {
        const char* name;
        bool ok;
        int id;
    } cases[] = {{"#5", true, 1368},
                 {"#0x10", true, 1379},
                 {"#letters", true, 1363},
                 {"#0", true, 1363},
                 {"#-1", false, 0},
                 {"#-1363", false, 0},
                 {"#2147482284", true, 2147483647},
                 {"#2147482285", false, 0},
                 {"#99999999999999", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int id = 7;
        EXPECT_EQ(NounTable::Lookup(c.name, id), c.ok);
        // A refused name must overwrite the 7 with 0, so a caller who ignores the result holds no
        // stale id.
        EXPECT_EQ(id, c.id);
    }
    // The way back rebuilds the text from the id, 1368 - 1363 = 5. An id below zero gives an empty
    // name.
    EXPECT_EQ(NounTable::GetName(1368), "#5");
    EXPECT_EQ(NounTable::GetName(-1), "");
}

TEST(VocabTables, EveryFixedNameResolvesToItsFixedIdDespiteTheOrder) {
    // The three tables are separate classes with static functions of the same shape, so plain
    // function pointers let one loop check them all.
    const struct {
        int (*getId)(const char*);
        std::string (*getName)(int);
        int id;
        const char* name;
    } fixed[] = {
        {NounTable::GetId, NounTable::GetName, 61, "ANY_CHAR"},
        {NounTable::GetId, NounTable::GetName, 63, "ANY_FEMALE_CHAR"},
        {NounTable::GetId, NounTable::GetName, 65, "ANY_MALE_CHAR"},
        {NounTable::GetId, NounTable::GetName, 67, "ANY_OBJECT"},
        {NounTable::GetId, NounTable::GetName, 306, "CROW"},
        {NounTable::GetId, NounTable::GetName, 313, "DAGGER"},
        {NounTable::GetId, NounTable::GetName, 507, "TOBIAH"},
        {NounTable::GetId, NounTable::GetName, 508, "TOBIAH_DISGUISED"},
        {NounTable::GetId, NounTable::GetName, 529, "WREN"},
        {NounTable::GetId, NounTable::GetName, 1037, "SCENE"},
        {NounTable::GetId, NounTable::GetName, 1065, "VEXIL_COMMAND"},
        {VerbTable::GetId, VerbTable::GetName, 4, "ANY_INV_ITEM"},
        {VerbTable::GetId, VerbTable::GetName, 19, "CANCEL"},
        {VerbTable::GetId, VerbTable::GetName, 51, "ENTER"},
        {VerbTable::GetId, VerbTable::GetName, 69, "FINGERPRINT_KIT"},
        {VerbTable::GetId, VerbTable::GetName, 108, "INSPECT"},
        {VerbTable::GetId, VerbTable::GetName, 109, "INSPECT_UNDO"},
        {VerbTable::GetId, VerbTable::GetName, 170, "PICKUP"},
        {VerbTable::GetId, VerbTable::GetName, 197, "SCANNER"},
        {VerbTable::GetId, VerbTable::GetName, 252, "T_INTRODUCE"},
        {VerbTable::GetId, VerbTable::GetName, 303, "TALK"},
        {VerbTable::GetId, VerbTable::GetName, 333, "WALK"},
        {VerbTable::GetId, VerbTable::GetName, 344, "Z_CHAT"},
        {CaseTable::GetId, CaseTable::GetName, 9, "1ST_TIME"},
        {CaseTable::GetId, CaseTable::GetName, 83, "ALL"},
        {CaseTable::GetId, CaseTable::GetName, 519, "TOBY_ALL"},
        {CaseTable::GetId, CaseTable::GetName, 616, "WREN_ALL"},
        {CaseTable::GetId, CaseTable::GetName, 687, "IN_INVENTORY"},
        {CaseTable::GetId, CaseTable::GetName, 1219, "OTR_TIME"},
        {CaseTable::GetId, CaseTable::GetName, 1487, "TIME_BLOCK_OVERRIDE"},
    };
    // Both directions are checked: a search that lands on another row fails the first line, a row
    // that holds another name fails the second.
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.getId(f.name), f.id);
        EXPECT_EQ(f.getName(f.id), f.name);
    }
    // Every id of each table comes back from its own name, placeholders included.
    for (int id = 1; id < NounTable::kCount; ++id)
        ASSERT_EQ(NounTable::GetId(NounTable::GetName(id).c_str()), id);
    for (int id = 1; id < VerbTable::kCount; ++id)
        ASSERT_EQ(VerbTable::GetId(VerbTable::GetName(id).c_str()), id);
    for (int id = 1; id < CaseTable::kCount; ++id)
        ASSERT_EQ(CaseTable::GetId(CaseTable::GetName(id).c_str()), id);
    EXPECT_EQ(NounTable::GetId("tobiah"), 507); // any letter case
}

// The names stand in ascending order, ignoring case as the C library's comparison does
// ("T_INTRODUCE" before "TALK"). The fixed rows allow it everywhere but once in the nouns and
// once in the cases: WREN (529) comes before SCENE (1037), and WREN_ALL (616) before
// IN_INVENTORY (687).
TEST(VocabTables, TheNamesStandInAscendingOrderWhereverTheFixedRowsAllow) {
    // Lower case matters for the underscore: '_' sorts before the small letters but after the
    // capitals, so comparing in upper case would put "TALK" before "T_INTRODUCE". The cast to
    // unsigned char is needed because tolower is undefined for negative values other than EOF.
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const struct {
        const char* table;
        std::string (*getName)(int);
        int count;
        int breakAfter, breakBy; // the one break lies in (breakAfter, breakBy]; 0: none
    } tables[] = {{"nouns", NounTable::GetName, NounTable::kCount, 529, 1037},
                  {"verbs", VerbTable::GetName, VerbTable::kCount, 0, 0},
                  {"cases", CaseTable::GetName, CaseTable::kCount, 616, 687}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        std::vector<int> breaks;
        // Row 0 is left out, so the first pair compared is rows 1 and 2. The comparison is strict,
        // so two neighbours with the same name in different case count as a break too. The id
        // noted is that of the later row of the pair.
        for (int id = 2; id < t.count; ++id)
            if (!(lower(t.getName(id - 1)) < lower(t.getName(id))))
                breaks.push_back(id);
        if (t.breakBy == 0) {
            // The message is evaluated only when the check fails, and then breaks has at least one
            // entry for front() to return.
            EXPECT_TRUE(breaks.empty()) << breaks.front();
            continue;
        }
        ASSERT_EQ(breaks.size(), 1u) << breaks.front() << " " << t.getName(breaks.front());
        // For the nouns the later row of the broken pair can be 530 at the earliest and 1037 at
        // the latest: row 529 still follows its neighbour in order, and by row 1037 the names must
        // have dropped back to SCENE.
        EXPECT_GT(breaks[0], t.breakAfter);
        EXPECT_LE(breaks[0], t.breakBy);
    }
}

// The alias works one way: "Madame Roux" in any letter case leads to 659, but the row's own name
// is LANDLADY and that is what GetName returns.
TEST(VocabTables, TheAliasNamesNoun659OnlyWhenTheSearchFails) {
    EXPECT_EQ(NounTable::GetId("Madame Roux"), 659);
    EXPECT_EQ(NounTable::GetId("MADAME ROUX"), 659);
    EXPECT_EQ(NounTable::GetName(659), "LANDLADY");
    EXPECT_EQ(NounTable::GetId("LANDLADY"), 659);
}

TEST(VocabTables, GroupIteratorsWalkThePairsInTableOrder) {
    const int buzzer = NounTable::GetId("BUZZER_1");
    NounTable::GroupIterator groups(buzzer);
    std::vector<int> found;
    // NextGroup returns 0 when the pairs run out. No group can be mistaken for the end, because id
    // 0 stands for "none".
    for (int g = groups.NextGroup(); g != 0; g = groups.NextGroup())
        found.push_back(g);
    EXPECT_EQ(found,
              (std::vector<int>{NounTable::GetId("BUZZERS"), NounTable::GetId("NOISY_THINGS"),
                                NounTable::GetId("ALARMS")}));
    // A finished iterator stays finished: a further call gives 0 again and does not start over.
    EXPECT_EQ(groups.NextGroup(), 0);
    NounTable::GroupIterator none(NounTable::GetId("LAMP"));
    EXPECT_EQ(none.NextGroup(), 0);
    // Two iterations at once no longer disturb each other.
    NounTable::MemberIterator doors(NounTable::GetId("DOORS"));
    // The calls on the two iterators are interleaved on purpose. Each must keep its own place, so
    // the step on buzzers may not move doors past BACK_DOOR.
    NounTable::MemberIterator buzzers(NounTable::GetId("BUZZERS"));
    EXPECT_EQ(doors.NextMember(), NounTable::GetId("FRONT_DOOR"));
    EXPECT_EQ(buzzers.NextMember(), buzzer);
    EXPECT_EQ(doors.NextMember(), NounTable::GetId("BACK_DOOR"));
    EXPECT_EQ(doors.NextMember(), NounTable::GetId("CELLAR_DOOR"));
    EXPECT_EQ(doors.NextMember(), 0);
}

// Nouns outside the vocabulary (dynamic ones, ids below zero) stand in no group and have no
// members; the walk ends at once.
TEST(VocabTables, NounsOutsideTheVocabularyHaveNoGroupsOrMembers) {
    for (const int noun : {NounTable::kDynamicBase, NounTable::kDynamicBase + 70000, -1, -70000}) {
        SCOPED_TRACE(noun);
        NounTable::GroupIterator groups(noun);
        // Asked twice, so that a walk which ends at once is also shown not to pick up a row on the
        // next call.
        EXPECT_EQ(groups.NextGroup(), 0);
        EXPECT_EQ(groups.NextGroup(), 0);
        NounTable::MemberIterator members(noun);
        EXPECT_EQ(members.NextMember(), 0);
    }
}

// A table of names the way the vocabularies build theirs: id 0 is not looked up, case is
// ignored, and a name two ids share is found as the lower one.
TEST(VocabTables, NameLookupIgnoresCaseAndGivesASharedNameToTheLowerId) {
    // The ids are the positions: LAMP is 1 and comes back as "Lamp" at 3, crate is 2 and comes
    // back at 6, and the empty name is 4. The fillers start at 7, so FILLER_299 is 306.
    std::vector<std::string> names = {"ZERO", "LAMP", "crate", "Lamp", "", "DOOR_1", "CRATE"};
    for (int i = 0; i < 300; ++i)
        names.push_back("FILLER_" + std::to_string(i));
    // The pointers are taken only after the last push_back. A later one could move the strings and
    // leave the table pointing at freed memory.
    std::vector<const char*> table;
    for (const std::string& name : names)
        table.push_back(name.c_str());
    const NameIds ids(table.data(), static_cast<int>(table.size()));
    // 0 means not found, which is also what "ZERO" gives, as its row is not searched. The empty
    // string is an ordinary name here and is found at 4. A trailing space makes a different name.
    const struct {
        const char* name;
        int id;
    } cases[] = {{"LAMP", 1},     {"lamp", 1},     {"CRATE", 2},        {"Crate", 2},
                 {"", 4},         {"door_1", 5},   {"ZERO", 0},         {"DOOR_2", 0},
                 {"LAMPS", 0},    {"FILLER_0", 7}, {"filler_299", 306}, {"FILLER_300", 0},
                 {"FILLER_0 ", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ids.Find(c.name), c.id) << '"' << c.name << '"';
    EXPECT_EQ(ids.Find(nullptr), 0);
}

// The higher number is the more special case: ALL has 0, so any case listed here but NONE outranks
// it, and the close-up cases stand at the top with 20. NONE is -1, below even ALL.
TEST(VocabTables, CasePrioritiesOrderSpecialCasesFirstAndAllLast) {
    const struct {
        const char* name;
        int priority;
    } cases[] = {{"NONE", -1},         {"ALL", 0},       {"TOBY_ALL", 2},    {"OTR_TIME", 5},
                 {"TIME_BLOCK", 5},    {"DAY1_ALL", 8},  {"DOOR_LOCKED", 9}, {"CRATE_OPEN", 10},
                 {"IN_INVENTORY", 15}, {"CLOSE_UP", 20}, {"NOT_CLOSEUP", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -5 is no case id, so a lookup that succeeds without writing the id does not pass
        // unnoticed.
        int id = -5;
        ASSERT_TRUE(CaseTable::Lookup(c.name, id));
        EXPECT_EQ(GetCasePriority(id), c.priority);
    }
}

TEST(VocabTables, TimeBlocksAndLocationsByCode) {
    int n = -1;
    EXPECT_TRUE(FindTimeBlockByCode("110A", n));
    EXPECT_EQ(n, 1);
    // The empty code is a valid one and names block 0, so it returns true. An unknown code also
    // gives 0 but returns false, and here too the return value has to be checked.
    EXPECT_TRUE(FindTimeBlockByCode("", n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(FindTimeBlockByCode("999x", n));
    EXPECT_EQ(n, 0);
    // The list spells this row "map", so the search by code ignores letter case.
    EXPECT_TRUE(FindLocationByCode("MAP", n));
    EXPECT_EQ(n, 47);
    EXPECT_STREQ(GetLocationCode(30), "r25");
    // These functions give an empty string, not null, when there is no code to return, so the
    // result can be compared or printed without a check.
    EXPECT_STREQ(GetLocationCode(84), "");
    EXPECT_STREQ(GetTimeBlockName(17), "Day3_9p");
    EXPECT_STREQ(GetTimeBlockCode(-1), "");
    // Block 0 belongs to no day. The checks below sit on the borders: day 1 still holds 5, day 2
    // runs from 6 to 11, and day 3 begins at 12.
    EXPECT_FALSE(IsDay1TimeBlock(0) || IsDay2TimeBlock(0) || IsDay3TimeBlock(0));
    EXPECT_TRUE(IsDay1TimeBlock(5) && IsDay2TimeBlock(6) && IsDay2TimeBlock(11) &&
                IsDay3TimeBlock(12));
}

} // namespace
