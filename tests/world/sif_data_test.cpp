// Scene information files: a location file and its time-block file read into one description,
// section conditions, camera overflow and defaults, nouns and their inspect actions, and the
// line parsers on their own.
#include "app/anim/screen_constants.h"
#include "app/world/stage/sif_items.h"
#include "app/world/stage/sif_lines.h"
#include "tests/app/log_host.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/world/sif_fixture.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Lines to be kept stand beside lines that must not show up in the result: the actor ghost has no
// noun, c2 gives a room camera an FOV, the third inspect camera names both a model and a noun, d2
// has no dialogue, the position "alone" has no data, the second trigger has no noun, and
// CELLAR.NVC repeats a file in other letters. The unknown section at the end takes its model line
// with it.
const char* const kLocationFile = R"(// the cellar
[GENERAL]
scene = room
floor = floor
netpath = a
netpath = b
camera, fov = 45
globalLight, pos = {10, 20, 30}, ambient = {1, 1, 1}
boundary = cellar, size = {512, 256}, offset = {0, 0}
[MODELS]
model = crate, noun = CRATE, type = gasprop, gas = crate.gas, shadow
model = beam, type = scene
model = lamp, noun = LAMP, verb = PUSH, type = prop, fullColor = {256, 128, 0}
[ACTORS]
model = maid, noun = MAID, pos = door
model = ghost
model = toby, noun = TOBIAH, ego
[ROOM_CAMERAS]
c1, angle = {90, 30}, pos = {0, 100, -200}
c2, FOV = 50, angle = {0, 0}, pos = {1, 1, 1}
c3, angle = {0, 0}, pos = {1, 1, 1}, default
c4, angle = {0, 0}, pos = {1, 1, 1}, default
c5, angle = {190, -10}, pos = {1, 1, 1}
c6, angle = {0, 0}, pos = {1, 1, 1}
c7, angle = {0, 0}, pos = {1, 1, 1}, default
c8, angle = {0, 0}, pos = {1, 1, 1}
[CINEMATIC_CAMERAS]
wide, FOV = 30, angle = {0, 0}, pos = {0, 0, 0}
[INSPECT_CAMERAS]
noun = CRATE, angle = {0, 10}, pos = {5, 5, 5}
model = beam, angle = {0, 10}, pos = {5, 5, 5}
model = beam, noun = CRATE, angle = {0, 10}, pos = {5, 5, 5}
[DIALOGUE_CAMERAS]
d1, dialogue = maid_hello, final, angle = {0, 0}, pos = {0, 0, 0}
d2, angle = {0, 0}, pos = {0, 0, 0}
[POSITIONS]
door, pos = {10, 0, 20}, heading = 270, camera = c1
alone
[REGIONS]
middle, rect = {30, 40, 10, 20}
[TRIGGERS]
noun = FRONT_DOOR, rect = {0, 0, 10, 10}
rect = {0, 0, 10, 10}
[AMBIENT]
drips
[ACTIONS]
cellar.nvc
CELLAR.NVC
[GROUPS]
label = beams, beam, beam2
[NOT_A_SECTION]
model = ignored
)";

// Flags after a semicolon must all be set, so with CrateOpened alone the first section is skipped
// and the second read. A braced condition is evaluated, and [MODELS=plain] takes over the result
// of the one before it: "follows" is read after night gave 1, "still_not_read" is passed over
// after never gave 0.
const char* const kTimeBlockFile = R"([GENERAL]
scene = room_night
[MODELS;CrateOpened,LampLit]
model = skipped
[MODELS;CrateOpened]
model = flagged
[MODELS={night}]
model = evaluated
[MODELS=plain]
model = follows
[MODELS={never}]
model = not_read
[MODELS=plain]
model = still_not_read
[INSETS]
note.ins
)";

