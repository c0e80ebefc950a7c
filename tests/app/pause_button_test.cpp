// The demo's pause button in the global layer shows and takes the pointer only over the screens
// where the pause key acts, and gives its place back to the screen below when it hides.
#include "app/screens/pause_button.h"
#include "app/ui/layer_mgr.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PauseButtonTest : public UiTest {};

TEST_F(PauseButtonTest, ItShowsAndTakesThePointerOnlyOverTheGameViewAndThePauseScreen) {
    constexpr std::uint32_t kButtonColor = 0x2080E0;
    // The game view first: its own button would need the picture, so it makes none.
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerScene, 0));
    MakeSprite("b_pause_up", 20, 20, kButtonColor);
    std::unique_ptr<PauseButton> button = PauseButton::Make(*ui->GetGlobalLayer());
    ASSERT_NE(button, nullptr);
    const GRect r = button->GetRect();
    const GPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);

    struct Case {
        const char* what;
        std::vector<int> over; // layers opened over the game view, in order
        bool shows;
    } cases[] = {
        {"the game view", {}, true},
        {"the pause screen", {kLayerPause}, true},
        {"the time-block screen", {kLayerTimeBlock}, false},
        {"the quit question", {kLayerConfirmQuit}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScreen(0xFFFFFF);
        ui->Draw(Screen(), nullptr);
        Tick(20);
        for (int type : c.over)
            ASSERT_TRUE(app->mLayerMgr->OpenLayer(type, 0));
        // One update, then only the dirty part drawn, as a frame does.
        Tick(20);
        Frame();
        EXPECT_EQ(Pixel(centre.x, centre.y) == To565(kButtonColor), c.shows);
        EXPECT_EQ(ui->GetGlobalLayer()->FindControlAt(centre) == button.get(), c.shows);
        for (auto type = c.over.rbegin(); type != c.over.rend(); ++type)
            app->mLayerMgr->CloseLayer(*type);
        Tick(300);
    }
    ui->GetGlobalLayer()->RemoveChild(button.get());
}

} // namespace
