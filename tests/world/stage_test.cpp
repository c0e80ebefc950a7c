// Stages built from scene files and torn down again, the stage manager's changes of place
// with their state messages, stage timers, and what a click on the scene does.
#include "app/actions/action_host.h"
#include "app/actions/conversation.h"
#include "app/actions/nvc_index.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "app/world/stage/viewport.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/test_engine.h"
#include "tests/world/sif_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The action manager as the scene and the stage manager see it: every request recorded.
struct RecordingActions : ActionHost {
    RecordingActions() { SetActionHost(this); }
    ~RecordingActions() override { SetActionHost(nullptr); }
    RecordingActions(const RecordingActions&) = delete;
    RecordingActions& operator=(const RecordingActions&) = delete;

    bool EvaluateCase(int, int, int) override { return true; }
    std::string GetInspectTarget() override { return inspected; }
    bool HasValidCase(int, int verb) override { return verb != refusedVerb; }
    bool CanStartAction() override { return canStart; }
    void ExecuteAction(int noun, int verb) override {
        log.push_back("do " + NounTable::GetName(noun) + " " + VerbTable::GetName(verb));
    }
    void WalkEgoTo(const GVector3& p) override { log.push_back("walk " + Vec(p)); }
    void OpenVerbChooser(int noun, GPoint) override {
        log.push_back("choose " + NounTable::GetName(noun));
    }
    bool IsVerbChooserOpen() override { return chooserOpen; }
    void PushNouns(NounList* nouns) override {
        if (atPush)
            atPush(nouns);
        nounLists.push_back(std::string("push ") +
                            (nouns == CurrentStageNouns() ? "stage" : "other"));
    }
    void PopNouns(NounList* nouns) override {
        if (atPop)
            atPop(nouns);
        nounLists.push_back(std::string("pop ") +
                            (nouns == CurrentStageNouns() ? "stage" : "other") +
                            (Scene::mpCurrentScene != nullptr ? " before the scene goes" : ""));
    }
    static NounList* CurrentStageNouns() {
        return Stage::mpCurrentStage != nullptr ? Stage::mpCurrentStage->mNouns : nullptr;
    }

    std::vector<std::string> log;
    std::vector<std::string> nounLists;
    // What the stage holds when it hands its nouns over and when it takes them back.
    std::function<void(NounList*)> atPush, atPop;
    std::string inspected;
    int refusedVerb = -1;
    bool canStart = true;
    bool chooserOpen = false;
};

// State messages as the layers would receive them.
struct StateRecorder : GUIHooks {
    StateRecorder() { InstallUIHooks(this); }
    ~StateRecorder() override { InstallUIHooks(nullptr); }
    StateRecorder(const StateRecorder&) = delete;
    StateRecorder& operator=(const StateRecorder&) = delete;
    void SendUIMessage(const RefHolder<UIMessage>& message) override {
        if (const auto* state = dynamic_cast<const UIStateMessage*>(message.Get()))
            states.push_back(state->mState);
    }
    std::vector<int> states;
};

struct TestStageMgr : StageMgr {
    void OnFirstChange() override { ++started; }
    void ShowTimeBlockScreen(int oldBlock, int newBlock, bool movie, int location, bool force,
                             const GNotification& notify) override {
        screens.push_back(std::to_string(oldBlock) + ">" + std::to_string(newBlock) +
                          (movie ? " movie" : ""));
        StageMgr::ShowTimeBlockScreen(oldBlock, newBlock, movie, location, force, notify);
    }
    int started = 0;
    std::vector<std::string> screens;
};

struct Receiver : GNotifyTarget {
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

const char* const kCellar = R"([GENERAL]
floor = floor
[MODELS]
model = floor, type = scene
model = crate, noun = CRATE, verb = PUSH, type = scene
model = lamp, noun = LAMP, type = scene
model = tag, noun = BUZZER_1, type = hittest
[POSITIONS]
door, pos = {1, 2, 3}
door, pos = {9, 9, 9}
[TRIGGERS]
noun = FRONT_DOOR, rect = {0, 0, 10, 10}
)";

struct StageFixture : ::testing::Test {
    StageFixture() { folder.Write("cse.sif", kCellar); }
    TestEngine engine;
    SifFolder folder;
    RecordingActions actions;
    StateRecorder recorder;
};

