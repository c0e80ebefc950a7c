// The story's mini-game, played through the demo's own archive: the letter tells of the
// storeroom's trapdoor, the trapdoor leads down to the laser room, and the star its beams draw
// ends the story. The magazine on the storeroom's shelf answers the player and gives the
// fingerprint kit a print whose owner can be settled. The pick is made in the inventory, where
// the captions go on over the faded room.
#include "app/actions/noun_list.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/anim/anim_record.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/world/demo/laser_scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"
#include "engine/render/anim_ops.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

int Row(const char* item) {
    int row = 0;
    EXPECT_TRUE(InvItemTable::Lookup(item, row)) << item;
    return row;
}

int Flag(const char* name) {
    int flag = 0;
    EXPECT_TRUE(FlagTable::Lookup(name, flag)) << name;
    return flag;
}

class DemoLaserStory : public DemoRoomRun {
protected:
    // The demo with captions on, in the storeroom in the afternoon; false when it never came.
    bool StartInTheStoreroom(const char* commandLine = "-window") {
        game = DemoRoomRun::StartInTheStoreroom(commandLine);
        app = GetApp();
        return game != nullptr;
    }

    // Frames until the action and what its script waits on are over; the captions shown
    // meanwhile, each once, in order.
    std::vector<std::string> Settle() {
        // A caption still on screen from before is not this action's.
        std::vector<std::string> before;
        for (const auto& caption : GetCaptionMgr()->GetCaptions())
            before.push_back(caption->mText);
        std::vector<std::string> seen;
        for (int i = 0; i < 2000; ++i) {
            for (const auto& caption : GetCaptionMgr()->GetCaptions())
                if (std::find(seen.begin(), seen.end(), caption->mText) == seen.end() &&
                    std::find(before.begin(), before.end(), caption->mText) == before.end())
                    seen.push_back(caption->mText);
            if (app->mActionMgr->GetState() == ActionMgr::kIdle &&
                app->mGenerics->GetWaiter().mAction == nullptr)
                break;
            Frame(*game, 20);
        }
        return seen;
    }

    // The captions shown over that much game time, each once, in order.
    std::vector<std::string> Watch(int ms) {
        std::vector<std::string> seen;
        for (int t = 0; t < ms; t += 20) {
            for (const auto& caption : GetCaptionMgr()->GetCaptions())
                if (std::find(seen.begin(), seen.end(), caption->mText) == seen.end())
                    seen.push_back(caption->mText);
            Frame(*game, 20);
        }
        return seen;
    }

