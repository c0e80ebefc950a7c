// Every click gives an answer: in each place of the demo, for whoever plays there, every noun the
// player can click is clicked, every verb the chooser offers on it is chosen, and each held item
// is used on it (and the held items on each other in the inventory). Each must answer with
// something the player notices (a line, a sound, a walk, another place, a close-up or another
// screen), leave no caption up for good and put nothing on the error file or in a message box.
// After a click that took the player elsewhere, changed the screen, who plays or what is held,
// the game is loaded back from a save taken on arrival, so the next click meets the place as
// the player first found it.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actors/actor.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/verb_chooser.h"
#include "app/world/demo/laser_scene.h"
#include "app/world/game/game_state.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

Actor* Ego() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData()->GetEgo()
                                            : nullptr;
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

class DemoSweep : public DemoRoomRun {
protected:
    // Frames of the sweep: coarse enough for a few hundred clicks, fine enough for every walk
    // and line.
    static constexpr int kStep = 40;

    // What one click brought, as the player would notice it.
    struct Answer {
        bool spoke = false, sounded = false, walked = false, moved = false, screen = false;
        bool held = false, turned = false; // an item in hand, a laser head turned
        bool Any() const { return spoke || sounded || walked || moved || screen || held || turned; }
    };

    // Starts the demo with captions on, the afternoon's places reachable.
    GameEngine* StartSweep() {
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                                   "\r\n[Engine]\r\nCaptions = 1\r\n");
        mEngine = Start("-window");
        return mEngine;
    }

    // Enters the place by its code and plays until it is at rest.
    bool Enter(const char* code) {
        App* app = GetApp();
        int location = 0;
        if (!FindLocationByCode(code, location))
            return false;
        if (app->mStageMgr->GetLocation() != location)
            app->mStageMgr->SetLocationTime(location, app->mStageMgr->GetTimeBlock(), false,
                                            GNotification());
        for (int i = 0; i < 1500 && (app->mStageMgr->GetLocation() != location || !HasStage() ||
                                     app->mLayerMgr->IsLayerInStack(kLayerTimeBlock));
             ++i)
            Frame(*mEngine, 20);
        Settle();
        return app->mStageMgr->GetLocation() == location && Scene::mpCurrentScene != nullptr;
    }

    void Settle() {
        App* app = GetApp();
        for (int i = 0; i < 2000 && (app->mActionMgr->GetState() != ActionMgr::kIdle ||
                                     app->mGenerics->GetWaiter().mAction != nullptr ||
                                     !GetDialogueMgr()->GetLines().empty() ||
                                     !GetCaptionMgr()->GetCaptions().empty());
             ++i)
            Frame(*mEngine, kStep);
    }

    // The state every click of a place starts from.
    void Keep() {
        mSave = mGame / "sweep.sav";
        ASSERT_TRUE(mEngine->SaveGame(mSave, "sweep", true, 0)) << Boxes();
    }
    void Restore() {
        if (VerbChooser::IsOpen())
            VerbChooser::Close();
        ASSERT_TRUE(mEngine->LoadGame(mSave)) << Boxes();
        Frame(*mEngine, 20);
        Settle();
    }

    // Runs the click and plays it out; a fault is added for no answer, a caption left up, an
    // error logged or a box shown.
    Answer Click(const std::string& what, const std::function<void()>& click, bool undo = true) {
        App* app = GetApp();
        const int location = app->mStageMgr->GetLocation();
        const int layer = app->mLayerMgr->GetCurrentLayerType();
        Actor* ego = Ego();
        const GVector3 at = ego != nullptr ? ego->GetWalkerPosition() : GVector3();
        const std::vector<int> playing = mEngine->m_SoundMgr->GetPlayingSounds();
        const std::set<int> before(playing.begin(), playing.end());
        const std::uintmax_t logged = FileSize(mEngine->m_ErrorFile);
        const std::size_t boxes = session.backend().ShownBoxes().size();
        const std::vector<int> holdings = Holdings();
        const int active = app->mFlagMgr->GetEgoActiveInvItem();
        const std::vector<int> turns = Turns();

        Answer answer;
        click();
        const auto busy = [&] {
            return app->mActionMgr->GetState() != ActionMgr::kIdle ||
                   app->mGenerics->GetWaiter().mAction != nullptr ||
                   !GetDialogueMgr()->GetLines().empty();
        };
        for (int i = 0; i < 1000 && (i < 3 || busy()); ++i) {
            Frame(*mEngine, kStep);
            answer.spoke = answer.spoke || !GetCaptionMgr()->GetCaptions().empty() ||
                           !GetDialogueMgr()->GetLines().empty();
            for (const int sound : mEngine->m_SoundMgr->GetPlayingSounds())
                answer.sounded = answer.sounded || before.count(sound) == 0;
            if (Actor* now = Ego(); now != nullptr && now == ego) {
                const GVector3 p = now->GetWalkerPosition();
                answer.walked = answer.walked || std::hypot(p.x - at.x, p.z - at.z) > 1.0f;
            }
            answer.moved = answer.moved || app->mStageMgr->GetLocation() != location;
            answer.screen = answer.screen || app->mLayerMgr->GetCurrentLayerType() != layer ||
                            VerbChooser::IsOpen();
            answer.held = answer.held || app->mFlagMgr->GetEgoActiveInvItem() != active;
            if (!answer.moved && Scene::mpCurrentScene != nullptr)
                answer.turned = answer.turned || Turns() != turns;
            // Once the answer has come the player may skip the rest, as the skip key does.
            if (answer.Any())
                if (ActionSkipper* skipper = app->mGameState->GetActionSkipper())
                    skipper->SkipAction();
        }
        if (!answer.Any())
            mFaults.push_back(what + ": no answer");
        // A caption ends with its line; one still up half a minute later never will.
        for (int i = 0; i < 750 && !GetCaptionMgr()->GetCaptions().empty(); ++i)
            Frame(*mEngine, kStep);
        if (!GetCaptionMgr()->GetCaptions().empty())
            mFaults.push_back(
                what + ": a caption stays up: " + GetCaptionMgr()->GetCaptions().front()->mText);
        if (const std::string added = LoggedErrors(logged); !added.empty())
            mFaults.push_back(what + ": logged " + added);
        for (std::size_t i = boxes; i < session.backend().ShownBoxes().size(); ++i)
            mFaults.push_back(what + ": box " + session.backend().ShownBoxes()[i].text);
        // What a click changed for good (another place, screen, player or inventory) is undone
        // for the next one; a walk or a line leaves the place as it was.
        if (undo && (answer.moved || app->mLayerMgr->GetCurrentLayerType() != layer ||
                     Ego() != ego || Holdings() != holdings))
            Restore();
        return answer;
    }

    // The laser heads' turn positions, where the scene has them: a head the player works is
    // seen turning.
    static std::vector<int> Turns() {
        std::vector<int> turns;
        if (dynamic_cast<LaserScene*>(Scene::mpCurrentScene) != nullptr)
            for (int head = 0; head < LaserScene::kHeadCount; ++head)
                turns.push_back(
                    GetApp()->mFlagMgr->GetIntVariable(LaserScene::kFirstTurnVariable + head));
        return turns;
    }

    // The lines the error file took since it was that long. A scene's build notes which way it
    // draws there; that is no error.
    std::string LoggedErrors(std::uintmax_t from) {
        const std::string text = ReadBytes(mEngine->m_ErrorFile);
        std::string errors;
        std::size_t at = std::min<std::size_t>(from, text.size());
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, end - at);
            if (line.find("Room scene drawing:") == std::string::npos)
                errors += line;
            at = end;
        }
        return errors.substr(0, 400);
    }

    std::vector<int> Holdings() {
        std::vector<int> rows;
        for (int row = 1; row < InvItemTable::kCount; ++row)
            if (GetApp()->mFlagMgr->DoesEgoHaveInvItem(row))
                rows.push_back(row);
        return rows;
    }

    // The verbs the chooser offers on the object now, enabled and not the cancel button.
    std::vector<int> Offered(NounObject* object) {
        VerbChooser::Open(object, GPoint(320, 240), false);
        std::vector<int> verbs;
        if (VerbChooser* chooser = VerbChooser::GetCurrent())
            for (const auto& [verb, enabled] : chooser->GetButtonVerbs())
                if (enabled && verb != VerbTable::GetId("CANCEL"))
                    verbs.push_back(verb);
        VerbChooser::Close();
        return verbs;
    }

    // A press of the verb's button in a chooser opened on the object.
    void Choose(NounObject* object, int verb) {
        VerbChooser::Open(object, GPoint(320, 240), false);
        if (VerbChooser* chooser = VerbChooser::GetCurrent())
            chooser->Notify(verb);
    }

    // A conversation as the chooser reopens in it: each verb it offers (the topics, and the chat
    // where there is one) chosen once, then the conversation ended.
    void Topics(const std::string& who) {
        std::set<int> chosen;
        for (int round = 0; round < 12 && VerbChooser::IsOpen(); ++round) {
            VerbChooser* chooser = VerbChooser::GetCurrent();
            int next = 0;
            for (const auto& [verb, enabled] : chooser->GetButtonVerbs())
                if (enabled && verb != VerbTable::GetId("CANCEL") && chosen.count(verb) == 0) {
                    next = verb;
                    break;
                }
            if (next == 0) {
                chooser->Notify(VerbTable::GetId("CANCEL"));
                Settle();
                break;
            }
            chosen.insert(next);
            Click(who + " " + VerbTable::GetName(next), [&] { chooser->Notify(next); });
        }
    }

    // Every clickable noun of the place with every verb offered and every held item. Items are
    // clicked only in the inventory (pass true), the scene's models and actors only over the
    // scene.
    void SweepNouns(bool items) {
        App* app = GetApp();
        SceneData* scene = Scene::mpCurrentScene->GetSceneData();
        std::vector<std::pair<int, std::string>> nouns;
        NounList* list = app->mActionMgr->GetCurrentNouns();
        for (list->Rewind(); list->GetNoun() != 0; list->Next()) {
            const int noun = list->GetNoun();
            int row = 0;
            const bool item = InvItemTable::IndexOfNoun(noun, row) && row != 0;
            const bool clickable =
                items ? item && app->mFlagMgr->DoesEgoHaveInvItem(row)
                      : !item && (scene->FindModel(list->GetName()) != nullptr ||
                                  app->mAnimator->FindActorByNoun(noun) != nullptr);
            if (clickable)
                nouns.emplace_back(noun, list->GetName());
        }
        const std::vector<int> held = Holdings();
        ASSERT_FALSE(nouns.empty());
        const std::string egoName = Ego() != nullptr ? NounTable::GetName(Ego()->mNoun) : "";
        for (const auto& [noun, name] : nouns) {
            const std::string who = egoName + ": " + NounTable::GetName(noun) + " (" + name + ")";
            auto object = [&, noun = noun, name = name] {
                NounList* now = app->mActionMgr->GetCurrentNouns();
                NounObject* found = now->FindObjectByName(name);
                return found != nullptr && found->GetNoun() == noun ? found : now->GetObject(noun);
            };
            // A click does the default verb, or opens the chooser when the noun has a verb that
            // holds now; otherwise it does nothing at all.
            if (const int verb = object()->GetDefaultVerb(); verb != 0) {
                Click(who + " click " + VerbTable::GetName(verb),
                      [&] { app->mActionMgr->ExecuteAction(noun, verb, object()); });
                continue;
            }
            if (!object()->HasValidVerb()) {
                mFaults.push_back(who + ": a click does nothing");
                continue;
            }
            for (const int verb : Offered(object())) {
                Click(who + " " + VerbTable::GetName(verb), [&] { Choose(object(), verb); });
                if (VerbChooser::IsOpen()) {
                    Topics(who);
                    Restore();
                }
            }
            for (const int item : held) {
                if (GetInvItemNoun(item) == noun)
                    continue;
                app->mFlagMgr->SetEgoActiveInvItem(item);
                const int verb = GetInvItemVerb(item);
                const std::vector<int> verbs = Offered(object());
                const std::string use = who + " with " + GetInvItemNounName(item);
                if (std::find(verbs.begin(), verbs.end(), verb) == verbs.end())
                    mFaults.push_back(use + ": not offered");
                else
                    Click(use, [&] { Choose(object(), verb); });
                app->mFlagMgr->SetEgoActiveInvItem(0);
            }
        }
    }

    // The faults found, one per line.
    std::string Faults() const {
        std::string text;
        for (const std::string& fault : mFaults)
            text += fault + "\n";
        return text;
    }

    // A place of a new game, entered and swept over the scene.
    void SweepPlaceOfANewGame(const char* code) {
        ASSERT_TRUE(NewGame(*mEngine)) << Boxes();
        ASSERT_TRUE(Enter(code)) << Boxes();
        Keep();
        SweepNouns(false);
    }

    // The storeroom of the afternoon, at rest, with Wren playing.
    void StartInTheStoreroom() {
        ASSERT_NE(StartSweep(), nullptr);
        ASSERT_NE(GoToTheStoreroom(*GetApp(), [&] { Frame(*mEngine, 20); }), nullptr) << Boxes();
        Settle();
    }

    // The play handed to the other playable character, as talking to him or her does.
    void HandOverTo(const char* who) {
        App* app = GetApp();
        const int noun = NounTable::GetId(who);
        Click(
            std::string("hand-over to ") + who,
            [&] {
                app->mActionMgr->ExecuteAction(noun, VerbTable::GetId("TALK"),
                                               app->mActionMgr->GetCurrentNouns()->GetObject(noun));
            },
            false);
    }

    GameEngine* mEngine = nullptr;
    std::string mSave;
    std::vector<std::string> mFaults;
};

