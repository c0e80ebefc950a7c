// Saves of the running demo game in states a damaged plain save seldom reaches: a script timer
// running, the waiter holding a change of place, a state machine half way through, and places
// whose scene or codes the game does not have. Run with TQ5_WRITE_GAME_SAVE_SEEDS=<dir>, the
// test also writes each save there as a seed of the save fuzzer (first byte 2: the rest is the
// save file itself).
#include "app/actions/dialogue_mgr.h"
#include "app/actions/locations.h"
#include "app/actors/actor_fidget.h"
#include "app/anim/autoscript.h"
#include "app/anim/autoscript_nodes.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/layer.h"
#include "app/ui/mouse_trap.h"
#include "app/world/game/game_seams.h"
#include "app/world/script/generic_jobs.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/g_config_file.h"
#include "tests/app/demo_run_fixture.h"
#include "tools/boundary_map/boundary_bmp.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Every occurrence of `from` replaced by `to` of the same length, so that a binary save keeps
// its sizes; false when there is none.
bool ReplaceAll(std::string& bytes, const std::string& from, const std::string& to) {
    bool found = false;
    for (std::size_t at = bytes.find(from); at != std::string::npos;
         at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        found = true;
    }
    return found;
}

} // namespace

// Each save comes back holding what it was taken with: the script's timer, the held change of
// place (which then takes the player there), the machine at its step. A save whose scene is
// missing, or whose place and time codes are unknown, is refused with the game left where it
// was, or loads and runs on (a missing scene leaves the place without geometry); either way the
// good save still brings the game back after it.
TEST_F(DemoRoomRun, SavesWithTimersAWarperOrAMachineComeBackAndDamagedPlacesLeaveTheGameRunning) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_NE(GoToTheStoreroom(*app, [&] { Frame(*game, 20); }), nullptr) << Boxes();
    SettleActions(*game);
    const std::string slot = mGame.Path() + "/slot.tq5";
    ASSERT_TRUE(game->SaveGame(slot, "good", true, 0));
    const std::string good = ReadBytes(slot);
    const int home = app->mStageMgr->GetLocation();
    const int block = app->mStageMgr->GetTimeBlock();
    int cellar = 0;
    ASSERT_TRUE(FindLocationByCode("cse", cellar));
    Generics& generics = *app->mGenerics;
    const char* seeds = std::getenv("TQ5_WRITE_GAME_SAVE_SEEDS");

    auto load = [&](const std::string& bytes) {
        mGame.Write("slot.tq5", bytes);
        try {
            return game->LoadGame(slot);
        } catch (int) {
            return false;
        }
    };
    const struct {
        const char* seed;
        std::function<void()> prepare;
        // Turns the save into the damaged one; empty keeps it.
        std::function<bool(std::string&)> damage;
        std::function<void()> check;
    } cases[] = {
        {"script_timer",
         [&] {
             const int program = app->mVexilEngine->CompileSnippet(
                 "Held", "#code{export Wait$(){wait SetTimerMs(600000);}}");
             ASSERT_GE(program, 0);
             app->mVexilEngine->StartFunction(program, "Wait$", nullptr,
                                              app->mLayerMgr->GetLayer(kLayerScene, false));
         },
         nullptr,
         [&] {
             bool found = false;
             for (const GenericTimer* timer : generics.GetTimers())
                 found = found || (timer->mPeriod == 600000 && timer->mRunning);
             EXPECT_TRUE(found) << "the script's timer runs again";
         }},
        {"held_warper",
         [&] {
             GenericWaiter& waiter = generics.GetWaiter();
             waiter.mAction = new GenericWarper(GNotification(), cellar, block, false);
             waiter.mState = GenericWaiter::kWaiting;
         },
         nullptr,
         [&] {
             auto* warper = dynamic_cast<GenericWarper*>(generics.GetWaiter().mAction);
             ASSERT_NE(warper, nullptr);
             EXPECT_EQ(warper->mLocation, cellar);
             for (int i = 0; i < 500 && app->mStageMgr->GetLocation() != cellar; ++i)
                 Frame(*game, 20);
             EXPECT_EQ(app->mStageMgr->GetLocation(), cellar) << "the held change goes on";
         }},
        {"state_machine",
         [&] {
             auto* fsm = new GenericActionFSM();
             fsm->mNumStates = 3;
             generics.AddFSM(fsm);
             GNotification(fsm, 1).Send();
             game->DeliverNotifications();
             ASSERT_EQ(fsm->mState, 1);
         },
         nullptr,
         [&] {
             ASSERT_EQ(generics.GetFSMs().size(), 1u);
             EXPECT_EQ(generics.GetFSMs()[0]->mState, 1);
             EXPECT_EQ(generics.GetFSMs()[0]->mNumStates, 3);
         }},
        {"missing_scene", nullptr,
         [](std::string& bytes) {
             return ReplaceAll(bytes, "mCurScene = STOREROOM", "mCurScene = STOREMOOR");
         },
         [&] {
             ASSERT_TRUE(HasStage());
             ASSERT_NE(Scene::mpCurrentScene, nullptr);
             EXPECT_EQ(Scene::mpCurrentScene->GetSceneData()->mCurScene, 0u)
                 << "the place stands without its geometry";
         }},
        {"unknown_codes", nullptr,
         [](std::string& bytes) {
             return ReplaceAll(bytes, "mCurrentLocation = dmo", "mCurrentLocation = qqq") &&
                    ReplaceAll(bytes, "mCurrentTime = 202p", "mCurrentTime = 999x");
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        ASSERT_TRUE(load(good)) << Boxes();
        if (c.prepare)
            c.prepare();
        // Damage is done to the text form, where the names stand as they are.
        ASSERT_TRUE(game->SaveGame(slot, c.seed, !c.damage, 0));
        std::string bytes = ReadBytes(slot);
        if (c.damage) {
            ASSERT_TRUE(c.damage(bytes)) << "the save names what is damaged";
        }
        // The fuzzer takes binary saves (a text save is too long for it): a damaged one gives
        // its seed as the binary save of the game it loaded into, if it loaded.
        auto writeSeed = [&](const std::string& save) {
            if (seeds != nullptr)
                std::ofstream(std::string(seeds) + "/" + c.seed, std::ios::binary) << '\2' << save;
        };
        if (!c.damage)
            writeSeed(bytes);
        ASSERT_TRUE(load(good));
        const bool loaded = load(bytes);
        if (!c.damage) {
            EXPECT_TRUE(loaded) << Boxes();
            if (loaded)
                c.check();
        } else if (!loaded) {
            EXPECT_EQ(app->mStageMgr->GetLocation(), home) << "a refused load moved the game";
            EXPECT_EQ(app->mStageMgr->GetTimeBlock(), block);
        } else {
            if (c.check)
                c.check();
            if (game->SaveGame(slot, c.seed, true, 0))
                writeSeed(ReadBytes(slot));
        }
        for (int i = 0; i < 5; ++i)
            Frame(*game, 20);
        EXPECT_TRUE(load(good)) << "the good save still loads";
        EXPECT_EQ(app->mStageMgr->GetLocation(), home);
    }
    app->mStageMgr->Shutdown();
}

// Each form below is saved and loaded through the game's own save, in both forms, over a game
// that moved on in between, and the game plays on from it: a region a script blocked on the map
// a script switched to stays blocked there (the ego's walk stops short of it); the ego's line
// from her idle fidget plays on with its caption, which goes once the line is over, and her
// fidget goes on after it; the interrupt place a RESETIPOS set at run time stays set; a
// sound track's once-only wait that had its turn is not waited again; a right-click bar open
// at the save is closed by it, and the popper that was pops a bar after the load, laid out by
// the layout record the save held, read again from the file as it is at the load; the walk
// animations a script set are the ones she walks with. A save that holds an open bar, written
// without the game's closing of it, loads with the bar closed and nothing of it left behind;
// a save from before the popper held its layout loads, and the next bar reads the file.
TEST_F(DemoRoomRun, SavedFormsComeBackThroughTheGamesSaveAndPlayOn) {
    // A map of the cellar with a band of region A across the middle: blocked, it parts the
    // door's half of the room from the far one.
    std::vector<std::string> rows(16, "#..............#");
    rows.front() = rows.back() = std::string(16, '#');
    rows[7] = "#AAAAAAAAAAAAAA#";
    BoundaryCells cells;
    std::string error;
    ASSERT_TRUE(DrawBoundaryCells(rows, cells, error)) << error;
    mGame.Write("gate.bmp", WriteBoundaryBmp8(cells));
    GameEngine* game = StartWithCaptions();
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_NE(Scene::mpCurrentScene, nullptr);
    SettleActions(*game);
    Generics& generics = *app->mGenerics;
    const std::string good = mGame.Path() + "/good.tq5";
    ASSERT_TRUE(game->SaveGame(good, "good", true, 0));
    auto data = [] { return Scene::mpCurrentScene->GetSceneData(); };
    auto map = [&] { return data()->GetWalkWorld()->GetCollision(); };
    auto ego = [&] { return data()->GetEgo(); };
    auto idle = [&]() -> AutoScript* {
        return ego() != nullptr && ego()->GetFidgetMgr() != nullptr
                   ? ego()->GetFidgetMgr()->GetScript(ActorFidget::kKindIdle)
                   : nullptr;
    };
    auto atLine = [&] {
        return idle() != nullptr && dynamic_cast<DlgNode*>(idle()->mpCurrent) != nullptr;
    };
    // The track's state without its wait's time left, which the clock decides.
    auto trackState = [&] {
        SndTrack* track = app->mSoundTrackMgr->FindRunningTrack("storeroom");
        if (track == nullptr)
            return std::string("none");
        GConfigFile file(track->GetName().c_str());
        track->WriteState(file);
        file.SetSection("Restore");
        file.RemoveKey("MS");
        return file.WriteToString();
    };
    const std::string remark = "Something keeps knocking inside that crate.";
    auto shown = [&] {
        for (const auto& caption : GetCaptionMgr()->GetCaptions())
            if (caption->mText == remark)
                return true;
        return false;
    };
    // The ego's idle fidget at her remark, half a second into the line.
    auto toTheRemark = [&] {
        for (int i = 0; i < 600 && !atLine(); ++i)
            Frame(*game, 20);
        ASSERT_TRUE(atLine()) << "her idle fidget never came to her remark";
        for (int i = 0; i < 25; ++i)
            Frame(*game, 20);
        ASSERT_EQ(app->mDialogueMgr->GetLines().size(), 1u);
    };
    std::string state;
    std::string strides[2];
    RCBarPopper* popper = nullptr;
    // The demo's bar layout with its exit button moved.
    const GPoint kMovedExit(150, 30);
    std::string movedExit = ReadBytes(std::string(TQ5_SOURCE_DIR) + "/data/demo/rc_layout.txt");
    ASSERT_TRUE(ReplaceAll(movedExit, "exitPos = 212,32", "exitPos = 150,30"));
    const std::string patch = mGame.MakeDir("patch");
    bool patched = false;
    // A right click in the middle of the view, as the player gives it; whether a popper heard.
    auto rightClick = [&] {
        for (int i = 0; i < 10 && game->IsFrozen(); ++i)
            Frame(*game, 20);
        const plat::LPARAM point = (240 << 16) | 320;
        plat::PostMessage(game->m_Window, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, point);
        plat::PostMessage(game->m_Window, plat::WM_RBUTTONUP, 0, point);
        Frame(*game, 20);
        Frame(*game, 20);
        return RCBarPopper::Get() != nullptr;
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> check;
    } cases[] = {
        {"blocked_region",
         [&] {
             ASSERT_EQ(generics.SetBoundaryMap("gate", 512.0f, 512.0f, 0.0f, 0.0f), 0);
             ASSERT_EQ(generics.WalkerBoundaryBlockRegion(128, 128), 0);
         },
         [&] {
             EXPECT_EQ(data()->mBoundaryMapName, "gate");
             ASSERT_NE(map(), nullptr);
             EXPECT_EQ(map()->GetBlockedRegions(), std::vector<int>{128});
             // Across the band, from the door to the far wall: she stops at the band.
             ASSERT_EQ(generics.WalkToXZ(nullptr, "WREN", 256.0f, 450.0f), 0);
             SettleActions(*game);
             for (int i = 0; i < 400 && ego()->GetWalkerMgr()->GetState() != ActorWalker::kIdle;
                  ++i)
                 Frame(*game, 20);
             EXPECT_LT(ego()->GetWalkerPosition().z, 256.0f) << "she walked through the band";
         }},
        {"dialogue_run", toTheRemark,
         [&] {
             DialogueMgr& dialogue = *app->mDialogueMgr;
             ASSERT_EQ(dialogue.GetLines().size(), 1u);
             EXPECT_EQ(dialogue.GetLines()[0]->mLine, "ECSE0000001");
             EXPECT_TRUE(shown()) << "her caption is back";
             EXPECT_TRUE(atLine());
             for (int i = 0; i < 250 && !dialogue.GetLines().empty(); ++i)
                 Frame(*game, 20);
             EXPECT_TRUE(dialogue.GetLines().empty()) << "the line never ended";
             for (int i = 0; i < 75; ++i)
                 Frame(*game, 20);
             EXPECT_FALSE(shown()) << "her caption stayed after her line";
             EXPECT_FALSE(atLine()) << "her fidget still waits for the line";
         }},
        {"resetipos",
         [&] {
             toTheRemark();
             ASSERT_NE(idle(), nullptr);
             // What a RESETIPOS line of the running script does to the record in use.
             idle()->mstCleanup.msInterruptPos = "crate_spot";
         },
         [&] {
             ASSERT_NE(idle(), nullptr);
             EXPECT_EQ(idle()->mstCleanup.msInterruptPos, "crate_spot");
         }},
        {"once_only_wait",
         [&] {
             app->mSoundTrackMgr->PlaySoundTrack("storeroom", true);
             for (int i = 0; i < 50; ++i)
                 Frame(*game, 20);
             state = trackState();
             ASSERT_NE(state.find("DeleteWhenDone=1"), std::string::npos) << state;
         },
         [&] { EXPECT_EQ(trackState(), state); }},
        {"rc_bar_open",
         [&] {
             // A right click on the view pops the bar; the save closes it first.
             ASSERT_TRUE(rightClick());
             ASSERT_NE(RCBarPopper::Get()->GetRCBar(), nullptr) << "no bar";
             popper = RCBarPopper::Get();
             // The layout the bar was read from changes on disk before the save: a layout
             // directory put in front of the archive, probed at every look-up.
             if (!patched) {
                 ASSERT_EQ(game->AddSearchPath(("!" + patch).c_str(), true), "");
                 patched = true;
             }
             mGame.Write("patch/rc_layout.txt", movedExit);
         },
         [&] {
             EXPECT_EQ(RCBarPopper::Get(), popper) << "the load made another popper";
             EXPECT_EQ(RCBarPopper::Get()->GetRCBar(), nullptr) << "a bar came back";
             // The layout's record came with the save (the game loaded in between held none)
             // and was read from the file as it is now.
             ASSERT_TRUE(popper->mLayout) << "the save's layout record did not come back";
             EXPECT_EQ(popper->mLayout->mRCButtons[RCBarData::kExit].mOrigin, kMovedExit);
             ASSERT_TRUE(rightClick());
             RCBar* bar = RCBarPopper::Get()->GetRCBar();
             ASSERT_NE(bar, nullptr) << "no bar after the load";
             Button* exit = bar->FindButton(RCBarData::kExit);
             ASSERT_NE(exit, nullptr);
             EXPECT_EQ(GPoint(exit->GetRect().left - bar->GetRect().left,
                              exit->GetRect().top - bar->GetRect().top),
                       kMovedExit)
                 << "the bar's exit button is not where the changed layout puts it";
             RCBarPopper::Get()->CloseBar();
             std::remove((patch + "/rc_layout.txt").c_str());
         }},
        {"walk_anims",
         [&] {
             // A script gives her another start stride: the load makes her figure from her
             // character, which names her walk.
             WalkFigure* figure = ego()->GetWalkerMgr()->GetFigure();
             ASSERT_NE(figure, nullptr);
             strides[0] = figure->GetAnimName(WalkFigure::kStartWalk);
             ASSERT_EQ(generics.SetWalkAnim(0, "WREN", "ego_fidget", "", "", ""), 0);
             strides[1] = figure->GetAnimName(WalkFigure::kStartWalk);
             ASSERT_NE(strides[1], strides[0]);
         },
         [&] {
             WalkFigure* figure = ego()->GetWalkerMgr()->GetFigure();
             ASSERT_NE(figure, nullptr);
             EXPECT_EQ(figure->GetAnimName(WalkFigure::kStartWalk), strides[1]);
             EXPECT_EQ(figure->GetAnimName(WalkFigure::kContWalk), strides[0]);
         }},
    };
    for (const auto& c : cases) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " text"));
            ASSERT_TRUE(game->LoadGame(good)) << Boxes();
            c.prepare();
            const std::string slot = mGame.Path() + "/" + c.name + (binary ? ".sav" : ".txt");
            ASSERT_TRUE(game->SaveGame(slot, c.name, binary, 0)) << Boxes();
            // The game moves on elsewhere before the save comes back.
            ASSERT_TRUE(game->LoadGame(good)) << Boxes();
            for (int i = 0; i < 5; ++i)
                Frame(*game, 20);
            ASSERT_TRUE(game->LoadGame(slot)) << Boxes();
            c.check();
        }
    }
    // A save written with a bar open (the game's own save closes it first; this one skips
    // that step) loads through the game's load with the bar closed and nothing of it left
    // behind: no bar, no stray buttons or trap, and the popper pops a bar again.
    struct BarKeepingHost : GameSaveHost {
        using GameSaveHost::GameSaveHost;
        void PrepareForSaveOrLoad() override { GetCaptionMgr(); }
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "bar kept, binary" : "bar kept, text");
        ASSERT_TRUE(game->LoadGame(good)) << Boxes();
        const std::size_t buttons = Button::sRuntimeClass.GetInstanceCount();
        const std::size_t traps = MouseTrap::sRuntimeClass.GetInstanceCount();
        ASSERT_TRUE(rightClick());
        ASSERT_NE(RCBarPopper::Get()->GetRCBar(), nullptr) << "no bar";
        const std::string slot = mGame.Path() + "/bar_kept" + (binary ? ".sav" : ".txt");
        BarKeepingHost host(*game);
        SaveJournal journal;
        ASSERT_TRUE(::SaveGame(host, journal, slot, "bar kept", binary, 0));
        ASSERT_NE(RCBarPopper::Get()->GetRCBar(), nullptr) << "the save closed the bar";
        if (!binary) {
            ASSERT_NE(ReadBytes(slot).find("mTrap"), std::string::npos) << "the save holds no bar";
        }
        ASSERT_TRUE(game->LoadGame(slot)) << Boxes();
        EXPECT_EQ(RCBarPopper::Get()->GetRCBar(), nullptr) << "a bar came back";
        EXPECT_EQ(RCBar::sRuntimeClass.GetInstanceCount(), 0u);
        EXPECT_EQ(Button::sRuntimeClass.GetInstanceCount(), buttons) << "stray buttons";
        EXPECT_EQ(MouseTrap::sRuntimeClass.GetInstanceCount(), traps) << "a stray trap";
        ASSERT_TRUE(rightClick());
        EXPECT_NE(RCBarPopper::Get()->GetRCBar(), nullptr) << "no bar after the load";
        RCBarPopper::Get()->CloseBar();
    }
    // A save written before the popper held its layout (its version 2, without "mSpec") still
    // loads: the popper holds no layout then, and its next bar reads the file.
    std::string older = ReadBytes(mGame.Path() + "/rc_bar_open.txt");
    ASSERT_TRUE(ReplaceAll(older, "[Class:RCBarPopper]\r\n@ Version = 3",
                           "[Class:RCBarPopper]\r\n@ Version = 2"));
    const std::size_t instance = older.find("[Instance:RCBarPopper:0]");
    const std::size_t layoutLine = older.find("mSpec = ", instance);
    ASSERT_LT(layoutLine, older.find("\r\n[", instance + 1)) << "no layout record in the save";
    older.erase(layoutLine, older.find("\r\n", layoutLine) + 2 - layoutLine);
    const std::string olderSlot = mGame.Write("older.txt", older);
    ASSERT_TRUE(game->LoadGame(olderSlot)) << Boxes();
    EXPECT_FALSE(RCBarPopper::Get()->mLayout) << "a layout from before the load stayed";
    // The older save still holds the layout's record, which nothing there refers to any more:
    // it goes with the load, not into the next save, whose every load would make it again.
    const std::string afterOlder = mGame.Path() + "/after_older.txt";
    ASSERT_TRUE(game->SaveGame(afterOlder, "after older", false, 0)) << Boxes();
    EXPECT_EQ(ReadBytes(afterOlder).find("RCBarData"), std::string::npos)
        << "the older save's layout record, owned by nobody, went into the next save";
    ASSERT_TRUE(rightClick());
    RCBar* bar = RCBarPopper::Get()->GetRCBar();
    ASSERT_NE(bar, nullptr) << "no bar after loading the older save";
    ASSERT_NE(bar->FindButton(RCBarData::kExit), nullptr);
    EXPECT_EQ(bar->FindButton(RCBarData::kExit)->GetRect().left - bar->GetRect().left, 212);
    RCBarPopper::Get()->CloseBar();
    app->mStageMgr->Shutdown();
}

