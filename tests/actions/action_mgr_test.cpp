// The action manager's step machine over a fake game: approaches, scripts, the locks, the
// fallbacks, conversations, script text run as actions, and its saved form.
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_index.h"
#include "app/screens/verb_chooser.h"
#include "engine/core/vector3.h"
#include "engine/storage/name_tables.h"
#include "tests/actions/action_test_host.h"
#include "tests/actions/vocab_ids.h"
#include "tests/support/noun_graph_cleanup.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The game as the action manager sees it: every request written down; the ego's walks and
// the scripts wait until the test ends them.
struct FakeWorld : ActionWorld {
    // Registers the fake as the world the manager talks to; the destructor takes it back so no
    // later test reaches a destroyed object.
    FakeWorld() { ActionMgr::SetWorld(this); }
    ~FakeWorld() override { ActionMgr::SetWorld(nullptr); }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    bool HasEgo() override { return ego; }
    int GetEgoNoun() override { return egoNoun; }
    bool IsEgoInComplexFidget() override { return fidget; }
    // Only keeps the notification. The manager stays in its beginning step until the test calls
    // Finish and Deliver.
    void StopEgoFidget(const GNotification& n) override {
        Note("stop fidget");
        pending = n;
    }
    bool RequestApproach(int type, const std::string& target, const GNotification& n) override {
        Note("approach " + std::to_string(type) + " " + target);
        // False means the request did not keep the notification, so nothing will report the end of
        // the walk and the action has to go on by itself. An invalid notification is refused the
        // same way even when walkerTakes is true, but the request is logged in both cases.
        if (!walkerTakes || !n.IsValid())
            return false;
        pending = n;
        return true;
    }
    void RunScript(const std::string& text, const GNotification& n) override {
        // The lock is asked for at the moment the script starts, which is how a test can tell that
        // it was already held then and not taken afterwards.
        Note("run " + text + (lockedDuring() ? " locked" : ""));
        // Writes the field directly instead of calling SetFieldOfView, so the change leaves no log
        // entry. A "fov" entry in the log therefore comes from the manager.
        if (scriptSetsFov)
            fov = 30.0f;
        pending = n;
    }
    bool HasScene() override { return scene; }
    float GetFieldOfView() override { return fov; }
    void SetFieldOfView(float f) override {
        Note("fov " + std::to_string(static_cast<int>(f)));
        fov = f;
    }
    void IncTopicCount(int noun, int verb) override {
        Note("topic " + NounTable::GetName(noun) + " " + VerbTable::GetName(verb));
    }
    void IncChatCount(int noun) override { Note("chat " + NounTable::GetName(noun)); }
    // Gives 2 for MAID, 1 for GUIDE (the comparison turned into an int) and 0 for other nouns. The
    // fallback rows for female characters, male characters and plain objects are told apart by
    // these numbers.
    int GetActorSex(int noun) override { return noun == N("MAID") ? 2 : noun == N("GUIDE"); }
    // Unlike the walk and the script, this does not store the notification in pending; the base
    // class deals with it, so a test needs no extra Finish to get past the end of a conversation.
    void EndConversation(const GNotification& n) override {
        Note("end conversation");
        ActionWorld::EndConversation(n);
    }
    void PushState(int s) override { Note("push " + std::to_string(s)); }
    void PopState(int s) override { Note("pop " + std::to_string(s)); }
    void SendStateMessage(int code) override { Note("state " + std::to_string(code)); }
    // Takes ownership and never runs the callback itself; the test asks IsReady and calls Run by
    // hand, so it controls when the popup appears.
    void SubmitCallback(std::unique_ptr<Callback> c) override {
        Note("popup");
        popups.push_back(std::move(c));
    }
    void ReopenTopics(NounObject* o) override { Note("reopen " + o->GetName()); }