    // What a click with the verb on the noun shows: the captions of its answer.
    std::vector<std::string> Act(const char* noun, const char* verb) {
        NounObject* object = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId(noun));
        EXPECT_NE(object, nullptr) << noun << " is not here";
        if (object == nullptr)
            return {};
        EXPECT_TRUE(
            app->mActionMgr->ExecuteAction(object->GetNoun(), VerbTable::GetId(verb), object))
            << noun << " " << verb;
        return Settle();
    }

    // Frames until the location of that code has its stage; the laser room's scene, if it is.
    bool ArriveAt(const char* code) {
        int location = 0;
        if (!FindLocationByCode(code, location))
            return false;
        for (int i = 0; i < 1500 && (app->mStageMgr->GetLocation() != location || !HasStage() ||
                                     Scene::mpCurrentScene == nullptr);
             ++i)
            Frame(*game, 20);
        Settle();
        return app->mStageMgr->GetLocation() == location && Scene::mpCurrentScene != nullptr;
    }

    LaserScene* Lasers() { return dynamic_cast<LaserScene*>(Scene::mpCurrentScene); }

    // The letter from the crate, read in the open inventory page by page: what its last page
    // says.
    std::vector<std::string> ReadTheLetter() {
        app->mGenerics->EgoTakeInvItem("NOTE");
        EXPECT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
        Frame(*game, 20);
        Act("NOTE", "READ");
        Act("NOTE", "READ");
        std::vector<std::string> said = Act("NOTE_PAGE2", "READ");
        // Page 2's close-up stays up after its action; the player closes it, then the inventory.
        if (app->mLayerMgr->IsLayerInStack(kLayerCloseUp))
            app->mLayerMgr->CloseLayer(kLayerCloseUp);
        if (app->mLayerMgr->IsLayerInStack(kLayerInventory))
            app->mLayerMgr->CloseLayer(kLayerInventory);
        Frame(*game, 20);
        return said;
    }

    // Straight from where Wren stands into the laser room: frames until it is the current scene.
    bool OpenTheLaserRoom() {
        int room = 0;
        if (!FindLocationByCode("lzr", room))
            return false;
        app->mStageMgr->SetLocationTime(room, app->mStageMgr->GetTimeBlock(), false,
                                        GNotification());
        for (int i = 0; i < 1500 && Lasers() == nullptr; ++i)
            Frame(*game, 20);
        return Lasers() != nullptr;
    }

    // What the laser room's switch shows and plays, a frame every 20 ms: the room's animations
    // (each once, in the order they start, with the frame count it was loaded with), the
    // switch's sounds heard, and a letter a frame for the five lenses ('L' all lit, 'D' all
    // dark, '?' some) and the five beams ('B' all shown, '-' none, '?' some), a run of frames
    // with the same letter written once.
    struct Switching {
        std::vector<std::string> animations;
        std::vector<int> frameCounts;
        std::set<std::string> heard;
        std::string lenses, beams;
    };
    Switching WatchTheSwitch(int ms) {
        Switching seen;
        const auto note = [](std::string& runs, int on, char all, char none) {
            const char letter = on == LaserScene::kHeadCount ? all : on == 0 ? none : '?';
            if (runs.empty() || runs.back() != letter)
                runs += letter;
        };
        for (int t = 0; t < ms; t += 20) {
            Frame(*game, 20);
            const LaserScene* lasers = Lasers();
            if (lasers == nullptr)
                continue;
            int lit = 0, shown = 0;
            for (int h = 0; h < LaserScene::kHeadCount; ++h) {
                const LaserHead& head = lasers->GetHead(h);
                lit += render::IsGroupVisible(*game, head.model, 0, 1) ? 1 : 0;
                shown += render::IsModelVisible(*game, head.beam) &&
                                 render::IsGroupVisible(*game, head.beam, 0, 0)
                             ? 1
                             : 0;
            }
            note(seen.lenses, lit, 'L', 'D');
            note(seen.beams, shown, 'B', '-');
            for (const auto& record : app->mAnimator->GetRecords()) {
                const render::GAnimation* animation = render::GetAnimation(*game, record->mHandle);
                if (animation == nullptr || !StrEqualNoCase(animation->GetName(), "cs2lasers", 9))
                    continue;
                if (std::none_of(seen.animations.begin(), seen.animations.end(),
                                 [&](const std::string& name) {
                                     return EqualNoCase(name, animation->GetName());
                                 })) {
                    seen.animations.push_back(animation->GetName());
                    seen.frameCounts.push_back(animation->m_NumFrames);
                }
            }
            for (const char* sound : {"lasers_off.wav", "lasers_strike.wav", "lasers_on.wav"})
                if (game->m_SoundMgr->FindSoundByName(sound) != 0)
                    seen.heard.insert(sound);
        }
        return seen;
    }

    void Switch() { Scene::mpCurrentScene->CallSceneFunction("toggleLasers", GNotification()); }

    // The screen's pixels in the rectangle, row after row.
    std::vector<std::uint32_t> Pixels(const GRect& rect) {
        std::vector<std::uint32_t> pixels;
        const std::uint32_t screen = GetDisplayState().mScreenSprite;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                pixels.push_back(game->GetSpritePixel(screen, x, y));
        return pixels;
    }

    GameEngine* game = nullptr;
    App* app = nullptr;
};

} // namespace

