#pragma once
// The text form of flag sets: "None" for 0, "All" for 0xFFFF, otherwise the names of the set
// bits from the lowest upward joined by "|". Report streams and debug categories share it.

#include <cstdint>
#include <string>

// names[i] names bit i; count names at most.
std::string FlagsToText(uint32_t value, const char* const* names, int count);
// Pieces apply from left to right: a name sets its bit, "None" clears everything, "All"
// sets 0xFFFF. Unknown pieces make the result false but reading goes on; an empty text is
// false with 0.
bool TextToFlags(const char* text, const char* const* names, int count, uint32_t& out);