    void Note(const std::string& s) { log.push_back(s); }
    // Ends the walk, fidget or script that holds the step notification.
    void Finish() {
        // Posting only queues the notification. The manager takes its step at the next Deliver, so
        // its state is unchanged between the two calls.
        GetEngine()->PostNotify(pending);
        pending.Clear();
    }
    // Answers false unless a test replaces it, so the " locked" suffix shows up only in logs of
    // tests that ask for it.
    std::function<bool()> lockedDuring = [] { return false; };

    bool ego = true;
    int egoNoun = 0;
    bool fidget = false;
    bool walkerTakes = true;
    bool scene = false;
    bool scriptSetsFov = false;
    float fov = 60.0f;
    GNotification pending;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Callback>> popups;
};

// Collects the delivered codes in order, so a test can check both how often a waiter was told and
// which notification came first.
struct Receiver : GNotifyTarget {
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// The rows are chosen to cover the manager's branches: CRATE PUSH has neither approach nor script,
// LAMP and CRATE OPEN have both, MAID has topics but no TALK row, and the ANY_ rows serve as
// fallbacks. Adding a row for a noun and verb that a test expects to miss, such as LAMP READ,
// would change that test's outcome.
const char* const kStage =
    "CRATE, OPEN, ALL, approach = near, target = crate_spot, script = {Open();}\n"
    "CRATE, PUSH, ALL\n"
    "LAMP, PUSH, ALL, approach = walkTo, target = lamp_spot, script = {Push();}\n"
    "MAID, T_WEATHER, ALL, script = {Weather();}\n"
    "MAID, T_GOSSIPS, ALL, talkTo = MAID, script = {Rumours();}\n"
    "ANY_FEMALE_CHAR, ANY_INV_ITEM, ALL, script = {Her();}\n"
    "ANY_MALE_CHAR, ANY_INV_ITEM, ALL, script = {Him();}\n"
    "ANY_OBJECT, FINGERPRINT_KIT, ALL, script = {Dust();}\n"
    "ANY_OBJECT, SCANNER, ALL, script = {Scan();}\n"
    "ANY_OBJECT, ANY_INV_ITEM, ALL, script = {Use();}\n"
    "WREN, ANY_INV_ITEM, ALL, script = {Self();}\n";

// Sets up one manager with one noun list on its stack. The name tables come first because the
// verbs, the rows and the N, V and C lookups work with names, then the rows, the index over them,
// and last the nouns joined to the index.
struct ActionFixture : ::testing::Test {
    ActionFixture() {
        InstallGameVocabulary();
        // Both verbs are declared as topics here; this is what makes the MAID rows count as things
        // to talk about instead of ordinary actions.
        TextLineSource verbs("T_WEATHER, type = topic\nT_GOSSIPS, type = recurringTopic\n");
        VerbTable::Get().Load(verbs, "verbs.txt");
        Load(data, kStage);
        index = std::make_unique<NVCIndex>(&data);
        for (const char* name : {"CRATE", "LAMP", "MAID", "GUIDE", "WREN", "ANY_FEMALE_CHAR",
                                 "ANY_MALE_CHAR", "ANY_OBJECT"})
            nouns.AddNoun(N(name), name);
        // The list is walked through its own cursor, and SetCurrentNounNode writes to the noun
        // under that cursor, so it has to start from the first noun.
        nouns.Rewind();
        for (std::size_t i = 0; i < nouns.GetCount(); ++i, nouns.Next())
            nouns.SetCurrentNounNode(index->FindNode(nouns.GetNoun()));
        // Hands over a pointer to the fixture's list, so the manager must not outlive it.
        mgr.PushNouns(&nouns);
    }
    ~ActionFixture() override {
        // The verb table is shared by the whole process, so what this fixture loaded would
        // otherwise still be there for the next test.
        VerbTable::Get().Reset();
        InstallGameNameTables(nullptr);
    }
    void Deliver() { engine.DeliverNotifications(); }
    // Each entry is followed by "; ", the last one too. Script text that ends in its own semicolon
    // therefore gives two: "run Weather();; ".
    std::string Log() const {
        std::string out;
        for (const std::string& s : world.log)
            out += s + "; ";
        return out;
    }

