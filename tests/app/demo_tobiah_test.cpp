// Tobiah, the demo's second playable character, and the story's other additions on the way:
// the hand-over between Wren and him in the storeroom, a save keeping who plays, the letter's
// two pages in its close-up, and the quick save and load keys of a started game. Played through
// the demo's own archive.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/walk_world.h"
#include "app/anim/autoscript.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/close_up_layer.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/world/game/game_state.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/triggers.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/display/font.h"
#include "platform/os/message_queue.h"
#include "platform/os/native_path.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Heard {
    std::string text, font;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << '"' << h.text << "\" in " << h.font;
}

int Flag(const char* name) {
    int id = -1;
    EXPECT_TRUE(FlagTable::Lookup(name, id)) << name;
    return id;
}

int Item(const char* name) {
    int row = 0;
    EXPECT_TRUE(InvItemTable::Lookup(name, row)) << name;
    return row;
}

Actor* Ego() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData()->GetEgo()
                                            : nullptr;
}

int EgoNoun() {
    Actor* ego = Ego();
    return ego != nullptr ? ego->mNoun : 0;
}

} // namespace

class DemoTobiahRun : public DemoRoomRun {
protected:
    // Runs the noun's verb as a click would and plays it out; what was said on the way, each
    // caption once in the order it came up, with its font.
    std::vector<Heard> Act(GameEngine& game, const char* noun, const char* verb) {
        App* app = GetApp();
        NounObject* object = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId(noun));
        EXPECT_NE(object, nullptr) << noun;
        if (object == nullptr)
            return {};
        return Hear(game, [&] {
            EXPECT_TRUE(
                app->mActionMgr->ExecuteAction(object->GetNoun(), VerbTable::GetId(verb), object))
                << noun << " " << verb;
        });
    }

    // Starts something and plays it out, as Act does.
    std::vector<Heard> Hear(GameEngine& game, const std::function<void()>& start) {
        std::vector<Heard> heard;
        // The last action's captions go first; any still up (a load brings them back) are not
        // counted.
        for (int i = 0; i < 500 && !GetCaptionMgr()->GetCaptions().empty(); ++i)
            Frame(game, 20);
        std::vector<std::string> seen;
        for (const auto& caption : GetCaptionMgr()->GetCaptions())
            seen.push_back(caption->mText);
        App* app = GetApp();
        start();
        const auto busy = [&] {
            return app->mActionMgr->GetState() != ActionMgr::kIdle ||
                   app->mGenerics->GetWaiter().mAction != nullptr ||
                   !GetDialogueMgr()->GetLines().empty();
        };
        for (int i = 0; i < 2000 && (i < 2 || busy()); ++i) {
            Frame(game, 20);
            for (const auto& caption : GetCaptionMgr()->GetCaptions()) {
                if (std::find(seen.begin(), seen.end(), caption->mText) != seen.end())
                    continue;
                seen.push_back(caption->mText);
                heard.push_back(
                    {caption->mText, caption->mFont != nullptr ? caption->mFont->GetName() : ""});
            }
        }
        return heard;
    }
};

