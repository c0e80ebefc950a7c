/*
 * Checks the engine's two clocks and the work done from them each frame, with the tick count moved
 * by hand. Real time keeps running, while game time can be frozen, thawed and skipped forward;
 * Step measures elapsed game time and passes it to animations. The last tests cover the frame
 * counter and the ordered chain of window hooks.
 */
#include "engine/core/frame_counter.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class VentrixClock : public ::testing::Test {
protected:
    plat::headless::ManualClock clock{5000};
    TestEngine engine;
};

TEST_F(VentrixClock, RealTimeStartsAtTwelveHoursAndGameTimeAtZero) {
    EXPECT_EQ(engine.GetRealTime(), Ventrix::kRealTimeBase);
    EXPECT_EQ(engine.GetGameTime(), 0);
    clock.Advance(250);
    EXPECT_EQ(engine.GetRealTime(), Ventrix::kRealTimeBase + 250);
    // Game time counts from the engine's creation, so the clock's starting value of 5000 does not
    // show.
    EXPECT_EQ(engine.GetGameTime(), 250);
    EXPECT_EQ(engine.GetTime(), 250);
}

TEST_F(VentrixClock, RealTimeSurvivesTheTickCountWrapping) {
    plat::headless::ManualClock nearWrap{0xFFFFFF00u};
    TestEngine late;
    // The tick count passes zero and ends at 0x100; only an unsigned difference still gives 0x200.
    nearWrap.Advance(0x200);
    EXPECT_EQ(late.GetRealTime(), Ventrix::kRealTimeBase + 0x200);
}

TEST_F(VentrixClock, NestedFreezeStandsStillAndResumesWithoutAJump) {
    clock.Advance(100);
    engine.FreezeTime();
    engine.FreezeTime();
    clock.Advance(1000);
    engine.ThawTime();
    EXPECT_EQ(engine.GetGameTime(), 100) << "still frozen after one thaw";
    clock.Advance(500);
    engine.ThawTime();
    EXPECT_EQ(engine.GetGameTime(), 100);
    clock.Advance(10);
    EXPECT_EQ(engine.GetGameTime(), 110);
    // The two frozen stretches, 1000 and 500, are exactly what game time has lost against real
    // time.
    EXPECT_EQ(engine.GetRealTime() - engine.GetGameTime(), Ventrix::kRealTimeBase + 1500);
    // Only the outermost freeze and the last thaw are reported, not the nested pair.
    EXPECT_EQ(engine.Count("OnPause"), 1);
    EXPECT_EQ(engine.Count("OnResume"), 1);
    // An unmatched thaw is ignored: the next freeze still stops the clock.
    engine.ThawTime();
    engine.FreezeTime();
    clock.Advance(100);
    EXPECT_EQ(engine.GetGameTime(), 110);
}

TEST_F(VentrixClock, SkipTimeMovesGameTimeForwardRunningOrFrozen) {
    clock.Advance(100);
    engine.SkipTime(10000);
    EXPECT_EQ(engine.GetGameTime(), 10100);

    engine.FreezeTime();
    engine.SkipTime(5000);
    EXPECT_EQ(engine.GetGameTime(), 15100) << "frozen time moves forward, never back";
    clock.Advance(700);
    engine.ThawTime();
    EXPECT_EQ(engine.GetGameTime(), 15100) << "and the thaw resumes from there";
    clock.Advance(1);
    EXPECT_EQ(engine.GetGameTime(), 15101);
}

TEST_F(VentrixClock, SkipBeyondTheOffsetMovesRealTimeInstead) {
    engine.m_TimeOffset = 50;
    clock.Advance(100);
    const int real = engine.GetRealTime();
    // Skipping 60 would push an offset of 50 down to -10, so the offset stays and real time jumps
    // instead.
    engine.SkipTime(60);
    EXPECT_EQ(engine.m_TimeOffset, 50);
    EXPECT_EQ(engine.GetRealTime(), real + 60);
}

struct FakeAnimation : GAnimation {
    std::vector<int>* log;
    explicit FakeAnimation(std::vector<int>* l, int flags) : GAnimation("walk"), log(l) {
        m_Flags = flags;
    }
    void Update(int elapsed, int) override { log->push_back(elapsed); }
    void Stop(int, int) override {}
    void Pause() override {}
    void Resume() override {}
};