// Before the letter the trapdoor only answers; the letter tells of it (a line from Wren, its
// points, and no finished screen any more); then the trapdoor takes Wren down to the laser room,
// where the beams test her own figure, and pushing each head once turns the five into the star:
// Wren remarks on it, the star scores and the finished screen shows.
TEST_F(DemoLaserStory, TheLetterOpensTheTrapdoorToTheLaserRoomWhoseStarEndsTheStory) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    FlagMgr* flags = app->mFlagMgr;
    EXPECT_EQ(Act("HATCH", "INSPECT"),
              std::vector<std::string>{"A trapdoor in the floor. Its ring is rusted stiff."});
    EXPECT_EQ(Act("HATCH", "OPEN"),
              std::vector<std::string>{"It will not move, and I have no reason to force it."});
    int storeroom = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", storeroom));
    EXPECT_EQ(app->mStageMgr->GetLocation(), storeroom) << "the trapdoor is shut before the letter";

    const std::vector<std::string> letter = ReadTheLetter();
    EXPECT_NE(std::find(letter.begin(), letter.end(),
                        "There is more on the back: a trapdoor by the corner, and below it five "
                        "lamps to turn into a star."),
              letter.end());
    EXPECT_TRUE(flags->IsGameFlagSet(Flag("TrapdoorTold")));
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFinished)) << "the letter no longer ends it";
    EXPECT_EQ(app->mScoreMgr->GetScore(), 2);

    EXPECT_EQ(Act("HATCH", "INSPECT"),
              std::vector<std::string>{"The trapdoor the letter spoke of."});
    Act("HATCH", "OPEN");
    ASSERT_TRUE(ArriveAt("lzr")) << Boxes();
    LaserScene* lasers = Lasers();
    ASSERT_NE(lasers, nullptr) << "the laser room is a scene of its own type";
    EXPECT_TRUE(lasers->lasersOn) << "entering switches the beams on";

    // The beams' last model is Wren's figure where she stands, not a copy of it elsewhere.
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    ASSERT_NE(wren->mHandle, 0u);
    EXPECT_EQ(lasers->hitmodels[LaserScene::kHeadCount], wren->mHandle);
    EXPECT_TRUE(ABeamAcrossMeets(*game, *wren, wren->GetWalkerPosition()))
        << "a beam across Wren's place meets her figure";

    const char* heads[] = {"LASER_HEAD_1", "LASER_HEAD_2", "LASER_HEAD_3", "LASER_HEAD_4",
                           "LASER_HEAD_5"};
    std::vector<std::string> last;
    for (const char* head : heads) {
        EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFinished)) << "before " << head;
        last = Act(head, "PUSH");
    }
    for (int h = 0; h < LaserScene::kHeadCount; ++h)
        EXPECT_EQ(lasers->GetHead(h).turn, 3) << "head " << h + 1;
    EXPECT_TRUE(flags->IsGameFlagSet(Flag("LasersStar")));
    EXPECT_EQ(last,
              std::vector<std::string>{"The beams draw a star! Something clicks behind the wall."});
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerFinished)) << Boxes();
    EXPECT_EQ(app->mScoreMgr->GetScore(), 7);
    EXPECT_EQ(app->mScoreMgr->GetMaxScore(), 23);
    app->mStageMgr->Shutdown();
}

// The puzzle can be left half done: the ladder takes Wren back up to the storeroom, and down
// the trapdoor again every head points where she left it, the star not yet drawn.
TEST_F(DemoLaserStory, TheLadderLeadsBackUpAndTheHeadsWaitAsTheyWereLeft) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    ReadTheLetter();
    Act("HATCH", "OPEN");
    ASSERT_TRUE(ArriveAt("lzr")) << Boxes();
    Act("LASER_HEAD_2", "PUSH");
    Act("LASER_HEAD_4", "INSPECT");
    ASSERT_NE(Lasers(), nullptr);
    const int turns[LaserScene::kHeadCount] = {2, 3, 2, 1, 2};
    for (int h = 0; h < LaserScene::kHeadCount; ++h)
        ASSERT_EQ(Lasers()->GetHead(h).turn, turns[h]) << "head " << h + 1;

    Act("LADDER", "CLIMB");
    ASSERT_TRUE(ArriveAt("dmo")) << Boxes();
    EXPECT_EQ(Lasers(), nullptr);
    Act("HATCH", "OPEN");
    ASSERT_TRUE(ArriveAt("lzr")) << Boxes();
    ASSERT_NE(Lasers(), nullptr);
    for (int h = 0; h < LaserScene::kHeadCount; ++h)
        EXPECT_EQ(Lasers()->GetHead(h).turn, turns[h]) << "head " << h + 1;
    EXPECT_FALSE(app->mFlagMgr->IsGameFlagSet(Flag("LasersStar")));
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFinished));
    app->mStageMgr->Shutdown();
}

