// Conversations and dialogue over a fake game: listeners brought in and out with their turns,
// cameras and fidgets; runs of lines by license plate with their cues, captions, speakers and
// state messages; topics remembered per ego; and the manager's saved topics.
#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/dialogue_world.h"
#include "app/actions/game_vocabulary.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/stage.h"
#include "engine/storage/name_tables.h"
#include "tests/actions/vocab_ids.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Everything asked of the game written down; animations and interrupts wait for the test.
struct FakeDialogueWorld : DialogueWorld {
    // Registers itself as the world the dialogue code reaches, and the destructor clears it again.
    // Copying is deleted because the registered pointer must keep naming this one object.
    FakeDialogueWorld() { SetDialogueWorld(this); }
    ~FakeDialogueWorld() override { SetDialogueWorld(nullptr); }
    FakeDialogueWorld(const FakeDialogueWorld&) = delete;
    FakeDialogueWorld& operator=(const FakeDialogueWorld&) = delete;

    // An actor exists here just while its noun is in inScene; with any other noun the caller gets
    // null, as for somebody absent from the stage.
    Actor* FindActorByNoun(int noun) override {
        return inScene.count(noun) ? ActorOf(noun) : nullptr;
    }
    // The reverse of ActorOf, by trying each noun in the scene. An actor whose noun is not in
    // inScene gives 0.
    int GetActorNoun(Actor* actor) override {
        for (int noun : inScene)
            if (ActorOf(noun) == actor)
                return noun;
        return 0;
    }
    // Nothing is posted here: the notification joins turns and waits for EndTurn, so a test
    // decides when the animation is over.
    bool PlayAnimation(const std::string& name, const GNotification& n) override {
        Note("play " + name);
        turns.push_back(n);
        return true;
    }
    // The two flags end the log entry as digits, so "interrupt GUIDE 11" means both were true.
    // Like an animation, the interrupt counts as one outstanding turn.
    void InterruptActor(Actor* actor, const GNotification& n, bool a, bool b) override {
        Note("interrupt " + Name(actor) + (a ? " 1" : " 0") + (b ? "1" : "0"));
        turns.push_back(n);
    }
    void SetFidget(Actor* actor, int kind, const std::string& file) override {
        Note("fidget " + Name(actor) + " " + std::to_string(kind) + " " + file);
    }
    void RestoreFidget(Actor* actor, int kind) override {
        Note("own fidget " + Name(actor) + " " + std::to_string(kind));
    }
    void StartFidget(Actor* actor, int kind) override {
        Note("start " + Name(actor) + " " + std::to_string(kind));
    }
    void RequestFidget(Actor* actor, int kind) override {
        Note("request " + Name(actor) + " " + std::to_string(kind));
    }
    void CutToCameraAngle(const std::string& name) override { Note("cut " + name); }
    void SendStateMessage(int code) override { Note("state " + std::to_string(code)); }
    void CloseVerbChooser() override { Note("close chooser"); }
    // The attempt is logged before the refusal is checked, so a refused line still shows up in the
    // log. Zero means the line did not start; real handles count up from 1, which is what "stop 1;
    // stop 2" relies on.
    std::uint32_t StartLine(const std::string& key, const GNotification& n) override {
        Note("line " + key);
        if (refused.count(key))
            return 0;
        // Kept by key for EndLine. Starting the same key again replaces the notification held for
        // it.
        lines[key] = n;
        return ++handle;
    }
    void StopLine(std::uint32_t h) override { Note("stop " + std::to_string(h)); }
    // Handles start at 1, so the first caption of a test is the one a later "timeout 1 1000"
    // refers to.
    int AddCaptionForNoun(const std::string& text, int noun) override {
        Note("caption " + NounTable::GetName(noun) + " " + text);
        return ++caption;
    }
    void SetCaptionTimeout(int h, int ms) override {
        Note("timeout " + std::to_string(h) + " " + std::to_string(ms));
    }
    int GetEgoNoun() override { return ego; }
    // Both of his nouns count, so topics used in disguise are filed under the same kind of ego.
    bool IsEgoToby() override { return ego == N("TOBIAH") || ego == N("TOBIAH_DISGUISED"); }
    void GetCurrentAction(int& n, int& v, int& c) override {
        n = action[0];
        v = action[1];
        c = action[2];
    }
    ConversationMgr* GetConversations() override { return &conversations; }