TEST_F(StageFixture, BuildsTheSceneFromTheDescriptionAndTearsDownToNoCurrentStageOrScene) {
    {
        Stage stage(Location("cse"), TimeBlock("212p"));
        EXPECT_EQ(Stage::mpCurrentStage, &stage);
        ASSERT_NE(stage.mScene, nullptr);
        EXPECT_EQ(Scene::mpCurrentScene, stage.mScene);
        EXPECT_EQ(stage.GetFloorName(), "floor");
        SceneData* data = stage.mScene->GetSceneData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->mModelObjects.size(), 4u);
        EXPECT_EQ(data->FindModelByNoun(NounTable::GetId("CRATE"))->mName, "crate");
        ASSERT_NE(data->FindPosition("DOOR"), nullptr);
        EXPECT_EQ(data->FindPosition("door")->mPosition, GVector3(1, 2, 3));
        EXPECT_EQ(data->mTriggers->GetCount(), 1u);
        // Clicks find their nouns through the stage's list, linked to the action index.
        ASSERT_NE(stage.mNouns->FindObjectByName("crate"), nullptr);
        EXPECT_NE(stage.mNouns->FindObjectByName("crate")->GetNounNode(), nullptr);
    }
    EXPECT_EQ(Stage::mpCurrentStage, nullptr);
    EXPECT_EQ(Scene::mpCurrentScene, nullptr);
    // The stage's nouns are the actions' current list from the build until the scene goes.
    EXPECT_EQ(actions.nounLists,
              (std::vector<std::string>{"push stage", "pop stage before the scene goes"}));
}

// What the stage holds when it makes its nouns the actions' list, and when it takes them back
// first thing in the teardown: everything up to the index, linked, and no scene yet; then all
// of it, the scene included, while it is still the current stage.
TEST_F(StageFixture, TheNounsGoOutAfterTheirIndexBeforeTheSceneAndComeBackBeforeAnythingGoes) {
    folder.Write("r25.sif", R"([MODELS]
model = crate, noun = CRATE, type = scene
[INSETS]
label
[ACTIONS]
order.nvc
)");
    folder.Write("label.ins", "[GENERAL]\ninset = label\n[HOT_SPOTS]\n"
                              "name = lid, noun = CRATE, verb = OPEN, rect = {0, 0, 64, 10}\n");
    folder.Write("order.nvc", "CRATE, PUSH, ALL, script = {Probe(1);}\n");
    int item = 0;
    for (int row = 0; item == 0 && row < 200; ++row)
        item = GetInvItemNoun(row);
    ASSERT_NE(item, 0);
    auto holdings = [&](NounList* nouns) {
        const Stage* stage = Stage::mpCurrentStage;
        if (stage == nullptr || stage->mNouns != nouns)
            return std::string("not the current stage's nouns");
        std::string text = "current";
        auto note = [&](bool there, const char* what) {
            text += std::string(", ") + (there ? "" : "no ") + what;
        };
        note(stage->mConversations != nullptr, "conversations");
        note(stage->mSifData != nullptr, "description");
        note(stage->mInsetColl.size() == 1, "inset");
        const NounObject* crate = nouns->GetObject(NounTable::GetId("CRATE"));
        note(crate != nullptr && crate->GetNounNode() != nullptr &&
                 crate->GetNounNode()->FindVerb(VerbTable::GetId("PUSH")) != nullptr,
             "crate linked to its file's action");
        const NounObject* held = nouns->GetObject(item);
        note(held != nullptr && held->GetNounNode() != nullptr, "item linked");
        note(stage->mScene != nullptr && Scene::mpCurrentScene == stage->mScene, "scene");
        return text;
    };
    std::string pushed, popped;
    actions.atPush = [&](NounList* nouns) { pushed = holdings(nouns); };
    actions.atPop = [&](NounList* nouns) { popped = holdings(nouns); };
    {
        Stage stage(Location("r25"), TimeBlock("212p"));
        EXPECT_EQ(pushed, "current, conversations, description, inset, crate linked to its "
                          "file's action, item linked, no scene");
    }
    EXPECT_EQ(popped, "current, conversations, description, inset, crate linked to its file's "
                      "action, item linked, scene");
    EXPECT_EQ(Stage::mpCurrentStage, nullptr);
    EXPECT_EQ(Scene::mpCurrentScene, nullptr);
}