TEST(SifData, LocationThenTimeBlockFileGiveOneDescription) {
    SifFolder folder;
    folder.Write("cse.sif", kLocationFile);
    folder.Write("cse212p.sif", kTimeBlockFile);
    FakeConditions conditions;
    conditions.flags = {"CrateOpened"};
    conditions.values = {{"night", 1}, {"never", 0}};
    NounList nouns;
    ActionData actions;
    // The location file is read first and the time block's file on top of it: scene becomes
    // room_night, floor stays as the first file set it, and the models of the second file follow
    // those of the first.
    const SifData sif(Location("cse"), TimeBlock("212p"), &nouns, &actions, &conditions);

    // Several values change on the way in. The angle 190 becomes -170 and the heading 270 becomes
    // -90; the colour {256, 128, 0} becomes 0.5, 0.25, 0, which is each part divided by 512; the
    // rectangle {30, 40, 10, 20} is put in order as 10, 20, 30, 40. Without c2 the room cameras c1
    // and c3 to c7 make six, so c8 lands among the cinematic ones. Of c3, c4 and c7, each marked
    // default, the last one wins.
    EXPECT_EQ(DumpSif(sif),
              R"(scene=room_night floor=floor netpath=a;b clip=0,0 fov=45 type=0 light=(10,20,30)
boundary cellar 512x256
model crate noun=CRATE type=3 verb=NONE shadow gas=crate.gas
model beam noun=NONE type=4 verb=NONE
model lamp noun=LAMP type=2 verb=PUSH fixed(0.5,0.25,0)
model flagged noun=NONE type=4 verb=NONE
model evaluated noun=NONE type=4 verb=NONE
model follows noun=NONE type=4 verb=NONE
actor maid noun=MAID pos=door
ego toby noun=TOBIAH
room c1 90,30 (0,100,-200)
room c3 0,0 (1,1,1)
room c4 0,0 (1,1,1)
room c5 -170,-10 (1,1,1)
room c6 0,0 (1,1,1)
room c7 0,0 (1,1,1)
default=c7
cine c8 fov=0
cine wide fov=30
inspect CRATE noun=CRATE model=
inspect beam noun=NONE model=beam
dialogue d1 maid_hello final
position door (10,0,20) -90 c1
region middle 10,20,30,40
trigger FRONT_DOOR
ambient drips
actions cellar.nvc
actions glb_all.nvc
actions glb_23all.nvc
inset note.ins
group beams beam beam2
)");
    // The braced conditions are asked once each and in file order; "plain" is never asked, as it
    // reuses the last answer.
    EXPECT_EQ(conditions.asked, (std::vector<std::string>{"night", "never"}));

    // A saved description comes back whole, without reading a file again.
    for (bool text : {true, false}) {
        // The same callback writes and reads and therefore takes a non-const pointer, while sif is
        // const.
        const std::string saved = PersistWrite(text, "SifData", [&](GPersistState& s) {
            SifData::PersistMembers(const_cast<SifData*>(&sif), s, 5);
        });
        // With the location file emptied, a loader that went back to it would lose the models and
        // cameras, and the dumps would differ.
        folder.Write("cse.sif", "");
        SifData loaded;
        PersistRead(saved, text, "SifData",
                    [&](GPersistState& s) { SifData::PersistMembers(&loaded, s, 5); });
        EXPECT_EQ(DumpSif(loaded), DumpSif(sif));
        EXPECT_EQ(loaded.mCameraLabels, sif.mCameraLabels);
    }
}

TEST(SifData, SevenRoomCamerasLeaveTheSeventhCinematicAndItNeverBecomesDefault) {
    SifFolder folder;
    std::string text = "[ROOM_CAMERAS]\n";
    for (int i = 1; i <= 7; ++i)
        text += "c" + std::to_string(i) + ", angle = {0, 0}, pos = {0, 0, 0}" +
                (i == 7 ? ", default" : "") + "\n";
    folder.Write("cse.sif", text);
    NounList nouns;
    ActionData actions;
    const SifData sif(Location("cse"), 0, &nouns, &actions);
    // Six room cameras are the limit. The seventh moves to the cinematic list and its default mark
    // is lost on the way, so the default falls to the first room camera, c1. Its label is still
    // recorded with the others, hence seven labels.
    ASSERT_EQ(sif.mRoomCams.size(), 6u);
    ASSERT_EQ(sif.mCineCams.size(), 1u);
    EXPECT_EQ(sif.mCineCams[0].label, "c7");
    EXPECT_EQ(sif.mDefaultCam, "c1");
    EXPECT_EQ(sif.mCameraLabels.size(), 7u);
}

