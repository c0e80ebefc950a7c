/*
 * Runs timers under a layer on a clock moved by hand and checks when they fire, reschedule, stop,
 * change parents and get deleted. A started timer joins its parent's broadcast targets, the
 * layer's update message reaches it there, and a due timer calls OnTimer and posts a notification
 * that waits until the engine delivers it. The callback tests cover a manager that owns submitted
 * callbacks, asks whether they are ready, and runs and deletes them once they are.
 */
#include "engine/core/callback.h"
#include "engine/core/parent_control.h"
#include "engine/core/timer.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps each code in order of arrival, so a test sees repeats as well as a missing delivery.
class Listener : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class RecordingTimer : public Timer {
public:
    void OnTimer(int due, int now) override {
        fired.push_back({due, now});
        if (deleteInside) {
            Delete();
            // Reading a member after Delete is valid only because deletion is put off until the
            // update has returned.
            EXPECT_TRUE(mDeleteRequested); // still alive until the update returns
        }
    }
    std::vector<std::pair<int, int>> fired;
    bool deleteInside = false;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer.Activate();
        timer.mPeriod = 100;
        timer.SetParent(&layer);
    }
    // One frame of the layer: its update message carries the layer clock.
    void Frame(int advance) {
        // The order matters: the message must carry the advanced time, and delivery comes last
        // because a notification posted during the update would otherwise still be queued when the
        // test looks.
        clock.Advance(advance);
        layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetTime()));
        engine.DeliverNotifications();
    }
    // Members are built in this order and destroyed in reverse, so the clock is there before the
    // engine and the timer goes before its layer.
    plat::headless::ManualClock clock{5000};
    TestEngine engine;
    ParentControl layer;
    RecordingTimer timer;
    Listener listener;
};

TEST_F(TimerTest, LayerTimerFiresOnceWhenDueAndPostsItsNotification) {
    timer.mNotify = GNotification(&listener, 7);
    timer.Start();
    EXPECT_TRUE(timer.mRegistered);
    EXPECT_TRUE(timer.IsActive()); // activated as it joined the active layer
    EXPECT_EQ(layer.GetBroadcastTargets().GetAt(0), &timer);
    Frame(60);
    EXPECT_TRUE(timer.fired.empty());
    // The layer clock is now at 120. The timer was due at 100, and OnTimer receives that due time
    // rather than the time of the frame.
    Frame(60);
    ASSERT_EQ(timer.fired.size(), 1u);
    EXPECT_EQ(timer.fired[0].first, 100);
    EXPECT_EQ(listener.codes, std::vector<int>{7});
    EXPECT_FALSE(timer.mRunning); // not auto-restarting: stopped
    EXPECT_FALSE(layer.HasBroadcastTarget(&timer));
    Frame(200);
    EXPECT_EQ(timer.fired.size(), 1u);
    EXPECT_TRUE(timer.mNotify.IsValid()); // kept for the next time
}

TEST_F(TimerTest, GameAndRealClockTimersPostOnceWhenDue) {
    // Declared before the timers whose notifications point at them, so they are destroyed after
    // them.
    Listener gameListener, realListener;
    RecordingTimer game, real;
    for (RecordingTimer* t : {&game, &real}) {
        t->mPeriod = 250;
        t->SetParent(&layer);
    }
    game.mUseTime = Timer::kGameTime;
    real.mUseTime = Timer::kRealTime;
    game.mNotify = GNotification(&gameListener, 1);
    real.mNotify = GNotification(&realListener, 2);
    game.Start();
    real.Start();
    EXPECT_EQ(real.mNextUpdate, engine.GetRealTime() + 250);
    // Both timers come due in the third frame, at 300 ms; the other seven show that they do not
    // fire again.
    for (int i = 0; i < 10; ++i) {
        Frame(100);
    }
    EXPECT_EQ(gameListener.codes, std::vector<int>{1});
    EXPECT_EQ(realListener.codes, std::vector<int>{2});
}

TEST_F(TimerTest, DeactivatedLayerStopsItsTimersAndStoppedTimersIgnoreUpdates) {
    timer.Start();
    layer.Deactivate(); // a paused layer
    EXPECT_FALSE(timer.IsActive());
    Frame(500);
    EXPECT_TRUE(timer.fired.empty());
    layer.Activate();
    timer.Stop();
    timer.OnUpdate(engine.GetTime() + 1000); // even a direct update does nothing
    EXPECT_TRUE(timer.fired.empty());
    timer.Start();
    Frame(100);
    // The 500 ms spent deactivated are not made up for with extra firings.
    EXPECT_EQ(timer.fired.size(), 1u);
}

TEST_F(TimerTest, StartOnARunningTimerChangesNothingRestartMovesTheDueTime) {
    timer.Start();
    const int due = timer.mNextUpdate;
    clock.Advance(40);
    timer.Start();
    EXPECT_EQ(timer.mNextUpdate, due);
    EXPECT_EQ(layer.GetBroadcastTargets().GetCount(), 1);
    timer.Restart();
    // Started at 0, the timer was due at 100; a restart at 40 makes that 140.
    EXPECT_EQ(timer.mNextUpdate, due + 40);
}

TEST_F(TimerTest, LateAutoRestartFiresOnceAndCatchesUp) {
    timer.mAutoRestart = true;
    timer.Start();
    const int due = timer.mNextUpdate;
    Frame(450); // the update comes 350 ms late
    ASSERT_EQ(timer.fired.size(), 1u);
    // Due at 100 but updated at 450, it takes the later of 200 and 450. The missed periods are
    // dropped, not fired one by one.
    EXPECT_EQ(timer.mNextUpdate, std::max(due + 100, engine.GetTime()));
    EXPECT_TRUE(timer.mRunning);
}

