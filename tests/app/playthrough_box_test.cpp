// A box the game shows is answered by the player's keys: a quick load before any quick save
// shows the load's failure in a box drawn over the game's picture, which stays up until Return
// closes it, and the second time until Escape does; the game goes on in the cellar after each.
#include "tests/app/playthrough_run.h"

#include "app/ui/layer_mgr.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

TEST(JournalBox, TheFailedQuickLoadsBoxStaysUpUntilReturnOrEscapeClosesIt) {
    TempDir game;
    const std::vector<PlayCheckpoint> played = {
        {13000, kLayerScene, "cse", "212p", kStartItems, {}, 0}};
    const auto check = [](Playthrough&, const PlayCheckpoint&) -> ::testing::AssertionResult {
        const auto& boxes = plat::headless::Current()->ShownBoxes();
        if (boxes.size() != 2)
            return ::testing::AssertionFailure() << boxes.size() << " boxes came up, not 2";
        // F6 at 7000 and 10000 ms; the keys that close the boxes are let go 1030 ms later.
        const char* keys[] = {"Return", "Escape"};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& box = boxes[i];
            if (box.text.find("An error occurred while loading the game") == std::string::npos ||
                box.text.find("File not found") == std::string::npos)
                return ::testing::AssertionFailure() << "box " << i << " says: " << box.text;
            const std::uint32_t up = box.answeredAt - box.shownAt;
            if (box.answer != plat::IDOK || up < 900 || up > 1100)
                return ::testing::AssertionFailure()
                       << "the box " << keys[i] << " should close was answered " << box.answer
                       << " after " << up << " ms";
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_EQ(RunInChild(game, "", "no_quick_save.jrn", played, false, {}, check,
                         Replayed::kAsAPlayerDoes),
              0);
}

} // namespace