TEST(SifData, WithoutFilesTheDefaultsTheGlobalListAndTheBuiltInNounsWithInspectActions) {
    SifFolder folder;
    NounList nouns;
    ActionData actions;
    const SifData sif(Location("r25"), TimeBlock("110a"), &nouns, &actions);
    EXPECT_TRUE(sif.mSceneModel.empty());
    EXPECT_EQ(sif.mGlobalLight, GVector3(1, 1, 1));
    // 60 degrees in radians.
    EXPECT_FLOAT_EQ(sif.mDefaultFOV, 1.0471975f);
    // No boundary line: no walker map, and its size and offset unset rather than a map of
    // size 0 at the origin.
    EXPECT_TRUE(sif.mBoundary.name.empty());
    EXPECT_EQ(sif.mBoundary.size, kUnsetFloatPoint);
    EXPECT_EQ(sif.mBoundary.offset, kUnsetFloatPoint);
    // This time block brings in just the global list, whereas 212p in the test above also gets
    // glb_23all.nvc.
    EXPECT_EQ(sif.mActionFiles, std::vector<std::string>{"glb_all.nvc"});
    std::vector<int> ids;
    // The list is walked with its own cursor, and a noun of 0 marks the end.
    for (nouns.Rewind(); nouns.GetNoun() != 0; nouns.Next())
        ids.push_back(nouns.GetNoun());
    EXPECT_EQ(ids, (std::vector<int>{1037, 67, 61, 65, 63}));
    std::vector<std::string> names;
    for (int id : ids)
        names.push_back(NounTable::GetName(id));
    EXPECT_EQ(names, (std::vector<std::string>{"SCENE", "ANY_OBJECT", "ANY_CHAR", "ANY_MALE_CHAR",
                                               "ANY_FEMALE_CHAR"}));
    // A multiset keeps duplicates, so a count of 1 also shows that the action was not added twice.
    // The total of ten is an inspect and an undo action for each of the five nouns.
    std::multiset<std::string> scripts;
    for (const NVCAction& a : actions.GetActions()) {
        EXPECT_TRUE(a.mBody.isDefault);
        scripts.insert(NounTable::GetName(a.mNoun) + " " + VerbTable::GetName(a.mVerb) + " " +
                       a.mBody.action);
    }
    EXPECT_EQ(scripts.count("SCENE INSPECT InspectObject()"), 1u);
    EXPECT_EQ(scripts.count(NounTable::GetName(63) + " INSPECT_UNDO UnInspect()"), 1u);
    EXPECT_EQ(scripts.size(), 10u);
}

TEST(SifData, InspectCamerasGiveTheirNounsTheInspectActionsOnceAndNameUnknownModels) {
    SifFolder folder;
    // The inspect section comes twice, before and after the models. shelf is no model of this
    // scene and no known noun; CRATE is named by its model line and again by an inspect camera.
    folder.Write("cse.sif", "[INSPECT_CAMERAS]\nmodel = shelf, angle = {0,0}, pos = {0,0,0}\n"
                            "[MODELS]\nmodel = crate, noun = CRATE\n"
                            "[INSPECT_CAMERAS]\nnoun = CRATE, angle = {0,0}, pos = {0,0,0}\n");
    NounList nouns;
    ActionData actions;
    const SifData sif(Location("cse"), 0, &nouns, &actions);
    // A model name that is not in the noun table is given an id of its own, from kDynamicBase
    // upwards.
    const int shelf = nouns.FindNounId("shelf");
    EXPECT_GE(shelf, NounTable::kDynamicBase);
    int crateInspects = 0;
    int shelfActions = 0;
    for (const NVCAction& a : actions.GetActions()) {
        // Each comparison adds 0 or 1. For the crate one verb is counted, for the shelf whatever
        // actions it has.
        crateInspects += a.mNoun == NounTable::GetId("CRATE") && a.mVerb == 108;
        shelfActions += a.mNoun == shelf;
    }
    // CRATE occurs in both kinds of section and still gets the action once.
    EXPECT_EQ(crateInspects, 1);
    EXPECT_EQ(shelfActions, 2);
}

TEST(SifData, TimeBlockZeroReadsTheLocationFileOnce) {
    SifFolder folder;
    folder.Write("cse.sif", "[MODELS]\nmodel = once\n[AMBIENT]\ndrips\n");
    NounList nouns;
    ActionData actions;
    const SifData sif(Location("cse"), 0, &nouns, &actions);
    // Reading the same file a second time would add the model "once" again and give 2.
    EXPECT_EQ(sif.mModels.size(), 1u);
}

