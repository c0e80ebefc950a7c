/*
 * Tests the watchdogs that end, dump or break into a program, without harm to the test process.
 * The fixture swaps the global table of actions for ones that note each call in a record, and the
 * test sets the files and keys those actions report. The polling logic runs directly on the test's
 * thread, fed by a scripted stop event, so no real time passes. Stack dumps and stopping need real
 * threads: parked ones to be walked, and watchdog threads started for the purpose.
 */
#include "engine/core/report_host.h"
#include "engine/core/watchdog.h"
#include "platform/os/thread_dump.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A stop event that answers from a script instead of waiting.
class ScriptedSignal : public WatchdogSignal {
public:
    explicit ScriptedSignal(std::deque<WatchdogWait> answers) : mAnswers(std::move(answers)) {}
    WatchdogWait Wait(int ms) override {
        // Noted before the answer is chosen, so the list shows how many waits were made and how
        // long each was meant to be.
        mWaits.push_back(ms);
        // A script that has run out says stop, so a body that polls until it is told to end does
        // return.
        if (mAnswers.empty())
            return WatchdogWait::kStopped;
        const WatchdogWait w = mAnswers.front();
        mAnswers.pop_front();
        return w;
    }
    std::deque<WatchdogWait> mAnswers;
    std::vector<int> mWaits;
};

// Files and keys are what the test feeds in; exits, beeps and breaks are what the watchdog did in
// response.
struct Recorded {
    std::vector<int> exits;
    std::set<std::string> files;
    std::set<int> keys;
    std::vector<bool> beeps;
    int breaks = 0;
};
// The replacement actions capture nothing and find the record through this pointer. It is set from
// SetUp to TearDown, and calling them outside that span would dereference null.
Recorded* gRecorded = nullptr;

// A thread of the process parked until the object goes; with `deaf` it blocks every signal,
// as a thread held in the system would not answer.
class ParkedThread {
public:
    explicit ParkedThread(bool deaf = false)
        : mThread([this, deaf] {
              // The signals are blocked before the id is published, so by the time a test holds
              // the object the thread is already deaf. SIGKILL and SIGSTOP cannot be blocked.
              if (deaf) {
                  sigset_t all;
                  sigfillset(&all);
                  pthread_sigmask(SIG_BLOCK, &all, nullptr);
              }
              std::unique_lock<std::mutex> lock(mLock);
              mId = plat::CurrentThreadId();
              mChanged.notify_all();
              mChanged.wait(lock, [this] { return mReleased; });
          }) {
        // The constructor returns once the id is known. It does not change after that, so Id()
        // reads it without the lock.
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mId != 0; });
    }
    // The flag is set under the lock, which is given up before the join: the parked thread must
    // take it again to leave its wait, and joining while holding it would deadlock.
    ~ParkedThread() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mReleased = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    uint64_t Id() const { return mId; }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    uint64_t mId = 0;
    bool mReleased = false;
    // Declared last because members are built in order: the thread starts running at once and uses
    // the lock, the condition and both flags above.
    std::thread mThread;
};

std::string ReadJournal(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = GetWatchdogActions();
        gRecorded = &mRec;
        // Filled by position: end the process, does a file exist, is a key down, beep, break. The
        // exit action merely notes its code and returns, so the tests can also check what the body
        // returns after it.
        GetWatchdogActions() = WatchdogActions{
            [](int code) { gRecorded->exits.push_back(code); },
            [](const std::string& p) { return gRecorded->files.count(p) != 0; },
            [](int vk) { return gRecorded->keys.count(vk) != 0; },
            [](bool ok) { gRecorded->beeps.push_back(ok); }, [] { ++gRecorded->breaks; }};
    }
    // The real actions go back first, while the pointer the replaced ones depend on is still set.
    void TearDown() override {
        GetWatchdogActions() = mSaved;
        gRecorded = nullptr;
    }

    WatchdogActions mSaved{};
    Recorded mRec;
    TempDir mTemp;
    // Built from mTemp, so it has to stay below it.
    fs::path mDir{mTemp.Path()};
};

TEST_F(WatchdogTest, KillFileStopsWithinTheDelay) {
    auto event = std::make_shared<WatchdogSignal>();
    KillFileBody body("/m/marker", 250, event, 5000);
    ScriptedSignal stop({WatchdogWait::kTimeout, WatchdogWait::kTimeout, WatchdogWait::kStopped});
    // The marker appears after the first poll.
    mRec.files.clear();
    // One poll times out with no marker there; the script is then empty and answers stop, so Run
    // returns 0.
    stop.mAnswers = {WatchdogWait::kTimeout};
    EXPECT_EQ(body.Run(stop), 0);
    EXPECT_TRUE(mRec.exits.empty());
    mRec.files.insert("/m/marker");
    // The first answer ends a poll that finds the marker, the second falls into the kill delay.
    // The last wait is therefore the 5000 ms delay, not the 250 ms poll.
    stop.mAnswers = {WatchdogWait::kTimeout, WatchdogWait::kStopped};
    EXPECT_EQ(body.Run(stop), 0) << "a stop within the kill delay keeps the process";
    EXPECT_TRUE(mRec.exits.empty());
    EXPECT_EQ(event->Wait(0), WatchdogWait::kStopped) << "the given event was signalled";
    EXPECT_EQ(stop.mWaits.back(), 5000);
}

