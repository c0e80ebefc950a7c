#pragma once
// The story-state tables: flag and variable names (row 0 "Unknown" stands for id -1),
// actors with their sex, and inventory items with their verbs and the states they start in.

#include <string>

class GPersistState;

enum InvItemStatus : int {
    InvItemStatus_Unknown = -1,
    InvItemStatus_NotPlaced = 0,
    InvItemStatus_Placed = 1,
    InvItemStatus_WrenHas = 2,
    InvItemStatus_TobyHas = 3,
    InvItemStatus_BothHave = 4,
    InvItemStatus_Used = 5,
};
const char* InvItemStatusToString(int status);
bool InvItemStatusFromString(const char* text, int& status);

class FlagTable {
public:
    static constexpr int kFirst = -1;
    static constexpr int kLast = 185;
    static bool IsValid(int flag) { return flag >= kFirst && flag <= kLast; }
    static std::string GetName(int flag);
    // Ignoring case; "Unknown" gives -1. False and -1 when absent.
    static bool Lookup(const char* name, int& flag);
};

class GameVarTable {
public:
    static constexpr int kFirst = -1;
    static constexpr int kLast = 46;
    static bool IsValid(int variable) { return variable >= kFirst && variable <= kLast; }
    static std::string GetName(int variable);
    static bool Lookup(const char* name, int& variable);
};

class ActorTable {
public:
    static constexpr int kCount = 34;
    static bool IsValid(int row) { return row >= 0 && row < kCount; }
    static int GetNoun(int row);
    static std::string GetName(int row);
    // 0 none, 1 male, 2 female.
    static int GetSex(int row);
    static bool Lookup(const char* name, int& row);
};
// Noun 0 gives row 0; false and 0 when the noun is no actor.
bool GetActorIndex(int noun, int& row);

class InvItemTable {
public:
    static constexpr int kCount = 142;
    static bool IsValid(int row) { return row >= 0 && row < kCount; }
    static bool IndexOfNoun(int noun, int& row);
    static bool IndexOfVerb(int verb, int& row);
    // The name as a noun first, then as a verb.
    static bool Lookup(const char* name, int& row);
    static int GetInitialState(int row);
};
int GetInvItemNoun(int row);
std::string GetInvItemNounName(int row);
// An item row saved as its noun name in both save forms; an unknown name reads as the default.
bool PersistInvItemAsText(GPersistState& state, const char* name, int& row, int def);
int GetInvItemVerb(int row);
