// The demo's places name themselves on the status line at the top of the screen: each one the
// player can reach, entered in a started game, and the one a warp reaches while the line shows.
#include "app/actors/actor_walker.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/fading_text_control.h"
#include "platform/os/message_queue.h"
#include "tests/app/demo_run_fixture.h"

#include <functional>
#include <string>

TEST_F(DemoRoomRun, EachPlaceOfTheDemoNamesItselfOnTheStatusLine) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    const struct {
        const char* code;
        const char* name;
    } places[] = {{"cse", "The Cellar"}, {"dmo", "The Storeroom"}, {"lzr", "The Laser Room"}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.code);
        int location = 0;
        ASSERT_TRUE(FindLocationByCode(place.code, location));
        app->mStageMgr->SetLocationTime(location, app->mStageMgr->GetTimeBlock(), true,
                                        GNotification());
        for (int i = 0; i < 500 && (app->mStageMgr->GetLocation() != location || !HasStage()); ++i)
            Frame(*game, 20);
        ASSERT_EQ(app->mStageMgr->GetLocation(), location) << Boxes();
        const std::string status = RCBarPopper::StatusText();
        EXPECT_EQ(status.substr(0, status.find(',')), place.name) << status;
    }
    app->mStageMgr->Shutdown();
}

// The day and the time read as words on the status line ("Day 2, 2 PM", noon as "Noon", as
// the time-block card names it), and the right-click bar, which splits them at the comma,
// centres each half whole in its own box: no space left before the time, nothing cut off.
TEST_F(DemoRoomRun, TheDayAndTimeReadAsWordsOnTheStatusLineAndFitTheBarsBoxes) {
    const struct {
        const char* place;
        const char* block;
        const char* status;
        const char* day;
        const char* time;
    } cases[] = {
        {"cse", "212p", "The Cellar, Day 2, Noon, Score 0 of 23", "Day 2", "Noon"},
        {"dmo", "202p", "The Storeroom, Day 2, 2 PM, Score 0 of 23", "Day 2", "2 PM"},
        {"hal", "106p", "The Hall, Day 1, 6 PM, Score 0 of 23", "Day 1", "6 PM"},
    };
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App& app = *GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " " + c.block);
        int place = 0, time = 0;
        ASSERT_TRUE(FindLocationByCode(c.place, place));
        ASSERT_TRUE(FindTimeBlockByCode(c.block, time));
        app.mStageMgr->SetLocationTime(place, time, false, GNotification());
        for (int i = 0; i < 1500 && (app.mStageMgr->GetLocation() != place || !HasStage() ||
                                     app.mLayerMgr->IsLayerInStack(kLayerTimeBlock));
             ++i)
            FramePressingContinue(app, [&] { Frame(*game, 20); });
        SettleActions(*game);
        ASSERT_EQ(app.mStageMgr->GetTimeBlock(), time) << Boxes();
        EXPECT_EQ(RCBarPopper::StatusText(), c.status);
        RCBarPopper* popper = RCBarPopper::Get();
        ASSERT_NE(popper, nullptr);
        popper->OnRightClick(GPoint(320, 240), 0);
        Frame(*game, 20);
        RCBar* bar = popper->GetRCBar();
        ASSERT_NE(bar, nullptr);
        for (const TextControl* text : {&bar->mDayText, &bar->mTimeText}) {
            EXPECT_TRUE(text->IsVisible());
            EXPECT_EQ(text->VisibleCount(), static_cast<int>(text->GetText().size()))
                << "\"" << text->GetText() << "\" is cut off in its box";
        }
        EXPECT_EQ(bar->mDayText.GetText(), c.day);
        EXPECT_EQ(bar->mTimeText.GetText(), c.time);
        popper->CloseBar();
        Frame(*game, 20);
    }
    app.mStageMgr->Shutdown();
}

