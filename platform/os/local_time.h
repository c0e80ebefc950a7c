#pragma once
// The local wall-clock time, broken down the way save headers, build stamps and report headers
// store it.
#include <cstdint>

namespace plat {

struct LocalTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

LocalTime GetLocalTime();

} // namespace plat
