/*
 * Polls on separate threads for a marker file or held key combinations, and acts on the process
 * when it finds them. WatchdogThread::Start runs a WatchdogBody whose loop sleeps in
 * WatchdogSignal::Wait, so one event both paces the polling and ends it. The thread and its owner
 * share a state block, which lets Stop abandon a thread that does not answer. Exits, file and key
 * tests, beeps and debugger breaks go through the gActions table.
 */
#include "engine/core/watchdog.h"

#include "engine/core/crash_report.h"
#include "engine/core/report_host.h"
#include "platform/os/message_queue.h"
#include "platform/os/thread_dump.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

// _Exit skips destructors and exit handlers, which could block on a lock that a hung thread holds.
[[noreturn]] void ExitProcess(int code) {
    std::_Exit(code);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // With the error code a failed query counts as "not there"; the throwing form would end the
    // program from the watchdog thread.
    return std::filesystem::exists(path, ec);
}

bool KeyDown(int virtualKey) {
    // The high bit means the key is down now; the other bits are masked out.
    return (plat::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// The terminal bell is the one sound a watchdog thread can make here: a dump that failed rings
// it twice, where the desktop would play its exclamation sound.
void Beep(bool success) {
    std::fputs(success ? "\a" : "\a\a", stderr);
}

void DebugBreak() {
    // Stops in an attached debugger; without one the default action of SIGTRAP ends the process.
    std::raise(SIGTRAP);
}

// Filled by position, so the order must follow the fields of WatchdogActions.
WatchdogActions gActions{ExitProcess, FileExists, KeyDown, Beep, DebugBreak};

std::string ProgramFileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The table has no lock, so replace entries before a watchdog thread starts.
WatchdogActions& GetWatchdogActions() {
    return gActions;
}

// ---- the stop event ----

WatchdogSignal::~WatchdogSignal() = default;

// The predicate ignores false wake-ups and sees a Set made before the wait began. This version
// does not return kError; the callers handle it because Wait is virtual.
WatchdogWait WatchdogSignal::Wait(int ms) {
    std::unique_lock<std::mutex> lock(mLock);
    if (!mChanged.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                           [this] { return mSet; }))
        return WatchdogWait::kTimeout;
    // Reset under the lock, so one Set satisfies one wait, even though notify_all wakes every
    // waiter.
    mSet = false;
    return WatchdogWait::kStopped;
}

void WatchdogSignal::Set() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mSet = true;
    }
    mChanged.notify_all();
}

WatchdogBody::~WatchdogBody() = default;

// ---- the thread ----

WatchdogThread::~WatchdogThread() {
    // Destroying a joinable std::thread would terminate the program. After a derived destructor
    // has called Stop, this call finds nothing to join.
    Stop();
}

// The lambda holds the shared block and not this, so the thread may outlive the object. Do not
// call it while an earlier thread is still joinable: assigning over that one terminates the
// program.
void WatchdogThread::Start(std::shared_ptr<WatchdogBody> body) {
    mShared = std::make_shared<Shared>();
    mShared->body = std::move(body);
    mThread = std::thread([shared = mShared] {
        const int code = shared->body->Run(shared->stop);
        {
            // Written under the lock that Stop waits with, so the wake-up cannot slip between its
            // test and its sleep.
            std::lock_guard<std::mutex> lock(shared->lock);
            shared->exitCode = code;
            shared->finished = true;
        }
        shared->done.notify_all();
    });
}

// False before Start. A thread that Stop let go still counts as running until its body returns.
bool WatchdogThread::IsRunning() const {
    if (!mShared)
        return false;
    std::lock_guard<std::mutex> lock(mShared->lock);
    return !mShared->finished;
}

int WatchdogThread::GetExitCode() const {
    if (!mShared)
        return 0;
    std::lock_guard<std::mutex> lock(mShared->lock);
    // kTerminatedCode here means "not finished yet".
    return mShared->finished ? mShared->exitCode : kTerminatedCode;
}

