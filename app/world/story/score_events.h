#pragma once
// The events a player earns points for. Each is earned at most once; a few come in pairs
// that are two ways of solving the same step, so earning one shuts out the other.

struct ScoreEvent {
    const char* name;
    int points;
};

inline constexpr int kScoreEventCount = 385;
extern const ScoreEvent kScoreEvents[kScoreEventCount];

namespace ScoreEventTable {
bool IsValid(int index);
// "" for an index outside the table.
const char* GetName(int index);
int GetPoints(int index);
// Case-blind; false (and index untouched) for an unknown name.
bool Lookup(const char* name, int& index);
// The other event of an excluding pair, or -1.
int GetPartner(int index);
} // namespace ScoreEventTable