    // The declaration order matters: the world is registered before the manager exists, and since
    // members are destroyed in reverse, the manager goes before the nouns, index, rows and world
    // it uses.
    TestEngine engine;
    TestActionHost host;
    FakeWorld world;
    ActionData data;
    std::unique_ptr<NVCIndex> index;
    NounList nouns;
    ActionMgr mgr;
};

TEST_F(ActionFixture, AnActionStepsThroughApproachScriptAndFinishWithTheLockOnlyForTheScript) {
    world.lockedDuring = [&] { return mgr.HoldsActionLock(); };
    ASSERT_TRUE(mgr.ExecuteAction(N("CRATE"), V("OPEN")));
    const std::uint16_t id = mgr.GetActionId();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kApproaching);
    EXPECT_FALSE(mgr.HoldsActionLock());
    // The code carries the action's id in the upper 16 bits and the next step in the lower ones:
    // with id 1, step 2 is 65536 + 2 = 65538. The id is what lets the manager tell a current step
    // from one of an earlier action.
    EXPECT_EQ(world.pending.m_Code, (id << 16) | 2);
    world.Finish();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kRunningScript);
    EXPECT_TRUE(mgr.HoldsActionLock());
    EXPECT_EQ(world.pending.m_Code, (id << 16) | 3);
    world.Finish();
    Deliver(); // step 3, and the step 4 it posts
    EXPECT_EQ(mgr.GetState(), ActionMgr::kIdle);
    EXPECT_FALSE(mgr.HoldsActionLock());
    EXPECT_TRUE(mgr.GetCurrentAction().IsEmpty());
    EXPECT_EQ(mgr.GetCurrentObject(), nullptr);
    // The lock is pushed after the walk and popped before the closing state message, so the player
    // can still click elsewhere while the ego is walking.
    EXPECT_EQ(Log(), "approach 3 crate_spot; push 1; state 7; run Open(); locked; pop 1; "
                     "state 8; ");
}

TEST_F(ActionFixture, AnActionWithoutTargetOrScriptRunsWithinTheCallUpToThePostedEnd) {
    ASSERT_TRUE(mgr.ExecuteAction(N("CRATE"), V("PUSH")));
    // With nobody to wait for, the steps run inside ExecuteAction, but the last one is posted. The
    // action is thus still current when the call returns and becomes idle only on delivery.
    EXPECT_EQ(mgr.GetState(), ActionMgr::kFinishing);
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kIdle);
    EXPECT_EQ(Log(), "state 8; ");
}

TEST_F(ActionFixture, AComplexFidgetIsStoppedUnderTheLockBeforeTheApproach) {
    world.fidget = true;
    mgr.ExecuteAction(N("CRATE"), V("OPEN"));
    EXPECT_EQ(mgr.GetState(), ActionMgr::kBeginning);
    // Here the lock is held before any script runs, and it is given up again before the approach
    // is requested; the log below shows the pop ahead of the approach.
    EXPECT_TRUE(mgr.HoldsActionLock());
    EXPECT_FALSE(mgr.CanStartAction());
    world.Finish();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kApproaching);
    EXPECT_FALSE(mgr.HoldsActionLock());
    EXPECT_EQ(Log(), "push 1; stop fidget; pop 1; approach 3 crate_spot; ");
}

