/*
 * Finds ids by name with a binary search over ids sorted once, leaving the name table itself in
 * place.
 */
#include "app/actions/sorted_names.h"

#include "engine/core/string_utils.h"

#include <algorithm>

SortedNames::SortedNames(const char* const* names, int count) : mNames(names) {
    for (int id = 1; id < count; ++id)
        mOrder.push_back(id);
    // Stable, so of names equal but for case the lowest id comes first, and Find returns that one.
    std::stable_sort(mOrder.begin(), mOrder.end(),
                     [&](int a, int b) { return CompareNoCase(names[a], names[b]) < 0; });
}

int SortedNames::Find(const char* name) const {
    if (name == nullptr)
        return 0;
    const auto it =
        std::lower_bound(mOrder.begin(), mOrder.end(), name,
                         [&](int id, const char* n) { return CompareNoCase(mNames[id], n) < 0; });
    return it != mOrder.end() && CompareNoCase(mNames[*it], name) == 0 ? *it : 0;
}
