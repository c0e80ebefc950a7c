#pragma once
// The story's 18 time blocks over three days: numbers, short codes (what file names and saves
// use) and long names. Every getter checks its index and answers "" outside the table.

#include <string>

constexpr int kTimeBlockCount = 18;

bool IsValidTimeBlock(int timeBlock);
const char* GetTimeBlockCode(int timeBlock);
const char* GetTimeBlockName(int timeBlock);
// Ignoring case; text that is no code gives 0 and false.
bool FindTimeBlockByCode(const char* code, int& timeBlock);
bool IsDay1TimeBlock(int timeBlock);
bool IsDay2TimeBlock(int timeBlock);
bool IsDay3TimeBlock(int timeBlock);