// Each update moves one step. With a count of 3 the steps are 0, 1 and 2, so the second update
// reaches the last one.
struct FakeMorph : GMorph {
    FakeMorph() : GMorph("smile") {}
    int step = 0;
    int count = 3;
    void Update(int) override { ++step; }
    int GetCurrentStep() const override { return step; }
    int GetStepCount() const override { return count; }
};

struct FakeModel : GModel {
    FakeModel() : GModel("ego") {}
    int ticks = 0;
    void Tick() override { ++ticks; }
};

TEST_F(VentrixClock, StepAdvancesAnimationsByElapsedGameTime) {
    std::vector<int> running, paused;
    engine.m_Animations.Add(new FakeAnimation(&running, kAnimFlagPlaying));
    // Empty slots occur in these arrays, as the morph test shows, so Step has to pass over them.
    engine.m_Animations.Add(nullptr);
    engine.m_Animations.Add(new FakeAnimation(&paused, kAnimFlagPlaying | kAnimFlagPaused));
    auto* modelPtr = new FakeModel;
    engine.m_Models.Add(modelPtr);

    clock.Advance(40);
    engine.Step(); // first frame: elapsed 0
    clock.Advance(30);
    engine.Step();
    // The last update now lies ahead of the clock, which would make the elapsed time negative. It
    // is treated as 0, and the next step measures a normal 15 again.
    engine.m_LastLocalUpdateTime = 1000000; // time went backwards
    clock.Advance(20);
    engine.Step();
    clock.Advance(15);
    engine.Step();
    EXPECT_EQ(running, (std::vector<int>{0, 30, 0, 15}));
    EXPECT_TRUE(paused.empty());
    EXPECT_EQ(modelPtr->ticks, 4);
    EXPECT_EQ(engine.frames, (std::vector<int>{40, 70, 90, 105}));
}

TEST_F(VentrixClock, MorphReachingItsLastStepIsDeleted) {
    engine.m_Morphs.Add(new FakeMorph);
    engine.UpdateAnimations(10);
    ASSERT_NE(engine.m_Morphs.GetAt(0), nullptr);
    engine.UpdateAnimations(10);
    EXPECT_EQ(engine.m_Morphs.GetAt(0), nullptr) << "step 2 of 3 is the last";
    // The slot is emptied but not removed, so the positions of other entries do not shift.
    EXPECT_EQ(engine.m_Morphs.GetCount(), 1);
}

TEST_F(VentrixClock, FrameCounterAdvancesOncePerFrame) {
    const int before = gFrame;
    AdvanceFrameCounter();
    EXPECT_EQ(gPrevFrame, before);
    EXPECT_EQ(gFrame, before + 1);
}

TEST_F(VentrixClock, WindowHooksKeepPriorityOrderAndRefuseDuplicates) {
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer. It outlives the test and is therefore cleared first.
    static std::vector<int> order;
    order.clear();
    auto hook = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM, void* context,
                   plat::LRESULT* result) {
        // The context pointer carries a small number, not an address, and is never dereferenced.
        const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
        order.push_back(id);
        *result = id;
        // Returning true ends the chain; only hook 99 does so.
        return id == 99;
    };
    auto ctx = [](int id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id)); };
    engine.AddWindowHook(hook, ctx(1), false, 5);
    engine.AddWindowHook(hook, ctx(2), false, 5); // after the equal one
    engine.AddWindowHook(hook, ctx(3), true, 5);  // before the equal ones
    engine.AddWindowHook(hook, ctx(4), false, 1);
    // A hook is identified by its function and context together, so a different priority does not
    // make it new.
    engine.AddWindowHook(hook, ctx(1), true, 0); // duplicate: ignored
    plat::LRESULT result = -1;
    EXPECT_FALSE(engine.CallWindowHooks(nullptr, 0, 0, 0, &result));
    // Lower priorities run first: 4 has priority 1. Among the fives, 3 was added in front and 2
    // behind 1.
    EXPECT_EQ(order, (std::vector<int>{4, 3, 1, 2}));
    engine.AddWindowHook(hook, ctx(99), false, 2);
    order.clear();
    EXPECT_TRUE(engine.CallWindowHooks(nullptr, 0, 0, 0, &result));
    EXPECT_EQ(result, 99);
    // Hook 99 at priority 2 runs after 4 and stops the call before the three hooks at priority 5.
    EXPECT_EQ(order, (std::vector<int>{4, 99}));
    engine.RemoveWindowHook(hook, ctx(99));
    EXPECT_EQ(engine.m_WindowHooks.size(), 4u);
}

} // namespace
