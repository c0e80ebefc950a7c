/*
 * One table, indexed by the time block number, serves both getters and the search by code, while
 * the day tests compare numbers alone, so the order of the rows matters to both.
 */
#include "app/actors/time_blocks.h"

#include "engine/core/string_utils.h"

namespace {

struct TimeBlockRow {
    const char* code;
    const char* name;
};

// Rows 1 to 5, 6 to 11 and 12 to 17 hold days 1, 2 and 3, bounds the day tests repeat as plain
// numbers; "202a" closes its day as row 11.
const TimeBlockRow kTimeBlocks[kTimeBlockCount] = {
    {"", "No_Time"},      {"110a", "Day1_10a"}, {"112p", "Day1_12p"}, {"102p", "Day1_2p"},
    {"104p", "Day1_4p"},  {"106p", "Day1_6p"},  {"207a", "Day2_7a"},  {"210a", "Day2_10a"},
    {"212p", "Day2_12p"}, {"202p", "Day2_2p"},  {"205p", "Day2_5p"},  {"202a", "Day2_2a"},
    {"307a", "Day3_7a"},  {"310a", "Day3_10a"}, {"312p", "Day3_12p"}, {"303p", "Day3_3p"},
    {"306p", "Day3_6p"},  {"309p", "Day3_9p"}};

} // namespace

bool IsValidTimeBlock(int timeBlock) {
    return timeBlock >= 0 && timeBlock < kTimeBlockCount;
}
const char* GetTimeBlockCode(int timeBlock) {
    return IsValidTimeBlock(timeBlock) ? kTimeBlocks[timeBlock].code : "";
}
const char* GetTimeBlockName(int timeBlock) {
    return IsValidTimeBlock(timeBlock) ? kTimeBlocks[timeBlock].name : "";
}
// Since 0 is also a valid number, only the return value tells a miss from a match.
bool FindTimeBlockByCode(const char* code, int& timeBlock) {
    timeBlock = 0;
    for (int i = 0; i < kTimeBlockCount; ++i) {
        if (StrEqualNoCase(code, kTimeBlocks[i].code)) {
            timeBlock = i;
            return true;
        }
    }
    return false;
}
bool IsDay1TimeBlock(int timeBlock) {
    return timeBlock >= 1 && timeBlock <= 5;
}
bool IsDay2TimeBlock(int timeBlock) {
    return timeBlock >= 6 && timeBlock <= 11;
}
bool IsDay3TimeBlock(int timeBlock) {
    return timeBlock >= 12;
}
