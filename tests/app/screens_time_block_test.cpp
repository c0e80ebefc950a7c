// The screen between two time blocks on a headless display and a still clock: without movie
// files every phase follows at once, the card stays its four seconds (or until the continue
// button), and the held change is carried out exactly once, also when a second change comes.
#include "app/screens/screen_services.h"
#include "app/screens/time_block_layer.h"
#include "app/ui/button.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "engine/core/callback.h"
#include "engine/core/timer.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "tests/display/display_fixture.h"

#include <string>
#include <vector>

namespace {

// What the stage manager would be told, in order.
struct Told : Callback {
    Told(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Run() override { mLog.push_back(mName); }
    std::vector<std::string>& mLog;
    std::string mName;
};

class TimeBlockScreenTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        layers = app->mLayerMgr;
        screen = dynamic_cast<TimeBlockLayer*>(layers->GetLayer(kLayerTimeBlock, true));
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        app.reset();
        DisplayTest::TearDown();
    }
    void Deliver() {
        for (int i = 0; i < 4; ++i)
            engine->DeliverNotifications();
    }
    // The layer's update after `ms` more of the still clock, and what it posted.
    void After(int ms) {
        session.clock().Advance(static_cast<std::uint32_t>(ms));
        screen->HandleMessage(CreateTimeMessage(kMsgUpdate, engine->GetTime()));
        Deliver();
    }
    std::unique_ptr<Callback> Change(const char* name) {
        return std::make_unique<Told>(told, name);
    }
    std::unique_ptr<App> app;
    LayerMgr* layers = nullptr;
    TimeBlockLayer* screen = nullptr;
    std::vector<std::string> told;
};

TEST_F(TimeBlockScreenTest,
       WithoutMoviesTheCardLastsFourSecondsThenTheChangeIsToldAndTheScreenCloses) {
    screen->Show(Change("change"), 8, 9, false);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerTimeBlock));
    EXPECT_FALSE(screen->mpButtons[0]->IsVisible());
    EXPECT_FALSE(screen->mpButtons[1]->IsVisible());
    // No closing movie in the files: the card follows at once.
    Deliver();
    ASSERT_TRUE(screen->mShowTimeblock);
    ASSERT_NE(screen->mTimer, nullptr);
    EXPECT_TRUE(screen->mTimer->mRunning);
    After(3999);
    EXPECT_TRUE(screen->mShowTimeblock);
    EXPECT_TRUE(told.empty());
    // At four seconds the card goes, the opening movie is missing too, and the change is told.
    After(1);
    EXPECT_FALSE(screen->mShowTimeblock);
    EXPECT_EQ(told, std::vector<std::string>{"change"});
    EXPECT_EQ(screen->mCallback, nullptr);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerTimeBlock));
}

TEST_F(TimeBlockScreenTest, WithButtonsTheCardWaitsForContinueAndSaveDoesNothing) {
    screen->Show(Change("change"), 8, 9, true);
    Deliver();
    ASSERT_TRUE(screen->mShowTimeblock);
    Button* next = screen->mpButtons[0];
    Button* save = screen->mpButtons[1];
    EXPECT_TRUE(next->IsVisible());
    EXPECT_TRUE(save->IsVisible());
    EXPECT_EQ(next->mShortcutKey, 'C');
    EXPECT_TRUE(next->mCancel);
    EXPECT_EQ(save->mShortcutKey, 'S');
    EXPECT_TRUE(save->mDefault);
    After(10000);
    EXPECT_TRUE(screen->mShowTimeblock);
    screen->Notify(TimeBlockLayer::kSave);
    Deliver();
    EXPECT_TRUE(screen->mShowTimeblock);
    EXPECT_TRUE(told.empty());
    // "C" presses continue.
    ASSERT_TRUE(next->OnKeyDown('C', 0));
    Deliver();
    EXPECT_FALSE(screen->mShowTimeblock);
    EXPECT_EQ(told, std::vector<std::string>{"change"});
    EXPECT_FALSE(layers->IsLayerInStack(kLayerTimeBlock));
}

// A change that opens a screen over the card, as a new game opens the game view, still takes
// the time-block screen out of the stack; the screen it opened stays on top.
TEST_F(TimeBlockScreenTest, AChangeThatOpensAScreenOverTheCardStillTakesTheCardAway) {
    struct Opens : Callback {
        explicit Opens(LayerMgr* l) : layers(l) {}
        void Run() override { layers->OpenLayer(kLayerPause, 2); }
        LayerMgr* layers;
    };
    screen->Show(std::make_unique<Opens>(layers), 0, 8, false);
    Deliver();
    After(4000);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerPause));
    EXPECT_FALSE(layers->IsLayerInStack(kLayerTimeBlock));
}

TEST_F(TimeBlockScreenTest, ASecondShowTellsTheHeldChangeFirstAndEachIsToldOnce) {
    screen->Show(Change("first"), 8, 9, false);
    Deliver();
    ASSERT_TRUE(screen->mShowTimeblock);
    screen->Show(Change("second"), 9, 10, false);
    EXPECT_EQ(told, std::vector<std::string>{"first"});
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerTimeBlock));
    EXPECT_EQ(screen->mExitTime, 10);
    Deliver();
    After(4000);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
    // A late continue after the screen closed tells nobody again.
    screen->Notify(TimeBlockLayer::kCardOver);
    screen->Notify(TimeBlockLayer::kBeginMovieOver);
    EXPECT_EQ(told.size(), 2u);
}

} // namespace