TEST_F(ActionFixture, AClickDuringTheApproachReplacesTheActionAndTheOldWalkIsIgnored) {
    mgr.ExecuteAction(N("CRATE"), V("OPEN"));
    // A copy is needed because the second action's approach overwrites pending. It still carries
    // the first action's id.
    const GNotification oldWalk = world.pending;
    ASSERT_TRUE(mgr.ExecuteAction(N("LAMP"), V("PUSH")));
    EXPECT_EQ(mgr.GetCurrentAction().mNoun, N("LAMP"));
    // The old walk reports its end while the new one is under way. If the id were not compared,
    // this step would start the LAMP script before the ego arrived.
    GetEngine()->PostNotify(oldWalk);
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kApproaching);
    world.Finish();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kRunningScript);
    // While the script runs nothing replaces it.
    EXPECT_FALSE(mgr.ExecuteAction(N("CRATE"), V("OPEN")));
    EXPECT_EQ(mgr.GetCurrentAction().mNoun, N("LAMP"));
}

TEST_F(ActionFixture, AClickThatFindsNoCaseLeavesTheApproachingActionWhole) {
    mgr.ExecuteAction(N("CRATE"), V("OPEN"));
    NounObject* crate = mgr.GetCurrentObject();
    // LAMP has no READ row and no fallback applies, so the call fails. The lookup has to come
    // before the running action is dropped, or a useless click would cancel the walk.
    EXPECT_FALSE(mgr.ExecuteAction(N("LAMP"), V("READ")));
    EXPECT_EQ(mgr.GetCurrentObject(), crate);
    world.Finish();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kRunningScript);
}

TEST_F(ActionFixture, StepsAreStillAcceptedAfterTheIdWrapsPast32768And65536) {
    world.ego = false;
    // The id has 16 bits, so 66000 actions take it round once. From 32768 on, the shifted id
    // reaches the top bit of a 32-bit code, which makes the code negative as an int; an id taken
    // from it without care for the sign would no longer match.
    for (int i = 0; i < 66000; ++i) {
        mgr.ExecuteAction(N("CRATE"), V("PUSH"));
        Deliver();
        if (mgr.GetState() != ActionMgr::kIdle) {
            ADD_FAILURE() << "action " << i << " with id " << mgr.GetActionId() << " hangs";
            // Stops at the first action that hangs, since those after it would only repeat the
            // failure.
            break;
        }
    }
}

TEST_F(ActionFixture, ApproachTable) {
    struct Case {
        int type;
        bool takes;   // the request takes the step's notification
        bool waiting; // the action waits for the ego
    };
    // WalkNearModel appears twice, once accepted and once refused, to show that waiting depends on
    // the answer and not on the type alone. The type 42 is no known approach: no request is made
    // and the script starts without a walk.
    const Case cases[] = {
        {ApproachType_WalkTo, true, true},
        {ApproachType_WalkToAnim, true, true},
        {ApproachType_WalkNear, true, true},
        {ApproachType_WalkNearModel, true, true},
        {ApproachType_WalkToRegion, true, true},
        {ApproachType_TurnTo, false, false},
        {ApproachType_TurnToModel, true, true},
        {ApproachType_WalkToSee, true, true},
        {ApproachType_UserWalk, false, false},
        {ApproachType_WalkNearModel, false, false},
        {42, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        world.log.clear();
        world.pending.Clear();
        world.walkerTakes = c.takes;
        NVCAction action;
        action.mNoun = N("CRATE");
        action.mBody.egoApproach = c.type;
        action.mBody.egoTarget = "spot";
        action.mBody.action = "Go();";
        // Starts a hand-made action directly, so neither the rows in kStage nor the noun list
        // plays a part; no object goes with it.
        ASSERT_TRUE(mgr.StartAction(action, nullptr));
        const std::string request = "approach " + std::to_string(c.type) + " spot; ";
        EXPECT_EQ(Log().find(request) != std::string::npos, c.type != 42) << Log();
        Deliver();
        EXPECT_EQ(mgr.GetState(), c.waiting ? ActionMgr::kApproaching : ActionMgr::kRunningScript);
        // The action is still walking or running its script here, and a running script would make
        // the next StartAction fail.
        mgr.ResetAction();
    }
}

TEST_F(ActionFixture, WalkEgoToEndsAtOnceWhileTheEgoWalksOn) {
    mgr.WalkEgoTo(GVector3(1.5f, 0.0f, -2.0f));
    // The point travels as text with six decimals per coordinate, in the target string that
    // otherwise holds a name.
    EXPECT_EQ(Log(), "approach 9 1.500000,0.000000,-2.000000; ");
    // Finish is never called, yet the action ends: it does not depend on the walk being over.
    Deliver();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kIdle);
    world.ego = false;
    world.log.clear();
    mgr.WalkEgoTo(GVector3(0, 0, 0));
    EXPECT_EQ(Log(), "");
}