// What a stage holds, as a list of words: "current" while it is the current stage, a word per
// member it has, and "busy" while engine time stands still.
std::string Holdings(const Stage& stage) {
    std::string text;
    auto note = [&](bool there, const char* what) {
        if (there)
            text += text.empty() ? what : std::string(" ") + what;
    };
    note(Stage::mpCurrentStage == &stage, "current");
    note(stage.mNouns != nullptr, "nouns");
    note(stage.mActions != nullptr, "actions");
    note(stage.mConversations != nullptr, "talks");
    note(stage.mConversations != nullptr && stage.mConversations->FindData("chat") != nullptr,
         "talks-read");
    note(stage.mSifData != nullptr, "description");
    note(!stage.mInsetColl.empty(), "insets");
    note(stage.mNVCIndex != nullptr, "index");
    note(stage.mScene != nullptr, "scene");
    note(stage.mInset != nullptr, "shown");
    note(GetEngine() != nullptr && GetEngine()->IsFrozen(), "busy");
    return text;
}

// The files a stage opens, each with what the stage held at that moment.
struct OpenTrace : GSimpleFileMgr {
    void Open(std::uint32_t& file, const char* name, std::int32_t mode) override {
        if (const Stage* stage = Stage::mpCurrentStage; stage != nullptr && trace != nullptr)
            trace->push_back(std::string(name) + ": " + Holdings(*stage));
        GSimpleFileMgr::Open(file, name, mode);
    }
    std::vector<std::string>* trace = nullptr;
};

// The scene and the shown inset as they go, each with what the stage still held.
struct ControlTrace : GUIHooks {
    ControlTrace() { InstallUIHooks(this); }
    ~ControlTrace() override { InstallUIHooks(nullptr); }
    ControlTrace(const ControlTrace&) = delete;
    ControlTrace& operator=(const ControlTrace&) = delete;
    // Controls tell the hooks that they go only while an application runs.
    bool HasApp() override { return stage != nullptr; }
    void ForgetControl(Control* control) override {
        if (stage == nullptr)
            return;
        if (control == stage->mScene)
            trace.push_back("scene goes: " + Holdings(*stage));
        else if (control == stage->mInset)
            trace.push_back("inset goes: " + Holdings(*stage));
    }
    const Stage* stage = nullptr;
    std::vector<std::string> trace;
};

// The build runs its steps in order inside one busy spell: the stage is current first, then the
// noun list, the actions and the conversations exist before the location's two description files
// are read; the insets follow the description, the inventory's actions the insets, the scene's
// action files the inventory's; the nouns go out once the index is built; the scene comes next,
// and the conversations read their part of the description last. The teardown takes the nouns
// back first, then the scene goes, then the shown inset, while everything else is still held;
// at the end no stage and no scene are current.
TEST_F(StageFixture, TheBuildAndTheTeardownRunTheirStepsInOrder) {
    folder.Write("r25.sif", R"([GENERAL]
scene = gone
boundary = walls, size = {64, 64}, offset = {0, 0}
[INSETS]
label
[ACTIONS]
order.nvc
[LISTENERS]
dialogue = chat, actor = LANDLADY, talk = a.gas, listen = b.gas
)");
    folder.Write("r25110a.sif", "[MODELS]\nmodel = crate, noun = CRATE, type = scene\n");
    folder.Write("label.ins", "[GENERAL]\ninset = label\n[HOT_SPOTS]\n"
                              "name = lid, noun = CRATE, verb = OPEN, rect = {0, 0, 64, 10}\n");
    folder.Write("order.nvc", "CRATE, PUSH, ALL, script = {Probe(1);}\n");
    folder.Write("inv_all.nvc", "// the inventory's actions\n");
    folder.Write("glb_all.nvc", "// every place's actions\n");
    std::vector<std::string> trace;
    OpenTrace files;
    files.trace = &trace;
    gFileMgr = &files;
    actions.atPush = [&](NounList*) {
        trace.push_back("nouns go out: " + Holdings(*Stage::mpCurrentStage));
    };
    ControlTrace controls;
    std::vector<std::string> built;
    {
        Stage stage(Location("r25"), TimeBlock("110a"));
        built = trace;
        EXPECT_EQ(Holdings(stage), "current nouns actions talks talks-read description insets "
                                   "index scene")
            << "the busy spell is over";
        ASSERT_TRUE(stage.ShowInset("label"));
        actions.atPop = [&](NounList*) {
            controls.trace.push_back("nouns come back: " + Holdings(stage));
        };
        controls.stage = &stage;
    }
    gFileMgr = &folder.mFiles;
    // The steps' own files and hand-over; the vocabulary's file is read on first use.
    std::vector<std::string> steps;
    for (const std::string& line : built)
        if (line.rfind("verbs.txt", 0) != 0)
            steps.push_back(line);
    const std::string held = "current nouns actions talks";
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "r25.sif: " + held + " busy",
                         "r25110a.sif: " + held + " busy",
                         "label.ins: " + held + " description busy",
                         "inv_all.nvc: " + held + " description insets busy",
                         "inv_1all.nvc: " + held + " description insets busy",
                         "inv_110a.nvc: " + held + " description insets busy",
                         "order.nvc: " + held + " description insets busy",
                         "glb_all.nvc: " + held + " description insets busy",
                         "nouns go out: " + held + " description insets index busy",
                         "walls.bmp: " + held + " description insets index scene busy",
                     }));
    const std::string all = held + " talks-read description insets index";
    EXPECT_EQ(controls.trace, (std::vector<std::string>{
                                  "nouns come back: " + all + " scene shown",
                                  "scene goes: " + all + " scene shown",
                                  "inset goes: " + all + " shown",
                              }));
    EXPECT_EQ(Stage::mpCurrentStage, nullptr);
    EXPECT_EQ(Scene::mpCurrentScene, nullptr);
}

