// The generics' deferred objects: timers scripts wait on, state machines, the waiter's queue and
// the saved form of a held change of place.
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actors/time_blocks.h"
#include "app/ui/layer.h"
#include "engine/core/game_clock.h"
#include "engine/script/vexil_machine.h"
#include "engine/storage/engine_persist.h"
#include "engine/storage/name_tables.h"
#include "tests/app/script_fixture.h"
#include "tests/support/persist_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs small scripts and hand-made jobs against the objects the generics keep for later: the
// timers, the state machines and the waiter with its one current action. A script waits on a
// timer, frames pass, and its counter n$ tells whether it has gone on. Jobs and machines are moved
// by notifications, which take effect only when the engine delivers them, so each Send is followed
// by a delivery. The last test takes a held action and a timer through a save and a load.
class GenericsJobs : public ScriptFixture {
protected:
    // Starts function F$ of a program that counts n$ up after waiting on `wait`.
    int Start(const std::string& wait) {
        // With "wait SetTimerMs(0)" the function becomes F$(){wait SetTimerMs(0); n$=n$+1;}, so n$
        // is 0 while it waits and 1 once it has gone on.
        const std::string text = "#symbols{int n$;}code{export F$(){" + wait + "; n$=n$+1;}}";
        const int handle = Snippet("Timer", text.c_str());
        EXPECT_NE(mVexil.StartFunction(handle, "F$", nullptr, &mLayer), -1);
        return handle;
    }
};

TEST_F(GenericsJobs, AnUnwaitedTimerDoesNothingAndAZeroTimerFiresAtTheNextUpdate) {
    const int plain = Start("SetTimerMs(0)");
    // Without the word wait no timer is made at all, and the script has already run to its end.
    EXPECT_TRUE(mGenerics.GetTimers().empty());
    EXPECT_EQ(Variable(plain), 1);
    const int waited = Start("wait SetTimerMs(0)");
    ASSERT_EQ(mGenerics.GetTimers().size(), 1u);
    // Even a period of 0 does not release the script within the call; it takes an update.
    EXPECT_EQ(Variable(waited), 0);
    Frame();
    Frame();
    EXPECT_EQ(Variable(waited), 1);
    // A timer that has fired stays in the list, stopped, and can be used again.
    EXPECT_FALSE(mGenerics.GetTimers()[0]->mRunning);
}

TEST_F(GenericsJobs, TwoTimersAtOnceAreTwoAndAThirdReusesTheFirst) {
    const int a = Start("wait SetTimerMs(20)");
    const int b = Start("wait SetTimerSeconds(0.125)");
    ASSERT_EQ(mGenerics.GetTimers().size(), 2u);
    // 0.125 seconds are kept as 125 milliseconds.
    EXPECT_EQ(mGenerics.GetTimers()[1]->mPeriod, 125);
    GenericTimer* first = mGenerics.GetTimers()[0];
    // A frame is 16 ms, so ten make 160 ms, enough for both timers.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Variable(a), 1);
    EXPECT_EQ(Variable(b), 1);
    Start("wait SetTimerMs(1000)");
    // Still two: the third wait takes over the first stopped timer, with its new period, instead
    // of adding one.
    ASSERT_EQ(mGenerics.GetTimers().size(), 2u);
    EXPECT_TRUE(first->mRunning);
    EXPECT_EQ(first->mPeriod, 1000);
}

// A timer runs on the clock of the calling script's layer, whatever layer is on top.
TEST_F(GenericsJobs, AScriptTimerTakesTheCallingScriptsLayer) {
    ParentControl other;
    // Makes another layer the current one, while Start still runs the script on mLayer.
    mHooks.layer = &other;
    Start("wait SetTimerMs(10)");
    ASSERT_EQ(mGenerics.GetTimers().size(), 1u);
    EXPECT_EQ(mGenerics.GetTimers()[0]->mParent, &mLayer);
    // The other layer is local to this test, so the hook must not keep its address.
    mHooks.layer = &mLayer;
}

// A layer's clock stands still while the layer is covered: a script on a layer that was covered
// for a second waits its half-second on that layer's clock, not a second longer.
TEST_F(GenericsJobs, AScriptTimerWaitsItsTimeOnItsOwnLayersClock) {
    Layer host;
    host.Activate();
    host.Deactivate();
    // 64 frames of 16 ms are 1024 ms, which must not count for the covered layer.
    for (int i = 0; i < 64; ++i)
        Frame();
    host.Activate();
    const int handle =
        Snippet("Timer", "#symbols{int n$;}code{export F$(){wait SetTimerMs(500); n$=1;}}");
    ASSERT_NE(mVexil.StartFunction(handle, "F$", nullptr, &host), -1);
    // The host gets its update by hand after each frame, and the delivery then lets a due timer
    // release the script.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
            host.HandleMessage(CreateTimeMessage(kMsgUpdate, EngineGameTime()));
            mEngine.DeliverNotifications();
        }
    };
    frames(30); // 480 ms
    EXPECT_EQ(Variable(handle), 0);
    frames(2); // 512 ms
    EXPECT_EQ(Variable(handle), 1);
    // The host layer ends with this test, so no script may be left running on it.
    mVexil.StopAllScripts();
}