TEST_F(ActionFixture, FallbackTable) {
    world.egoNoun = N("WREN");
    struct Case {
        const char* noun;
        const char* verb;
        const char* script; // the fallback's script; empty: nothing starts
    };
    // The kind of noun is settled before the verb. MAID with FINGERPRINT_KIT gets Her() from the
    // female row although ANY_OBJECT has a row for that very verb. CRATE is no actor, so it
    // reaches ANY_OBJECT, where the exact verb gives Dust() ahead of the general Use(). WREN, the
    // ego, uses its own row.
    const Case cases[] = {
        {"MAID", "FINGERPRINT_KIT", "Her();"},
        {"GUIDE", "FINGERPRINT_KIT", "Him();"},
        {"CRATE", "FINGERPRINT_KIT", "Dust();"},
        {"WREN", "FINGERPRINT_KIT", "Self();"},
        {"MAID", "ANY_INV_ITEM", "Her();"},
        {"GUIDE", "ANY_INV_ITEM", "Him();"},
        {"LAMP", "ANY_INV_ITEM", "Use();"},
        {"LAMP", "SCANNER", "Scan();"},
        {"LAMP", "READ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noun) + " " + c.verb);
        // Fetched before the action starts, so the check below compares with the chosen noun's
        // object and not with one belonging to an ANY_ row.
        NounObject* object = nouns.GetObject(N(c.noun));
        const bool started = mgr.ExecuteAction(N(c.noun), V(c.verb));
        EXPECT_EQ(started, *c.script != 0);
        if (started) {
            EXPECT_EQ(mgr.GetCurrentAction().mBody.action, c.script);
            // The action stays on the object the player chose.
            EXPECT_EQ(mgr.GetCurrentObject(), object);
        }
        mgr.ResetAction();
    }
}

TEST_F(ActionFixture, TalkWithTopicsButNoTalkCaseReopensTheTopicsAndALateStepIsIgnored) {
    mgr.ExecuteAction(N("CRATE"), V("OPEN"));
    const GNotification oldWalk = world.pending;
    // MAID has no TALK row, but her topics are enough for the action to start. It needs no script
    // from the world, so it ends below without a Finish.
    ASSERT_TRUE(mgr.ExecuteAction(N("MAID"), V("TALK")));
    EXPECT_EQ(mgr.GetState(), ActionMgr::kRunningScript);
    EXPECT_EQ(mgr.GetCurrentAction().mCase, C("ALL"));
    // Queued next to the action's own step. Were it accepted as well, the action would finish
    // twice and the log would show a second "state 8".
    GetEngine()->PostNotify(oldWalk);
    world.log.clear();
    Deliver();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kIdle);
    // Finished once: one clear, and the chooser comes back for the topics.
    EXPECT_EQ(Log(), "popup; state 8; ");
    ASSERT_EQ(world.popups.size(), 1u);
    EXPECT_FALSE(world.popups[0]->IsReady()); // not while the action is being cleared
    // Nothing is delivered between the two questions; being asked once is what changes the answer,
    // so the order of these lines is part of the test.
    EXPECT_TRUE(world.popups[0]->IsReady());
    world.popups[0]->Run();
    EXPECT_EQ(world.log.back(), "reopen MAID");
}

