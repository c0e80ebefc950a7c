// The step-driven script base: which step runs first, when a timed wait wakes, what a pause, a
// resume and a destruction do, and that a wake-up from an earlier run wakes nothing.
#include "app/anim/cscript.h"
#include "tests/app/script_clock_fixture.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records its steps; each step waits on its wake-up notification until the last.
class Steps : public CScript {
public:
    Steps(GNotification done, Layer* clock) : CScript(1, done, clock) {}
    int Step(int state) override {
        steps.push_back(state);
        return state >= last ? kStepFinished : 0;
    }
    std::vector<int> steps;
    int last = 100;
};

class CScriptTest : public ScriptClockTest {
protected:
    Layer* Clock() const { return ui->GetPausingGlobalLayer(); }
};

TEST_F(CScriptTest, TheFirstStateIsTheFirstStepAndAFinishedScriptPostsOnce) {
    NotifyLog owner;
    Steps script(GNotification(&owner, 7), Clock());
    script.last = 2;
    script.Start();
    EXPECT_EQ(script.steps, std::vector<int>{1});
    script.Notify(script.GetScrNotify().m_Code);
    EXPECT_EQ(script.steps, (std::vector<int>{1, 2}));
    engine->DeliverNotifications();
    EXPECT_EQ(owner.mCodes, std::vector<int>{7});
}

TEST_F(CScriptTest, AnUpdateAtTheWakeTimeWaitsAndALaterOneWakes) {
    Steps script(GNotification(), Clock());
    script.Start();
    script.WaitFor(10);
    const int due = script.mTgtTime;
    script.OnUpdate(due);
    EXPECT_EQ(script.steps, std::vector<int>{1});
    script.OnUpdate(due + 1);
    EXPECT_EQ(script.steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(script.mTgtTime, 0);
}

TEST_F(CScriptTest, PauseDropsTheTimedWaitAndResumeStepsAtOnce) {
    Steps script(GNotification(), Clock());
    script.Start();
    script.WaitFor(10);
    script.Pause();
    EXPECT_TRUE(script.IsPaused());
    EXPECT_EQ(script.mTgtTime, 0);
    script.OnUpdate(1000000);
    EXPECT_EQ(script.steps, std::vector<int>{1});
    script.Resume();
    EXPECT_EQ(script.steps, (std::vector<int>{1, 2}));
}

// A wake-up handed out before a pause, a reset or a restart arrives late: the script does not
// skip a step for it, while the wake-up of the run in force still works.
TEST_F(CScriptTest, AWakeUpOfAnEarlierRunWakesNothing) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        Steps script(GNotification(), Clock());
        script.Start();
        const GNotification stale = script.GetScrNotify();
        if (how == 0) {
            script.Pause();
            script.Resume();
        } else if (how == 1) {
            script.Reset();
            script.Start();
        } else {
            script.Start();
        }
        const std::vector<int> before = script.steps;
        GNotification(stale).Send();
        engine->DeliverNotifications();
        EXPECT_EQ(script.steps, before);
        GNotification(script.GetScrNotify()).Send();
        engine->DeliverNotifications();
        EXPECT_EQ(script.steps.size(), before.size() + 1);
    }
}

TEST_F(CScriptTest, DestroyingARunningScriptReleasesItsWaiter) {
    NotifyLog owner;
    auto script = std::make_unique<Steps>(GNotification(&owner, 4), Clock());
    script->Start();
    script.reset();
    engine->DeliverNotifications();
    EXPECT_EQ(owner.mCodes, std::vector<int>{4});
}

} // namespace
