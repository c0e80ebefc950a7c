#pragma once
// The compiled-in vocabulary tables, generated at build time by mkvocab from the game's
// lists (data/demo/vocab). Read them through the table classes, never directly.

#include <cstdint>

namespace vocab_data {

inline constexpr int kNounCount = 1363;
inline constexpr int kVerbCount = 346;
inline constexpr int kCaseCount = 1573;
inline constexpr int kGroupPairCount = 99;
inline constexpr int kFlagNameCount = 187;
inline constexpr int kVariableNameCount = 48;
inline constexpr int kActorCount = 34;
inline constexpr int kInvItemCount = 142;
inline constexpr int kLocationCount = 84;

struct ActorRow {
    std::int32_t noun;
    std::int32_t sex; // 0 none, 1 male, 2 female
};
struct InvItemRow {
    std::int32_t noun;
    std::int32_t verb;
    std::int32_t initialState;
};
struct LocationRow {
    const char* code;
    const char* name;
};

extern const char* const kNounNames[kNounCount];
// Two words naming noun 659, accepted when no noun has the name.
extern const char* const kNounAlias;
// {member, group} pairs, those of one group together, then {0, 0}.
extern const std::int32_t kGroupPairs[kGroupPairCount + 1][2];
extern const char* const kVerbNames[kVerbCount];
extern const char* const kCaseNames[kCaseCount];
extern const std::int32_t kCasePriorities[kCaseCount];
// Row 0 "Unknown" is id -1; row n is id n - 1.
extern const char* const kFlagNames[kFlagNameCount];
extern const char* const kVariableNames[kVariableNameCount];
extern const ActorRow kActors[kActorCount];
extern const InvItemRow kInvItems[kInvItemCount];
extern const LocationRow kLocations[kLocationCount];

} // namespace vocab_data