// Turning a head, Wren's figure twists the way the head goes and back: the animation the room
// names for the turn is the demo's own (its 29 frames, on her figure), runs frame by frame to
// its last, as long as the head's wait and swing (the room ends the swing where the twist ends,
// so a shorter twist would jump the head to its place), turns her a good way round at its
// middle and leaves her facing as before.
TEST_F(DemoLaserStory, WrenTwistsWithEachHeadSheTurnsAndEndsFacingAsBefore) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    int room = 0;
    ASSERT_TRUE(FindLocationByCode("lzr", room));
    app->mStageMgr->SetLocationTime(room, app->mStageMgr->GetTimeBlock(), false, GNotification());
    ASSERT_TRUE(ArriveAt("lzr")) << Boxes();
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    // Which way her face looks from her hip, about the vertical (the first vertex of her nose
    // and of her body, where the room has drawn them).
    const auto facing = [&] {
        GVector3 hip, nose;
        EXPECT_TRUE(render::GetMeshVertices(*game, wren->mHandle, 0, 0, &hip, 0, 1, true));
        EXPECT_TRUE(render::GetMeshVertices(*game, wren->mHandle, 0, 1, &nose, 0, 1, true));
        return std::atan2(nose.x - hip.x, nose.z - hip.z);
    };
    const struct {
        const char* head;
        const char* verb;
        const char* animation;
        float sign; // a left turn twists her the way angles grow
    } turns[] = {
        {"LASER_HEAD_1", "PUSH", "WreCs2TrnHeadL3", 1.0f},
        {"LASER_HEAD_3", "INSPECT", "WreCs2TrnHeadR1", -1.0f},
        {"LASER_HEAD_1", "PUSH", "WreCs2TrnHeadL4", 1.0f},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.animation);
        NounObject* object =
            app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId(turn.head));
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(
            app->mActionMgr->ExecuteAction(object->GetNoun(), VerbTable::GetId(turn.verb), object));
        std::string played;
        int frames = 0, lastFrame = -1, advances = 0, playingMs = 0;
        float before = 0.0f, most = 0.0f;
        for (int i = 0; i < 2000 && app->mActionMgr->GetState() != ActionMgr::kIdle; ++i) {
            Frame(*game, 20);
            for (const auto& record : app->mAnimator->GetRecords()) {
                const render::GAnimation* animation = render::GetAnimation(*game, record->mHandle);
                if (animation == nullptr ||
                    !StrEqualNoCase(animation->GetName(), "WreCs2TrnHead", 13))
                    continue;
                if (played.empty()) {
                    before = facing();
                    lastFrame = animation->m_CurFrame;
                }
                played = animation->GetName();
                playingMs += 20;
                frames = animation->m_NumFrames;
                advances += animation->m_CurFrame > lastFrame ? 1 : 0;
                lastFrame = animation->m_CurFrame;
                const float twist = std::remainder(facing() - before, LaserScene::kTwoPi);
                if (std::fabs(twist) > std::fabs(most))
                    most = twist;
            }
        }
        EXPECT_TRUE(EqualNoCase(played, turn.animation)) << played;
        EXPECT_EQ(frames, 29) << "no animation of that name was loaded";
        EXPECT_GE(playingMs, LaserScene::kTurnDelay + LaserScene::kRotationTime)
            << "the head's swing was cut short";
        EXPECT_GE(advances, 15) << "its frames did not run";
        EXPECT_GT(most * turn.sign, 0.4f) << "she never turned the head's way";
        EXPECT_NEAR(std::remainder(facing() - before, LaserScene::kTwoPi), 0.0f, 0.01f)
            << "she does not face the head again";
    }
    app->mStageMgr->Shutdown();
}

// A head's turn through the room's own case script, which waits on the room: the script goes on
// once both the head's swing and Wren's twist are over, whichever ends last. Her own twist
// outlasts the swing: the head comes to rest first and the action waits for the twist. A twist
// shorter than the swing (a player's own file for the right turn to place 1) ends the swing with
// it: the head jumps to its place as the twist ends, and the action goes on.
TEST_F(DemoLaserStory, ATurnsScriptGoesOnOnceTheHeadsSwingAndWrensTwistAreBothOver) {
    TempDir mods;
    mods.Write("WreCs2TrnHeadR1.anm", "[HEADER]\n12\n[ACTIONS]\n1\n0,Wre_turn_right\n");
    ASSERT_TRUE(StartInTheStoreroom(("-window -path " + mods.Path()).c_str())) << Boxes();
    ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
    Settle();
    // The frames (of 20 ms from the action's start) at which each was last seen going on.
    struct Watched {
        int swing = -1, twist = -1, action = -1;
        float heading = 0.0f, target = 0.0f; // the swung head's, as the twist ended
    };
    const auto turn = [&](const char* head, const char* verb) {
        Watched seen;
        NounObject* object = app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId(head));
        EXPECT_NE(object, nullptr) << head;
        if (object == nullptr ||
            !app->mActionMgr->ExecuteAction(object->GetNoun(), VerbTable::GetId(verb), object))
            return seen;
        for (int frame = 0; frame < 2000 && app->mActionMgr->GetState() != ActionMgr::kIdle;
             ++frame) {
            seen.action = frame;
            if (Lasers()->currHead >= 0)
                seen.swing = frame;
            const bool twisting =
                std::any_of(app->mAnimator->GetRecords().begin(),
                            app->mAnimator->GetRecords().end(), [&](const auto& record) {
                                const render::GAnimation* animation =
                                    render::GetAnimation(*game, record->mHandle);
                                return animation != nullptr &&
                                       StrEqualNoCase(animation->GetName(), "WreCs2TrnHead", 13);
                            });
            if (twisting) {
                seen.twist = frame;
            } else if (seen.twist == frame - 1) {
                seen.heading = Lasers()->currHeading;
                seen.target = Lasers()->tgtHeading;
            }
            Frame(*game, 20);
        }
        return seen;
    };
    constexpr int kSwingFrames =
        static_cast<int>((LaserScene::kTurnDelay + LaserScene::kRotationTime) / 20.0f);
    const Watched own = turn("LASER_HEAD_1", "PUSH");
    ASSERT_GE(own.swing, 0) << "the head never swung";
    EXPECT_GT(own.twist, own.swing) << "her twist did not outlast the swing";
    EXPECT_GE(own.swing, kSwingFrames - 2) << "the swing was cut short";
    EXPECT_GE(own.action, own.twist) << "the script went on before the twist ended";
    EXPECT_LE(own.action, own.twist + 3) << "the script did not go on with the twist's end";
    EXPECT_EQ(Lasers()->GetHead(0).turn, 3);

    const Watched shortTwist = turn("LASER_HEAD_3", "INSPECT");
    ASSERT_GE(shortTwist.twist, 0) << "no twist played";
    EXPECT_LT(shortTwist.twist, kSwingFrames - 10) << "the short twist was not short";
    EXPECT_GT(shortTwist.twist, LaserScene::kTurnDelay / 20) << "it ended before the swing began";
    EXPECT_EQ(shortTwist.swing, shortTwist.twist) << "the swing did not end with the twist";
    EXPECT_FLOAT_EQ(shortTwist.heading, shortTwist.target) << "the head is not in its place";
    EXPECT_GE(shortTwist.action, shortTwist.twist);
    EXPECT_LE(shortTwist.action, shortTwist.twist + 3)
        << "the script did not go on with the twist's end";
    EXPECT_EQ(Lasers()->GetHead(2).turn, 1);
    app->mStageMgr->Shutdown();
}