// In the storeroom Tobiah stands by the east wall with his own face and fidgets. Talking to him
// walks Wren over, they speak (each caption in its speaker's colour) and the play is his: he is
// the scene's ego, the one the stage manager names and the flag manager's Toby. Talking to
// Wren hands it back the same way.
TEST_F(DemoTobiahRun, TalkingToTobiahHandsThePlayToHimAndTalkingToWrenHandsItBack) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const int wren = NounTable::GetId("WREN"), tobiah = NounTable::GetId("TOBIAH");
    Actor* toby = app->mAnimator->FindActorByNoun(tobiah);
    ASSERT_NE(toby, nullptr) << "Tobiah is not in the storeroom";
    ASSERT_EQ(EgoNoun(), wren);
    // The afternoon is Tobiah's time block, but the room's description makes Wren the ego.
    EXPECT_EQ(app->mStageMgr->mEgo, wren);
    EXPECT_TRUE(toby->HasActiveFace());
    EXPECT_EQ(toby->GetFace()->GetMouthName(), "toby");
    AutoScript* idle = toby->GetFidgetMgr()->GetScript(ActorFidget::kKindIdle);
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(EqualNoCase(idle->mFileName, "toby_idle.gas")) << idle->mFileName;

    EXPECT_EQ(
        Act(*game, "TOBIAH", "TALK"),
        (std::vector<Heard>{
            {"Tobiah, you came down after all. Would you look round while I think?", "f_lime"},
            {"Gladly. Two pairs of eyes see more than one.", "f_cornflower"}}))
        << Boxes();
    // Wren walked over first: the talk's approach ends within its reach of the spot.
    Actor* her = app->mAnimator->FindActorByNoun(wren);
    ASSERT_NE(her, nullptr);
    const Position* spot = Scene::mpCurrentScene->GetSceneData()->FindPosition("toby_talk_spot");
    ASSERT_NE(spot, nullptr);
    const GVector3 at = her->GetWalkerPosition();
    const GVector3 to = spot->mPosition;
    EXPECT_LE(std::hypot(at.x - to.x, at.z - to.z), 36.5f);

    EXPECT_EQ(EgoNoun(), tobiah);
    EXPECT_EQ(app->mStageMgr->mEgo, tobiah);
    EXPECT_TRUE(app->mFlagMgr->IsEgoToby());
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(Flag("TobiahPlays")));

    EXPECT_EQ(Act(*game, "WREN", "TALK"),
              (std::vector<Heard>{{"I have seen enough. Over to you, Wren.", "f_cornflower"}}));
    EXPECT_EQ(EgoNoun(), wren);
    EXPECT_EQ(app->mStageMgr->mEgo, wren);
    EXPECT_TRUE(app->mFlagMgr->IsEgoWren());
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(Flag("TobiahPlays")));
    // The second time she asks him once, and he takes over again.
    EXPECT_EQ(Act(*game, "TOBIAH", "TALK"),
              (std::vector<Heard>{{"Your turn again, Tobiah.", "f_lime"}}));
    EXPECT_EQ(EgoNoun(), tobiah);
    app->mStageMgr->Shutdown();
}

// While Tobiah plays, every storeroom noun answers him with his own line, and none of Wren's
// story happens to him: no death screen, no item, no flag, and he stays in the storeroom.
TEST_F(DemoTobiahRun, WhileTobiahPlaysEveryStoreroomNounAnswersWithHisLineAndNothingMoves) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Act(*game, "TOBIAH", "TALK");
    ASSERT_EQ(EgoNoun(), NounTable::GetId("TOBIAH"));
    const int room = app->mStageMgr->GetLocation();
    const int score = app->mScoreMgr->GetScore();
    struct Case {
        const char* noun;
        const char* verb;
        const char* line;
    };
    const Case cases[] = {
        {"CRATE", "INSPECT", "It knocks, all right. But it is Wren's mystery; she should open it."},
        {"CRATE", "OPEN", "It knocks, all right. But it is Wren's mystery; she should open it."},
        {"SHELF", "INSPECT", "Dust, and an old hairpin. Wren will want to see that."},
        {"SHELF", "PICKUP", "Dust, and an old hairpin. Wren will want to see that."},
        {"LANDLADY", "TALK", "Good afternoon, Madame Roux. Do not mind me, I am only looking."},
        {"LANDLADY", "INSPECT", "Good afternoon, Madame Roux. Do not mind me, I am only looking."},
        {"WREN", "INSPECT", "Wren, frowning at that crate as if it owed her money."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noun) + " " + c.verb);
        EXPECT_EQ(Act(*game, c.noun, c.verb), (std::vector<Heard>{{c.line, "f_cornflower"}}));
        EXPECT_EQ(app->mStageMgr->GetLocation(), room);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene));
        EXPECT_EQ(EgoNoun(), NounTable::GetId("TOBIAH"));
    }
    EXPECT_EQ(app->mScoreMgr->GetScore(), score);
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(Flag("HairpinTaken")));
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(Flag("CratePicked")));
    app->mStageMgr->Shutdown();
}