// A sound track's sounds after a load start and end when they do in the unbroken run, within a
// frame, as the game's sound manager plays them: the title theme's notes, the storeroom's drip
// (saved while it drips, which a save pauses, and half-way through the track's wait) and the
// death screen's tag (saved while it sounds). One program plays every case in turn.
TEST_F(DemoRoomRun, ATracksSoundsAfterALoadFallWhenTheyFallInTheUnbrokenRun) {
    constexpr int kFrameMs = 20;
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    GSoundMgr& sounds = *game->m_SoundMgr;
    // What the manager plays of the names, a frame at a time over `span` ms: "+name" at a start
    // and "-name" at an end, with the ms from now; `until` ends the count at the first frame
    // that plays that name.
    auto listen = [&](const std::vector<const char*>& names, int span, const char* until) {
        std::vector<std::pair<int, std::string>> heard;
        std::vector<int> last;
        for (const char* name : names)
            last.push_back(sounds.FindSoundByName(name));
        for (int t = kFrameMs; t <= span; t += kFrameMs) {
            Frame(*game, kFrameMs);
            for (std::size_t i = 0; i < names.size(); ++i) {
                const int id = sounds.FindSoundByName(names[i]);
                if (id == last[i])
                    continue;
                if (last[i] != 0)
                    heard.emplace_back(t, std::string("-") + names[i]);
                if (id != 0)
                    heard.emplace_back(t, std::string("+") + names[i]);
                last[i] = id;
            }
            if (until != nullptr && sounds.FindSoundByName(until) != 0)
                break;
        }
        return heard;
    };
    const std::string slot = mGame.Path() + "/sounds.tq5";
    // Saves after `before` ms, then hears `span` ms unbroken, loads and hears them again.
    auto compare = [&](const std::vector<const char*>& names, int before, int span) {
        for (int t = 0; t < before; t += kFrameMs)
            Frame(*game, kFrameMs);
        ASSERT_TRUE(game->SaveGame(slot, "sounds", true, 0)) << Boxes();
        const auto unbroken = listen(names, span, nullptr);
        ASSERT_FALSE(unbroken.empty()) << "nothing was heard in the unbroken run";
        ASSERT_TRUE(game->LoadGame(slot)) << Boxes();
        const auto loaded = listen(names, span, nullptr);
        ASSERT_EQ(loaded.size(), unbroken.size())
            << testing::PrintToString(loaded) << " after the load, "
            << testing::PrintToString(unbroken) << " unbroken";
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            EXPECT_EQ(loaded[i].second, unbroken[i].second);
            EXPECT_LE(std::abs(loaded[i].first - unbroken[i].first), kFrameMs)
                << loaded[i].second << ": " << loaded[i].first << " ms after the load, "
                << unbroken[i].first << " ms after the save";
        }
    };
    {
        SCOPED_TRACE("title theme");
        ASSERT_NE(app->mSoundTrackMgr->FindRunningTrack("TitleTheme"), nullptr);
        listen({"theme_low"}, 3000, "theme_low");
        compare({"theme_low", "theme_high"}, 100, 4000);
    }
    ASSERT_NE(GoToTheStoreroom(*app, [&] { Frame(*game, kFrameMs); }), nullptr) << Boxes();
    SettleActions(*game);
    {
        SCOPED_TRACE("storeroom drip while it drips");
        // The first drip comes twelve seconds after the place does.
        ASSERT_FALSE(listen({"drip"}, 14000, "drip").empty()) << "no drip in the storeroom";
        compare({"drip"}, 0, 13000);
    }
    {
        SCOPED_TRACE("storeroom drip in the wait");
        listen({"drip"}, 14000, "drip");
        compare({"drip"}, 3000, 13000);
    }
    {
        SCOPED_TRACE("death tag");
        ASSERT_EQ(app->mGenerics->ShowDeathLayer(), 0);
        listen({"death_tag"}, 2000, "death_tag");
        compare({"death_tag"}, 100, 6000);
    }
    app->mStageMgr->Shutdown();
}

