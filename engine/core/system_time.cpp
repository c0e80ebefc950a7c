/*
 * Prints a calendar time as text and orders two of them field by field.
 */
#include "engine/core/system_time.h"

#include <cstdio>

std::string FormatDateTime(const GSystemTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u:%02u", unsigned{t.wMonth},
                  unsigned{t.wDay}, unsigned{t.wYear}, unsigned{t.wHour}, unsigned{t.wMinute},
                  unsigned{t.wSecond});
    return text;
}

bool IsSameOrLaterTime(const GSystemTime& a, const GSystemTime& b) {
    const uint16_t GSystemTime::*fields[] = {&GSystemTime::wYear,        &GSystemTime::wMonth,
                                             &GSystemTime::wDay,         &GSystemTime::wHour,
                                             &GSystemTime::wMinute,      &GSystemTime::wSecond,
                                             &GSystemTime::wMilliseconds};
    // Years come first and milliseconds last, and the first field that differs decides: month 1 of
    // year 5 is later than month 12 of year 4. Equal times give true.
    for (auto f : fields) {
        if (a.*f != b.*f)
            return a.*f > b.*f;
    }
    return true;
}