TEST_F(StageFixture, AMissingSceneFileLeavesAnEmptyStage) {
    {
        Stage stage(Location("r25"), TimeBlock("110a"));
        ASSERT_NE(stage.mScene, nullptr);
        EXPECT_TRUE(stage.mScene->GetSceneData()->mModelObjects.empty());
        EXPECT_EQ(stage.mScene->GetSceneData()->mCurScene, 0u);
    }
    // Named, but its geometry is nowhere (nor the engine's default): the place stands empty
    // instead of giving the game up.
    folder.Write("r25.sif", "[GENERAL]\nscene = gone\nfloor = floor\n");
    Stage stage(Location("r25"), TimeBlock("110a"));
    ASSERT_NE(stage.mScene, nullptr);
    EXPECT_EQ(stage.mScene->GetSceneData()->mCurScene, 0u);
    EXPECT_EQ(stage.GetFloorName(), "floor");
}

TEST_F(StageFixture, ClickTable) {
    Stage stage(Location("cse"), TimeBlock("212p"));
    Scene& scene = *stage.mScene;
    const GVector3 hit(5, 0, 6);
    struct Case {
        const char* name;
        int flags;
        const char* inspected;
        bool handled;
        const char* action;
    };
    const Case cases[] = {
        {"floor", 0, "", true, "walk (5,0,6)"},
        {"FLOOR", Scene::kFlagCtrl, "", false, ""},
        {"floor", Scene::kFlagCtrl | Scene::kFlagShift, "", true, "walk (5,0,6)"},
        {"crate", 0, "", true, "do CRATE PUSH"},
        {"lamp", 0, "", true, "choose LAMP"},
        {"lamp", Scene::kFlagCtrl, "", true, "do LAMP INSPECT"},
        {"lamp", Scene::kFlagCtrl, "LAMP", true, "do LAMP INSPECT_UNDO"},
        {"crate", Scene::kFlagCtrl, "", true, "do CRATE INSPECT"},
        {"wall", 0, "", false, ""},
    };
    for (const Case& c : cases) {
        actions.log.clear();
        actions.inspected = c.inspected;
        EXPECT_EQ(scene.HandleClick(GPoint(10, 10), c.flags, c.name, hit), c.handled) << c.name;
        EXPECT_EQ(actions.log.empty() ? "" : actions.log.back(), c.action) << c.name;
    }
    // With no case of INSPECT that holds now nothing runs, and the click is still taken (the
    // refusals by the walker and the camera are the camera tests').
    actions.log.clear();
    actions.refusedVerb = 108;
    EXPECT_TRUE(scene.HandleClick(GPoint(10, 10), Scene::kFlagCtrl, "lamp", hit));
    EXPECT_TRUE(actions.log.empty());
}

// A view whose pick answers the name the test puts under the pointer.
struct NamedPick : Viewport {
    explicit NamedPick(SceneData* data) : Viewport(data, GRect(0, 0, 640, 480)) {}
    int Pick(GPoint, std::string& found, std::string& second, GVector3& hit) override {
        found = name;
        second.clear();
        hit = GVector3();
        return name.empty() ? kPickNothing : kPickModel;
    }
    std::string name;
};

