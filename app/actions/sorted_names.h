#pragma once
// Name-to-id search over a compiled-in table whose ids need not follow the names' order:
// the ids are sorted by name (ignoring case) once, and every id stays findable.

#include <vector>

class SortedNames {
public:
    // Ids 1 to count - 1 of `names`; id 0 is left to the callers.
    SortedNames(const char* const* names, int count);
    // The id of the name, 0 when the table does not hold it.
    int Find(const char* name) const;

private:
    const char* const* mNames;
    std::vector<int> mOrder;
};
