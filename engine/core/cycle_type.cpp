/*
 * Maps sprite cycle types to names and back through one table, where a name's position is its type
 * number, so order matters.
 */
#include "engine/core/cycle_type.h"

#include "engine/core/string_utils.h"

namespace {
const char* const kCycleTypes[] = {"Forward", "Backward", "PingPong"};
} // namespace

const char* CycleTypeToString(int type) {
    return type >= 0 && type < 3 ? kCycleTypes[type] : "";
}

bool CycleTypeFromString(const char* text, int& type) {
    const int found = FindNameLinear(kCycleTypes, 3, text, false);
    type = found >= 0 ? found : 0;
    return found >= 0;
}