    // Makes a distinct address to stand for an actor, without any Actor behind it: it may be
    // compared and passed on, never dereferenced. The index is the noun modulo 64, so two nouns in
    // one scene must not differ by a multiple of 64.
    Actor* ActorOf(int noun) { return reinterpret_cast<Actor*>(&tokens[noun % tokens.size()]); }
    std::string Name(Actor* actor) { return NounTable::GetName(GetActorNoun(actor)); }
    void Note(const std::string& s) { log.push_back(s); }
    // Joins the log and empties it, so each expectation covers just what happened since the
    // previous Take, in order.
    std::string Take() {
        std::string out;
        for (const std::string& s : log)
            out += s + "; ";
        log.clear();
        return out;
    }
    // Ends the oldest outstanding listener turn, or the animation of a line.
    void EndTurn() {
        // Posting only queues the notification; the target hears of it at the next Deliver. At
        // least one turn must be outstanding, since front() of an empty vector is undefined.
        GetEngine()->PostNotify(turns.front());
        turns.erase(turns.begin());
    }
    // The entry stays in the map, so an end can also be posted after the line was stopped. A key
    // that was never started makes at() throw.
    void EndLine(const std::string& key) { GetEngine()->PostNotify(lines.at(key)); }

    std::array<char, 64> tokens{};
    std::set<int> inScene;
    std::set<std::string> refused;
    // Oldest first: listeners' turns are ended in the order in which they were asked for.
    std::vector<GNotification> turns;
    std::map<std::string, GNotification> lines;
    std::uint32_t handle = 0;
    int caption = 0;
    int ego = 0;
    std::array<int, 3> action{};
    ConversationMgr conversations;
    std::vector<std::string> log;
};

// Collects codes in order of delivery, so a test sees both which notifications came and that none
// came twice.
struct Receiver : GNotifyTarget {
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Mind the order of the two flags: final comes before initial.
SifDialogueCamera Camera(const char* dialogue, const char* label, bool final, bool initial) {
    SifDialogueCamera c;
    c.dialogue = dialogue;
    c.label = label;
    c.final = final;
    c.initial = initial;
    return c;
}

// The fidget files derive from the actor's name: "MAID" gives "MAID_talk" and "MAID_listen". An
// empty enter or exit means there is no animation for that direction, and the listener is
// interrupted instead. N() needs the vocabulary installed first.
SifListener Listener(const char* dialogue, const char* actor, const char* enter, const char* exit) {
    SifListener l;
    l.dialogue = dialogue;
    l.actor = N(actor);
    l.talk = std::string(actor) + "_talk";
    l.listen = std::string(actor) + "_listen";
    l.enter = enter;
    l.exit = exit;
    return l;
}

struct DialogueFixture : ::testing::Test {
    // The members are built before this body runs, so the engine and the fake world are already in
    // place when the vocabulary and the conversations are loaded.
    DialogueFixture() {
        InstallGameVocabulary();
        SifData sif;
        // "chat" has a camera for each role, while "alone" has a final one and no initial one,
        // which exercises the fallback on entering.
        sif.mDlgCams = {Camera("chat", "wide", true, false), Camera("chat", "close", false, true),
                        Camera("alone", "only_final", true, false)};
        // Six plain cameras, c0 to c5, fill "many". The next one carries both roles, so a trace of
        // it would show in the final camera as well as in the count.
        for (int i = 0; i < 6; ++i)
            sif.mDlgCams.push_back(Camera("many", ("c" + std::to_string(i)).c_str(), false, false));
        sif.mDlgCams.push_back(Camera("many", "seventh", true, true));
        sif.mListeners = {Listener("chat", "MAID", "maid_enter", "maid_exit"),
                          Listener("chat", "GUIDE", "", ""), Listener("alone", "LANDLADY", "", "")};
        world.conversations.Load(sif);
    }
    ~DialogueFixture() override { InstallGameNameTables(nullptr); }
    // Hands out what has been posted so far. Until this call the receiver's codes do not change,
    // whatever the code under test has posted.
    void Deliver() { engine.DeliverNotifications(); }
    GNotification To(int code) { return GNotification(&receiver, code); }

