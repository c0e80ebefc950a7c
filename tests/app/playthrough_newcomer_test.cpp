// A new player's first minute, played from its journal: left standing in the cellar, Wren
// remarks on the knocking crate; the stairs in the cellar's north-west corner are there to be
// seen and looked at, and a click by their foot takes her up into the hall; left standing
// there, she idles on her toes and never makes the cellar's remark.
#include "tests/app/playthrough_run.h"

#include "app/ui/layer_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

PlayCheckpoint In(std::uint32_t at, const char* location) {
    return PlayCheckpoint{at, kLayerScene, location, "212p", kStartItems, {}, 0};
}

::testing::AssertionResult Says(const char* words) {
    return CaptionSays(words)
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "no caption says \"" << words << "\"";
}

TEST(JournalNewcomer, TheCellarShowsItsStairsAndWrensRemarkOnTheCrateStaysThere) {
    TempDir game;
    constexpr const char* kRemark = "Something keeps knocking inside that crate.";
    // Measured: the remark shows from 9.5 s, the stairs' name from 12.5 s; the click at 16 s
    // takes Wren up into the hall at 32.5 s, where she stands until the journal ends.
    bool rose = false;
    std::vector<Moment> moments = {
        {In(10000, "cse"), [&] { return Says(kRemark); }},
        {In(13000, "cse"), [&] { return Says("The stairs up to the hall."); }},
    };
    for (std::uint32_t at = 33000; at <= 51000; at += 500)
        moments.push_back({In(at, "hal"), [&rose, at, kRemark] {
                               rose = rose || AnimationPlays("ego_fidget");
                               if (CaptionSays(kRemark))
                                   return ::testing::AssertionFailure()
                                          << "Wren remarks on the cellar's crate in the hall";
                               if (at == 51000 && !rose)
                                   return ::testing::AssertionFailure()
                                          << "Wren never rose on her toes while she rested";
                               return ::testing::AssertionSuccess();
                           }});
    EXPECT_EQ(RunMoments(game, "-window -nosound", "newcomer.jrn", moments), 0);
}

} // namespace