TEST_F(TimerTest, RealClockTimerCatchesUpOnItsOwnClock) {
    timer.mUseTime = Timer::kRealTime;
    timer.mAutoRestart = true;
    timer.Start();
    Frame(1000); // a stall of ten periods
    ASSERT_EQ(timer.fired.size(), 1u);
    EXPECT_EQ(timer.mNextUpdate, engine.GetRealTime());
    // After the stall the due time equals the current real time, so this frame fires and sets the
    // next one 90 ms ahead. Catching up against the much smaller layer time would leave the due
    // time in the past and fire again in the next frame.
    Frame(10);
    Frame(10);
    EXPECT_EQ(timer.fired.size(), 2u); // due once more, then a period later, not every frame
    Frame(50);
    EXPECT_EQ(timer.fired.size(), 2u);
}

TEST_F(TimerTest, DeleteInsideOnTimerWaitsForTheUpdateToEnd) {
    // Not freed here: the timer's own Delete call ends its life during the frame below.
    auto* own = new RecordingTimer;
    own->mPeriod = 10;
    own->deleteInside = true;
    own->SetParent(&layer);
    own->Start();
    const std::size_t before = Timer::sRuntimeClass.GetInstanceCount();
    Frame(20); // fires, asks for deletion, goes when its update returns
    // The timer is gone, so the instance count stands in for looking at it; the search below only
    // compares the pointer.
    EXPECT_EQ(Timer::sRuntimeClass.GetInstanceCount(), before - 1);
    EXPECT_EQ(layer.GetBroadcastTargets().IndexOf(own), -1);
    // One more frame would reach the dead timer if it were still registered.
    Frame(20);
}

TEST_F(TimerTest, AttachToTopLayerAndMoveBetweenParents) {
    ParentControl top;
    top.Activate();
    struct Hooks : GUIHooks {
        ParentControl* layer = nullptr;
        ParentControl* GetCurrentLayer() override { return layer; }
    } hooks;
    hooks.layer = &top;
    InstallUIHooks(&hooks);
    timer.Start();
    timer.AttachToTopLayer();
    // The hooks are a local object, so they must be uninstalled before the test ends.
    InstallUIHooks(nullptr);
    EXPECT_FALSE(layer.HasBroadcastTarget(&timer));
    EXPECT_TRUE(top.HasBroadcastTarget(&timer));
    // Also needed because top is destroyed before the fixture's timer, which would be left with a
    // dead parent.
    timer.SetParent(nullptr);
    EXPECT_FALSE(timer.mRegistered);
    EXPECT_FALSE(top.HasBroadcastTarget(&timer));
}

// Runs and deaths are counted through pointers because the manager deletes the callback; mAsked
// lives inside it and can be read only while it is still waiting.
class CountingCallback : public Callback {
public:
    CountingCallback(int* runs, int* deaths, bool ready)
        : mRuns(runs), mDeaths(deaths), mReady(ready) {}
    ~CountingCallback() override { ++*mDeaths; }
    void Run() override { ++*mRuns; }
    bool IsReady() override {
        ++mAsked;
        return mReady;
    }
    int* mRuns;
    int* mDeaths;
    bool mReady;
    int mAsked = 0;
};

TEST(CallbackMgr, ReadyCallbackRunsAndIsDeletedAtOnce) {
    TestEngine engine;
    CallbackMgr mgr;
    int runs = 0, deaths = 0;
    mgr.Submit(std::make_unique<CountingCallback>(&runs, &deaths, true));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(mgr.GetPendingCount(), 0u);
    mgr.Notify(12345); // an id nobody holds: ignored
}

TEST(CallbackMgr, WaitingCallbackIsOfferedOnEveryPassAndGoesWithTheManager) {
    TestEngine engine;
    int runs = 0, deaths = 0;
    auto mgr = std::make_unique<CallbackMgr>();
    auto callback = std::make_unique<CountingCallback>(&runs, &deaths, false);
    CountingCallback* raw = callback.get();
    mgr->Submit(std::move(callback));
    EXPECT_EQ(raw->mAsked, 1);
    engine.DeliverNotifications();
    // One delivery ends after 200 passes even though the callback is still not ready: 1 + 200 =
    // 201.
    EXPECT_EQ(raw->mAsked, 201); // once at submission, then every pass of one delivery
    raw->mReady = true;
    engine.DeliverNotifications();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deaths, 1);

    mgr->Submit(std::make_unique<CountingCallback>(&runs, &deaths, false));
    // Destroying the manager deletes a waiting callback without running it, so runs stays at 1.
    mgr.reset();
    EXPECT_EQ(deaths, 2);
    engine.DeliverNotifications(); // nothing left to deliver to
    EXPECT_EQ(runs, 1);
}

} // namespace

namespace {

// Due times past the int range wrap, as the clock comparisons expect, instead of
// overflowing: a period from a save may be anything.
TEST_F(TimerTest, HugePeriodsNeverOverflow) {
    timer.mPeriod = 0x7FFFFFFF;
    timer.mAutoRestart = true;
    timer.Start();
    Frame(10);
    EXPECT_TRUE(timer.fired.empty());
    timer.Restart();
    timer.mNextUpdate = 0x7FFFFFF0;
    layer.HandleMessage(CreateTimeMessage(
        kMsgUpdate, static_cast<int>(0x7FFFFFF5))); // due: restarts a period later, wrapped
    ASSERT_EQ(timer.fired.size(), 1u);
    // The sum is 0xFFFFFFEF, or -17 as an int. A plain comparison would take that for long past,
    // so due times must be compared by their wrapped difference.
    EXPECT_EQ(static_cast<unsigned>(timer.mNextUpdate), 0x7FFFFFF0u + 0x7FFFFFFFu);
}

} // namespace