TEST_F(ActionFixture, TheLastTopicEndsTheConversationAndReopensNothing) {
    world.scene = true;
    // Refusing T_GOSSIPS leaves T_WEATHER as the only topic open for MAID. The second lambda then
    // refuses everything, so when the script ends no topic remains to bring the chooser back for.
    host.holds = [](int, int verb, int) { return verb != V("T_GOSSIPS"); };
    ASSERT_TRUE(mgr.ExecuteAction(N("MAID"), V("T_WEATHER")));
    host.holds = [](int, int, int) { return false; }; // the topic is used up
    world.Finish();
    Deliver();
    Deliver();
    EXPECT_EQ(mgr.GetState(), ActionMgr::kIdle);
    // The topic is counted after its script, and the conversation ends while the lock is still
    // held: the pop comes after it.
    EXPECT_EQ(Log(),
              "push 1; state 7; run Weather();; topic MAID T_WEATHER; end conversation; pop 1; "
              "state 8; ");
    EXPECT_TRUE(world.popups.empty());
}

TEST_F(ActionFixture, AFieldOfViewTheScriptChangedIsRestoredAtTheEnd) {
    world.scene = true;
    world.scriptSetsFov = true;
    // The walk is refused so that the action reaches its script without a Finish for the approach;
    // the one Finish below ends the script.
    world.walkerTakes = false;
    mgr.ExecuteAction(N("LAMP"), V("PUSH"));
    Deliver();
    world.Finish();
    Deliver();
    Deliver();
    EXPECT_EQ(world.fov, 60.0f);
    // The script's change to 30 is not logged, so this entry proves that the manager put the old
    // value back through the world.
    EXPECT_NE(Log().find("fov 60"), std::string::npos) << Log();
}

TEST_F(ActionFixture, ScriptTextRunsAsAnActionAndEveryWaiterGetsItsNotificationBack) {
    Receiver waiter;
    const GNotification wait(&waiter, 77);
    world.ego = false;
    ASSERT_TRUE(mgr.ExecuteVexilCommand("Say(1);", false, &wait));
    EXPECT_EQ(mgr.GetCurrentAction().mNoun, ActionMgr::kVexilCommandNoun);
    EXPECT_EQ(world.log.back(), "run Say(1);");
    // Refused while a script runs: posted at once, the running action keeps its own.
    const GNotification other(&waiter, 78);
    // A refused command still answers its waiter, so whoever waits for it does not wait for ever.
    // That is why 78 arrives before 77, although 77 was handed over first.
    EXPECT_FALSE(mgr.ExecuteVexilCommand("Say(2);", false, &other));
    Deliver();
    EXPECT_EQ(waiter.codes, std::vector<int>{78});
    world.Finish();
    Deliver();
    Deliver();
    EXPECT_EQ(waiter.codes, (std::vector<int>{78, 77}));
    // A reset action hands its waiter the notification instead of losing it.
    mgr.ExecuteVexilCommand("Say(3);", false, &wait);
    mgr.ResetAction();
    Deliver();
    EXPECT_EQ(waiter.codes, (std::vector<int>{78, 77, 77}));
}

TEST_F(ActionFixture, CallVexilBuildsTheCallAndRefusesNamesThatWouldBreakOutOfTheQuotes) {
    Receiver waiter;
    const GNotification wait(&waiter, 5);
    world.ego = false;
    ASSERT_TRUE(mgr.ExecuteCallVexil("Glb_all", "CodeCallEndConv$", false, nullptr));
    EXPECT_EQ(world.log.back(), "run wait CallVexil(\"Glb_all\", \"CodeCallEndConv$\")");
    mgr.ResetAction();
    // The first name holds a quote that would close the string early and let the rest run as
    // script; the second ends in a backslash that would escape the closing quote. Each is tried as
    // the function and as the file name.
    for (const char* bad : {"a\"); Quit(); (\"", "a\\"}) {
        world.log.clear();
        EXPECT_FALSE(mgr.ExecuteCallVexil("Glb_all", bad, false, &wait));
        EXPECT_FALSE(mgr.ExecuteCallVexil(bad, "f", false, &wait));
        EXPECT_EQ(Log(), "");
    }
    Deliver();
    // Two bad names in two positions make four refusals, and each posts the waiter's notification.
    // The accepted call had no waiter and adds none.
    EXPECT_EQ(waiter.codes.size(), 4u);
}