// The magazine on the shelf answers each usual verb; the fingerprint kit opens on it, and what
// its card says of the lifted print depends on whether the magazine's label has named the owner:
// unread, Wren asks whose print it is; read, the card gives the print and its points.
TEST_F(DemoLaserStory, TheMagazineAnswersAndItsLabelSettlesWhosePrintTheKitLifts) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    const struct {
        const char* verb;
        const char* said;
    } answers[] = {
        {"INSPECT", "A crossword magazine, half finished."},
        {"PICKUP", "It is not mine. I will leave it where it lies."},
    };
    for (const auto& answer : answers)
        EXPECT_EQ(Act("MAGAZINE", answer.verb), std::vector<std::string>{answer.said})
            << answer.verb;

    const struct {
        bool labelRead;
        const char* said;
        bool givesPrint;
        int score;
    } cards[] = {
        {false, "Whose print is this? Someone here will know.", false, 0},
        {true, "The label says Madame Roux. The prints on it will be hers.", true, 2},
    };
    for (const auto& card : cards) {
        std::vector<std::string> said;
        if (card.labelRead)
            said = Act("MAGAZINE", "READ");
        Act("MAGAZINE", "FINGERPRINT_KIT");
        ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerFingerprint)) << Boxes();
        auto* kit =
            dynamic_cast<FingerprintLayer*>(app->mLayerMgr->GetLayer(kLayerFingerprint, false));
        ASSERT_NE(kit, nullptr);
        kit->SetPrintState(FingerprintLayer::kTapeWithPrint);
        kit->ApplyToCard();
        for (const std::string& line : Watch(4000))
            said.push_back(line);
        EXPECT_NE(std::find(said.begin(), said.end(), card.said), said.end())
            << "label read: " << card.labelRead;
        EXPECT_EQ(app->mFlagMgr->DoesEgoHaveInvItem(Row("MAGAZINE_PRINT")), card.givesPrint);
        EXPECT_EQ(app->mScoreMgr->GetScore(), card.score);
        kit->Notify(FingerprintLayer::kCloseCode);
        Frame(*game, 20);
        EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFingerprint));
    }
    app->mStageMgr->Shutdown();
}