TEST(SifData, UnknownFlagInAConditionSkipsTheSection) {
    SifFolder folder;
    folder.Write("cse.sif", "[MODELS;Unknown]\nmodel = a\n[MODELS;NoSuchFlag]\nmodel = b\n");
    NounList nouns;
    ActionData actions;
    // No conditions object is passed here, and that must not make the sections count as
    // unconditional.
    const SifData sif(Location("cse"), 0, &nouns, &actions);
    EXPECT_TRUE(sif.mModels.empty());
}

// Each line the reader passes over against its will is named with the file and line; the lines
// of a section whose condition is off are passed over in silence, as meant.
TEST(SifData, SkippedAndCutLinesAreNamedWithFileAndLine) {
    // Each reported text is searched for as a part of the log. The long line has 708 characters, 8
    // for "scene = " and 700 for its value, and so passes 599. When no section is found, the last
    // line reached is named: 1 for the empty file, 2 for the two lines of random bytes. Bytes that
    // cannot be printed appear as \x and two capital hex digits. In the row with two positions,
    // the one at 256 is good and the report names "far".
    const struct {
        const char* what;
        std::string text;
        std::string reported; // empty: nothing
    } cases[] = {
        {"a line before any section", "model = early\n[GENERAL]\nscene = room\n",
         "cse.sif, line 1: before the first section, skipped: model = early"},
        {"an unknown section", "[GENERAL]\nscene = room\n[MODLES]\nmodel = a\n",
         "cse.sif, line 3: unknown section [MODLES], its lines skipped"},
        {"a header without its bracket", "[MODELS\nmodel = a\n",
         "cse.sif, line 1: section header without \"]\""},
        {"a line too long", "[GENERAL]\nscene = " + std::string(700, 'r') + "\n",
         "cse.sif, line 2: longer than 599 characters, cut"},
        {"an empty file", "", "cse.sif, line 1: no section, nothing read"},
        {"random bytes", "\x8f\x01 = \xfe\n\x13\x7f\n",
         "cse.sif, line 2: no section, nothing read"},
        {"a position past a million",
         "[POSITIONS]\ndoor, pos = {256, 0, 40}\n"
         "far, pos = {99999999999999999999, 0, 40}\n",
         "Bad line in cse.sif, line 3: far"},
        {"a field of view past a million", "[GENERAL]\ncamera, fov = -2000000\n",
         "Bad line in cse.sif, line 2: camera"},
        {"a section whose condition is off", "[MODELS;NoSuchFlag]\nmodel = b\n", ""},
        {"a file cut in the middle of a line", "[GENERAL]\nscene = room\n[MODELS]\nmodel = cra",
         "cse.sif, line 4: no line end: the file was cut short here"},
        {"raw bytes in a skipped line", "\x8f\x01 = \xfe\n[GENERAL]\nscene = room\n",
         "cse.sif, line 1: before the first section, skipped: \\x8F\\x01 = \\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SifFolder folder;
        folder.Write("cse.sif", c.text);
        // A log folder for each row, apart from the scene files, so that no row can find the
        // report of an earlier one.
        TempDir logs;
        LogHost host(logs.Path());
        SetReportHost(&host);
        NounList nouns;
        ActionData actions;
        { const SifData sif(Location("cse"), 0, &nouns, &actions); }
        const std::string log = host.Read();
        // host is local to this round, so the global pointer to it is cleared before it goes.
        SetReportHost(nullptr);
        // Searching for an empty text succeeds in any log, so the silent rows need their own
        // check: the file name must not occur at all.
        if (c.reported.empty())
            EXPECT_EQ(log.find("cse.sif"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.reported), std::string::npos) << log;
    }
}

// Raw lines through the three record parsers: whether the line is valid, and what it gave.
TEST(SifLines, ParsersTable) {
    SifFolder folder;
    // The three flags say which of the parsers accept the line; each line is given to all of them.
    struct Case {
        const char* line;
        bool model;
        bool actor;
        bool position;
    };
    // The rows show what each record needs. An actor must have a noun, a model need not; ego is
    // accepted for an actor but spoils a model line; a position needs more than its label, and a
    // heading alone is enough. Unknown nouns, verbs and types refuse the whole line, and so does a
    // key such as shadowtex or camera without its value. Numbers may reach a million either way,
    // so 1000000 passes and 1e7 does not.
    const Case cases[] = {
        {"model = crate", true, false, false},
        {"model = crate, noun = CRATE", true, true, false},
        {"model = crate, noun = NO_SUCH_NOUN", false, false, false},
        {"model = crate, verb = NO_SUCH_VERB", false, false, false},
        {"model = crate, type = robot", false, false, false},
        {"model = crate, noun = CRATE, ego, hidden", false, true, false},
        {"model = crate, fullColor = {1, 2}", false, false, false},
        {"model = crate, shadowtex", false, false, false},
        {"model =", false, false, false},
        {"door", false, false, false},
        {"door, pos = {1, 2, 3}", false, false, true},
        {"door, heading = 90", false, false, true},
        {"door, heading = 1e7", false, false, false},
        {"door, pos = {1000000, -1000000, 0.5}", false, false, true},
        {"door, pos = {1, inf, 3}", false, false, false},
        {"door, camera", false, false, false},
        {"door, pos = {1, 2, 3}, camera =", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        ModelDesc m;
        SifActor a;
        SifPosition p;
        EXPECT_EQ(ParseSifModelLine(c.line, m), c.model) << c.line;
        EXPECT_EQ(ParseSifActorLine(c.line, a), c.actor) << c.line;
        EXPECT_EQ(ParseSifPositionLine(c.line, p), c.position) << c.line;
    }
    ModelDesc lit;
    ASSERT_TRUE(ParseSifModelLine("model = lamp, type = hittest, fullLighting", lit));
    EXPECT_FALSE(lit.fixedLight);
    EXPECT_EQ(lit.ambientRange, 0.0f);
    SifActor actor;
    ASSERT_TRUE(ParseSifActorLine(
        "model = maid, noun = MAID, shadowtex = blob, hwAmbientRange = 0.2", actor));
    // Naming a shadow texture switches the shadow on without a separate shadow key.
    EXPECT_TRUE(actor.shadow);
    EXPECT_EQ(actor.ambientRange, 0.2f);
    // hwAmbientRange fills ambientRange alone; the other range keeps -1, the value of a line that
    // does not give it.
    EXPECT_EQ(actor.swAmbientRange, -1.0f);
    // An actor turned into a model gets the actor type and the verb ZOOM, though its line names
    // neither.
    const ModelDesc asModel = actor.ToModelDesc();
    EXPECT_EQ(asModel.type, ModelType_Actor);
    EXPECT_EQ(asModel.verb, VerbTable::GetId("ZOOM"));
}

TEST(SifLines, ItemsStopAtTwentyAndBracesKeepTheirCommas) {
    std::string line = "model = m";
    for (int i = 0; i < 30; ++i)
        line += ", hidden";
    // The line now has 32 items: the model, thirty times hidden, and this one. Reading stops after
    // twenty, so the unknown key is not reached and the line is accepted.
    line += ", bogus";
    ModelDesc m;
    EXPECT_TRUE(ParseSifModelLine(line, m));
    SifCamera c;
    EXPECT_TRUE(ParseSifCameraLine("cam, angle = {10, 20}, pos = {1, 2, 3}", SifCameraSection_Room,
                                   c, nullptr));
    // A camera angle takes exactly two numbers; a third refuses the line.
    EXPECT_FALSE(ParseSifCameraLine("cam, angle = {10, 20, 30}, pos = {1, 2, 3}",
                                    SifCameraSection_Room, c, nullptr));
    EXPECT_TRUE(ParseSifCameraLine("cam, FOV = 40, angle = {0, 0}, pos = {1, 2, 3}",
                                   SifCameraSection_Cinematic, c, nullptr));
    // The file gives degrees and the record holds radians: 40 becomes about 0.698.
    EXPECT_FLOAT_EQ(c.fov, 40.0f * 0.017453292f);
}

// The splitter's items, exactly: where an item ends (commas outside braces, a stray closing
// brace, an unclosed one), what is trimmed, where the key ends and which items carry a value.
TEST(SifLines, SplitterItemsTable) {
    // The expected form of one item. hasValue is kept apart from value because a key without "="
    // and a key with nothing after it both have an empty value.
    struct Item {
        std::string key, value;
        bool hasValue;
    };
    // An empty line still gives one empty item, and a comma at the end gives an empty last one.
    // Only the first "=" divides key from value, so "k = v = w" has the value "v = w". A stray
    // closing brace does not count below zero, so the comma after "x = }" still splits, while an
    // unclosed brace takes in the rest of the line. "key =  " counts as having no value.
    const struct {
        std::string line;
        std::vector<Item> items;
    } cases[] = {
        {"", {{"", "", false}}},
        {"door", {{"door", "", false}}},
        {" \tdoor\t , pos = { 1, 2 } ,\r",
         {{"door", "", false}, {"pos", "{ 1, 2 }", true}, {"", "", false}}},
        {"a,", {{"a", "", false}, {"", "", false}}},
        {"k = v = w", {{"k", "v = w", true}}},
        {" = v", {{"", "v", true}}},
        {"key =  ", {{"key", "", false}}},
        {"x = }, y", {{"x", "}", true}, {"y", "", false}}},
        {"n = {1, {2, 3}}, m", {{"n", "{1, {2, 3}}", true}, {"m", "", false}}},
        {"open = {1, 2, rest", {{"open", "{1, 2, rest", true}}},
        {"a,,b", {{"a", "", false}, {"", "", false}, {"b", "", false}}},
        {"long = " + std::string(40, 'v'), {{"long", std::string(40, 'v'), true}}},
    };
    // A failed ASSERT leaves just this lambda: items of a wrong count are not indexed, and the
    // remaining rows still run. The parameter is auto because the table's type has no name.
    auto check = [](const std::vector<SifItem>& items, const auto& c) {
        ASSERT_EQ(items.size(), c.items.size()) << c.line;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].key, c.items[i].key) << c.line << " item " << i;
            EXPECT_EQ(items[i].value, c.items[i].value) << c.line << " item " << i;
            EXPECT_EQ(items[i].hasValue, c.items[i].hasValue) << c.line << " item " << i;
        }
    };
    for (const auto& c : cases)
        check(SplitSifItems(c.line), c);
    // The parsers' split reuses its items from line to line: in either order of the lines, no
    // key, value or mark of the line before is left in one.
    for (const auto& c : cases)
        check(SplitSifLine(c.line), c);
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
        check(SplitSifLine(c->line), *c);
    // 31 items, "a" and b0 to b29. The first twenty are "a" and b0 to b18, hence the last key
    // below.
    std::string many = "a";
    for (int i = 0; i < 30; ++i)
        many += ", b" + std::to_string(i);
    const std::vector<SifItem> twenty = SplitSifItems(many);
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.back().key, "b18");
    EXPECT_EQ(SplitSifLine(many).size(), 20u);
    // Straight after a line of twenty items, the reused storage must shrink to one.
    EXPECT_EQ(SplitSifLine("a = b").size(), 1u);
}