TEST_F(ActionFixture, CasesArePreloadedAndFoundOnlyThroughTheNounList) {
    EXPECT_TRUE(mgr.HasValidCase(N("CRATE"), V("OPEN")));
    EXPECT_FALSE(mgr.HasValidCase(N("CRATE"), V("READ")));
    EXPECT_TRUE(mgr.PreloadAction(N("LAMP"), V("PUSH"), C("ALL")));
    // The noun and verb match a row, but that row is for ALL; a preload wants the exact case as
    // well.
    EXPECT_FALSE(mgr.PreloadAction(N("LAMP"), V("PUSH"), C("LAMP_LIT")));
    // The rows and the index are still there. Only the way to them through the noun list is gone,
    // and that alone makes the lookups below fail.
    mgr.PopNouns();
    EXPECT_EQ(mgr.GetCurrentNouns(), nullptr);
    EXPECT_FALSE(mgr.HasValidCase(N("CRATE"), V("OPEN")));
    EXPECT_FALSE(mgr.PreloadAction(N("LAMP"), V("PUSH"), C("ALL")));
    EXPECT_FALSE(mgr.ExecuteAction(N("CRATE"), V("OPEN")));
}

template <class T> T* Created(const GPersistLoader& loader) {
    // The class must match exactly, which makes the cast from the untyped pointer valid, and
    // FindInstance leaves out objects the class no longer knows. The result is the first match, or
    // null; the caller does not get ownership from the loader.
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(T) && cls->FindInstance(object) != nullptr)
            return static_cast<T*>(object);
    return nullptr;
}

// What a load made that nobody owns here, deleted by class.
void DeleteCreated(const GPersistLoader& loader) {
    // The pointers are untyped, so the class decides which destructor runs. The managers go before
    // the noun graph because they point into it.
    ForEachLoaded(loader, [](void* object, GRuntimeClass* cls) {
        if (cls == G_RUNTIME_CLASS(ActionMgr))
            delete static_cast<ActionMgr*>(object);
    });
    DeleteLoadedNounGraph(loader);
}

TEST_F(ActionFixture, ASavedManagerComesBackWithItsActionAndNounStack) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // Saved in mid-approach on purpose: an idle manager would have no action, state or object
        // to compare.
        mgr.ExecuteAction(N("CRATE"), V("OPEN"));
        const std::string saved = persist_fixture::Save(text);
        GPersistLoader loader;
        const persist_fixture::LoadResult result = persist_fixture::Load(saved, loader);
        ASSERT_TRUE(result.objects) << result.error;
        ActionMgr* copy = Created<ActionMgr>(loader);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetActionId(), mgr.GetActionId());
        EXPECT_EQ(copy->GetState(), ActionMgr::kApproaching);
        EXPECT_TRUE(copy->GetCurrentAction().Matches(mgr.GetCurrentAction()));
        EXPECT_EQ(copy->GetCurrentAction().mBody.action, "Open();");
        ASSERT_EQ(copy->GetNounDepth(), 1u);
        ASSERT_NE(copy->GetCurrentNouns(), nullptr);
        // The copy must have a list of its own, and its current object must lie in that list; a
        // pointer into the fixture's nouns would look right by name but tie the copy to the
        // original.
        EXPECT_NE(copy->GetCurrentNouns(), &nouns);
        EXPECT_EQ(copy->GetCurrentObject(), copy->GetCurrentNouns()->GetObject(N("CRATE")));
        DeleteCreated(loader);
        // Ends the walk in progress so that the binary pass starts from the same state as the text
        // pass.
        mgr.ResetAction();
    }
}

} // namespace

