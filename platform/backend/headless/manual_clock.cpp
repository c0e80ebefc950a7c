/*
 * Makes a hand-moved counter the platform's tick source from construction to destruction, and on
 * request the answer to its sleeps.
 */
#include "platform/backend/headless/manual_clock.h"

#include "platform/os/clock.h"

namespace plat::headless {

ManualClock::ManualClock(std::uint32_t start) : mNow(start) {
    SetClockSource([](void* self) { return static_cast<ManualClock*>(self)->Now(); }, this);
}

ManualClock::~ManualClock() {
    // Both hooks may hold this object's address, so neither may outlive it.
    SetSleepHandler(nullptr, nullptr);
    SetClockSource(nullptr, nullptr);
}

void ManualClock::AnswerSleeps() {
    SetSleepHandler(
        [](std::uint32_t ms, void* self) { static_cast<ManualClock*>(self)->Advance(ms); }, this);
}

} // namespace plat::headless
