// The cursor thread's sleep: until a deadline that the frames move later while it sleeps.
#include "platform/os/deadline_timer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace plat;

namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST(DeadlineTimer, ADeadlineMovedLaterDuringTheSleepEndsItOnceAtTheNewOne) {
    DeadlineTimer timer;
    const std::int64_t start = NowMs();
    // A second of slack before the first deadline: the mover moves it long before that.
    timer.SetDeadline(start + 1000);
    std::thread mover([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timer.SetDeadline(start + 1300);
    });
    int wakes = 0;
    while (NowMs() < start + 1300) {
        timer.Wait();
        ++wakes;
    }
    mover.join();
    EXPECT_EQ(wakes, 1) << "the first deadline woke nobody";
}

TEST(DeadlineTimer, ADeadlinePassedAlreadyEndsTheSleepAtOnce) {
    for (const std::int64_t due : {NowMs() - 50, NowMs(), std::int64_t{0}}) {
        DeadlineTimer timer;
        timer.SetDeadline(due);
        const std::int64_t before = NowMs();
        timer.Wait();
        EXPECT_LT(NowMs() - before, 500) << "deadline " << due;
    }
}

TEST(DeadlineTimer, AWakeEndsTheSleepBeforeTheDeadlineAndAClearedOneDoesNot) {
    DeadlineTimer timer;
    // Woken before the sleep: the sleep ends at once.
    timer.SetDeadline(NowMs() + 60000);
    timer.Wake();
    std::int64_t before = NowMs();
    timer.Wait();
    EXPECT_LT(NowMs() - before, 500);
    // Woken from another thread during the sleep.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timer.Wake();
    });
    before = NowMs();
    timer.Wait();
    waker.join();
    EXPECT_LT(NowMs() - before, 30000);
    // A wake cleared before the sleep is forgotten: the deadline ends it.
    timer.Wake();
    timer.ClearWake();
    const std::int64_t due = NowMs() + 100;
    timer.SetDeadline(due);
    timer.Wait();
    EXPECT_GE(NowMs(), due);
}
