#include "platform/os/thread_dump.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

// The thread asked now (0: none; kTaken: its handler runs), what it runs, and whether it ended.
constexpr std::int64_t kTaken = -1;
std::atomic<std::int64_t> gAsked{0};
std::atomic<bool> gFinished{false};
std::atomic<ThreadDumpHandler> gHandler{nullptr};
std::atomic<void*> gUser{nullptr};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read from signal handlers");

int DumpSignal() {
    // Above the ones the C library keeps for itself.
    return SIGRTMIN + 5;
}

void OnDumpSignal(int, siginfo_t*, void* context) {
    const int savedErrno = errno;
    std::int64_t self = static_cast<std::int64_t>(::syscall(SYS_gettid));
    // Only the thread asked now, and only once: a late or stray signal runs nothing.
    if (gAsked.compare_exchange_strong(self, kTaken)) {
        CrashRegisters registers;
        RegistersFromSignalContext(context, registers);
        if (ThreadDumpHandler handler = gHandler.load())
            handler(registers, gUser.load());
        gFinished.store(true);
    }
    errno = savedErrno;
}

// Installed once and kept: a signal that arrives after its dump must not end the process.
void InstallDumpHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnDumpSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(DumpSignal(), &action, nullptr);
    });
}

bool SendSignal(uint64_t threadId, int signal) {
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), signal) == 0;
}

void WaitBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

uint64_t CurrentThreadId() {
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

bool IsProcessThread(uint64_t threadId) {
    return threadId != 0 && threadId <= 0x7FFFFFFF && SendSignal(threadId, 0);
}

ThreadDumpResult DumpThread(uint64_t threadId, ThreadDumpHandler handler, void* user,
                            int timeoutMs) {
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    if (!IsProcessThread(threadId))
        return ThreadDumpResult::kNoThread;
    InstallDumpHandler();
    gHandler.store(handler);
    gUser.store(user);
    gFinished.store(false);
    gAsked.store(static_cast<std::int64_t>(threadId));
    if (!SendSignal(threadId, DumpSignal())) {
        gAsked.store(0);
        return ThreadDumpResult::kNoThread;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!gFinished.load() && std::chrono::steady_clock::now() < deadline)
        WaitBriefly();
    if (!gFinished.load()) {
        std::int64_t asked = static_cast<std::int64_t>(threadId);
        if (gAsked.compare_exchange_strong(asked, 0))
            return ThreadDumpResult::kNoAnswer;
        // It took the signal at the last moment: its walk is under way.
        while (!gFinished.load())
            WaitBriefly();
    }
    gAsked.store(0);
    return ThreadDumpResult::kDone;
}

} // namespace plat