// Who plays is part of the game: a save taken while Tobiah plays, in either form, loads with
// him as the ego everywhere the game asks (the scene, the walker's world, the stage manager and
// the flag manager), and the hand-back works after the load. A storeroom built again (the same
// place entered anew) is built with him as the ego too.
TEST_F(DemoTobiahRun, ASaveAndARebuiltRoomKeepTobiahAsTheOneWhoPlays) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const int wren = NounTable::GetId("WREN"), tobiah = NounTable::GetId("TOBIAH");
    Act(*game, "TOBIAH", "TALK");
    ASSERT_EQ(EgoNoun(), tobiah);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string file = mGame / (binary ? "toby.sav" : "toby.txt");
        ASSERT_TRUE(game->SaveGame(file, "Tobiah plays", binary, 0)) << Boxes();
        Act(*game, "WREN", "TALK");
        ASSERT_EQ(EgoNoun(), wren);
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        Frame(*game, 20);
        Actor* ego = Ego();
        ASSERT_NE(ego, nullptr);
        EXPECT_EQ(ego->mNoun, tobiah);
        EXPECT_TRUE(ego->GetWorld() != nullptr && ego->GetWorld()->IsEgo(*ego));
        Actor* her = app->mAnimator->FindActorByNoun(wren);
        ASSERT_NE(her, nullptr);
        EXPECT_FALSE(her->GetWorld() != nullptr && her->GetWorld()->IsEgo(*her));
        EXPECT_EQ(app->mStageMgr->mEgo, tobiah);
        EXPECT_TRUE(app->mFlagMgr->IsEgoToby());
        EXPECT_EQ(Act(*game, "WREN", "TALK"),
                  (std::vector<Heard>{{"I have seen enough. Over to you, Wren.", "f_cornflower"}}));
        EXPECT_EQ(EgoNoun(), wren);
        Act(*game, "TOBIAH", "TALK");
        ASSERT_EQ(EgoNoun(), tobiah);
    }

    app->mStageMgr->ReloadCurrent(GNotification());
    for (int i = 0; i < 200 && !HasStage(); ++i)
        Frame(*game, 20);
    SettleActions(*game);
    ASSERT_TRUE(HasStage());
    EXPECT_EQ(EgoNoun(), tobiah);
    EXPECT_EQ(app->mStageMgr->mEgo, tobiah);
    ASSERT_NE(app->mAnimator->FindActorByNoun(wren), nullptr) << "Wren waits in the room";
    app->mStageMgr->Shutdown();
}

// The letter is read page by page: reading it in the inventory opens its close-up on page 1;
// reading page 1 turns to page 2, whose close-up is on top and stays there once the action has
// ended although page 2 is never held; reading page 2 tells of the trapdoor
// to the laser room, where the story ends.
TEST_F(DemoTobiahRun, TheLettersCloseUpShowsPageOneThenPageTwoAndTheLastPageTellsOfTheTrapdoor) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    FlagMgr* flags = app->mFlagMgr;
    flags->SetInvStatus(Item("NOTE"), InvItemStatus_WrenHas, false);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    Frame(*game, 20);
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, true));
    ASSERT_NE(closeUp, nullptr);
    const auto page = [&]() -> std::string {
        if (!app->mLayerMgr->IsLayerOnTop(kLayerCloseUp) || closeUp->GetCloseUp() == nullptr)
            return "no close-up on top";
        return closeUp->GetCloseUp()->mName;
    };

    EXPECT_TRUE(Act(*game, "NOTE", "READ").empty());
    EXPECT_EQ(page(), "note6_alpha");
    EXPECT_EQ(closeUp->mItem, Item("NOTE"));

    EXPECT_EQ(Act(*game, "NOTE", "READ"),
              (std::vector<Heard>{{"Dear stranger, I lodged in this house for years, and kept one "
                                   "secret in it. It goes on overleaf.",
                                   "f_lime"}}));
    EXPECT_EQ(page(), "notep26_alpha");
    EXPECT_EQ(closeUp->mItem, Item("NOTE_PAGE2"));
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(Item("NOTE_PAGE2")));
    EXPECT_TRUE(flags->DoesEgoHaveInvItem(Item("NOTE")));
    EXPECT_TRUE(app->mLayerMgr->IsLayerInStack(kLayerInventory));
    for (int i = 0; i < 25; ++i)
        Frame(*game, 20);
    EXPECT_EQ(page(), "notep26_alpha") << "page 2 stays up after its action";

    const int score = app->mScoreMgr->GetScore();
    Act(*game, "NOTE_PAGE2", "READ");
    EXPECT_TRUE(flags->IsGameFlagSet(Flag("TrapdoorTold")))
        << "the last page tells of the trapdoor";
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFinished)) << "the laser room ends it";
    EXPECT_EQ(app->mScoreMgr->GetScore(), score + 2);
    app->mStageMgr->Shutdown();
}

