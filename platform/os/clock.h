#pragma once
// The engine's millisecond tick count. Like the multimedia timer it wraps at 2^32, so callers
// subtract with unsigned arithmetic. Tests replace the source with a manual clock.
#include <cstdint>

namespace plat {

std::uint32_t TimeGetTime();

// A replacement tick source (context passed back); null restores the monotonic clock.
using ClockSource = std::uint32_t (*)(void* context);
void SetClockSource(ClockSource source, void* context);
// True while a replacement source is installed: the ticks are virtual, not the wall's.
bool IsClockReplaced();

void Sleep(std::uint32_t ms);

// A replacement for waiting (a virtual clock moves on instead); null restores real sleeping.
using SleepHandler = void (*)(std::uint32_t ms, void* context);
void SetSleepHandler(SleepHandler handler, void* context);

} // namespace plat
