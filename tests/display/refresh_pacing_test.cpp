// A screen-less run asked for real time waits for its refreshes on the engine's clock: a virtual
// clock that answers sleeps moves by the beat, so a headless game paces without spinning.
#include "platform/display/display_host.h"
#include "tests/support/headless_session.h"

#include <gtest/gtest.h>

#include <cstdint>

using plat::MemoryDisplayHost;

namespace {

struct Pacing {
    int hertz;
    int frames;
    std::uint32_t elapsedMs; // on the virtual clock after that many refresh waits
};

class RefreshPacing : public ::testing::TestWithParam<Pacing> {
protected:
    RefreshPacing() { session.clock().AnswerSleeps(); }
    HeadlessSession session;
    MemoryDisplayHost host;
};

TEST_P(RefreshPacing, WaitsMoveTheClockByTheBeat) {
    const Pacing& p = GetParam();
    host.SetRealTimeRefresh(p.hertz);
    const std::uint32_t start = session.clock().Now();
    for (int i = 0; i < p.frames; ++i)
        host.WaitForRefresh();
    EXPECT_EQ(session.clock().Now() - start, p.elapsedMs);
    EXPECT_EQ(host.RefreshWaits(), p.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, RefreshPacing,
                         ::testing::Values(Pacing{0, 100, 0},      // unpaced: returns at once
                                           Pacing{60, 1, 17},      // a wait is a whole period
                                           Pacing{60, 60, 1000},   // the fraction is kept
                                           Pacing{50, 50, 1000},   // an even period
                                           Pacing{30, 300, 10000}, // no drift over a long run
                                           Pacing{5000, 10, 10})); // capped at 1000 a second

TEST_F(RefreshPacing, AFrameOnTimeWaitsOnlyTheRestOfItsPeriod) {
    host.SetRealTimeRefresh(50);
    host.WaitForRefresh();
    const std::uint32_t before = session.clock().Now();
    session.clock().Advance(15); // the frame's own work
    host.WaitForRefresh();
    EXPECT_EQ(session.clock().Now() - before, 20u);
}

TEST_F(RefreshPacing, ALateFrameStartsTheBeatAgainInsteadOfRushing) {
    host.SetRealTimeRefresh(50);
    host.WaitForRefresh();
    session.clock().Advance(200); // ten periods late
    const std::uint32_t late = session.clock().Now();
    for (int i = 0; i < 3; ++i)
        host.WaitForRefresh();
    // Each of the three frames after it still takes a whole period.
    EXPECT_EQ(session.clock().Now() - late, 60u);
}

TEST_F(RefreshPacing, TheBeatSurvivesTheClockWrapping) {
    session.clock().Set(0xFFFFFFFFu - 30);
    host.SetRealTimeRefresh(50);
    const std::uint32_t start = session.clock().Now();
    for (int i = 0; i < 5; ++i)
        host.WaitForRefresh();
    EXPECT_EQ(session.clock().Now() - start, 100u);
}

} // namespace
