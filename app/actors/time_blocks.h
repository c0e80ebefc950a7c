#pragma once
// The story's 18 time blocks over three days and its 84 locations: numbers, short codes
// (what file names and saves use) and long names. Every getter checks its index and
// answers "" outside the table.

#include <string>

constexpr int kTimeBlockCount = 18;
constexpr int kLocationCount = 84;

bool IsValidTimeBlock(int timeBlock);
const char* GetTimeBlockCode(int timeBlock);
const char* GetTimeBlockName(int timeBlock);
// Ignoring case; text that is no code gives 0 and false.
bool FindTimeBlockByCode(const char* code, int& timeBlock);
bool IsDay1TimeBlock(int timeBlock);
bool IsDay2TimeBlock(int timeBlock);
bool IsDay3TimeBlock(int timeBlock);

bool IsValidLocation(int location);
const char* GetLocationCode(int location);
const char* GetLocationName(int location);
bool FindLocationByCode(const char* code, int& location);
