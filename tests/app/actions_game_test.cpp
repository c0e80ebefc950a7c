// The player's clicks on a stage of the running game: a noun with a default verb runs its
// case's script, a noun with two verbs opens the verb chooser, whose buttons run their verbs;
// the game layer's centre; the state messages in order.
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/screens/game_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/mouse_trap.h"
#include "app/world/script/generics.h"
#include "app/world/script/script_functions.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/line_reader.h"
#include "engine/script/vexil_export.h"
#include "engine/storage/name_tables.h"
#include "tests/app/rc_bar_fixture.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the game's scripts called Probe with.
std::vector<int> gProbes;

// Each script line in kActions passes Probe its own number, so the recorded values tell which
// cases ran, in what order and how often.
int Probe(XVexilCall& call) {
    gProbes.push_back(call.GetInt(0));
    return 1;
}

// The state messages as the scene view hears them.
struct StateListener : BroadcastTarget {
    // States are kept in order of arrival and compared as a whole, so a repeated, absent or
    // misplaced message fails a test.
    void OnStateMessage(int state) override { states.push_back(state); }
    std::vector<int> states;
};

// Only the crate's line carries a verb, which makes OPEN its default; a click on the lamp or the
// maid has to go through the chooser. The file ends inside [MODELS], so a test can append more
// model lines to it.
const char* const kCellar = "[GENERAL]\n"
                            "floor = floor\n"
                            "[MODELS]\n"
                            "model = floor, type = scene\n"
                            "model = crate, noun = CRATE, verb = OPEN, type = scene\n"
                            "model = lamp, noun = LAMP, type = scene\n"
                            "model = maid, noun = MAID, type = scene\n"
                            "model = guide, noun = GUIDE, type = scene\n";

// The numbers 1 to 9 are distinct so that a probe points at one line. LAMP has no OPEN line and
// MAID has no TALK line; tests below depend on both gaps.
const char* const kActions = "CRATE, OPEN, ALL, script = {Probe(1);}\n"
                             "LAMP, PUSH, ALL, script = {Probe(2);}\n"
                             "LAMP, READ, ALL, script = {Probe(3);}\n"
                             "MAID, T_WEATHER, ALL, script = {Probe(4);}\n"
                             "MAID, T_GOSSIPS, ALL, script = {Probe(5);}\n"
                             "MAID, Z_CHAT, ALL, script = {Probe(6);}\n"
                             "MAID, PUSH, ALL, script = {Probe(7);}\n"
                             "GUIDE, TALK, ALL, script = {Probe(8);}\n"
                             "GUIDE, T_WEATHER, ALL, script = {Probe(9);}\n";

class ActionsGameTest : public UiTest {
protected:
    // gtest builds a new fixture for each test, before SetUp, so Probe is registered by the time
    // SetUp loads scripts that call it. The probe list is a global that outlives the fixture,
    // hence the clearing here.
    ActionsGameTest() {
        ScriptFunctionTable::AddTestFunction(XVexilExport("Probe", "Probe(int)", &Probe, 0,
                                                          XVexilLevel_Production, XVexilType_Void,
                                                          {XVexilType_Int}));
        gProbes.clear();
    }
    // Runs after TearDown, when the stage whose scripts name Probe is already gone.
    ~ActionsGameTest() override { ScriptFunctionTable::ClearTestFunctions(); }