// The sound manager is one of the engine's own objects in a save: its class comes with theirs,
// before the engine's resource data and before every manager of the game, so a load has the
// saved sounds back under their ids before any owner of an id reads it. Both forms of the
// game's save load it so and give back every sound that was playing.
TEST_F(DemoRoomRun, TheSoundManagerIsSavedBeforeTheEnginesResourceDataAndItsSoundsComeBack) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    GSoundMgr& sounds = *game->m_SoundMgr;
    for (int i = 0; i < 200 && sounds.GetPlayingSounds().empty(); ++i)
        Frame(*game, 20);
    const std::vector<int> playing = sounds.GetPlayingSounds();
    ASSERT_FALSE(playing.empty()) << "the title plays nothing to save";

    const std::string text = mGame.Path() + "/order.txt";
    ASSERT_TRUE(game->SaveGame(text, "order", false, 0)) << Boxes();
    const std::string saved = ReadBytes(text);
    const std::size_t sound = saved.find("\r\n[Class:GSoundMgr]\r\n");
    ASSERT_NE(sound, std::string::npos);
    for (const char* before : {"[Class:GNotifyTargetList]", "[Class:GMousePainter]"})
        EXPECT_LT(saved.find(before), sound) << before;
    for (const char* after : {"[Class:Ventrix]", "[Class:Ventrix sprite]", "[Class:GameEngine]",
                              "[Class:App]", "[Class:SoundTrackMgr]"})
        EXPECT_GT(saved.find(after), sound) << after;

    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string slot = binary ? mGame.Path() + "/order.tq5" : text;
        if (binary) {
            ASSERT_TRUE(game->SaveGame(slot, "order", true, 0)) << Boxes();
        }
        ASSERT_TRUE(game->LoadGame(slot)) << Boxes();
        for (const int id : playing)
            EXPECT_TRUE(sounds.HasSound(id)) << "sound " << id << " did not come back";
    }
}
