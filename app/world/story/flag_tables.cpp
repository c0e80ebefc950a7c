#include "app/world/story/flag_tables.h"

#include "app/actions/name_ids.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actions/vocab_data.h"
#include "engine/core/string_utils.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

using namespace vocab_data;

namespace {

const char* const kStatusNames[] = {"Unknown", "NotPlaced", "Placed", "WrenHas",
                                    "TobyHas", "BothHave",  "Used"};

// Row = id + 1.
bool LookupRow(const char* const* names, int count, const char* name, int& id) {
    id = -1;
    for (int row = 0; row < count; ++row) {
        if (name != nullptr && StrEqualNoCase(name, names[row])) {
            id = row - 1;
            return true;
        }
    }
    return false;
}

// LookupRow through an index of rows 1 on: every row of a save names its flag or variable,
// and a walk along the whole table for each made a load quadratic in the table's length.
bool LookupIndexed(const char* const* names, const NameIds& index, const char* name, int& id) {
    id = -1;
    if (name == nullptr)
        return false;
    const bool first = StrEqualNoCase(name, names[0]);
    const int row = first ? 0 : index.Find(name);
    if (!first && row == 0)
        return false;
    id = row - 1;
    return true;
}

} // namespace

const char* InvItemStatusToString(int status) {
    return status >= -1 && status <= 5 ? kStatusNames[status + 1] : "";
}

bool InvItemStatusFromString(const char* text, int& status) {
    return LookupRow(kStatusNames, 7, text, status);
}

std::string FlagTable::GetName(int flag) {
    return IsValid(flag) ? kFlagNames[flag + 1] : "";
}
bool FlagTable::Lookup(const char* name, int& flag) {
    static const NameIds index(kFlagNames, kFlagNameCount);
    return LookupIndexed(kFlagNames, index, name, flag);
}

std::string GameVarTable::GetName(int variable) {
    return IsValid(variable) ? kVariableNames[variable + 1] : "";
}
bool GameVarTable::Lookup(const char* name, int& variable) {
    static const NameIds index(kVariableNames, kVariableNameCount);
    return LookupIndexed(kVariableNames, index, name, variable);
}

int ActorTable::GetNoun(int row) {
    return IsValid(row) ? kActors[row].noun : 0;
}
std::string ActorTable::GetName(int row) {
    return NounTable::GetName(GetNoun(row));
}
int ActorTable::GetSex(int row) {
    return IsValid(row) ? kActors[row].sex : 0;
}
bool ActorTable::Lookup(const char* name, int& row) {
    int noun = 0;
    row = 0;
    return NounTable::Lookup(name, noun) && GetActorIndex(noun, row);
}

bool GetActorIndex(int noun, int& row) {
    row = 0;
    if (noun == 0)
        return true;
    for (int r = 1; r < kActorCount; ++r) {
        if (kActors[r].noun == noun) {
            row = r;
            return true;
        }
    }
    return false;
}

bool InvItemTable::IndexOfNoun(int noun, int& row) {
    row = 0;
    if (noun == 0)
        return true;
    for (int r = 1; r < kInvItemCount; ++r) {
        if (kInvItems[r].noun == noun) {
            row = r;
            return true;
        }
    }
    return false;
}

bool InvItemTable::IndexOfVerb(int verb, int& row) {
    row = 0;
    if (verb == 0)
        return true;
    for (int r = 1; r < kInvItemCount; ++r) {
        if (kInvItems[r].verb == verb) {
            row = r;
            return true;
        }
    }
    return false;
}

bool InvItemTable::Lookup(const char* name, int& row) {
    int noun = 0;
    if (NounTable::Lookup(name, noun) && IndexOfNoun(noun, row))
        return true;
    int verb = 0;
    return VerbTable::Lookup(name, verb) && IndexOfVerb(verb, row);
}

int InvItemTable::GetInitialState(int row) {
    return IsValid(row) ? kInvItems[row].initialState : InvItemStatus_Unknown;
}

int GetInvItemNoun(int row) {
    return InvItemTable::IsValid(row) ? kInvItems[row].noun : 0;
}
std::string GetInvItemNounName(int row) {
    return NounTable::GetName(GetInvItemNoun(row));
}
bool PersistInvItemAsText(GPersistState& s, const char* name, int& row, int def) {
    std::string text = s.IsSaving() ? GetInvItemNounName(row) : std::string();
    const bool read = PersistString(s, name, text, "");
    if (s.IsSaving())
        return read;
    int found = 0;
    const bool known = read && InvItemTable::Lookup(text.c_str(), found);
    row = known ? found : def;
    return known;
}
int GetInvItemVerb(int row) {
    return InvItemTable::IsValid(row) ? kInvItems[row].verb : 0;
}