bool WatchdogThread::Stop(int timeoutMs) {
    // Also true after an earlier Stop gave up and detached the thread; IsRunning tells the
    // difference.
    if (!mThread.joinable())
        return true;
    mShared->stop.Set();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(mShared->lock);
        // Waits for the flag because join has no timeout; once the flag is set, the join is short.
        ended = mShared->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [this] { return mShared->finished; });
    }
    if (ended) {
        mThread.join();
        return true;
    }
    // The thread keeps its own share of the state, so letting it go is safe.
    mThread.detach();
    GetReportHost().LogError("Watchdog thread did not stop; left running\n");
    return false;
}

// ---- kill file ----

int KillFileBody::Run(WatchdogSignal& stop) {
    for (;;) {
        switch (stop.Wait(mPollMs)) {
        case WatchdogWait::kStopped:
            return 0;
        case WatchdogWait::kError:
            return WatchdogThread::kWaitErrorCode;
        case WatchdogWait::kTimeout:
            break;
        }
        if (!GetWatchdogActions().fileExists(mMarker))
            continue;
        // Set before the delay, so whoever waits on the event has mKillDelayMs to react before the
        // process ends.
        if (mEvent)
            mEvent->Set();
        if (mKillDelayMs != 0) {
            // A stop during the delay calls the kill off; a timeout or an error goes on to it.
            // Without a delay there is no such chance.
            const WatchdogWait w = stop.Wait(mKillDelayMs);
            if (w == WatchdogWait::kStopped)
                return 0;
        }
        GetWatchdogActions().exitProcess(kKilledCode);
        // Reached only if the exit action returns, as a replaced one may.
        return kKilledCode;
    }
}

std::string KillFileWatchdog::MarkerPath(const char* name, bool suffix,
                                         const std::string& program) {
    // For program "/opt/g/app" and a null name this gives "/opt/g/app.assassin" with the suffix
    // and "/opt/g/assassin" without. A program path without a slash gives "./assassin".
    const std::string base = name != nullptr ? name : "assassin";
    if (suffix)
        return program + "." + base;
    if (base.find_first_of("/\\") != std::string::npos)
        return base;
    const size_t slash = program.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : program.substr(0, slash);
    return dir + "/" + base;
}

KillFileWatchdog::KillFileWatchdog(const char* name, bool suffix, int pollMs,
                                   std::shared_ptr<WatchdogSignal> event, int killDelayMs)
    : mMarker(MarkerPath(name, suffix, GetReportHost().GetProgramPath())) {
    Start(std::make_shared<KillFileBody>(mMarker, pollMs, std::move(event), killDelayMs));
}

KillFileWatchdog::~KillFileWatchdog() {
    Stop();
}

// ---- hang watchdog ----

bool HangBuddyBody::IsHeld(const std::vector<int>& keys) const {
    // Without this test an empty combination would pass the loop below and count as held at every
    // poll.
    if (keys.empty())
        return false;
    for (int key : keys) {
        if (!GetWatchdogActions().keyDown(key))
            return false;
    }
    return true;
}

// One latch serves all three combinations: an action fires once, and nothing fires again until a
// poll finds none of them held. Moving from the dump keys to the kill keys without letting go
// therefore does nothing. When several are held, dump goes before kill and kill before break.
void HangBuddyBody::Poll() {
    WatchdogActions& act = GetWatchdogActions();
    if (IsHeld(mDumpKeys)) {
        if (!mLatch) {
            mLatch = true;
            // The dump runs on the watchdog's own thread, so no keys are polled until it is done.
            act.beep(DumpThreads());
        }
    } else if (IsHeld(mKillKeys)) {
        if (!mLatch) {
            mLatch = true;
            act.exitProcess(WatchdogThread::kTerminatedCode);
        }
    } else if (!IsHeld(mBreakKeys)) {
        mLatch = false;
    } else if (!mLatch) {
        mLatch = true;
        act.debugBreak();
    }
}

int HangBuddyBody::Run(WatchdogSignal& stop) {
    for (;;) {
        switch (stop.Wait(mPollMs)) {
        case WatchdogWait::kStopped:
            return 0;
        case WatchdogWait::kError:
            return WatchdogThread::kWaitErrorCode;
        case WatchdogWait::kTimeout:
            Poll();
            break;
        }
    }
}

void HangBuddyBody::RegisterThread(uint64_t threadId) {
    std::lock_guard<std::mutex> lock(mThreadsLock);
    // Duplicates are kept, so a thread registered twice is dumped twice.
    mThreads.push_back(threadId);
}

