#pragma once
// A thread's sleep until a deadline that other threads may move later without waking it. The
// deadline is held by the kernel's timer, so moving it costs the mover one system call and the
// sleeper no wake-up; a thread that polled the deadline instead would wake at each old one only
// to find it moved. Where the kernel's timer is missing, the sleeper does exactly that.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

class DeadlineTimer {
public:
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // The deadline, in milliseconds of std::chrono::steady_clock; any thread may set it.
    void SetDeadline(std::int64_t steadyMs);
    // Sleeps until the deadline set last has passed or Wake was called (a Wake before the
    // sleep ends it at once); it may also return early, so the caller looks at the time again.
    void Wait();
    // Ends the current or the next Wait.
    void Wake();
    // Forgets a Wake nobody slept through yet.
    void ClearWake();

private:
    int mTimer = -1;
    int mEvent = -1;
    // Without the kernel's timer.
    std::mutex mLock;
    std::condition_variable mChanged;
    std::int64_t mDeadline = 0;
    bool mWoken = false;
};

} // namespace plat