// An item's close-up stays up once the action that opened it has ended, since Wren still holds
// the item; the lipstick used on the hairpin makes the pick, which takes the hairpin, and its
// close-up closes as that action ends.
TEST_F(DemoTobiahRun, AnItemsCloseUpStaysWhileSheHoldsItAndClosesWhenAnActionTakesIt) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    FlagMgr* flags = app->mFlagMgr;
    flags->SetInvStatus(Item("HAIRPIN"), InvItemStatus_WrenHas, false);
    flags->SetInvStatus(Item("LIPSTICK"), InvItemStatus_WrenHas, false);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    Frame(*game, 20);
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, true));
    ASSERT_NE(closeUp, nullptr);

    EXPECT_FALSE(Act(*game, "HAIRPIN", "INSPECT").empty());
    ASSERT_EQ(app->mActionMgr->GetState(), ActionMgr::kIdle);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerCloseUp)) << "closed while she holds it";
    EXPECT_EQ(closeUp->mItem, Item("HAIRPIN"));
    ASSERT_NE(closeUp->GetCloseUp(), nullptr);

    EXPECT_FALSE(Act(*game, "HAIRPIN", "LIPSTICK").empty());
    ASSERT_EQ(app->mActionMgr->GetState(), ActionMgr::kIdle);
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(Item("HAIRPIN")));
    EXPECT_TRUE(flags->DoesEgoHaveInvItem(Item("PICK")));
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerCloseUp)) << "open on an item she gave up";
    EXPECT_EQ(closeUp->GetCloseUp(), nullptr);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    app->mStageMgr->Shutdown();
}

// F5 and F6 reach a started game through the program's own key messages: F5 writes the quick
// save while the game is at rest over the game view, F6 brings it back. Over the title (no
// game yet), over the inventory and during an action F5 writes nothing.
TEST_F(DemoTobiahRun, F5SavesAStartedGameAtRestAndF6LoadsIt) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const std::filesystem::path quick = plat::NativePath(game->QuickSavePath());
    const auto press = [&](plat::WPARAM key) {
        plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, key, 0);
        plat::PostMessage(game->m_Window, plat::WM_KEYUP, key, 0);
        Frame(*game, 20);
        Frame(*game, 20);
    };
    constexpr plat::WPARAM kF5 = 0x74, kF6 = 0x75;

    // Not at rest and not over the game view: nothing is written.
    struct Case {
        const char* what;
        std::function<void()> enter, leave;
    };
    const Case refused[] = {
        {"the inventory on top", [&] { app->mLayerMgr->OpenLayer(kLayerInventory, 1); },
         [&] { app->mLayerMgr->CloseLayer(kLayerInventory); }},
        {"an action running", [&] { app->mGameState->PushState(kPlayingActionState); },
         [&] { app->mGameState->PopState(kPlayingActionState); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        c.enter();
        press(kF5);
        EXPECT_FALSE(std::filesystem::exists(quick));
        c.leave();
        for (int i = 0; i < 50 && !app->mGameState->IsIdle(); ++i)
            Frame(*game, 20);
    }

    ASSERT_TRUE(app->mGameState->IsIdle());
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene));
    press(kF5);
    ASSERT_TRUE(std::filesystem::exists(quick)) << Boxes();
    const int heard = Flag("HeardOfTheLock");
    app->mFlagMgr->SetGameFlagOn(heard);
    press(kF6);
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(heard)) << Boxes();
    EXPECT_TRUE(HasStage());
    int room = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", room));
    EXPECT_EQ(app->mStageMgr->GetLocation(), room);
    app->mStageMgr->Shutdown();
}