// The cellar and the laser room of a new game: the crate, the laser heads, the ladder and Wren
// herself.
TEST_F(DemoSweep, EveryClickInTheCellarAndTheLaserRoomGetsAnAnswer) {
    ASSERT_NE(StartSweep(), nullptr);
    for (const char* place : {"cse", "lzr"}) {
        SCOPED_TRACE(place);
        SweepPlaceOfANewGame(place);
    }
    EXPECT_TRUE(mFaults.empty()) << Faults();
    GetApp()->mStageMgr->Shutdown();
}

// The storeroom in the afternoon, first with Wren playing, then with Tobiah, who takes over
// when she talks to him.
TEST_F(DemoSweep, EveryClickInTheStoreroomGetsAnAnswerForWrenAndForTobiah) {
    ASSERT_NO_FATAL_FAILURE(StartInTheStoreroom());
    App* app = GetApp();
    Keep();
    SweepNouns(false);
    HandOverTo("TOBIAH");
    ASSERT_EQ(Ego() != nullptr ? Ego()->mNoun : 0, NounTable::GetId("TOBIAH"));
    Keep();
    SweepNouns(false);
    EXPECT_TRUE(mFaults.empty()) << Faults();
    app->mStageMgr->Shutdown();
}

// The inventory, opened in the storeroom: every held item clicked with every verb it offers
// and with each of the other held items, for Wren and for Tobiah.
TEST_F(DemoSweep, EveryItemInTheInventoryAnswersAClickAndEachOtherItem) {
    ASSERT_NO_FATAL_FAILURE(StartInTheStoreroom());
    App* app = GetApp();
    for (const char* who : {"WREN", "TOBIAH"}) {
        SCOPED_TRACE(who);
        if (Ego()->mNoun != NounTable::GetId(who)) {
            if (app->mLayerMgr->IsLayerInStack(kLayerInventory))
                app->mLayerMgr->CloseLayer(kLayerInventory);
            Frame(*mEngine, 20);
            HandOverTo(who);
            ASSERT_EQ(Ego()->mNoun, NounTable::GetId(who));
        }
        ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
        Frame(*mEngine, 20);
        Keep();
        SweepNouns(true);
    }
    EXPECT_TRUE(mFaults.empty()) << Faults();
    app->mStageMgr->Shutdown();
}