// With the fingerprint kit in hand, the magazine's chooser offers the kit with its own art, and
// choosing it opens the kit on the magazine; with anything else in hand the kit is not offered.
TEST_F(DemoLaserStory, TheKitIsOfferedOnTheMagazineWithItsArtOnlyWhenInHand) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    NounObject* magazine =
        app->mActionMgr->GetCurrentNouns()->GetObject(NounTable::GetId("MAGAZINE"));
    ASSERT_NE(magazine, nullptr);
    const int kit = Row("FINGERPRINT_KIT");
    const struct {
        const char* inHand;
        bool offered;
    } cases[] = {{"CAMERA", false}, {"FINGERPRINT_KIT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inHand);
        app->mFlagMgr->SetEgoActiveInvItem(Row(c.inHand));
        VerbChooser::Open(magazine, GPoint(320, 240), false);
        ASSERT_TRUE(VerbChooser::IsOpen());
        const Button* button = VerbChooser::GetCurrent()->FindButton(GetInvItemVerb(kit));
        ASSERT_EQ(button != nullptr, c.offered);
        if (!c.offered) {
            VerbChooser::Close();
            Frame(*game, 20);
            continue;
        }
        EXPECT_TRUE(button->IsVisible());
        EXPECT_EQ(button->GetRect().right - button->GetRect().left, 36);
        VerbChooser::GetCurrent()->Notify(GetInvItemVerb(kit));
        Settle();
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerFingerprint)) << Boxes();
    }
    app->mStageMgr->Shutdown();
}

// The story ends when the beams draw the star: Wren remarks on it, the narrator tells the final
// score in the narrator's colour, and only then the finished screen shows. The score told is the
// one the game kept: the story's own points and two more for each print the kit lifted.
TEST_F(DemoLaserStory, TheStarsEndTellsTheFinalScoreBeforeTheFinishedScreen) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    const char* story[] = {"e_212p_dmo_talk_clerk", "e_202p_dmo_solve_lock",
                           "e_202p_dmo_open_crate", "e_202p_dmo_read_letter"};
    const char* prints[] = {"e_110a_cse_take_rope", "e_110a_dmo_find_keyhole"};
    const struct {
        int lifted;
        int score;
        const char* told;
    } ends[] = {
        {0, 19, "Final score: 19 of 23."},
        {1, 21, "Final score: 21 of 23."},
        {2, 23, "Final score: 23 of 23. Every print lifted!"},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.score);
        app->mScoreMgr->Reset(true);
        for (const char* event : story)
            ASSERT_TRUE(app->mScoreMgr->AwardByName(event)) << event;
        for (int i = 0; i < end.lifted; ++i)
            ASSERT_TRUE(app->mScoreMgr->AwardByName(prints[i])) << prints[i];
        ASSERT_TRUE(app->mActionMgr->ExecuteCallVexil("lzr", "StarDrawn$", false, nullptr));
        // Everything said until the finished screen comes up, each once, with its font.
        std::vector<std::string> said, fonts;
        for (int i = 0; i < 2000 && !app->mLayerMgr->IsLayerOnTop(kLayerFinished); ++i) {
            Frame(*game, 20);
            for (const auto& caption : GetCaptionMgr()->GetCaptions())
                if (std::find(said.begin(), said.end(), caption->mText) == said.end()) {
                    said.push_back(caption->mText);
                    fonts.push_back(caption->mFont != nullptr ? caption->mFont->GetName() : "");
                }
        }
        EXPECT_EQ(said, (std::vector<std::string>{
                            "The beams draw a star! Something clicks behind the wall.", end.told}));
        EXPECT_EQ(fonts, (std::vector<std::string>{"f_lime", "f_ivory"}));
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerFinished)) << Boxes();
        EXPECT_EQ(app->mScoreMgr->GetScore(), end.score);
        app->mLayerMgr->CloseLayer(kLayerFinished);
        Settle();
        for (int i = 0; i < 200 && !GetCaptionMgr()->GetCaptions().empty(); ++i)
            Frame(*game, 20);
    }
    app->mStageMgr->Shutdown();
}