    // The order matters: vocabulary and verbs, then sprites and data files, then the game, its
    // scene layer and the listener, and last the stage, which uses them all.
    void SetUp() override {
        UiTest::SetUp();
        InstallGameVocabulary();
        // The chooser does not follow the order of these lines: T_WEATHER stands before T_GOSSIPS
        // here, yet ButtonTable expects T_GOSSIPS first.
        TextLineSource verbs("PUSH, up = b_push, type = normal\n"
                             "READ, up = b_read, type = normal\n"
                             "CANCEL, up = b_cancel, type = normal\n"
                             "TALK, up = b_talk, type = normal\n"
                             "T_WEATHER, up = b_topic, type = topic\n"
                             "T_GOSSIPS, up = b_topic, type = recurringTopic\n"
                             "Z_CHAT, up = b_chat, type = chat\n");
        VerbTable::Get().Load(verbs, "verbs.txt");
        // Every button image has the same 40 x 20 size, and the chooser rectangles and click
        // points in the tests are worked out from it: three buttons make 120 x 20.
        for (const char* sprite : {"b_push", "b_read", "b_cancel", "b_talk", "b_topic", "b_chat"})
            MakeSprite(sprite, 40, 20, 0x00FF00);
        // The file is named after the location code looked up below, and it must be on disk before
        // the stage is built.
        mDir.Write("cse.sif", kCellar);
        mDir.Write("glb_all.nvc", kActions);
        app->StartGame();
        app->mLayerMgr->OpenLayer(kLayerScene, 2);
        layer = FindGameLayer(kLayerScene);
        ASSERT_NE(layer, nullptr);
        layer->AddBroadcastTarget(&listener);
        int location = 0, block = 0;
        FindLocationByCode("cse", location);
        FindTimeBlockByCode("212p", block);
        // Building the stage also makes its scene the centre of the scene layer, so the layer has
        // to be open by now.
        stage = std::make_unique<Stage>(location, block);
    }
    // Takes things down from the newest to the oldest. The chooser goes first because it points at
    // an object of the stage, and the listener leaves the layer before the base class ends the
    // game. The verb and name tables are shared by the whole process, so they are emptied for the
    // next test.
    void TearDown() override {
        VerbChooser::Close();
        stage.reset();
        layer->RemoveBroadcastTarget(&listener);
        UiTest::TearDown();
        VerbTable::Get().Reset();
        InstallGameNameTables(nullptr);
    }
    // Hands the click straight to the scene with the model already named, so no hit test takes
    // place: the name picks the model and the point only places the chooser. Notifications are not
    // delivered here; a test that wants the script to have run must deliver them itself.
    void Click(const char* name, GPoint point) {
        ASSERT_TRUE(stage->mScene->HandleClick(point, 0, name, GVector3(0, 0, 0)));
    }
    // Takes the mouse route through the layer, with down and up at one point, and then delivers
    // notifications, so the pressed button's verb has been handled on return.
    void Press(GPoint point) {
        layer->OnLButtonDown(point);
        layer->OnLButtonUp(point);
        engine->DeliverNotifications();
    }

    // Borrowed from the running game and looked up again for each test; the fixture does not
    // delete it.
    GameLayer* layer = nullptr;
    StateListener listener;
    // Owned here, so that a test can drop the stage and build another from changed files.
    std::unique_ptr<Stage> stage;
};

TEST_F(ActionsGameTest, TheSceneIsTheCentreOfTheSceneViewUnderEverythingElse) {
    // The fixture never sets the centre itself; building the stage did.
    EXPECT_EQ(layer->GetCenter(), stage->mScene);
    EXPECT_TRUE(layer->HasChild(stage->mScene));
    EXPECT_EQ(GetActionMgr()->GetCurrentNouns(), stage->mNouns);
    // Setting it again moves it to the bottom; null takes it out and leaves the rest.
    Control other(GRect(0, 0, 10, 10));
    layer->AddChildBack(&other);
    layer->SetCenter(stage->mScene);
    EXPECT_EQ(layer->GetCenter(), stage->mScene);
    layer->SetCenter(nullptr);
    EXPECT_FALSE(layer->HasChild(stage->mScene));
    EXPECT_TRUE(layer->HasChild(&other));
    // The control lives on this function's stack, so the layer must let go of it before the test
    // ends.
    layer->RemoveChild(&other);
    layer->SetCenter(stage->mScene);
    // Asking for the inset view makes a second game layer.
    auto* inset = dynamic_cast<GameLayer*>(app->mLayerMgr->GetLayer(kLayerInset, true));
    ASSERT_NE(inset, nullptr);
    EXPECT_NE(inset, layer);
}

// The whole path of a default verb: the click starts the action, delivery runs the script and ends
// it, and the manager is idle again. The listener hears exactly one 7 and then one 8.
TEST_F(ActionsGameTest, AClickOnANounWithADefaultVerbRunsItsCaseScript) {
    Click("crate", GPoint(100, 100));
    engine->DeliverNotifications();
    EXPECT_EQ(gProbes, std::vector<int>{1});
    EXPECT_EQ(GetActionMgr()->GetState(), ActionMgr::kIdle);
    EXPECT_EQ(listener.states, (std::vector<int>{7, 8}));
    EXPECT_FALSE(VerbChooser::IsOpen());
}