TEST_F(WatchdogTest, KillFileEndsTheProcessAfterTheDelay) {
    mRec.files.insert("/m/marker");
    KillFileBody body("/m/marker", 100, nullptr, 10);
    // One timeout for the poll that finds the marker and one for the delay running out. There is
    // no event to signal here, which the body must accept.
    ScriptedSignal stop({WatchdogWait::kTimeout, WatchdogWait::kTimeout});
    EXPECT_EQ(body.Run(stop), KillFileBody::kKilledCode);
    EXPECT_EQ(mRec.exits, std::vector<int>{0x41737321});
    KillFileBody noDelay("/m/marker", 100, nullptr, 0);
    ScriptedSignal once({WatchdogWait::kTimeout});
    EXPECT_EQ(noDelay.Run(once), KillFileBody::kKilledCode);
    // With a delay of 0 there is no second wait. Had there been one, the empty script would have
    // answered stop and Run would have returned 0.
    EXPECT_EQ(once.mWaits.size(), 1u);
    // A failed wait ends the body with a code of its own, although the marker exists.
    ScriptedSignal broken({WatchdogWait::kError});
    EXPECT_EQ(noDelay.Run(broken), 0x45727221);
}

TEST_F(WatchdogTest, MarkerPaths) {
    // With the flag set, the name becomes an ending of the program's path. Without it, a null name
    // gives the default file in the program's folder, and a full path is used unchanged.
    EXPECT_EQ(KillFileWatchdog::MarkerPath("stop", true, "/opt/g/tq5"), "/opt/g/tq5.stop");
    EXPECT_EQ(KillFileWatchdog::MarkerPath(nullptr, false, "/opt/g/tq5"), "/opt/g/assassin");
    EXPECT_EQ(KillFileWatchdog::MarkerPath("/tmp/x", false, "/opt/g/tq5"), "/tmp/x");
}

TEST_F(WatchdogTest, HangBuddyDumpsOncePerHold) {
    const std::string journal = (mDir / "tq5.hang").string();
    // The three combinations are, in order, dump, end the process and break.
    HangBuddyBody body({0x11, 0x10, 0x7B}, {0x11, 0x10, 0x7A}, {0x11, 0x10, 0x79}, 100, journal,
                       "Demo v1.0.145 (Debug)");
    body.Poll();
    EXPECT_TRUE(mRec.beeps.empty());
    mRec.keys = {0x11, 0x10, 0x7B};
    body.Poll();
    EXPECT_EQ(mRec.beeps, std::vector<bool>{false}) << "no registered thread: nothing dumped";
    ParkedThread parked;
    body.RegisterThread(parked.Id());
    body.Poll();
    EXPECT_EQ(mRec.beeps.size(), 1u) << "still held: no second dump";
    // One key stays down but completes no combination, and that is enough to arm the next dump.
    mRec.keys = {0x11};
    body.Poll(); // everything released once
    mRec.keys = {0x11, 0x10, 0x7B};
    body.Poll();
    ASSERT_EQ(mRec.beeps.size(), 2u);
    EXPECT_TRUE(mRec.beeps[1]);
    std::ifstream in(journal);
    std::stringstream ss;
    ss << in.rdbuf();
    // rfind with position 0 looks at the very start only, so this asks whether the journal begins
    // with the text.
    EXPECT_EQ(ss.str().rfind("\n** H - A - N - G ---------------------------------\n\n"
                             "Demo v1.0.145 (Debug)\n",
                             0),
              0u)
        << "the banner, then the program's build text";
    EXPECT_NE(ss.str().find("Time: "), std::string::npos);
    EXPECT_NE(ss.str().find("\n-- Call Stack --\n"), std::string::npos) << "the thread's stack";

    // Moves from one combination straight to another with no poll in between: the latch is shared,
    // so the second must not fire either.
    mRec.keys = {0x11, 0x10, 0x7A};
    body.Poll();
    EXPECT_TRUE(mRec.exits.empty()) << "latched by the dump until released";
    mRec.keys.clear();
    body.Poll();
    mRec.keys = {0x11, 0x10, 0x7A};
    body.Poll();
    EXPECT_EQ(mRec.exits, std::vector<int>{0x4E756B65});
    mRec.keys.clear();
    body.Poll();
    mRec.keys = {0x11, 0x10, 0x79};
    body.Poll();
    // Still held on the second poll, so the break must not be repeated.
    body.Poll();
    EXPECT_EQ(mRec.breaks, 1);
    // Of an empty list it is trivially true that all its keys are down, so it needs a rule of its
    // own.
    HangBuddyBody empty({}, {}, {}, 100, journal);
    mRec.keys = {0x11};
    empty.Poll();
    EXPECT_EQ(mRec.breaks, 1) << "an empty combination is never held";
}