// Before a game is started, F5 on the title writes no save.
TEST_F(DemoTobiahRun, F5OnTheTitleWritesNoSave) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Frame(*game, 20);
    ASSERT_TRUE(GetApp()->mLayerMgr->IsLayerOnTop(kLayerTitle));
    plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, 0x74, 0);
    Frame(*game, 20);
    EXPECT_FALSE(std::filesystem::exists(plat::NativePath(game->QuickSavePath())));
}

// Tobiah comes down with his notebook, its pencil and his watch: while he plays, the inventory
// shows those three and nothing of Wren's, each with its own art in the grid and close up.
TEST_F(DemoTobiahRun, TobiahsInventoryShowsHisNotebookPencilAndWatchWithTheirOwnArt) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Act(*game, "TOBIAH", "TALK");
    ASSERT_EQ(EgoNoun(), NounTable::GetId("TOBIAH"));
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    auto* inventory =
        dynamic_cast<InventoryLayer*>(app->mLayerMgr->GetLayer(kLayerInventory, false));
    ASSERT_NE(inventory, nullptr);
    std::vector<std::string> plates;
    for (const Plate* plate : inventory->GetPlates())
        plates.push_back(plate->mName);
    EXPECT_EQ(plates, (std::vector<std::string>{"notebook9", "pencil9", "watch9"}));
    for (const char* item : {"NOTEBOOK", "PENCIL", "WATCH"}) {
        const std::string closeUp = inventory->GetCloseUpName(Item(item));
        EXPECT_NE(game->TryLoadSprite(closeUp.c_str(), 0), 0u) << closeUp;
    }
    app->mStageMgr->Shutdown();
}