TEST_F(StageFixture, ThePointersHotSpotIsWorkedOutAtMostEvery100MsAndTheZoomCursorsAlternate) {
    folder.Write("r25.sif", R"([MODELS]
model = crate, noun = CRATE, verb = PUSH, type = scene
model = lamp, noun = LAMP, type = scene
model = tag, noun = BUZZER_1, type = scene
[ACTIONS]
hot.nvc
)");
    folder.Write("hot.nvc", "LAMP, PUSH, ALL, script = {Probe(1);}\n"
                            "BUZZER_1, PUSH, ALL, script = {Probe(2);}\n");
    Stage stage(Location("r25"), TimeBlock("110a"));
    Scene& scene = *stage.mScene;
    delete scene.mpViewport;
    auto* view = new NamedPick(scene.GetSceneData());
    scene.mpViewport = view;
    const std::string push = VerbTable::Get().GetCursorName(VerbTable::GetId("PUSH"));
    struct Step {
        int time;
        int x;
        const char* under;
        std::string cursor;
    };
    const Step steps[] = {
        {1000, 10, "lamp", "c_zoom"},
        {1100, 20, "", "c_zoom"}, // 100 ms after the last: not worked out again
        {1101, 20, "", ""},       // nothing there
        {1300, 30, "lamp", "c_zoom"},
        {1500, 40, "tag", "c_zoom_2"}, // another noun with actions: the other zoom cursor
        {1700, 50, "lamp", "c_zoom"},
        {1900, 50, "tag", "c_zoom"}, // the point has not moved: nothing is worked out
        {2100, 60, "crate", push},   // a default verb: its own cursor
        {2300, 70, "lamp", "c_zoom"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        view->name = step.under;
        scene.UpdateHotSpot(GPoint(step.x, 10), step.time);
        EXPECT_EQ(scene.GetHotSpotCursor(), step.cursor);
    }
}

// The first change asks for the first time block's screen without a movie; with no screen to
// show (no interface here) it goes to the start at once. The demo's run passes the real screen.
TEST_F(StageFixture, FirstChangeAsksForTheScreenWithoutAMovieStartsTheGameAndGoesToTheStart) {
    TestStageMgr mgr;
    Receiver caller;
    mgr.SetLocationTime(0, 0, false, GNotification(&caller, 7));
    EXPECT_EQ(mgr.started, 1);
    EXPECT_EQ(mgr.GetLocation(), 30);
    EXPECT_EQ(mgr.GetTimeBlock(), 1);
    EXPECT_EQ(mgr.screens, std::vector<std::string>{"0>1"});
    EXPECT_EQ(recorder.states, (std::vector<int>{3, 4, 1, 2}));
    EXPECT_EQ(actions.log, std::vector<std::string>{"do SCENE ENTER"});
    engine.DeliverNotifications();
    EXPECT_EQ(caller.codes, std::vector<int>{7});
}

// The places whose resources the stage manager keeps, as the next place starts loading.
struct LoadsAtEntry : GUIHooks {
    explicit LoadsAtEntry(const StageMgr& m) : mgr(m) { InstallUIHooks(this); }
    ~LoadsAtEntry() override { InstallUIHooks(nullptr); }
    LoadsAtEntry(const LoadsAtEntry&) = delete;
    LoadsAtEntry& operator=(const LoadsAtEntry&) = delete;
    void SendUIMessage(const RefHolder<UIMessage>& message) override {
        const auto* state = dynamic_cast<const UIStateMessage*>(message.Get());
        if (state == nullptr || state->mState != StageMgr::kStateLoaded)
            return;
        std::string kept;
        for (const SceneLoad& load : mgr.GetSceneLoads())
            kept += GetLocationCode(load.location) + std::string(" ");
        seen.push_back(kept);
    }
    const StageMgr& mgr;
    std::vector<std::string> seen;
};

// With room for one place beside the current one, the oldest place's resources go before the
// third place is built, not after it: the memory is free while the new place loads.
TEST_F(StageFixture, TheOldestPlacesResourcesGoBeforeTheNextPlaceIsBuilt) {
    TestStageMgr mgr;
    mgr.mSceneDataMaxDepth = 1;
    LoadsAtEntry loads(mgr);
    for (const char* place : {"cse", "r25", "dmo"})
        mgr.SetLocationTime(Location(place), TimeBlock("212p"), true, GNotification());
    EXPECT_EQ(loads.seen, (std::vector<std::string>{"", "cse ", "r25 "}));
    ASSERT_EQ(mgr.GetSceneLoads().size(), 2u);
    EXPECT_EQ(mgr.GetSceneLoads().back().location, Location("dmo"));
}

TEST_F(StageFixture, TheSamePlaceUnforcedReloadsNothingButStillAnswersTheCaller) {
    TestStageMgr mgr;
    mgr.SetLocationTime(Location("cse"), TimeBlock("212p"), true, GNotification());
    Stage* built = mgr.GetStage();
    ASSERT_NE(built, nullptr);
    recorder.states.clear();
    Receiver caller;
    mgr.SetLocationTime(Location("cse"), TimeBlock("212p"), false, GNotification(&caller, 3));
    EXPECT_EQ(mgr.GetStage(), built);
    EXPECT_TRUE(recorder.states.empty());
    engine.DeliverNotifications();
    EXPECT_EQ(caller.codes, std::vector<int>{3});
    // Forced, the same place is built again.
    mgr.ReloadCurrent(GNotification());
    EXPECT_EQ(recorder.states, (std::vector<int>{3, 4, 1, 2}));
}

TEST_F(StageFixture, TheMapBuildsNoStageAndRunsNoEnterAction) {
    TestStageMgr mgr;
    mgr.SetLocationTime(Location("cse"), TimeBlock("212p"), true, GNotification());
    actions.log.clear();
    mgr.SetLocationTime(StageMgr::kMapLocation, TimeBlock("212p"), false, GNotification());
    EXPECT_EQ(mgr.GetStage(), nullptr);
    EXPECT_EQ(Stage::mpCurrentStage, nullptr);
    EXPECT_EQ(Scene::mpCurrentScene, nullptr);
    EXPECT_TRUE(actions.log.empty());
}

TEST_F(StageFixture, ANewGameStartsInTheCellarAndATripAwayAndBackSendsTheMessagesTwice) {
    TestStageMgr mgr;
    mgr.StartNewGame(GNotification());
    EXPECT_EQ(mgr.GetLocation(), Location("cse"));
    EXPECT_EQ(mgr.GetTimeBlock(), TimeBlock("212p"));
    ASSERT_NE(mgr.GetStage(), nullptr);
    EXPECT_EQ(mgr.GetStage()->mScene->GetSceneData()->mModelObjects.size(), 4u);
    recorder.states.clear();
    mgr.SetLocationTime(Location("r25"), TimeBlock("212p"), false, GNotification());
    mgr.SetLocationTime(Location("cse"), TimeBlock("212p"), false, GNotification());
    EXPECT_EQ(recorder.states, (std::vector<int>{3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(mgr.screens.size(), 1u);
}

TEST_F(StageFixture, ATimerDueWhileTheVerbChooserIsOpenFiresTwoSecondsLater) {
    TestStageMgr mgr;
    mgr.SetGameTimer(NounTable::GetId("LAMP"), VerbTable::GetId("PUSH"), 500);
    mgr.SetGameTimer(NounTable::GetId("LAMP"), VerbTable::GetId("PUSH"), 700);
    ASSERT_EQ(mgr.GetTimers().size(), 1u);
    StageTimer* timer = mgr.GetTimers()[0];
    EXPECT_EQ(timer->mPeriod, 700);
    actions.chooserOpen = true;
    mgr.Notify(StageMgr::kCodeTimer + timer->mSerial);
    EXPECT_EQ(timer->mPeriod, StageMgr::kTimerRetryMs);
    EXPECT_TRUE(actions.log.empty());
    actions.chooserOpen = false;
    mgr.Notify(StageMgr::kCodeTimer + timer->mSerial);
    EXPECT_TRUE(mgr.GetTimers().empty());
    EXPECT_EQ(actions.log, std::vector<std::string>{"do LAMP PUSH"});
}

TEST(StageMgrStatics, DiscsAndAspectFits) {
    EXPECT_EQ(StageMgr::GetDiscForTimeBlock(5), 1);
    EXPECT_EQ(StageMgr::GetDiscForTimeBlock(6), 2);
    EXPECT_EQ(StageMgr::GetDiscForTimeBlock(12), 3);
    EXPECT_EQ(StageMgr::GetDiscForTimeBlock(18), 1);
    // A 4:3 scene on a wide screen is narrowed and centred; on a tall one it is shortened.
    EXPECT_EQ(Scene::FitRect(GRect(0, 0, 1280, 720), 4.0f / 3.0f), GRect(160, 0, 1120, 720));
    EXPECT_EQ(Scene::FitRect(GRect(0, 0, 640, 640), 4.0f / 3.0f), GRect(0, 80, 640, 560));
    EXPECT_EQ(Scene::FitRect(GRect(0, 0, 640, 480), 0.0f), GRect(0, 0, 640, 480));
}

} // namespace