    TestEngine engine;
    FakeDialogueWorld world;
    Receiver receiver;
    DialogueMgr dialogue{'E'};
};

} // namespace

TEST_F(DialogueFixture, ListenersComeInTakeTheirFidgetsAndGoBackWhenItEnds) {
    world.inScene = {N("MAID"), N("GUIDE")};
    // The name was loaded as "chat", so this also shows that conversations are found regardless of
    // case.
    ASSERT_TRUE(dialogue.SetConversation("CHAT", To(1)));
    // The maid has an enter animation and plays it; the guide has none and is interrupted. The
    // camera cuts at once, without waiting for either of them.
    EXPECT_EQ(world.Take(), "play maid_enter; interrupt GUIDE 11; cut close; ");
    Deliver();
    EXPECT_TRUE(receiver.codes.empty()) << "entered before the listeners turned";
    // One turn for each listener: the conversation counts as entered when both have reported.
    world.EndTurn();
    world.EndTurn();
    Deliver();
    // Kind 2 takes the talk file and kind 1 the listen file, and each listener then starts on kind
    // 1. State 5 follows once all of them are set up.
    EXPECT_EQ(world.Take(), "fidget MAID 2 MAID_talk; fidget MAID 1 MAID_listen; start MAID 1; "
                            "fidget GUIDE 2 GUIDE_talk; fidget GUIDE 1 GUIDE_listen; "
                            "start GUIDE 1; state 5; ");
    EXPECT_EQ(receiver.codes, std::vector<int>{1});

    // Refused, yet its notification is still posted, so a caller waiting for code 2 does not hang.
    EXPECT_FALSE(dialogue.SetConversation("alone", To(2))) << "a second conversation";
    Deliver();
    EXPECT_EQ(receiver.codes, (std::vector<int>{1, 2}));
    // Two cameras are those of "chat"; "alone" has one. The refused call left the running
    // conversation in place.
    EXPECT_EQ(world.conversations.GetDialogueCameraCount(), 2);

    // Ending mirrors entering: the final camera, then the exit animation or, without one, an
    // interrupt with both flags off.
    dialogue.EndConversation(To(3));
    EXPECT_EQ(world.Take(), "cut wide; play maid_exit; interrupt GUIDE 00; ");
    world.EndTurn();
    world.EndTurn();
    Deliver();
    // The listeners get their own fidgets back and start on kind 0. State 6 and the closing of the
    // chooser come after the last listener is restored.
    EXPECT_EQ(world.Take(), "own fidget MAID 2; own fidget MAID 1; start MAID 0; "
                            "own fidget GUIDE 2; own fidget GUIDE 1; start GUIDE 0; state 6; "
                            "close chooser; ");
    EXPECT_EQ(receiver.codes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(world.conversations.GetCurrent(), nullptr);
}

TEST_F(DialogueFixture, WithoutListenersInTheSceneBothDirectionsFinishAtOnce) {
    // Only a final camera: entering and ending both cut to it.
    ASSERT_TRUE(dialogue.SetConversation("alone", To(1)));
    // With nobody to wait for, state 5 is sent within the call itself, before any delivery.
    EXPECT_EQ(world.Take(), "cut only_final; state 5; ");
    dialogue.EndConversation(To(2));
    EXPECT_EQ(world.Take(), "cut only_final; state 6; close chooser; ");
    Deliver();
    EXPECT_EQ(receiver.codes, (std::vector<int>{1, 2}));
    EXPECT_FALSE(dialogue.SetConversation("nobody's", To(3))) << "an unknown name";
    // Neither the unknown name nor the end without a conversation changes anything, but both post
    // their notification.
    dialogue.EndConversation(To(4)); // none running
    Deliver();
    EXPECT_EQ(receiver.codes, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DialogueFixture, ASeventhCameraIsIgnored) {
    const ConversationData* many = world.conversations.FindData("many");
    ASSERT_NE(many, nullptr);
    // Seven cameras were loaded and six are kept. The seventh is dropped whole: its final flag
    // does not set mFinalCam either.
    ASSERT_EQ(many->mCameras.size(), 6u);
    EXPECT_EQ(many->mCameras.back().label, "c5");
    EXPECT_EQ(many->mFinalCam, "");
    // No conversation is running here, so the cameras handed out are the ones added by script, not
    // those of any loaded conversation.
    world.conversations.AddDialogueCamera("script");
    std::vector<std::string> labels;
    EXPECT_EQ(world.conversations.GetDialogueCameras(labels), 1);
    EXPECT_EQ(labels, std::vector<std::string>{"script"});
}

TEST_F(DialogueFixture, AnEndWhileListenersEnterIsCarriedOutWhenTheyHaveEntered) {
    world.inScene = {N("GUIDE")};
    ASSERT_TRUE(dialogue.SetConversation("chat", To(1)));
    // The guide's turn is still outstanding, so the end is only remembered. Neither code 1 nor
    // code 2 may arrive yet.
    dialogue.EndConversation(To(2));
    Deliver();
    EXPECT_TRUE(receiver.codes.empty()) << "the end was reported before it happened";
    world.Take();
    world.EndTurn(); // the guide has entered: the end starts now
    Deliver();
    EXPECT_EQ(receiver.codes, std::vector<int>{1});
    // One delivery carries both steps: entering is completed up to state 5, then the remembered
    // end cuts to the final camera and interrupts the guide again.
    EXPECT_EQ(world.Take(), "fidget GUIDE 2 GUIDE_talk; fidget GUIDE 1 GUIDE_listen; "
                            "start GUIDE 1; state 5; cut wide; interrupt GUIDE 00; ");
    // This is the guide's second turn, the one for leaving; code 2 waits for it.
    world.EndTurn();
    Deliver();
    EXPECT_EQ(receiver.codes, (std::vector<int>{1, 2}));
    EXPECT_EQ(world.conversations.GetCurrent(), nullptr);
}

TEST_F(DialogueFixture, PlatesBecomeKeysAndRunsGoOnWhereTheyStopped) {
    // A plate of ten characters gets the manager's letter in front. One of eleven is kept as it
    // is, even though its letter is not the manager's 'E'.
    EXPECT_EQ(dialogue.MakeLineKey("AB12345678"), "EAB12345678");
    EXPECT_EQ(dialogue.MakeLineKey("FAB12345678"), "FAB12345678");
    // Three lines whose last character counts up through digits and then letters: 8, 9, A. Each
    // starts when the one before it has ended.
    dialogue.StartDialogue("AB12345678", To(7), 3, true);
    world.EndLine("EAB12345678");
    Deliver();
    world.EndLine("EAB12345679");
    Deliver();
    world.EndLine("EAB1234567A");
    Deliver();
    // State 9 goes out with each line and state 10 once, after the last line of the run.
    EXPECT_EQ(world.Take(), "line EAB12345678; state 9; line EAB12345679; state 9; "
                            "line EAB1234567A; state 9; state 10; ");
    EXPECT_EQ(receiver.codes, std::vector<int>{7});
    // The plate has already moved one past the last line played, from A to B. ContinueDialogue
    // starts there.
    EXPECT_EQ(dialogue.mLine, "EAB1234567B");
    dialogue.ContinueDialogue(To(8), 1, false);
    EXPECT_EQ(world.Take(), "line EAB1234567B; state 9; ");
    EXPECT_TRUE(dialogue.GetLines().size() == 1 && dialogue.GetSeqs().size() == 1);
}

TEST_F(DialogueFixture, AdvancingAPlateStaysInsideTheAlphabet) {
    // Only the last character moves, through 0 to 9 and then A to Z, with no carry: from '0' a
    // step of 35 reaches 'Z' and 36 is refused. A lower-case letter comes back in upper case.
    // Steps backwards, characters outside the alphabet and an empty key are refused.
    const struct {
        const char* key;
        int n;
        const char* result; // null: refused, the key as it was
    } cases[] = {{"X1a", 1, "X1B"},    {"X19", 1, "X1A"},
                 {"X1Y", 1, "X1Z"},    {"X1Z", 1, nullptr},
                 {"X10", 35, "X1Z"},   {"X10", 36, nullptr},
                 {"X15", -1, nullptr}, {"X15", 2000000000, nullptr},
                 {"X1!", 1, nullptr},  {"", 1, nullptr}};
    for (const auto& c : cases) {
        // A fresh copy, because the function changes its argument in place and a refusal has to
        // leave it untouched.
        std::string key = c.key;
        EXPECT_EQ(DialogueMgr::AdvanceLicensePlate(key, c.n), c.result != nullptr) << c.key;
        EXPECT_EQ(key, c.result != nullptr ? c.result : c.key);
    }
}

TEST_F(DialogueFixture, ACueStartsTheNextLineAndTheCaptionOutlivesItsLineByASecond) {
    world.inScene = {N("MAID")};
    dialogue.StartDialogue("AB12345670", To(1), 2, true);
    // The key is given in lower case and still finds its line. Naming the speaker asks for his
    // talk fidget, the "request MAID 2" below.
    dialogue.SetLineSpeaker("eab12345670", N("MAID"), world.ActorOf(N("MAID")));
    dialogue.AddLineCaption("EAB12345670", "Good evening.");
    dialogue.SetLineSpeaker("EAB00000000", N("MAID"), nullptr); // not running: ignored
    EXPECT_EQ(world.Take(), "line EAB12345670; state 9; request MAID 2; caption MAID Good "
                            "evening.; ");
    // The cue brings in the second line while the first is still sounding, so for a while two
    // lines are held at once.
    dialogue.SignalDialogueCue("EAB12345670");
    Deliver();
    EXPECT_EQ(world.Take(), "line EAB12345671; state 9; ") << "the next line waits for the end";
    EXPECT_EQ(dialogue.GetLines().size(), 2u);
    world.EndLine("EAB12345670");
    Deliver();
    // With its line over, the maid goes back to the listen fidget, and caption 1 gets 1000 ms
    // more. The next line is not started again, as the cue already did that.
    EXPECT_EQ(world.Take(), "request MAID 1; timeout 1 1000; ");
    // A speaker without an actor in the scene names the caption's colour by its noun; none
    // at all, the ego's.
    world.ego = N("WREN");
    dialogue.AddLineCaption("EAB12345671", "And you?");
    EXPECT_EQ(world.Take(), "caption WREN And you?; ");
    world.EndLine("EAB12345671");
    Deliver();
    // The run reports when its last line ends, and once, although the cue had started that line
    // early.
    EXPECT_EQ(receiver.codes, std::vector<int>{1});
}

TEST_F(DialogueFixture, ARefusedRunPostsAndMarksNoTopic) {
    // Each attempt below runs under a different noun, so the topics marked afterwards tell which
    // of them went through.
    world.action = {N("MAID"), 1, 1};
    dialogue.StartDialogue("AB12345670", To(1), 1, true);
    world.action = {N("GUIDE"), 1, 1};
    dialogue.StartDialogue("AB12345670", To(2), 1, true); // the same key is running
    world.refused = {"EAB22222220"};
    world.action = {N("LANDLADY"), 1, 1};
    dialogue.StartDialogue("AB22222220", To(3), 2, true); // its line cannot play
    Deliver();
    // Code 1 is missing because its line is still playing. The two refused runs post straight
    // away, so their callers do not wait for a line that never comes.
    EXPECT_EQ(receiver.codes, (std::vector<int>{2, 3}));
    EXPECT_TRUE(dialogue.WasTopicUsed(N("MAID"), 1, 1, false));
    EXPECT_FALSE(dialogue.WasTopicUsed(N("GUIDE"), 1, 1, false));
    EXPECT_FALSE(dialogue.WasTopicUsed(N("LANDLADY"), 1, 1, false));
    EXPECT_EQ(dialogue.GetSeqs().size(), 1u);
}

TEST_F(DialogueFixture, ATopicOfTheDisguisedEgoIsTobysAlone) {
    world.ego = N("TOBIAH_DISGUISED");
    world.action = {N("MAID"), 2, 3};
    // The topic is marked when the run starts; no line has ended by the time it is looked up.
    dialogue.StartDialogue("AB12345670", To(1), 1, true);
    EXPECT_TRUE(dialogue.WasTopicUsed(N("MAID"), 2, 3, true));
    EXPECT_FALSE(dialogue.WasTopicUsed(N("MAID"), 2, 3, false)) << "Wren may still ask";
}

TEST_F(DialogueFixture, AStageUnloadStopsEveryLine) {
    dialogue.StartDialogue("AB12345670", To(1), 3, true);
    // The cue starts a second line next to the first, so the unload has two handles to stop.
    dialogue.SignalDialogueCue("EAB12345670");
    Deliver();
    world.Take();
    dialogue.OnStateMessage(DialogueMgr::kStateStageUnloading);
    EXPECT_EQ(dialogue.GetLines().size(), 2u) << "only the end of an unload stops lines";
    // The speakers go with the stage before the lines stop: no line holds one any more.
    for (const auto& line : dialogue.GetLines())
        EXPECT_EQ(line->mActor, nullptr);
    dialogue.OnStateMessage(DialogueMgr::kStateStageUnloaded);
    // Both lines are stopped by their handles, in the order they started, and the run that still
    // had a third line to play goes with them.
    EXPECT_EQ(world.Take(), "stop 1; stop 2; ");
    EXPECT_TRUE(dialogue.GetLines().empty() && dialogue.GetSeqs().empty());
    EXPECT_FALSE(dialogue.mSequencePlaying);
    // The fake still holds the notification of the stopped line. Its delivery must get through
    // although the line is gone.
    world.EndLine("EAB12345670"); // a late end reaches nobody
    Deliver();
}

TEST_F(DialogueFixture, TheUsedTopicsSurviveASaveAndAPlateIsReadTerminated) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text);
        // The saved manager has the letter 'F' and the loaded one starts with its default, so an
        // 'F' afterwards can only have come from the data.
        DialogueMgr saved('F');
        saved.mLine = "FAB1234567C";
        DialogueKey key{N("MAID"), V("CANCEL"), C("ALL"), true};
        LinesPlayedRecord record;
        record.licensePlate.fill('Z'); // sixteen bytes without a terminator
        record.lines = 5;
        saved.mLinesPlayed[key] = record;
        const std::string data = PersistWrite(text, "DialogueMgr", [&](GPersistState& s) {
            DialogueMgr::PersistMembers(&saved, s, 2);
        });
        DialogueMgr loaded;
        PersistRead(data, text, "DialogueMgr",
                    [&](GPersistState& s) { DialogueMgr::PersistMembers(&loaded, s, 2); });
        EXPECT_EQ(loaded.mLine, "FAB1234567C");
        EXPECT_EQ(loaded.mLanguage, 'F');
        ASSERT_EQ(loaded.mLinesPlayed.size(), 1u) << data;
        // The key's fields are compared one by one first, so a failure names the field that was
        // lost.
        EXPECT_EQ(loaded.mLinesPlayed.begin()->first.noun, key.noun);
        EXPECT_EQ(loaded.mLinesPlayed.begin()->first.verb, key.verb);
        EXPECT_EQ(loaded.mLinesPlayed.begin()->first.caseId, key.caseId);
        EXPECT_EQ(loaded.mLinesPlayed.begin()->first.egoIsToby, key.egoIsToby);
        // Asserted, because at() below would throw if the key were not found.
        ASSERT_TRUE(loaded.WasTopicUsed(N("MAID"), V("CANCEL"), C("ALL"), true));
        const LinesPlayedRecord& back = loaded.mLinesPlayed.at(key);
        // All sixteen bytes were 'Z'; fifteen come back, because the last byte is made the
        // terminator. Reading data() as a C string depends on it.
        EXPECT_EQ(std::string(back.licensePlate.data()), std::string(15, 'Z'));
        EXPECT_EQ(back.lines, 5u);
    }
}

