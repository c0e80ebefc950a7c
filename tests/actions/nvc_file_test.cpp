// Noun-verb-case files: which files a day reads, action lines and their fields, the logic
// section, and how actions of the same noun, verb and case combine.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "engine/core/line_reader.h"
#include "tests/actions/action_test_host.h"
#include "tests/actions/vocab_ids.h"
#include "tests/app/log_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(NvcFile, FilesOfTheDay) {
    const struct {
        const char* name;
        int timeBlock;
        bool read;
    } cases[] = {{"inv_23all.nvc", 5, false},
                 {"inv_23all.nvc", 6, true},
                 {"inv_23all.nvc", 12, true},
                 {"glb_3all.nvc", 11, false},
                 {"glb_3all.nvc", 12, true},
                 {"glb_all.nvc", 3, true},
                 {"glb_1all.nvc", 6, false},
                 {"glb_1all.nvc", 1, true},
                 {"glb_2all.nvc", 12, false},
                 {"glb_3all.nvc", 0, true},
                 {"a.nvc", 3, true},
                 {"x", 12, true},
                 {"", 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.timeBlock));
        EXPECT_EQ(ActionData::IsFileOfDay(c.name, c.timeBlock), c.read);
    }
}

TEST(NvcFile, ActionLineFields) {
    TestActionHost host;
    ActionData data;
    Load(data, "// the crate\n"
               "\n"
               "CRATE, OPEN, ALL, target = crate_spot, script = { OpenCrate(); }\n"
               "CRATE, PUSH, ALL, approach = turnTo, target = crate_spot\n"
               "CRATE, READ, ALL, talkTo = MAID, script = {If(x){Say(1);} Done();}, near\n"
               "CRATE, CLIMB, ALL, talkTo = NOBODY, approach = fly, script = {Never();}\n"
               "CRATE, USE, ALL, script= {Blank();}\n"
               "NO_SUCH_NOUN, OPEN, ALL, script = {Lost();}\n"
               "LAMP, OPEN\n");
    ASSERT_EQ(data.GetCount(), 5u);
    const auto& a = data.GetActions();
    EXPECT_EQ(a[0].mNoun, N("CRATE"));
    EXPECT_EQ(a[0].mVerb, V("OPEN"));
    EXPECT_EQ(a[0].mCase, C("ALL"));
    EXPECT_EQ(a[0].mBody.egoTarget, "crate_spot");
    EXPECT_EQ(a[0].mBody.egoApproach, ApproachType_WalkTo);
    EXPECT_EQ(a[0].mBody.action, "OpenCrate();");
    EXPECT_EQ(a[1].mBody.egoApproach, ApproachType_TurnTo); // given before the target
    EXPECT_EQ(a[2].mBody.talker, N("MAID"));
    EXPECT_EQ(a[2].mBody.action, "If(x){Say(1);} Done();"); // an inner block is kept whole
    EXPECT_EQ(a[3].mBody.talker, 0);
    EXPECT_EQ(a[3].mBody.action, ""); // the unknown approach ended the line
    EXPECT_EQ(a[4].mBody.action, "Blank();");
}

TEST(NvcFile, NothingAfterASectionLineIsAnAction) {
    TestActionHost host;
    for (const char* section : {"[LOGIC]", "[Other]"}) {
        ActionData data;
        Load(data, std::string("LAMP, OPEN, ALL\n") + section + "\nCRATE, OPEN, ALL\n");
        EXPECT_EQ(data.GetCount(), 1u) << section;
    }
}

