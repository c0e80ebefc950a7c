#include "platform/os/deadline_timer.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace plat {

DeadlineTimer::DeadlineTimer() {
    // std::chrono::steady_clock is CLOCK_MONOTONIC, the clock the deadline is set on.
    mTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    mEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mTimer < 0 || mEvent < 0) {
        if (mTimer >= 0)
            ::close(mTimer);
        if (mEvent >= 0)
            ::close(mEvent);
        mTimer = mEvent = -1;
    }
}

DeadlineTimer::~DeadlineTimer() {
    if (mTimer >= 0)
        ::close(mTimer);
    if (mEvent >= 0)
        ::close(mEvent);
}

void DeadlineTimer::SetDeadline(std::int64_t steadyMs) {
    if (mTimer < 0) {
        std::lock_guard<std::mutex> lock(mLock);
        mDeadline = steadyMs;
        return;
    }
    // A deadline at or before the clock's start would disarm the timer: it is due at once.
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(steadyMs > 0 ? steadyMs / 1000 : 0);
    at.it_value.tv_nsec = steadyMs > 0 ? static_cast<long>(steadyMs % 1000) * 1000000L : 1;
    // Setting it again also forgets an expiry of the deadline before.
    ::timerfd_settime(mTimer, TFD_TIMER_ABSTIME, &at, nullptr);
}

void DeadlineTimer::Wait() {
    if (mTimer < 0) {
        std::unique_lock<std::mutex> lock(mLock);
        const auto due =
            std::chrono::steady_clock::time_point(std::chrono::milliseconds(mDeadline));
        mChanged.wait_until(lock, due, [this] { return mWoken; });
        mWoken = false;
        return;
    }
    pollfd fds[2] = {{mTimer, POLLIN, 0}, {mEvent, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0)
        return; // a signal: the caller looks at the time and sleeps again
    std::uint64_t count = 0;
    if (fds[0].revents & POLLIN)
        (void)!::read(mTimer, &count, sizeof count);
    if (fds[1].revents & POLLIN)
        (void)!::read(mEvent, &count, sizeof count);
}

void DeadlineTimer::Wake() {
    if (mEvent < 0) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mWoken = true;
        }
        mChanged.notify_all();
        return;
    }
    const std::uint64_t one = 1;
    (void)!::write(mEvent, &one, sizeof one);
}

void DeadlineTimer::ClearWake() {
    if (mEvent < 0) {
        std::lock_guard<std::mutex> lock(mLock);
        mWoken = false;
        return;
    }
    std::uint64_t count = 0;
    (void)!::read(mEvent, &count, sizeof count);
}

} // namespace plat