void HangBuddyBody::Log(const char* text) {
    const int fd = plat::OpenJournal(mJournal.c_str());
    if (fd < 0)
        return;
    {
        // The inner block ends the writer before its descriptor is closed.
        CrashOutput out(fd);
        out.Text(text);
    }
    plat::CloseJournal(fd);
}

namespace {

// How long a thread is given to take its signal before it counts as unreadable.
constexpr int kThreadAnswerMs = 500;

// Runs on the dumped thread, inside its signal handler: its own stack from where the signal
// stopped it, into the journal the watchdog holds open.
void WriteOwnStack(const plat::CrashRegisters& registers, void* user) {
    CrashOutput out(*static_cast<const int*>(user));
    CrashReport report(out);
    report.SetContext(&registers);
    report.Write(true, nullptr, false);
}

} // namespace

bool HangBuddyBody::DumpThreads() {
    std::vector<uint64_t> registered;
    {
        // Copied so that the lock is not held during the dump, which signals threads that may
        // themselves be in RegisterThread.
        std::lock_guard<std::mutex> lock(mThreadsLock);
        registered = mThreads;
    }
    // The system's thread list of the Windows helper library has no counterpart here: the
    // registered threads are the ones dumped, the watchdog's own left out.
    const uint64_t self = plat::CurrentThreadId();
    std::vector<uint64_t> threads;
    for (const uint64_t thread : registered) {
        if (thread == self)
            continue;
        // A registered thread that has ended is logged and passed over; if none remain, no banner
        // is written and the result is false.
        if (!plat::IsProcessThread(thread)) {
            Log("HangBuddy: Unable to open thread\n");
            continue;
        }
        threads.push_back(thread);
    }
    if (threads.empty() || mJournal.empty())
        return false;
    int fd = plat::OpenJournal(mJournal.c_str());
    if (fd < 0)
        return false;
    {
        // This writer ends with the block, before the dumped threads set up their own on the same
        // descriptor.
        CrashOutput out(fd);
        out.Text("\n** H - A - N - G ---------------------------------\n\n");
        out.Text(mBuildText.c_str()).Text("\n");
        const char* machine = plat::GetCachedMachineName();
        const char* user = plat::GetCachedUserName();
        if (machine != nullptr && *machine != '\0')
            out.Text("\\\\").Text(machine).Text("\\").Text(user).Text("\n");
        else
            out.Text("[").Text(user).Text("]");
        char when[32];
        plat::FormatCrashTime(when);
        out.Text("Time: ").Text(when).Text("\n");
    }
    // No thread can be stopped and read from outside here: each one walks its own stack when
    // signalled, one after the other. One that does not answer is logged as unreadable. The
    // walks name modules from the table as it is now.
    plat::RefreshModuleTable();
    // Threads are taken one at a time with up to kThreadAnswerMs each, so four silent ones cost
    // about two seconds.
    for (const uint64_t thread : threads)
        if (plat::DumpThread(thread, WriteOwnStack, &fd, kThreadAnswerMs) !=
            plat::ThreadDumpResult::kDone)
            Log("HangBuddy: Unable to get thread context\n");
    plat::CloseJournal(fd);
    return true;
}

HangBuddy::HangBuddy(std::vector<int> dumpKeys, std::vector<int> killKeys,
                     std::vector<int> breakKeys, int pollMs) {
    ReportHost& host = GetReportHost();
    // With log directory "/tmp/logs" and program "/opt/g/app" the journal is "/tmp/logs/app.hang".
    const std::string journal =
        host.GetLogDirectory() + "/" + ProgramFileName(host.GetProgramPath()) + ".hang";
    mBody =
        std::make_shared<HangBuddyBody>(std::move(dumpKeys), std::move(killKeys),
                                        std::move(breakKeys), pollMs, journal, host.GetBuildText());
    // Polling starts here with no thread registered, the creating one included; a dump before the
    // first RegisterThread fails and rings twice.
    Start(mBody);
}

HangBuddy::~HangBuddy() {
    Stop();
}

void HangBuddy::RegisterThread(uint64_t threadId) {
    mBody->RegisterThread(threadId);
}
