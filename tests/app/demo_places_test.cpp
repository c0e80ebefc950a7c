// The demo's places name themselves on the status line at the top of the screen: each one the
// player can reach, entered in a started game.
#include "app/screens/rc_bar_popper.h"
#include "tests/app/demo_run_fixture.h"

#include <string>

TEST_F(DemoRoomRun, EachPlaceOfTheDemoNamesItselfOnTheStatusLine) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    app->mStageMgr->StartNewGame(GNotification());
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
