#pragma once
// Calendar time in the shape the saves, the report headers and the build stamps use:
// eight unsigned 16-bit fields.

#include <cstdint>
#include <string>

struct GSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// "MM/DD/YYYY hh:mm:ss".
std::string FormatDateTime(const GSystemTime& t);
// True when a is not earlier than b (the day of the week is ignored).
bool IsSameOrLaterTime(const GSystemTime& a, const GSystemTime& b);
