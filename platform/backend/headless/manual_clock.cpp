#include "platform/backend/headless/manual_clock.h"

#include "platform/os/clock.h"

namespace plat::headless {

ManualClock::ManualClock(std::uint32_t start) : mNow(start) {
    SetClockSource([](void* self) { return static_cast<ManualClock*>(self)->Now(); }, this);
}

ManualClock::~ManualClock() {
    SetClockSource(nullptr, nullptr);
}

} // namespace plat::headless