// Inside the conversation with Madame Roux the chooser offers her topics and not talking to her
// again, which would only start the conversation over.
TEST_F(DemoSweep, MadameRouxsConversationOffersHerTopicsAndNoSecondTalk) {
    ASSERT_NO_FATAL_FAILURE(StartInTheStoreroom());
    App* app = GetApp();
    const int talk = VerbTable::GetId("TALK");
    const int roux = NounTable::GetId("LANDLADY");
    NounObject* her = app->mActionMgr->GetCurrentNouns()->GetObject(roux);
    ASSERT_NE(her, nullptr);
    Click("talk to her", [&] { Choose(her, talk); });
    ASSERT_TRUE(VerbChooser::IsOpen());
    EXPECT_TRUE(VerbChooser::GetCurrent()->mbTopics);
    int topics = 0;
    for (const auto& [verb, enabled] : VerbChooser::GetCurrent()->GetButtonVerbs()) {
        EXPECT_NE(verb, talk) << "talking again is not a topic";
        topics += VerbTable::Get().IsTopic(verb) ? 1 : 0;
    }
    EXPECT_GT(topics, 0);
    EXPECT_TRUE(mFaults.empty()) << Faults();
    app->mStageMgr->Shutdown();
}

// Madame Roux greets Wren as a stranger only the first time: talked to again after the
// conversation has ended, she answers with her other greeting, and her topics follow as before.
TEST_F(DemoSweep, TalkingToMadameRouxAgainPlaysHerOtherGreeting) {
    ASSERT_NO_FATAL_FAILURE(StartInTheStoreroom());
    App* app = GetApp();
    NounObject* her = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId("LANDLADY"));
    ASSERT_NE(her, nullptr);
    // The captions of a talk to her, each once, until her topics are offered.
    const auto talk = [&] {
        std::vector<std::string> said;
        Choose(her, VerbTable::GetId("TALK"));
        for (int i = 0; i < 1000 && !(VerbChooser::IsOpen() && VerbChooser::GetCurrent()->mbTopics);
             ++i) {
            Frame(*mEngine, 20);
            for (const auto& caption : GetCaptionMgr()->GetCaptions())
                if (std::find(said.begin(), said.end(), caption->mText) == said.end())
                    said.push_back(caption->mText);
        }
        EXPECT_TRUE(VerbChooser::IsOpen()) << "her topics are not offered";
        if (VerbChooser::IsOpen())
            VerbChooser::GetCurrent()->Notify(VerbTable::GetId("CANCEL"));
        Settle();
        return said;
    };
    EXPECT_EQ(talk(), (std::vector<std::string>{
                          "Good afternoon, Madame Roux. I did not hear you come down.",
                          "Good afternoon, my dear. These old stairs know my feet."}));
    EXPECT_EQ(talk(), std::vector<std::string>{"Back again? Ask me what you like."});
    EXPECT_EQ(talk(), std::vector<std::string>{"Back again? Ask me what you like."});
    app->mStageMgr->Shutdown();
}

// Her Talk cases walk Wren up to her first, and an action still walking may be replaced: the
// chooser going away after the click must not end the conversation over it. Her Talk action is
// kept by the conversation's chooser though it has no button there, so the click is sent as a
// button would send it.
TEST_F(DemoSweep, AVerbChosenInTheConversationThatWalksUpFirstIsNotCancelledAsTheChooserCloses) {
    ASSERT_NO_FATAL_FAILURE(StartInTheStoreroom());
    App* app = GetApp();
    const int talk = VerbTable::GetId("TALK");
    NounObject* her = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId("LANDLADY"));
    ASSERT_NE(her, nullptr);
    Click("talk to her", [&] { Choose(her, talk); });
    ASSERT_TRUE(VerbChooser::IsOpen());
    VerbChooser* chooser = VerbChooser::GetCurrent();
    const Answer answer = Click(
        "talk to her again", [&] { chooser->Notify(talk); }, false);
    EXPECT_TRUE(answer.spoke);
    EXPECT_TRUE(VerbChooser::IsOpen()) << "the topics are offered again";
    EXPECT_TRUE(mFaults.empty()) << Faults();
    app->mStageMgr->Shutdown();
}