// Braced numbers as the scene file writes them and as a damaged one may: spaces and tabs
// around them, empty places (which read as 0), text (0 too), a number followed by more, hex,
// and numbers past the bound or not finite (the line is refused).
TEST(SifLines, BracedNumbersTable) {
    // vector says whether the text is accepted, and v is looked at only then. Each place is read
    // up to the first character that does not belong to the number, so "{1 2, 3, 4}" gives 1, 3,
    // 4. The bound itself is allowed: 1e6 passes, 1.5e6 is refused. The braces must be there, with
    // nothing after them, and hold exactly three places. The last row shows that seventy blanks
    // before a number do no harm.
    const struct {
        std::string value;
        bool vector;
        GVector3 v;
    } vectors[] = {
        {"{1, 2, 3}", true, {1, 2, 3}},
        {"{ 1 ,\t2,3 }", true, {1, 2, 3}},
        {"{1,,3}", true, {1, 0, 3}},
        {"{1 2, 3, 4}", true, {1, 3, 4}},
        {"{a, 2, 3}", true, {0, 2, 3}},
        {"{0x10, 2.5e2, -0.5}", true, {16, 250, -0.5f}},
        {"{+5, -.5, 5.}", true, {5, -0.5f, 5}},
        {"{1e6, -1e6, 0}", true, {1e6f, -1e6f, 0}},
        {"{1.5e6, 0, 0}", false, {}},
        {"{nan, 1, 2}", false, {}},
        {"{1, 2}", false, {}},
        {"{1, 2, 3, 4, 5}", false, {}},
        {"{1, 2, 3}x", false, {}},
        {"1, 2, 3", false, {}},
        {"{}", false, {}},
        {"{" + std::string(70, ' ') + "7, 8, 9}", true, {7, 8, 9}},
    };
    for (const auto& c : vectors) {
        SifItem item{"pos", c.value, true};
        // Starting from -9 makes a place that was never written visible: "{1,,3}" must store 0 in
        // y, not leave it alone.
        GVector3 v{-9, -9, -9};
        EXPECT_EQ(ParseSifVector(item, v), c.vector) << c.value;
        if (c.vector) {
            EXPECT_EQ(v.x, c.v.x) << c.value;
            EXPECT_EQ(v.y, c.v.y) << c.value;
            EXPECT_EQ(v.z, c.v.z) << c.value;
        }
    }
    GFloatPoint pair;
    EXPECT_TRUE(ParseSifPair({"size", "{512, 256}", true}, pair));
    EXPECT_EQ(pair.x, 512.0f);
    EXPECT_EQ(pair.y, 256.0f);
    // The same text is refused when hasValue is false: the mark decides, not the value.
    EXPECT_FALSE(ParseSifPair({"size", "{512, 256}", false}, pair));
    GFloatRect rect;
    EXPECT_TRUE(ParseSifRect({"rect", "{30, 40, 10, 20}", true}, rect));
    // The corners are sorted, so the smaller x and y come first whichever way round the line gives
    // them.
    EXPECT_EQ(rect, GFloatRect(10, 20, 30, 40));
    float f = -1;
    // As with strtof, reading ends at the first letter and text without a number gives 0; both
    // count as accepted. A value past the bound does not.
    EXPECT_TRUE(ParseSifFloat({"fov", "12abc", true}, f));
    EXPECT_EQ(f, 12.0f);
    EXPECT_TRUE(ParseSifFloat({"fov", "abc", true}, f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(ParseSifFloat({"fov", "-2000000", true}, f));
    // Plain decimals of every length, sign and size read exactly as the C library reads them.
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 3 == 0 ? "-" : "";
        // One to nine digits before the point, so the texts fall on both sides of the bound of a
        // million. Three in four also get a point and one to twelve digits after it.
        const int whole = 1 + static_cast<int>(random() % 9);
        for (int d = 0; d < whole; ++d)
            text += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0) {
            text += '.';
            const int fraction = 1 + static_cast<int>(random() % 12);
            for (int d = 0; d < fraction; ++d)
                text += static_cast<char>('0' + random() % 10);
        }
        const float expected = std::strtof(text.c_str(), nullptr);
        float read = -7.0f;
        const bool taken = ParseSifFloat({"n", text, true}, read);
        // The bound applies to the rounded float: "1000001" is refused, but "1000000.01" rounds to
        // 1000000 and is taken.
        ASSERT_EQ(taken, std::fabs(expected) <= 1.0e6f) << text;
        if (taken) {
            // The bytes are compared because == holds 0 and -0 to be equal, and a text such as
            // "-0.0" must keep its sign.
            ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
        }
    }
    // Keys match without regard to case but over their full length: neither a shorter nor a longer
    // key will do.
    EXPECT_TRUE(SifKeyIs({"PoS", "", false}, "pos"));
    EXPECT_FALSE(SifKeyIs({"po", "", false}, "pos"));
    EXPECT_FALSE(SifKeyIs({"posx", "", false}, "pos"));
}

} // namespace