// The pointer rests at the top edge while a warp (the console's, a script's) takes the player
// elsewhere: the line it keeps shown names the place arrived at, not the one left.
TEST_F(DemoRoomRun, TheStatusLineKeptAtTheTopNamesThePlaceAWarpReaches) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 500 && !HasStage(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(HasStage()) << Boxes();
    // The cellar's first frame shown (input before it is dropped) and its layer's activation
    // through, which shows the line and starts its countdown: the pointer comes after.
    for (int i = 0; i < 10 && (game->IsFrozen() || i < 2); ++i)
        Frame(*game, 20);
    ASSERT_FALSE(game->IsFrozen());
    plat::PostMessage(game->m_Window, plat::WM_MOUSEMOVE, 0, (4 << 16) | 200);
    Frame(*game, 20);
    RCBarPopper* popper = RCBarPopper::Get();
    ASSERT_NE(popper, nullptr);
    ASSERT_NE(popper->GetStatus(), nullptr);
    ASSERT_EQ(popper->mStatusState, RCBarPopper::kStatusShown) << "the pointer at the edge";
    ASSERT_EQ(popper->GetStatus()->GetText().rfind("The Cellar,", 0), 0u)
        << popper->GetStatus()->GetText();
    int laserRoom = 0;
    ASSERT_TRUE(FindLocationByCode("lzr", laserRoom));
    app->mStageMgr->SetLocationTime(laserRoom, app->mStageMgr->GetTimeBlock(), false,
                                    GNotification());
    // Well past the line's hold and fade: the pointer never left the edge.
    for (int i = 0; i < 400; ++i)
        Frame(*game, 20);
    ASSERT_EQ(app->mStageMgr->GetLocation(), laserRoom) << Boxes();
    ASSERT_NE(popper->GetStatus(), nullptr);
    EXPECT_EQ(popper->GetStatus()->GetText().rfind("The Laser Room,", 0), 0u)
        << popper->GetStatus()->GetText();
    app->mStageMgr->Shutdown();
}

// Once a change of time block has built the new place beneath the time-block screen, the screen
// still shows what came before until the place is first drawn: a click in those frames lands
// on what the player sees, so it walks nobody; the same click once the place shows walks Wren.
// Both cards: the new game's (it goes by itself) and the afternoon's (passed with "C").
TEST_F(DemoRoomRun, AClickBeforeTheNewPlaceIsDrawnDoesNotReachIt) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    int cellar = 0, room = 0, afternoon = 0;
    ASSERT_TRUE(FindLocationByCode("cse", cellar));
    ASSERT_TRUE(FindLocationByCode("dmo", room));
    ASSERT_TRUE(FindTimeBlockByCode("202p", afternoon));
    const struct {
        const char* change;
        int location;
        std::function<void()> start;
        GPoint floor; // a point of the place's floor, as its camera shows it
    } changes[] = {
        {"a new game", cellar, [&] { app->mStageMgr->StartNewGame(GNotification()); },
         GPoint(263, 300)},
        {"the afternoon", room,
         [&] { app->mStageMgr->SetLocationTime(room, afternoon, false, GNotification()); },
         GPoint(300, 225)},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.start();
        for (int i = 0; i < 1500 && (app->mStageMgr->GetLocation() != change.location ||
                                     Scene::mpCurrentScene == nullptr);
             ++i)
            FramePressingContinue(*app, [&] { Frame(*game, 20); });
        ASSERT_EQ(app->mStageMgr->GetLocation(), change.location) << Boxes();
        Viewport* view = Scene::mpCurrentScene->mpViewport;
        Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(wren, nullptr);
        const GVector3 arrived = wren->GetWalkerPosition();
        int early = 0;
        for (; early < 10 && view->mFrame == 0; ++early)
            Click(*game, change.floor);
        EXPECT_GT(early, 0) << "the place was drawn at once";
        ASSERT_GT(view->mFrame, 0) << "the place is never drawn";
        SettleActions(*game);
        EXPECT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle);
        EXPECT_EQ(wren->GetWalkerPosition(), arrived) << "a click the player never saw land";
        Click(*game, change.floor);
        for (int i = 0; i < 10 && wren->mpWalkerMgr->GetState() == ActorWalker::kIdle; ++i)
            Frame(*game, 20);
        EXPECT_NE(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle) << "the click on the floor";
        SettleActions(*game);
    }
    app->mStageMgr->Shutdown();
}