// Each registered thread walks its own stack into the journal when signalled: the thread
// that answers leaves its registers and call stack; one that blocks every signal is logged as
// unreadable; an id that names no thread of the process is logged and left out, and with
// nothing left no dump is written.
TEST_F(WatchdogTest, EachRegisteredThreadWritesItsOwnStackOrIsLogged) {
    const std::string journal = (mDir / "tq5.hang").string();
    HangBuddyBody stranger({0x7B}, {}, {}, 100, journal);
    // This id names no thread here. The journal then holds just the logged line, with no banner,
    // and the second body below adds to the same file.
    stranger.RegisterThread(0x7FFFFFF0);
    EXPECT_FALSE(stranger.DumpThreads());
    EXPECT_EQ(ReadJournal(journal), "HangBuddy: Unable to open thread\n");

    ParkedThread answers, deaf(true);
    HangBuddyBody body({0x7B}, {}, {}, 100, journal);
    body.RegisterThread(answers.Id());
    body.RegisterThread(deaf.Id());
    body.RegisterThread(plat::CurrentThreadId()); // the watchdog's own: left out
    ASSERT_TRUE(body.DumpThreads());
    const std::string text = ReadJournal(journal);
    // Three threads are registered but only one can answer, so one set of registers and one stack
    // are expected.
    EXPECT_EQ(Count(text, "\n-- Registers --\n"), 1u) << text;
    EXPECT_EQ(Count(text, "\n-- Call Stack --\n"), 1u) << text;
    EXPECT_EQ(Count(text, "HangBuddy: Unable to get thread context\n"), 1u) << text;
    EXPECT_LT(text.find("** H - A - N - G"), text.find("-- Call Stack --"));
    // The walk starts where the signal stopped the parked thread (in its wait).
    EXPECT_NE(text.find("Address   Frame     Logical addr  Module\n"), std::string::npos);
}

// The program's own bell: once for a dump written, twice (the exclamation) for one that failed.
TEST_F(WatchdogTest, TheBellRingsOnceForADumpAndTwiceForAFailedOne) {
    // SetUp put the recording actions in place; the real bell is needed here.
    GetWatchdogActions() = mSaved;
    for (const bool written : {true, false}) {
        testing::internal::CaptureStderr();
        GetWatchdogActions().beep(written);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), written ? "\a" : "\a\a");
    }
}

// A body that ignores the stop event until the test lets it go.
class StubbornBody : public WatchdogBody {
public:
    // Both sides wait on one condition, the thread for mRelease and the test for mEnded, so
    // changes are announced with notify_all under a shared lock.
    int Run(WatchdogSignal&) override {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mRelease; });
        mEnded = true;
        mChanged.notify_all();
        return 7;
    }
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mRelease = false;
    bool mEnded = false;
};

class TestWatchdog : public WatchdogThread {
public:
    explicit TestWatchdog(std::shared_ptr<WatchdogBody> body) { Start(std::move(body)); }
    // A wait of 0 keeps the end of the scope from blocking on a body that is still stuck.
    ~TestWatchdog() override { Stop(0); }
};

class QuietHost : public ReportHost {
public:
    void LogError(const char* text) override { mLog += text; }
    std::string mLog;
};

TEST_F(WatchdogTest, StopLetsAStuckThreadGoWithoutKillingIt) {
    QuietHost host;
    SetReportHost(&host);
    // Shared, so the test can still reach the body's lock and flags once the watchdog object is
    // gone.
    auto body = std::make_shared<StubbornBody>();
    {
        TestWatchdog dog(body);
        EXPECT_TRUE(dog.IsRunning());
        EXPECT_FALSE(dog.Stop(0));
        EXPECT_EQ(dog.GetExitCode(), WatchdogThread::kTerminatedCode);
    }
    EXPECT_NE(host.mLog.find("did not stop"), std::string::npos);
    // The thread outlives its watchdog object and still finishes cleanly.
    std::unique_lock<std::mutex> lock(body->mLock);
    body->mRelease = true;
    body->mChanged.notify_all();
    // Waiting gives up the lock, which the thread needs to wake and set mEnded. A thread that had
    // been killed would not set it.
    body->mChanged.wait(lock, [&] { return body->mEnded; });
    // The host is a local of this test, so the global pointer to it must be cleared before it
    // goes.
    SetReportHost(nullptr);
}

TEST_F(WatchdogTest, RealThreadStopsOnItsEvent) {
    // The poll lasts a minute, so Stop has to wake the thread through its event and not sit the
    // wait out.
    KillFileWatchdog dog("never-created-marker", false, 60000, nullptr, 0);
    EXPECT_TRUE(dog.IsRunning());
    EXPECT_TRUE(dog.Stop());
    EXPECT_EQ(dog.GetExitCode(), 0);
    EXPECT_FALSE(dog.IsRunning());
}

} // namespace