namespace {

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string and no error here; the expectations on the scene then fail.
std::string ReadDemoFile(const char* name) {
    std::ifstream in(std::string(TQ5_DEMO_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SifData, TheDemoCellarIsTheStoreroomSceneWithTheCrateAsAGasProp) {
    SifFolder folder;
    // The demo files are copied into the test's folder under the names the reader looks for, so
    // they go through the same path as the handwritten ones.
    folder.Write("cse.sif", ReadDemoFile("cse.sif"));
    folder.Write("cse212p.sif", ReadDemoFile("cse212p.sif"));
    NounList nouns;
    ActionData actions;
    const SifData sif(Location("cse"), TimeBlock("212p"), &nouns, &actions);
    EXPECT_EQ(sif.mSceneModel, "storeroom");
    // Stops the test here if there is no model, since the first one is indexed next.
    ASSERT_FALSE(sif.mModels.empty());
    EXPECT_EQ(sif.mModels[0].model, "crate");
    EXPECT_EQ(sif.mModels[0].type, ModelType_GasProp);
    EXPECT_EQ(sif.mModels[0].noun, NounTable::GetId("CRATE"));
    EXPECT_EQ(sif.mDefaultCam, "south");
    EXPECT_EQ(sif.mPositions.size(), 3u);
    EXPECT_EQ(sif.mSoundTrks, std::vector<std::string>{"room"});
}

} // namespace
