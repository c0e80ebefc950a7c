// The title screen left for a new game: once the new game has begun, the title screen is gone
// from the game, not only from the screens shown.
#include "tests/app/playthrough_run.h"

#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult TitleScreenIs(bool made) {
    const LayerMgr* layers = GetApp() != nullptr ? GetApp()->mLayerMgr : nullptr;
    if (layers != nullptr && layers->HasLayer(kLayerTitle) == made)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the title screen is " << (made ? "not " : "") << "made";
}

TEST(Playthrough, ANewGameFromTheTitleScreenDeletesTheTitleScreen) {
    TempDir game;
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    // The cellar's journal plays a new game by Enter on the title screen.
    const std::vector<Moment> moments = {
        {{300, kLayerTitle, "non", "", {}, {{"CrateOpened", false}}, 0},
         [] { return TitleScreenIs(true); }},
        // The new game's noon card, and the cellar after it.
        {{2400, kLayerTimeBlock, "non", "", held, {{"CrateOpened", false}}, 0},
         [] { return TitleScreenIs(false); }},
        {{5400, kLayerScene, "cse", "212p", held, {{"CrateOpened", false}}, 0},
         [] { return TitleScreenIs(false); }},
    };
    EXPECT_EQ(RunMoments(game, "-window -nosound", "cellar.jrn", moments), 0);
}

} // namespace
