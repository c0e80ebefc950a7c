#include "app/world/story/score_events.h"

#include "engine/core/no_case_hash.h"

#include <string_view>
#include <unordered_map>

namespace {

struct Pair {
    int a;
    int b;
};
const Pair kExcluding[] = {{105, 106}, {112, 113}, {127, 181}, {162, 163}, {289, 294}, {346, 347}};

// A load looks up every event of the table by name.
const std::unordered_map<std::string_view, int, NoCaseHash, NoCaseEqual>& Indexes() {
    static const auto indexes = [] {
        std::unordered_map<std::string_view, int, NoCaseHash, NoCaseEqual> byName;
        byName.reserve(kScoreEventCount);
        for (int i = 0; i < kScoreEventCount; ++i)
            byName.emplace(kScoreEvents[i].name, i);
        return byName;
    }();
    return indexes;
}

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

bool Lookup(const char* name, int& index) {
    if (name == nullptr)
        return false;
    const auto it = Indexes().find(std::string_view(name));
    if (it == Indexes().end())
        return false;
    index = it->second;
    return true;
}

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