TEST_F(GenericsJobs, BackgroundTimersAreMarkedAndMadeDue) {
    // Both functions have the same body, so only their names can make the difference in the marks.
    const int handle = Snippet("Bg", "#code{export Loop_Background$(){wait SetTimerMs(5000);}"
                                     "export Other$(){wait SetTimerMs(5000);}}");
    mVexil.StartFunction(handle, "Loop_Background$", nullptr, &mLayer);
    mVexil.StartFunction(handle, "Other$", nullptr, &mLayer);
    ASSERT_EQ(mGenerics.GetTimers().size(), 2u);
    EXPECT_TRUE(mGenerics.GetTimers()[0]->mFromBackgroundVexil);
    EXPECT_FALSE(mGenerics.GetTimers()[1]->mFromBackgroundVexil);
    // Moves the next update of the marked timer only; the other keeps its own time.
    mGenerics.SetBackgroundTimersDue(10000);
    EXPECT_EQ(mGenerics.GetTimers()[0]->mNextUpdate, 10000);
    EXPECT_NE(mGenerics.GetTimers()[1]->mNextUpdate, 10000);
}

class ThreeSteps : public GenericFSM {
public:
    // Notes state and code in one number: state 2 with code 1 gives 21.
    void DoState(int state, int code) override { steps.push_back(state * 10 + code); }
    // Refers to a list outside the machine, because the machine is gone before the test reads it.
    std::vector<int>& steps;
    explicit ThreeSteps(std::vector<int>& log) : steps(log) { mNumStates = 3; }
};

TEST_F(GenericsJobs, AThreeStateMachinePostsAfterItsThirdNotificationAndIsGone) {
    std::vector<int> steps;
    auto* fsm = new ThreeSteps(steps);
    fsm->mExtNotify = GNotification(&mTarget, 5);
    // The machine belongs to the generics from here on; the test does not delete it.
    mGenerics.AddFSM(fsm);
    const GNotification step(fsm, 1);
    for (int i = 0; i < 3; ++i) {
        // Checked before each step, so the post can only come from the third one.
        EXPECT_TRUE(mTarget.codes.empty());
        GNotification(step).Send();
        mEngine.DeliverNotifications();
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(mTarget.codes, std::vector<int>{5});
    EXPECT_TRUE(mGenerics.GetFSMs().empty());
}

// A job that finishes when told to; the waiter must not drop one handed to it while busy.
class Job : public GenericWaiterAction {
public:
    Job(std::vector<int>& log, int id) : log(log), id(id) {}
    void Execute(const GNotification& done) override {
        log.push_back(id);
        // Keeps the notification instead of sending it, so the job lasts until the test sends it.
        finish = done;
    }
    std::vector<int>& log;
    int id;
    GNotification finish;
};

TEST_F(GenericsJobs, ASecondJobForABusyWaiterIsQueuedAndRunsAfterTheFirst) {
    std::vector<int> log;
    GenericWaiter& waiter = mGenerics.GetWaiter();
    auto* first = new Job(log, 1);
    waiter.Wait(first);
    waiter.Wait(new Job(log, 2));
    // Only the first job has been executed; the second waits its turn without replacing it.
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(waiter.mAction, first);
    GNotification(first->finish).Send();
    mEngine.DeliverNotifications();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // The current action is now the second job, so its own notification is fetched from the
    // waiter.
    GNotification(static_cast<Job*>(waiter.mAction)->finish).Send();
    mEngine.DeliverNotifications();
    EXPECT_EQ(waiter.mAction, nullptr);
    EXPECT_EQ(waiter.mState, GenericWaiter::kIdle);
}

TEST_F(GenericsJobs, AHeldWarperAndTimersComeBackFromASave) {
    // The game keeps these for the whole run; a load finds them again.
    KeepAsCore(&mGenerics);
    KeepAsCore(&mVexil);
    G_RUNTIME_CLASS(ParentControl)->FindInstance(&mLayer)->mKind = kInstanceCore;
    InstallGameVocabulary();
    int location = 0, block = 0;
    ASSERT_TRUE(FindLocationByCode("cse", location));
    ASSERT_TRUE(FindTimeBlockByCode("212p", block));
    GenericWaiter& waiter = mGenerics.GetWaiter();
    // Both forms of the save, text and binary, must bring back the same objects.
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // Held as it is while an action plays.
        waiter.mAction = new GenericWarper(GNotification(&mTarget, 3), location, block, false);
        waiter.mState = GenericWaiter::kWaiting;
        Start("wait SetTimerMs(500)");
        GVentrixPersistEngine sections(mEngine);
        const std::string data = persist_fixture::Save(text, &sections);
        // Scripts, action and state are cleared before the load, so what is found afterwards can
        // only come from the save.
        mVexil.StopAllScripts();
        delete waiter.mAction;
        waiter.mAction = nullptr;
        waiter.mState = GenericWaiter::kIdle;
        GPersistLoader loader(&sections);
        const auto result = persist_fixture::Load(data, loader);
        EXPECT_TRUE(result.objects);
        auto* warper = dynamic_cast<GenericWarper*>(waiter.mAction);
        ASSERT_NE(warper, nullptr);
        EXPECT_EQ(waiter.mState, GenericWaiter::kWaiting);
        EXPECT_EQ(warper->mLocation, location);
        EXPECT_EQ(warper->mTimeBlock, block);
        // Equal only if the loaded notification points to the same living target again, not just
        // to the same code.
        EXPECT_EQ(warper->mNotify, GNotification(&mTarget, 3));
        ASSERT_FALSE(mGenerics.GetTimers().empty());
        EXPECT_EQ(mGenerics.GetTimers()[0]->mPeriod, 500);
        EXPECT_EQ(mGenerics.GetTimers()[0]->mParent, &mLayer);
        // Removed by hand, so that the next pass starts with an idle waiter.
        delete waiter.mAction;
        waiter.mAction = nullptr;
        waiter.mState = GenericWaiter::kIdle;
    }
    InstallGameNameTables(nullptr);
}

} // namespace