TEST_F(ActionsGameTest, ANounWithTwoVerbsOpensTheChooserWhoseButtonRunsThatVerb) {
    Click("lamp", GPoint(300, 200));
    ASSERT_TRUE(VerbChooser::IsOpen());
    VerbChooser* chooser = VerbChooser::GetCurrent();
    // LAMP has action lines for PUSH and READ only; the chooser adds CANCEL itself, at the end.
    const std::vector<std::pair<int, bool>> buttons{{VerbTable::GetId("PUSH"), true},
                                                    {VerbTable::GetId("READ"), true},
                                                    {VerbTable::GetId("CANCEL"), true}};
    EXPECT_EQ(chooser->GetButtonVerbs(), buttons);
    // Three buttons of 40 x 20 in one row, centred on the click.
    EXPECT_EQ(chooser->GetRect(), GRect(240, 190, 360, 210));
    // Opening the chooser runs nothing; a script waits for a button.
    EXPECT_TRUE(gProbes.empty());
    // The row spans x 240 to 360, so its buttons cover 240 to 280, 280 to 320 and 320 to 360, and
    // x = 300 falls in the second.
    Press(GPoint(300, 200)); // the middle button: READ
    EXPECT_EQ(gProbes, std::vector<int>{3});
    EXPECT_FALSE(VerbChooser::IsOpen());
    // A single pair of messages for click and press together: the chooser's opening sends none of
    // its own.
    EXPECT_EQ(listener.states, (std::vector<int>{7, 8}));
}

// A right-click bar left open would lie under the chooser and take its clicks: the chooser's
// opening asks the bar's popper to take it away.
TEST_F(ActionsGameTest, OpeningTheChooserClosesAnOpenRightClickBar) {
    // A local object that the bar code reaches through a global pointer, so the pointer is cleared
    // at the end of the test, before the object goes.
    FakeBarGame game;
    SetRCBarGame(&game);
    for (const char* font : {"f_test", "f_status_fade", "f_arial_t8"})
        WriteFont(font);
    mDir.Write("rc_layout.txt", ReadSourceFile("tests/app/fixtures/rc_layout.txt"));
    for (const char* sprite :
         {"rc_back", "rc_cam_back", "rc_cam_link", "rc_sub_back", "rc_btn", "rc_btn_d", "rc_btn_x",
          "rc_btn_h", "rc_thumb", "rc_item", "rc_ind_on", "rc_ind_off", "rc_gamma_off", ""})
        MakeSprite(sprite, 16, 16, 0x404040);
    auto popper = std::make_unique<RCBarPopper>();
    popper->OnRightClick(GPoint(320, 240), 0);
    ASSERT_NE(popper->GetRCBar(), nullptr);
    Click("lamp", GPoint(300, 200));
    ASSERT_TRUE(VerbChooser::IsOpen());
    // The bar is looked at only after delivery, and the chooser has to survive that same delivery.
    engine->DeliverNotifications();
    EXPECT_EQ(popper->GetRCBar(), nullptr);
    EXPECT_TRUE(VerbChooser::IsOpen());
    VerbChooser::Close();
    // The popper goes while the fake game is still installed; only then is the game's pointer
    // cleared.
    popper.reset();
    SetRCBarGame(nullptr);
}

TEST_F(ActionsGameTest, AClickOnOneOfTwoModelsOfANounIsForTheModelClicked) {
    // A second lamp and a second crate: the chooser and the action belong to the model the
    // player clicked, not to the first model of its noun.
    stage.reset();
    mDir.Write("cse.sif", std::string(kCellar) +
                              "model = lamp_shade, noun = LAMP, type = scene\n"
                              "model = crate_lid, noun = CRATE, verb = OPEN, type = scene\n");
    int location = 0, block = 0;
    FindLocationByCode("cse", location);
    FindTimeBlockByCode("212p", block);
    // An assignment alone would build the new stage before destroying the old one. The reset at
    // the start of the test keeps two stages from being alive together.
    stage = std::make_unique<Stage>(location, block);
    Click("lamp_shade", GPoint(300, 200));
    ASSERT_TRUE(VerbChooser::IsOpen());
    ASSERT_NE(VerbChooser::GetCurrent()->mObject, nullptr);
    EXPECT_EQ(VerbChooser::GetCurrent()->mObject->GetName(), "lamp_shade");
    VerbChooser::Close();
    Click("crate_lid", GPoint(100, 100));
    // Read before delivery, while the action is still under way and its object is set.
    ASSERT_NE(GetActionMgr()->GetCurrentObject(), nullptr);
    EXPECT_EQ(GetActionMgr()->GetCurrentObject()->GetName(), "crate_lid");
    engine->DeliverNotifications();
    // The case is found by noun and verb, so the lid runs the same CRATE, OPEN script as the
    // crate.
    EXPECT_EQ(gProbes, std::vector<int>{1});
}

