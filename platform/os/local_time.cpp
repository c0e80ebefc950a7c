/*
 * Reads the wall clock once and splits that single reading into local calendar fields, so the
 * milliseconds belong to the same instant as the seconds.
 */
#include "platform/os/local_time.h"

#include <sys/time.h>
#include <time.h>

namespace plat {

LocalTime GetLocalTime() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    t.day = static_cast<std::uint16_t>(parts.tm_mday);
    t.hour = static_cast<std::uint16_t>(parts.tm_hour);
    t.minute = static_cast<std::uint16_t>(parts.tm_min);
    t.second = static_cast<std::uint16_t>(parts.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(now.tv_usec / 1000);
    return t;
}

} // namespace plat