// Offering a held item through the verb chooser gets an answer, whoever plays: from the person
// it is offered to, or from the player when a thing has no use for it; the fingerprint kit is
// offered as any item is, and a thing without a print to lift gets an answer too. Each answer
// is a line spoken by the one answering: its caption is up while the line plays and comes down
// a moment after, so the next same answer is seen anew. It changes nothing: the item stays held
// and the same character plays on.
TEST_F(DemoTobiahRun, OfferingAHeldItemGetsASpokenAnswerWhoseCaptionComesDownAfterIt) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const struct {
        const char* player;
        const char* item;
        const char* person; // or thing
        const char* speaker;
        Heard answer;
    } cases[] = {
        {"WREN", "CAMERA", "SHELF", "WREN", {"That is no use here.", "f_lime"}},
        {"WREN",
         "CAMERA",
         "LANDLADY",
         "LANDLADY",
         {"Keep your things, my dear. I have no use for them down here.", "f_lavender"}},
        {"WREN",
         "LIPSTICK",
         "TOBIAH",
         "TOBIAH",
         {"Hold on to that, Wren. My pockets are full enough.", "f_cornflower"}},
        {"WREN", "FINGERPRINT_KIT", "HATCH", "WREN", {"No prints worth lifting there.", "f_lime"}},
        {"WREN",
         "FINGERPRINT_KIT",
         "LANDLADY",
         "LANDLADY",
         {"Keep your things, my dear. I have no use for them down here.", "f_lavender"}},
        {"WREN",
         "FINGERPRINT_KIT",
         "TOBIAH",
         "TOBIAH",
         {"Hold on to that, Wren. My pockets are full enough.", "f_cornflower"}},
        {"TOBIAH", "PENCIL", "CRATE", "TOBIAH", {"That is no use here.", "f_cornflower"}},
        {"TOBIAH",
         "WATCH",
         "WREN",
         "WREN",
         {"Thank you, Tobiah, but keep it. I have my hands full with this crate.", "f_lime"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.player) + " offers " + c.item + " to " + c.person);
        if (EgoNoun() != NounTable::GetId(c.player))
            Act(*game, "TOBIAH", "TALK");
        ASSERT_EQ(EgoNoun(), NounTable::GetId(c.player));
        const int item = Item(c.item);
        ASSERT_TRUE(app->mFlagMgr->DoesEgoHaveInvItem(item));
        app->mFlagMgr->SetEgoActiveInvItem(item);
        // A remark of the room's own (the crate knocks now and then) takes no click meanwhile,
        // and the last answer's caption has gone.
        SettleActions(*game);
        for (int i = 0; i < 500 && !GetCaptionMgr()->GetCaptions().empty(); ++i)
            Frame(*game, 20);
        NounObject* person =
            app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId(c.person));
        ASSERT_NE(person, nullptr);
        VerbChooser::Open(person, GPoint(320, 240), false);
        ASSERT_TRUE(VerbChooser::IsOpen());
        // The item's button shows its art, so the player sees what is offered.
        const Button* button = VerbChooser::GetCurrent()->FindButton(GetInvItemVerb(item));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsEnabled());
        EXPECT_EQ(button->GetRect().right - button->GetRect().left, 36);
        VerbChooser::GetCurrent()->Notify(GetInvItemVerb(item));

        // Each caption as it came up, and who was saying a line then (0: no line played).
        std::vector<Heard> heard;
        std::vector<int> speakers;
        int lineEnded = -1, captionGone = -1;
        for (int ms = 0; ms < 40000 && captionGone < 0; ms += 20) {
            Frame(*game, 20);
            const auto& lines = GetDialogueMgr()->GetLines();
            const auto& captions = GetCaptionMgr()->GetCaptions();
            for (const auto& caption : captions) {
                const Heard h{caption->mText,
                              caption->mFont != nullptr ? caption->mFont->GetName() : ""};
                if (std::find(heard.begin(), heard.end(), h) != heard.end())
                    continue;
                heard.push_back(h);
                const Actor* speaker = lines.empty() ? nullptr : lines.front()->mActor;
                speakers.push_back(speaker != nullptr ? speaker->mNoun : 0);
            }
            if (!heard.empty() && lines.empty() && lineEnded < 0)
                lineEnded = ms;
            if (!heard.empty() && captions.empty())
                captionGone = ms;
        }
        EXPECT_EQ(heard, (std::vector<Heard>{c.answer})) << Boxes();
        EXPECT_EQ(speakers, std::vector<int>{NounTable::GetId(c.speaker)})
            << "the answer is a line its speaker says";
        ASSERT_GE(lineEnded, 0) << "the line never ended";
        ASSERT_GE(captionGone, 0) << "the caption never came down";
        EXPECT_GE(captionGone, lineEnded) << "the caption stays up while the line is said";
        EXPECT_LE(captionGone - lineEnded, 1500) << "the caption comes down once it is said";
        EXPECT_TRUE(app->mFlagMgr->DoesEgoHaveInvItem(item));
        EXPECT_EQ(EgoNoun(), NounTable::GetId(c.player));
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene));
    }
    app->mStageMgr->Shutdown();
}

// The pick is an item, not a way of handling the crate: the crate's chooser offers it only
// when Wren has it in hand, and then with its own art.
TEST_F(DemoTobiahRun, TheCratesChooserOffersThePickOnlyWhenItIsInHand) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const int pick = Item("PICK");
    NounObject* crate = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    const struct {
        const char* what;
        const char* inHand; // with the pick held; none: the pick is not held yet
        bool offered;
    } cases[] = {{"the pick not held", nullptr, false},
                 {"the pick held, the camera in hand", "CAMERA", false},
                 {"the pick in hand", "PICK", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inHand != nullptr) {
            app->mFlagMgr->SetInvStatus(pick, InvItemStatus_WrenHas, false);
            app->mFlagMgr->SetEgoActiveInvItem(Item(c.inHand));
        }
        VerbChooser::Open(crate, GPoint(320, 240), false);
        ASSERT_TRUE(VerbChooser::IsOpen());
        const Button* button = VerbChooser::GetCurrent()->FindButton(GetInvItemVerb(pick));
        EXPECT_EQ(button != nullptr, c.offered);
        if (button != nullptr) {
            EXPECT_EQ(button->GetRect().right - button->GetRect().left, 36);
        }
        VerbChooser::Close();
        Frame(*game, 20);
    }
    app->mStageMgr->Shutdown();
}

