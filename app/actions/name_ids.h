#pragma once
// Name-to-id look-up over a compiled-in table whose ids need not follow the names' order,
// ignoring case. Where two ids share a name, the lower one is found.

#include "engine/core/no_case_hash.h"

#include <string_view>
#include <unordered_map>

class NameIds {
public:
    // Ids 1 to count - 1 of `names`; id 0 is left to the callers.
    NameIds(const char* const* names, int count);
    // The id of the name, 0 when the table does not hold it.
    int Find(const char* name) const;

private:
    std::unordered_map<std::string_view, int, NoCaseHash, NoCaseEqual> mIds;
};