TEST(NvcFile, LogicConditions) {
    TestActionHost host;
    ActionData data;
    Load(data, "[logic]\n"
               "CRATE_OPEN = {IsGameFlagSet(3)}\n"
               "LAMP_LIT\n"
               "  = {GetVar(2) == 4}\n"
               "CRATE_SHUT = {\n"
               "  1 }\n"
               "NO_SUCH_CASE = {1}\n"
               "DOOR_LOCKED = {a(1) && (b || {c})}\n"
               "[Other]\n"
               "EGG = {1}\n"
               "[LOGIC]\n"
               "EGG ={2}\n");
    const auto& cases = data.GetCases();
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_EQ(cases[0].mCase, C("CRATE_OPEN"));
    EXPECT_EQ(cases[0].evalString, "IsGameFlagSet(3)");
    EXPECT_EQ(cases[1].mCase, C("LAMP_LIT")); // name and "=" before the braces' line
    EXPECT_EQ(cases[1].evalString, "GetVar(2) == 4");
    EXPECT_EQ(cases[2].mCase, C("DOOR_LOCKED"));
    EXPECT_EQ(cases[2].evalString, "a(1) && (b || {c})");
    EXPECT_EQ(cases[3].mCase, C("EGG"));
    EXPECT_EQ(cases[3].evalString, "2"); // a blank after "=" no longer breaks the condition
}

TEST(NvcFile, DefaultsGiveWayAndFileActionsStay) {
    TestActionHost host;
    ActionData data;
    NVCActionBody generated;
    generated.isDefault = true;
    generated.action = "Default();";
    data.AddAction(N("LAMP"), V("INSPECT"), C("ALL"), generated, false);
    Load(data, "LAMP, INSPECT, ALL, script = {First();}\n"
               "LAMP, INSPECT, ALL, script = {Second();}\n");
    ASSERT_EQ(data.GetCount(), 2u);
    EXPECT_EQ(data.GetActions()[0].mBody.action, "First();");
    EXPECT_EQ(data.GetActions()[1].mBody.action, "Second();");
    // The cursor stops at the end.
    data.Rewind();
    data.Next();
    data.Next();
    data.Next();
    EXPECT_EQ(data.GetNoun(), 0);
    NVCActionBody body;
    body.action = "x";
    data.GetAction(body);
    EXPECT_TRUE(body.action.empty());
}

// A stage's thousand defaults: each row of a file takes the place of its own noun's default,
// whatever the order the rows come in, and a second row of the same noun, verb and case comes
// after them all. (Dynamic nouns "#n": a name each.)
TEST(NvcFile, EveryDefaultOfAThousandGivesWayToItsOwnRow) {
    TestActionHost host;
    ActionData data;
    constexpr int kNouns = 1200;
    for (int n = 0; n < kNouns; ++n) {
        NVCActionBody generated;
        generated.isDefault = true;
        generated.action = "Default" + std::to_string(n) + "();";
        data.AddAction(NounTable::kDynamicBase + n, V("INSPECT"), C("ALL"), generated, false);
    }
    // A second default of a noun takes the first one's place and waits there in its turn.
    for (const int n : {0, kNouns - 1}) {
        NVCActionBody again;
        again.isDefault = true;
        again.action = "Second();";
        data.AddAction(NounTable::kDynamicBase + n, V("INSPECT"), C("ALL"), again, false);
    }
    ASSERT_EQ(data.GetCount(), static_cast<std::size_t>(kNouns));
    std::string rows;
    for (int n = kNouns - 1; n >= 0; n -= 3)
        rows += "#" + std::to_string(n) + ", INSPECT, ALL, script = {Row" + std::to_string(n) +
                "();}\n";
    rows += "#" + std::to_string(kNouns) + ", INSPECT, ALL\n";
    rows += "#1199, INSPECT, ALL, script = {Again();}\n";
    Load(data, rows);
    ASSERT_EQ(data.GetCount(), static_cast<std::size_t>(kNouns) + 2);
    for (int n = 0; n < kNouns; ++n) {
        const NVCAction& a = data.GetActions()[static_cast<std::size_t>(n)];
        SCOPED_TRACE(n);
        EXPECT_EQ(a.mNoun, NounTable::kDynamicBase + n);
        const bool taken = (kNouns - 1 - n) % 3 == 0;
        EXPECT_EQ(a.mBody.isDefault, !taken);
        EXPECT_EQ(a.mBody.action, n == 0 ? std::string("Second();")
                                         : (taken ? "Row" : "Default") + std::to_string(n) + "();");
    }
    EXPECT_EQ(data.GetActions()[kNouns].mNoun, NounTable::kDynamicBase + kNouns);
    EXPECT_EQ(data.GetActions()[kNouns + 1].mNoun, NounTable::kDynamicBase + 1199);
    EXPECT_EQ(data.GetActions()[kNouns + 1].mBody.action, "Again();");
}

