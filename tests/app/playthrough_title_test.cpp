// The title screen: left for a new game, it is gone from the game, not only from the screens
// shown; as a new player meets it, the pointer over its buttons and off them, and the help keys.
#include "tests/app/playthrough_run.h"

#include "app/ui/cursor_spec.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"

#include <gtest/gtest.h>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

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

PlayCheckpoint OnTop(std::uint32_t at, int layer) {
    return {at, layer, "non", "", {}, {}, 0};
}

// The pointer shows the cursor of that name.
AssertionResult PointerIs(const char* name) {
    const CursorSpec* shown = GetApp()->mInterfaceMgr->mShownCursor;
    if (shown != nullptr && shown->mName == name)
        return AssertionSuccess();
    return AssertionFailure() << "the pointer is " << (shown != nullptr ? shown->mName : "none")
                              << ", not " << name;
}

// Over the play button the pointer is the buttons' magnifier; moved once off it onto the sky,
// and then onto the restore button this build does not offer, it is the plain pointer again. F1
// shows the help over the title, which stays under it, and Escape brings the title back; Q
// quits.
TEST(JournalTitle, ThePointerLeavesTheButtonsLookOffThemAndF1ShowsTheHelpOverTheTitle) {
    TempDir game;
    const std::vector<Moment> moments = {
        {OnTop(4400, kLayerTitle), [] { return PointerIs("c_zoom"); }},
        {OnTop(4900, kLayerTitle), [] { return PointerIs("c_point"); }},
        {OnTop(5400, kLayerTitle), [] { return PointerIs("c_point"); }},
        {OnTop(6500, kLayerGameHelp),
         [] {
             return GetApp()->mLayerMgr->IsLayerInStack(kLayerTitle)
                        ? AssertionSuccess()
                        : AssertionFailure() << "the title is gone from under the help";
         }},
        {OnTop(7500, kLayerTitle), {}},
    };
    EXPECT_EQ(RunMoments(game, "-window -nosound", "title.jrn", moments, true), 0);
}

} // namespace
