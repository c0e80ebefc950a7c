/*
 * Answers questions about locations from the compiled-in table by index, and finds a code by a
 * linear search.
 */
#include "app/actions/locations.h"

#include "app/actions/vocab_data.h"
#include "engine/core/string_utils.h"

// The index checks and the search use the header's count, so a shorter table would be read past
// its end.
static_assert(vocab_data::kLocationCount == kLocationCount);

bool IsValidLocation(int location) {
    return location >= 0 && location < kLocationCount;
}
const char* GetLocationCode(int location) {
    return IsValidLocation(location) ? vocab_data::kLocations[location].code : "";
}
const char* GetLocationName(int location) {
    return IsValidLocation(location) ? vocab_data::kLocations[location].name : "";
}
bool FindLocationByCode(const char* code, int& location) {
    // Location 0 is valid too, so only the return value tells a hit on it from a miss.
    location = 0;
    if (code == nullptr)
        return false;
    for (int i = 0; i < kLocationCount; ++i) {
        if (StrEqualNoCase(code, vocab_data::kLocations[i].code)) {
            location = i;
            return true;
        }
    }
    return false;
}
