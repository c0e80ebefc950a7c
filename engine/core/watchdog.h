#pragma once
// Developer watchdogs, each on a thread of its own: the kill-file watchdog ends the process
// when a marker file appears, and the hang watchdog (HangBuddy) watches key combinations that
// dump the registered threads to a journal, end the process or break into the debugger.
// This build never creates either.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class WatchdogWait { kStopped, kTimeout, kError };

// An auto-reset event.
class WatchdogSignal {
public:
    virtual ~WatchdogSignal();
    // Waits up to ms for the event; it is reset by the wait that sees it.
    virtual WatchdogWait Wait(int ms);
    void Set();

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mSet = false;
};

// What the watchdogs do to the process, replaceable for tests.
struct WatchdogActions {
    void (*exitProcess)(int code);
    bool (*fileExists)(const std::string& path);
    bool (*keyDown)(int virtualKey);
    void (*beep)(bool success);
    void (*debugBreak)();
};
WatchdogActions& GetWatchdogActions();

// The work of a watchdog thread. It lives as long as the thread does, even when the
// watchdog object that started it is gone.
class WatchdogBody {
public:
    virtual ~WatchdogBody();
    virtual int Run(WatchdogSignal& stop) = 0;
};

class WatchdogThread {
public:
    static constexpr int kTerminatedCode = 0x4E756B65;
    static constexpr int kWaitErrorCode = 0x45727221;

    WatchdogThread() = default;
    virtual ~WatchdogThread();
    WatchdogThread(const WatchdogThread&) = delete;
    WatchdogThread& operator=(const WatchdogThread&) = delete;

    // Sets the stop event and waits up to timeoutMs for the thread to end. A thread that does
    // not end is never killed (it could hold the allocation lock): it is let go and logged,
    // and false returned.
    bool Stop(int timeoutMs = 1000);
    bool IsRunning() const;
    int GetExitCode() const;

protected:
    void Start(std::shared_ptr<WatchdogBody> body);

private:
    struct Shared {
        WatchdogSignal stop;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        int exitCode = 0;
        std::shared_ptr<WatchdogBody> body;
    };
    std::shared_ptr<Shared> mShared;
    std::thread mThread;
};

class KillFileBody : public WatchdogBody {
public:
    static constexpr int kKilledCode = 0x41737321;
    KillFileBody(std::string marker, int pollMs, std::shared_ptr<WatchdogSignal> event,
                 int killDelayMs)
        : mMarker(std::move(marker)), mPollMs(pollMs), mEvent(std::move(event)),
          mKillDelayMs(killDelayMs) {}
    int Run(WatchdogSignal& stop) override;

    std::string mMarker;
    int mPollMs;
    std::shared_ptr<WatchdogSignal> mEvent;
    int mKillDelayMs;
};

class KillFileWatchdog : public WatchdogThread {
public:
    // The marker is the program's path, "." and the name (suffix set), else the name placed in
    // the program's directory when it has none; a null name means "assassin".
    KillFileWatchdog(const char* name, bool suffix, int pollMs,
                     std::shared_ptr<WatchdogSignal> event, int killDelayMs);
    ~KillFileWatchdog() override;
    static std::string MarkerPath(const char* name, bool suffix, const std::string& program);
    const std::string& GetMarker() const { return mMarker; }

private:
    std::string mMarker;
};

class HangBuddyBody : public WatchdogBody {
public:
    HangBuddyBody(std::vector<int> dumpKeys, std::vector<int> killKeys, std::vector<int> breakKeys,
                  int pollMs, std::string journal, std::string buildText = {})
        : mDumpKeys(std::move(dumpKeys)), mKillKeys(std::move(killKeys)),
          mBreakKeys(std::move(breakKeys)), mPollMs(pollMs), mJournal(std::move(journal)),
          mBuildText(std::move(buildText)) {}
    int Run(WatchdogSignal& stop) override;
    // One poll: tests the combinations in order.
    void Poll();
    // Writes the journal of the registered threads, each walking its own stack; false when
    // there was nothing to dump.
    bool DumpThreads();
    // A thread by its system id (plat::CurrentThreadId on that thread).
    void RegisterThread(uint64_t threadId);

    std::vector<int> mDumpKeys, mKillKeys, mBreakKeys;
    int mPollMs;
    std::string mJournal;
    // The line under a dump's banner, taken when the watchdog starts.
    std::string mBuildText;
    std::mutex mThreadsLock;
    std::vector<uint64_t> mThreads;
    bool mLatch = false;

private:
    bool IsHeld(const std::vector<int>& keys) const;
    void Log(const char* text);
};

class HangBuddy : public WatchdogThread {
public:
    HangBuddy(std::vector<int> dumpKeys, std::vector<int> killKeys, std::vector<int> breakKeys,
              int pollMs);
    ~HangBuddy() override;
    void RegisterThread(uint64_t threadId);
    const std::string& GetJournalPath() const { return mBody->mJournal; }

private:
    std::shared_ptr<HangBuddyBody> mBody;
};