TEST(NvcFile, AnOverlongLineIsSkippedAndTheNextOneRead) {
    TestActionHost host;
    ActionData data;
    Load(data, "LAMP, OPEN, ALL, script = {" + std::string(6000, 'x') + "}\n" +
                   "CRATE, OPEN, ALL\n" + "LAMP, PUSH, ALL, script = {" + std::string(4900, 'y') +
                   "}\n");
    ASSERT_EQ(data.GetCount(), 2u);
    EXPECT_EQ(data.GetActions()[0].mNoun, N("CRATE"));
    EXPECT_EQ(data.GetActions()[1].mBody.action.size(), 4900u);
}

// Every line, or part of one, that the reader does not take is named with the file and line;
// the names it echoes are shown as printable text and cut, whatever bytes the line held (a CR
// would end the log's line, an ESC start a terminal's command).
TEST(NvcFile, LinesNotTakenAreNamedWithFileAndLine) {
    const std::string longName(300, 'Q');
    const struct {
        std::string text;
        std::string reported;
    } cases[] = {
        {"N\x1B[2J\rX\xFF, OPEN, ALL\n",
         "test.nvc, line 1: unknown noun \"N\\x1B[2J\\x0DX\\xFF\", skipped"},
        {"LAMP, " + longName + ", ALL\n",
         "test.nvc, line 1: unknown verb \"" + longName.substr(0, 80) + "...\", skipped"},
        {"LAMP, OPEN, ALL, ap\rproach = hop\n", "unknown key \"ap\\x0Dproach\""},
        {"LAMP, OPEN, ALL, approach = h\x1Bop\n", "unknown approach \"h\\x1Bop\""},
        {"[NO\x7FTES]\nx\n", "test.nvc, line 1: unknown section [NO\\x7FTES]"},
        {"LAMP, OPEN\n", "test.nvc, line 1: fewer than a noun, a verb and a case"},
        {"\nNOSUCH, OPEN, ALL\n", "test.nvc, line 2: unknown noun \"NOSUCH\""},
        {"LAMP, FLY, ALL\n", "test.nvc, line 1: unknown verb \"FLY\""},
        {"LAMP, OPEN, ALL, approach = hop\n", "test.nvc, line 1: unknown approach \"hop\""},
        {"LAMP, OPEN, ALL, colour = red\n", "test.nvc, line 1: unknown key \"colour\""},
        {"LAMP, OPEN, ALL, script = {Open(LAMP);\n",
         "test.nvc, line 1: the script's \"{\" is never closed"},
        {"[NOTES]\nx\n", "test.nvc, line 1: unknown section [NOTES]"},
        {"[LOGIC]\nNOSUCHCASE = {1}\n", "test.nvc, line 2: condition not read"},
        {"[LOGIC]\nALL =\n", "test.nvc, line 2: a condition is left open at the end"},
        {"// only a comment\n\n", "test.nvc, line 2: no action and no condition"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestActionHost host;
        TempDir logs;
        LogHost reports(logs.Path());
        SetReportHost(&reports);
        ActionData data;
        Load(data, c.text);
        const std::string log = reports.Read();
        SetReportHost(nullptr);
        EXPECT_NE(log.find(c.reported), std::string::npos) << log;
    }
}

} // namespace
