/*
 * Serves ticks and sleeps from the system unless a replacement is installed, which readers pick up
 * through atomics without a lock.
 */
#include "platform/os/clock.h"

#include <atomic>
#include <ctime>
#include <time.h>

namespace plat {
namespace {

struct Source {
    ClockSource function = nullptr;
    void* context = nullptr;
};
std::atomic<Source*> gSource{nullptr};
std::atomic<SleepHandler> gSleepHandler{nullptr};
std::atomic<void*> gSleepContext{nullptr};
Source gSlots[2];
int gSlot = 0;

std::uint32_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    // Keeping the low 32 bits makes the count wrap about every 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

} // namespace

std::uint32_t TimeGetTime() {
    if (Source* s = gSource.load(std::memory_order_acquire))
        return s->function(s->context);
    return MonotonicMs();
}

void SetClockSource(ClockSource source, void* context) {
    if (!source) {
        gSource.store(nullptr, std::memory_order_release);
        return;
    }
    // Two slots so a reader on another thread never sees a half-written source.
    gSlot ^= 1;
    // The slot is filled before its address is published; the release store pairs with the acquire
    // load in TimeGetTime.
    gSlots[gSlot] = Source{source, context};
    gSource.store(&gSlots[gSlot], std::memory_order_release);
}

bool IsClockReplaced() {
    return gSource.load(std::memory_order_acquire) != nullptr;
}

void SetSleepHandler(SleepHandler handler, void* context) {
    // Cleared first, so a Sleep that begins during the change finds no handler and sleeps for
    // real.
    gSleepHandler.store(nullptr);
    gSleepContext.store(context);
    gSleepHandler.store(handler);
}

void Sleep(std::uint32_t ms) {
    if (SleepHandler handler = gSleepHandler.load()) {
        handler(ms, gSleepContext.load());
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into ts, so the loop resumes with the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace plat