TEST_F(ActionsGameTest, ButtonTable) {
    const auto id = [](const char* verb) { return VerbTable::GetId(verb); };
    struct Case {
        const char* noun;
        bool topics;
        bool preventCancel;
        std::vector<const char*> verbs;
    };
    // MAID shows the folding: of T_WEATHER, T_GOSSIPS, Z_CHAT and PUSH, normal mode leaves PUSH
    // and one TALK, while topic mode drops PUSH. LAMP has only ordinary verbs, so topic mode
    // leaves it CANCEL alone.
    const Case cases[] = {
        // In verb order; several topics make one TALK, which hides the chat; topic mode
        // shows the topics themselves and the chat.
        {"MAID", false, false, {"PUSH", "TALK", "CANCEL"}},
        {"MAID", true, false, {"T_GOSSIPS", "T_WEATHER", "Z_CHAT", "CANCEL"}},
        {"MAID", true, true, {"T_GOSSIPS", "T_WEATHER", "Z_CHAT"}},
        // TALK itself among the verbs: the topics add no second one.
        {"GUIDE", false, false, {"TALK", "CANCEL"}},
        // Topic mode never offers TALK, and a TALK among the verbs still hides the chat.
        {"GUIDE", true, false, {"T_WEATHER", "CANCEL"}},
        {"LAMP", true, false, {"CANCEL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noun) + (c.topics ? " topics" : ""));
        // Set before the chooser opens, since the button list is read straight afterwards.
        app->mStageMgr->mbPreventVerbCancel = c.preventCancel;
        // Opened directly rather than by a click, so that the row can choose topic mode.
        VerbChooser::Open(stage->mNouns->GetObject(NounTable::GetId(c.noun)), GPoint(300, 200),
                          c.topics);
        std::vector<std::pair<int, bool>> expected;
        for (const char* verb : c.verbs)
            expected.emplace_back(id(verb), true);
        EXPECT_EQ(VerbChooser::GetCurrent()->GetButtonVerbs(), expected);
        VerbChooser::Close();
    }
    app->mStageMgr->mbPreventVerbCancel = false;
}

TEST_F(ActionsGameTest, TalkToANounWithTopicsReopensTheChooserWithItsTopics) {
    Click("maid", GPoint(300, 200));
    ASSERT_TRUE(VerbChooser::IsOpen());
    Press(GPoint(300, 200)); // the middle button: TALK
    // Press has already delivered once; this second round lets what the TALK verb set off finish
    // before the chooser is looked at.
    engine->DeliverNotifications();
    ASSERT_TRUE(VerbChooser::IsOpen());
    VerbChooser* chooser = VerbChooser::GetCurrent();
    EXPECT_TRUE(chooser->mbTopics);
    EXPECT_EQ(chooser->GetButtonVerbs().front().first, VerbTable::GetId("T_GOSSIPS"));
    // TALK only led to another chooser: no action is left running and no script was called.
    EXPECT_EQ(GetActionMgr()->GetState(), ActionMgr::kIdle);
    EXPECT_TRUE(gProbes.empty());
}

TEST_F(ActionsGameTest, AClickOutsideTheChooserClosesItUnlessVerbsAreModal) {
    // Centred on (5, 470), the 120 x 20 row would cover x -55 to 65 and y 460 to 480. On the 640 x
    // 480 screen it is pushed right to x = 2 and up to end at y = 478.
    Click("lamp", GPoint(5, 470));
    ASSERT_TRUE(VerbChooser::IsOpen());
    // Kept 2 pixels inside the screen.
    EXPECT_EQ(VerbChooser::GetCurrent()->GetRect(), GRect(2, 458, 122, 478));
    app->mStageMgr->mbVerbModal = true;
    // The same outside point is pressed twice, so the modal flag is the only difference between
    // staying open and closing.
    Press(GPoint(500, 100));
    EXPECT_TRUE(VerbChooser::IsOpen());
    app->mStageMgr->mbVerbModal = false;
    Press(GPoint(500, 100));
    EXPECT_FALSE(VerbChooser::IsOpen());
    EXPECT_TRUE(gProbes.empty());
}

TEST_F(ActionsGameTest, ScriptTextRunsAsAnActionAndItsWaiterGoesOnAtTheEnd) {
    // Lives on the stack and is notified by pointer, so it has to outlast the delivery below.
    struct Waiter : GNotifyTarget {
        void Notify(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    } waiter;
    const GNotification wait(&waiter, 9);
    // The preload stands before Probe in the text, so the probe also shows that the script went on
    // past it.
    ASSERT_TRUE(GetActionMgr()->ExecuteVexilCommand(
        "PreloadNVC(\"LAMP\", \"READ\", \"ALL\"); Probe(7);", false, &wait));
    EXPECT_EQ(GetActionMgr()->GetCurrentAction().mNoun, ActionMgr::kVexilCommandNoun);
    engine->DeliverNotifications();
    EXPECT_EQ(gProbes, std::vector<int>{7});
    EXPECT_EQ(waiter.codes, std::vector<int>{9});
    EXPECT_EQ(listener.states, (std::vector<int>{7, 8}));
}

// A script preloads a noun-verb-case action by its three names: a case the stage has is read
// ahead; a name the vocabulary does not know, or a case the stage lacks, is refused. A topic
// question about a noun that is no noun is refused too.
TEST_F(ActionsGameTest, PreloadingAnActionAndAskingForTopicsRefuseWhatTheyDoNotKnow) {
    Generics& generics = *app->mGenerics;
    // A result of 0 means accepted and 1 refused. Names match in either letter case. LAMP with
    // OPEN is refused although both names are known, because no action line joins them.
    const struct {
        const char* noun;
        const char* verb;
        const char* caseName;
        int result;
    } cases[] = {
        {"LAMP", "READ", "ALL", 0},         {"lamp", "read", "all", 0},
        {"LAMP", "OPEN", "ALL", 1},         {"NO_SUCH_NOUN", "READ", "ALL", 1},
        {"LAMP", "NO_SUCH_VERB", "ALL", 1}, {"LAMP", "READ", "NO_SUCH_CASE", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.noun) + " " + c.verb + " " + c.caseName);
        EXPECT_EQ(generics.PreloadNVC(1, c.noun, c.verb, c.caseName), c.result);
    }
    // Starts at a value the query is not expected to give, so the 1 read at the end must have been
    // written by a call.
    int left = -1;
    EXPECT_EQ(generics.HasTopicsLeft(1, &left, "NO_SUCH_NOUN"), 1);
    EXPECT_EQ(generics.HasTopicsLeft(1, &left, "MAID"), 0);
    EXPECT_EQ(left, 1);
}

TEST_F(ActionsGameTest, ReopenBeforeAnyOpenCentresTheChooserOnTheScreen) {
    // The last position is static and may hold a point from an earlier test; (-1, -1) puts back
    // the state of never having opened.
    VerbChooser::mLastPos = GPoint(-1, -1);
    VerbChooser::Reopen(stage->mNouns->GetObject(NounTable::GetId("LAMP")), false);
    ASSERT_TRUE(VerbChooser::IsOpen());
    // The middle of the 640 x 480 screen, which is also stored as the new last position. The 120 x
    // 20 row around it runs from 260 to 380 and from 230 to 250.
    EXPECT_EQ(VerbChooser::mLastPos, GPoint(320, 240));
    EXPECT_EQ(VerbChooser::GetCurrent()->GetRect(), GRect(260, 230, 380, 250));
}

TEST_F(ActionsGameTest, ChangesOfPlaceCloseTheChooser) {
    for (int code : {2, 4}) {
        SCOPED_TRACE(code);
        Click("lamp", GPoint(300, 200));
        ASSERT_TRUE(VerbChooser::IsOpen());
        // The message goes directly to the chooser, not through the layer, and the closing is
        // checked after delivery. Each pass opens a new chooser, so the second code is tried on
        // its own.
        VerbChooser::GetCurrent()->OnStateMessage(code);
        engine->DeliverNotifications();
        EXPECT_FALSE(VerbChooser::IsOpen());
    }
}

} // namespace