// Wren's line on taking the hairpin has ended, but its caption stays a second more; the player
// opens the inventory at once. The faded room behind the inventory is a picture of the screen
// as it opened: the caption left there would outlast its timeout and lie under the caption of
// the pick the player makes next, the two unreadable. The caption's band shows the same
// pixels as when the inventory opens with no caption, once the caption has gone and again
// once the pick's caption has gone; while the pick's line is spoken, its caption is the only
// one, and the band shows it as it shows over an inventory that opened with no caption.
TEST_F(DemoLaserStory, ACaptionShownAsTheInventoryOpensLeavesNoTraceUnderThePicksCaption) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    app->mFlagMgr->SetGameFlagOn(Flag("HeardOfTheLock"));
    const std::string tookPin = "The old tenant's hairpin. Madame Roux will not mind.";
    const std::string madePick = "A dab of lipstick on the bent pin, and it holds like a pick.";
    EXPECT_EQ(Act("SHELF", "PICKUP"), std::vector<std::string>{tookPin});
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_EQ(captions->GetCaptions().size(), 1u) << "the caption outlives its line";
    const GRect band = captions->GetCaptions().front()->GetRect();
    ASSERT_TRUE(band.IsValid());

    const auto openTheInventory = [&] {
        EXPECT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
        Frame(*game, 20);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    };
    // Frames until no caption is shown, and one more drawn without it.
    const auto captionsGone = [&] {
        for (int i = 0; i < 500 && !captions->GetCaptions().empty(); ++i)
            Frame(*game, 20);
        EXPECT_TRUE(captions->GetCaptions().empty());
        Frame(*game, 20);
        return Pixels(band);
    };
    openTheInventory();
    const std::vector<std::uint32_t> afterThePin = captionsGone();

    const std::vector<std::string> said = Act("HAIRPIN", "LIPSTICK");
    EXPECT_EQ(said, std::vector<std::string>{madePick});
    EXPECT_TRUE(app->mFlagMgr->DoesEgoHaveInvItem(Row("PICK")));
    ASSERT_EQ(captions->GetCaptions().size(), 1u);
    EXPECT_EQ(captions->GetCaptions().front()->GetRect(), band);
    const std::vector<std::uint32_t> whileThePick = Pixels(band);
    const std::vector<std::uint32_t> afterThePick = captionsGone();

    app->mLayerMgr->CloseLayer(kLayerInventory);
    Frame(*game, 20);
    openTheInventory();
    Frame(*game, 20);
    const std::vector<std::uint32_t> clean = Pixels(band);
    // The pick's caption alone, over the inventory that opened with none.
    captions->AddCaptionForNoun(madePick, NounTable::GetId("WREN"));
    Frame(*game, 20);
    const std::vector<std::uint32_t> thePickAlone = Pixels(band);
    captions->ClearCaptions();
    EXPECT_TRUE(afterThePin == clean) << "the hairpin's caption is left behind the inventory";
    EXPECT_TRUE(whileThePick == thePickAlone) << "the pick's caption is drawn over another";
    EXPECT_TRUE(afterThePick == clean) << "a caption is left behind the inventory";
    app->mStageMgr->Shutdown();
}

// The laser room opens dark and its entering script switches the beams on at once: the room
// plays its own two animations, in that order (twelve frames each: neither is missing), the
// emitters' sounds are heard, the lenses stay lit and the beams strike, fail twice and hold.
TEST_F(DemoLaserStory, EnteringTheLaserRoomSwitchesItOnAndItsBeamsStrikeThreeTimesBeforeTheyHold) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
    const Switching seen = WatchTheSwitch(1500);
    EXPECT_EQ(seen.animations, (std::vector<std::string>{"CS2LASERSOFF", "CS2LASERSON"}));
    EXPECT_EQ(seen.frameCounts, (std::vector<int>{12, 12}));
    EXPECT_EQ(seen.heard,
              (std::set<std::string>{"lasers_off.wav", "lasers_strike.wav", "lasers_on.wav"}));
    EXPECT_EQ(seen.lenses, "L");
    EXPECT_EQ(seen.beams, "B-B-B");
    EXPECT_TRUE(Lasers()->lasersOn);
    app->mStageMgr->Shutdown();
}

// Switched off, the beams go at once, the lenses go dark and the power is heard dropping; switched
// on again, the lenses light, the beams strike three times with their cracks and the hum comes.
TEST_F(DemoLaserStory, TheLasersSwitchOffAndOnAgainSeenAndHeard) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
    WatchTheSwitch(1500);
    const struct {
        bool on;
        const char* animation;
        std::set<std::string> heard;
        const char* lenses;
        const char* beams;
    } switches[] = {
        {false, "CS2LASERSOFF", {"lasers_off.wav"}, "LD", "-"},
        {true, "CS2LASERSON", {"lasers_strike.wav", "lasers_on.wav"}, "DL", "B-B-B"},
        {false, "CS2LASERSOFF", {"lasers_off.wav"}, "LD", "-"},
    };
    for (const auto& expected : switches) {
        SCOPED_TRACE(expected.animation);
        Switch();
        EXPECT_EQ(Lasers()->lasersOn, expected.on);
        const Switching seen = WatchTheSwitch(1500);
        EXPECT_EQ(seen.animations, std::vector<std::string>{expected.animation});
        EXPECT_EQ(seen.heard, expected.heard);
        EXPECT_EQ(seen.lenses, expected.lenses);
        EXPECT_EQ(seen.beams, expected.beams);
    }
    app->mStageMgr->Shutdown();
}

