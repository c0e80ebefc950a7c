#pragma once
// The story's 84 locations: numbers, short codes (what file names and saves use) and long
// names, as the vocabulary lists them. Every getter checks its index and answers "" outside
// the table.

constexpr int kLocationCount = 84;

bool IsValidLocation(int location);
const char* GetLocationCode(int location);
const char* GetLocationName(int location);
// Ignoring case; text that is no code gives 0 and false.
bool FindLocationByCode(const char* code, int& location);