// Every item the story hands out has its own art in the three sizes: the inventory's grid, the
// right-click bar's button and the close-up. None falls back to the "undefined" card, and the
// bar opened with the item in hand shows that item's button.
TEST_F(DemoTobiahRun, EveryItemOfTheStoryHasItsOwnArtInTheGridOnTheBarAndCloseUp) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    auto* inventory =
        dynamic_cast<InventoryLayer*>(app->mLayerMgr->GetLayer(kLayerInventory, true));
    ASSERT_NE(inventory, nullptr);
    for (const char* name :
         {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "HAIRPIN", "PICK", "NOTE", "NOTEBOOK", "PENCIL",
          "WATCH", "CRATE_PRINT", "MAGAZINE_PRINT", "LABELLED_PRINT"}) {
        SCOPED_TRACE(name);
        const int item = Item(name);
        const std::string base = inventory->GetItemBaseName(item);
        EXPECT_NE(base, "undefined");
        for (const std::string& sprite :
             {base + "9", inventory->GetItemIconName(item), inventory->GetCloseUpName(item)})
            EXPECT_NE(game->TryLoadSprite(sprite.c_str(), 0), 0u) << sprite;

        app->mFlagMgr->SetInvStatus(item, InvItemStatus_WrenHas, false);
        app->mFlagMgr->SetEgoActiveInvItem(item);
        RCBarPopper* popper = RCBarPopper::Get();
        ASSERT_NE(popper, nullptr);
        popper->OnRightClick(GPoint(320, 200), 0);
        Frame(*game, 20);
        ASSERT_NE(popper->GetRCBar(), nullptr);
        const Button& button = popper->GetRCBar()->mCurrInvBtn;
        EXPECT_TRUE(button.IsVisible());
        EXPECT_EQ(button.mUpSprite,
                  game->TryLoadSprite(inventory->GetItemIconName(item).c_str(), 0));
        popper->CloseBar();
    }
    app->mStageMgr->Shutdown();
}

// Looking at an item in the inventory says what it is, in the voice of the one who holds it,
// while its close-up shows; the close-up stays up after the line.
TEST_F(DemoTobiahRun, LookingAtAnItemInTheInventorySaysItsLineOverItsCloseUp) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    app->mFlagMgr->SetInvStatus(Item("PICK"), InvItemStatus_WrenHas, false);
    app->mFlagMgr->SetInvStatus(Item("LABELLED_PRINT"), InvItemStatus_WrenHas, false);
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, true));
    ASSERT_NE(closeUp, nullptr);
    const struct {
        const char* player;
        const char* item;
        Heard line;
        const char* picture;
    } cases[] = {
        {"WREN",
         "CAMERA",
         {"My old camera. Three shots left on the roll.", "f_lime"},
         "camera6_alpha"},
        {"WREN",
         "LIPSTICK",
         {"Crimson, and worn nearly down to the tube.", "f_lime"},
         "lipstick6_alpha"},
        {"WREN",
         "PICK",
         {"A hairpin with a waxy tip. It will not slip in a lock.", "f_lime"},
         "pick6_alpha"},
        {"WREN",
         "LABELLED_PRINT",
         {"Madame Roux's print, with her name on its label.", "f_lime"},
         "printlbl6_alpha"},
        {"TOBIAH",
         "WATCH",
         {"My father's pocket watch. It still keeps good time.", "f_cornflower"},
         "watch6_alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        if (EgoNoun() != NounTable::GetId(c.player))
            Act(*game, "TOBIAH", "TALK");
        ASSERT_EQ(EgoNoun(), NounTable::GetId(c.player));
        ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
        Frame(*game, 20);
        SettleActions(*game);
        EXPECT_EQ(Act(*game, c.item, "INSPECT"), (std::vector<Heard>{c.line})) << Boxes();
        ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerCloseUp));
        ASSERT_NE(closeUp->GetCloseUp(), nullptr);
        EXPECT_EQ(closeUp->GetCloseUp()->mName, c.picture);
        app->mLayerMgr->PopToLayer(kLayerScene);
        Frame(*game, 20);
    }
    app->mStageMgr->Shutdown();
}