// A switch that comes while the other animation still plays (from the next frame to just after
// its end): the lenses and beams end as the lasers are, whichever way the last switch went. (A
// beam whose every part the flicker had hidden would count as hidden already, so the room's
// switch would leave it shown, to come back with the flicker's next strike.)
TEST_F(DemoLaserStory, ASwitchWhileTheOtherAnimationPlaysLeavesLensesAndBeamsAsTheLasersAre) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
    WatchTheSwitch(1500);
    const int gaps[] = {20, 100, 400, 760};
    for (const int switches : {2, 3})
        for (const int gap : gaps) {
            SCOPED_TRACE(testing::Message() << switches << " switches " << gap << " ms apart");
            for (int i = 0; i < switches; ++i) {
                Switch();
                WatchTheSwitch(gap);
            }
            const Switching after = WatchTheSwitch(1000);
            const bool on = switches % 2 == 0;
            EXPECT_EQ(Lasers()->lasersOn, on);
            EXPECT_EQ(after.lenses.back(), on ? 'L' : 'D');
            EXPECT_EQ(after.beams.back(), on ? 'B' : '-');
            if (!on)
                Switch();
            WatchTheSwitch(1000);
        }
    app->mStageMgr->Shutdown();
}

// Switches that come in one frame, from either state: only the last switch's animation plays
// (and only its sounds are heard), the lenses never show the state a switch in between left,
// and lenses and beams end as the lasers are.
TEST_F(DemoLaserStory,
       SwitchesInOneFramePlayOnlyTheLastSwitchAndLeaveLensesAndBeamsAsTheLasersAre) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
    WatchTheSwitch(1500);
    const std::set<std::string> onSounds{"lasers_strike.wav", "lasers_on.wav"};
    const std::set<std::string> offSounds{"lasers_off.wav"};
    const struct {
        bool from;
        int switches;
        const char* lenses;
    } cases[] = {{true, 2, "L"},  {true, 3, "LD"},  {true, 4, "L"},
                 {false, 2, "D"}, {false, 3, "DL"}, {false, 4, "D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.switches << " switches from " << (c.from ? "on" : "off"));
        if (Lasers()->lasersOn != c.from) {
            Switch();
            WatchTheSwitch(1500);
        }
        for (int i = 0; i < c.switches; ++i)
            Switch();
        const bool on = c.from == (c.switches % 2 == 0);
        const Switching seen = WatchTheSwitch(1500);
        EXPECT_EQ(Lasers()->lasersOn, on);
        EXPECT_EQ(seen.animations, std::vector<std::string>{on ? "CS2LASERSON" : "CS2LASERSOFF"});
        EXPECT_EQ(seen.heard, on ? onSounds : offSounds);
        EXPECT_EQ(seen.lenses, c.lenses);
        EXPECT_EQ(seen.beams, on ? "B-B-B" : "-");
    }
    app->mStageMgr->Shutdown();
}

// The room opens with its own "off" animation and its entering script switches it on, both in
// the frame the room is built; switches that come in that same frame: the lenses and beams end
// as the lasers are. With the "on" animation loaded before the room's first visit, the engine
// updates it before the "off" one, the other way round from a plain visit.
class DemoLaserOpening : public DemoLaserStory, public testing::WithParamInterface<bool> {};

TEST_P(DemoLaserOpening, SwitchesInTheFrameTheRoomOpensLeaveLensesAndBeamsAsTheLasersAre) {
    ASSERT_TRUE(StartInTheStoreroom()) << Boxes();
    if (GetParam())
        game->LoadAnimation("cs2lasersOn", -1, false);
    int storeroom = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", storeroom));
    for (const int switches : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << switches << " switches as the room opens");
        ASSERT_TRUE(OpenTheLaserRoom()) << Boxes();
        for (int i = 0; i < switches; ++i)
            Switch();
        const bool on = switches % 2 == 0;
        const Switching seen = WatchTheSwitch(1500);
        EXPECT_EQ(Lasers()->lasersOn, on);
        EXPECT_EQ(seen.lenses.back(), on ? 'L' : 'D');
        EXPECT_EQ(seen.beams, on ? "B-B-B" : "-");
        EXPECT_EQ(seen.animations.back(), on ? "CS2LASERSON" : "CS2LASERSOFF");
        app->mStageMgr->SetLocationTime(storeroom, app->mStageMgr->GetTimeBlock(), false,
                                        GNotification());
        for (int i = 0; i < 1500 && Lasers() != nullptr; ++i)
            Frame(*game, 20);
        Settle();
    }
    app->mStageMgr->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Loaded, DemoLaserOpening, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnFirst" : "OffFirst";
                         });
