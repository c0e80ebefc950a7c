// The demo's places name themselves on the status line at the top of the screen: each one the
// player can reach, entered in a started game, and the one a warp reaches while the line shows.
#include "app/screens/rc_bar_popper.h"
#include "app/ui/fading_text_control.h"
#include "platform/os/message_queue.h"
#include "tests/app/demo_run_fixture.h"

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