namespace {

// Returns the first loaded object whose class is exactly T, since a derived class does not compare
// equal, or null if there is none. Ownership is not changed here.
template <class T> T* CreatedBy(const GPersistLoader& loader) {
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(T))
            return static_cast<T*>(object);
    return nullptr;
}

} // namespace

TEST(ConversationPersist, AStageComesBackWithItsConversationsAndTheOneRunning) {
    InstallGameVocabulary();
    TestEngine engine;
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string data;
        {
            // The stage lives in this inner block so that it is gone before the load; what is
            // examined later is the loaded one.
            Stage stage;
            stage.mConversations = new ConversationMgr;
            {
                // Gone before the save, which would hold it too.
                SifData sif;
                sif.mDlgCams = {Camera("chat", "wide", true, false),
                                Camera("chat", "close", false, true)};
                sif.mListeners = {Listener("chat", "MAID", "maid_enter", "maid_exit"),
                                  Listener("alone", "LANDLADY", "", "")};
                stage.mConversations->Load(sif);
            }
            stage.mConversations->AddDialogueCamera("scripted");
            {
                // The maid is still turning in when the end is asked for: the conversation
                // waits for one turn, entering, with its end pending. The world (and the
                // conversations it keeps) is gone before the save.
                FakeDialogueWorld world;
                // The actors are looked up through the installed world, so the maid has to be in
                // its scene for a turn to be outstanding.
                world.inScene = {N("MAID")};
                ASSERT_TRUE(stage.mConversations->SetConversation("chat", GNotification()));
                stage.mConversations->EndConversation(GNotification());
            }
            data = persist_fixture::Save(text);
        }
        GPersistLoader loader;
        const persist_fixture::LoadResult result = persist_fixture::Load(data, loader);
        EXPECT_TRUE(result.maps && result.objects) << result.error;
        // The test takes over the loaded stage, so it is destroyed before the next format is
        // tried.
        std::unique_ptr<Stage> stage(CreatedBy<Stage>(loader));
        ASSERT_TRUE(stage != nullptr);
        ConversationMgr* loaded = stage->mConversations;
        ASSERT_TRUE(loaded != nullptr);
        // "alone" has a listener and no camera; a listener by itself is enough to create a
        // conversation.
        ASSERT_EQ(loaded->mConvMap.size(), 2u);
        ConversationData* chat = loaded->FindData("CHAT");
        ASSERT_TRUE(chat != nullptr);
        EXPECT_EQ(chat->mLabel, "chat");
        EXPECT_EQ(chat->mFinalCam, "wide");
        EXPECT_EQ(chat->mInitialCam, "close");
        ASSERT_EQ(chat->mCameras.size(), 2u);
        EXPECT_EQ(chat->mCameras[1].label, "close");
        ASSERT_EQ(chat->mListeners.size(), 1u);
        EXPECT_EQ(chat->mListeners[0].actor, N("MAID"));
        EXPECT_EQ(chat->mListeners[0].enter, "maid_enter");
        ASSERT_TRUE(loaded->FindData("alone") != nullptr);
        EXPECT_EQ(loaded->FindData("alone")->mListeners.at(0).actor, N("LANDLADY"));
        EXPECT_EQ(loaded->mDialogueCameras, std::vector<std::string>{"scripted"});
        Conversation* running = loaded->GetCurrent();
        ASSERT_TRUE(running != nullptr);
        // Compares pointers: the running conversation must refer to the loaded entry of the map,
        // not to a copy of it.
        EXPECT_EQ(running->conData, chat);
        // One turn was outstanding at the save. Together with the entering and pending flags this
        // is the state from which the end would go on.
        EXPECT_EQ(running->mNotifyCount, 1);
        EXPECT_TRUE(running->mbEntering);
        EXPECT_TRUE(running->mPending);
        // The running conversation uses the loaded cameras.
        std::vector<std::string> cameras;
        // While a conversation runs its own two cameras are handed out, and the scripted one,
        // though loaded, is left out.
        EXPECT_EQ(loaded->GetDialogueCameras(cameras), 2);
        EXPECT_EQ(cameras, (std::vector<std::string>{"wide", "close"}));
    }
    InstallGameNameTables(nullptr);
}