namespace {

// A save of the manager with one of its members (the first after `after`) written otherwise.
std::string Bent(const std::string& save, const std::string& from, const std::string& to,
                 const std::string& after = "[Class:ActionMgr]") {
    std::string out = save;
    // The search starts at the marker because other objects in the save may have members of the
    // same name. If the marker is missing, the inner find gives npos and so does the outer one,
    // which the check reports.
    const std::size_t at = out.find(from, out.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    // The check above does not stop the function, and replace throws when given npos as its
    // position.
    if (at != std::string::npos)
        out.replace(at, from.size(), to);
    return out;
}

TEST_F(ActionFixture, AManagerSavedOutsideItsStepsOrWithoutNounsLoadsIdle) {
    world.walkerTakes = true;
    mgr.ExecuteAction(N("CRATE"), V("OPEN"));
    const std::string saved = persist_fixture::Save(true);
    // The save was made while approaching, which is written as 2; 9 is no step of the machine, so
    // the manager has to fall back to idle.
    const std::string outside = Bent(saved, "mCurrentState = 2", "mCurrentState = 9");
    // Turns the saved noun stack from one list into none, while the action and its state stay as
    // they were. The action has lost its nouns and must be dropped.
    const std::string noNouns = Bent(saved, "-count = 1", "-count = 0", "mCurrentNouns]");
    for (const std::string* data : {&outside, &noNouns}) {
        GPersistLoader loader;
        // The result is not checked, because the test is about the state the manager ends up in.
        persist_fixture::Load(*data, loader);
        ActionMgr* copy = Created<ActionMgr>(loader);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetState(), ActionMgr::kIdle);
        EXPECT_TRUE(copy->GetCurrentAction().IsEmpty());
        EXPECT_EQ(copy->GetCurrentObject(), nullptr);
        EXPECT_TRUE(copy->CanStartAction());
        DeleteCreated(loader);
    }
    // Without the variable nothing is written. The action_save folder must already exist, since
    // fopen does not create it and the check on the file would fail.
    if (const char* dir = std::getenv("TQ5_WRITE_ACTION_SEEDS")) {
        const auto write = [&](const char* name, const std::string& bytes) {
            std::FILE* f = std::fopen((std::string(dir) + "/action_save/" + name).c_str(), "wb");
            ASSERT_NE(f, nullptr) << name;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        };
        write("approaching.txt", saved);
        // The fixture's manager has not been reset, so this is the binary form of the same
        // approaching action.
        write("approaching.bin", persist_fixture::Save(false));
        write("state_outside.txt", outside);
        write("no_nouns.txt", noNouns);
    }
}

TEST_F(ActionFixture, AChooserSavedWithoutItsNounLoadsAndGoesQuietly) {
    std::string saved;
    {
        // Built through the loading constructor, which gives it no noun. The block ends its life
        // before the load, so the loaded chooser is the only one left.
        VerbChooser chooser{BroadcastTarget::LoadPath{}};
        saved = persist_fixture::Save(true);
    }
    GPersistLoader loader;
    persist_fixture::Load(saved, loader);
    VerbChooser* copy = Created<VerbChooser>(loader);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mObject, nullptr);
    EXPECT_TRUE(copy->GetButtonVerbs().empty());
    // Deleted by hand because DeleteCreated handles only managers and the noun graph. Its
    // destructor must cope with the null noun and leave no chooser marked as open.
    delete copy;
    EXPECT_FALSE(VerbChooser::IsOpen());
    DeleteCreated(loader);
    if (const char* dir = std::getenv("TQ5_WRITE_ACTION_SEEDS")) {
        std::FILE* f = std::fopen((std::string(dir) + "/action_save/chooser.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(saved.data(), 1, saved.size(), f);
        std::fclose(f);
    }
}

} // namespace
