// A new player's first minute, played from its journal: left standing in the cellar, Wren
// remarks on the knocking crate; the stairs in the cellar's north-west corner are there to be
// seen and looked at, and a click by their foot takes her up into the hall, whose name the
// status line shows as she arrives; left standing there, she idles on her toes and never makes
// the cellar's remark.
#include "tests/app/playthrough_run.h"

#include "app/screens/rc_bar_popper.h"
#include "app/ui/fading_text_control.h"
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

// Arrived by the stairs, with no layer brought back on top, the status line names the hall all
// the same, as it does after a door.
::testing::AssertionResult NamesTheHall() {
    RCBarPopper* popper = RCBarPopper::Get();
    const FadingTextControl* line = popper != nullptr ? popper->GetStatus() : nullptr;
    if (line == nullptr || !line->IsVisible())
        return ::testing::AssertionFailure() << "no status line shows";
    if (line->GetText().rfind("The Hall,", 0) != 0)
        return ::testing::AssertionFailure()
               << "the status line reads \"" << line->GetText() << "\"";
    return ::testing::AssertionSuccess();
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
                               if (at == 33500)
                                   if (auto named = NamesTheHall(); !named)
                                       return named;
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
