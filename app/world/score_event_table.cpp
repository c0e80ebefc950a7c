/*
 * Answers questions about the score events by index or by name, and knows which events are paired.
 * A bad index yields an empty name or 0 points instead of a read outside the table.
 */
#include "app/world/score_events.h"

#include "engine/core/string_utils.h"

namespace {

struct Pair {
    int a;
    int b;
};
const Pair kExcluding[] = {{105, 106}, {112, 113}, {127, 181}, {162, 163}, {289, 294}, {346, 347}};

} // namespace

namespace ScoreEventTable {

bool IsValid(int index) {
    return index >= 0 && index < kScoreEventCount;
}

const char* GetName(int index) {
    return IsValid(index) ? kScoreEvents[index].name : "";
}

int GetPoints(int index) {
    return IsValid(index) ? kScoreEvents[index].points : 0;
}

// Ignores case; index is written only when a name matches.
bool Lookup(const char* name, int& index) {
    if (name == nullptr)
        return false;
    for (int i = 0; i < kScoreEventCount; ++i) {
        if (StrEqualNoCase(name, kScoreEvents[i].name)) {
            index = i;
            return true;
        }
    }
    return false;
}

// Pairs work both ways: 105 gives 106 and 106 gives 105. An event without a partner gives -1.
int GetPartner(int index) {
    for (const Pair& p : kExcluding) {
        if (p.a == index)
            return p.b;
        if (p.b == index)
            return p.a;
    }
    return -1;
}

} // namespace ScoreEventTable
