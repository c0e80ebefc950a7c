#pragma once
// Name-to-id look-up over a compiled-in table whose ids need not follow the names' order,
// ignoring case. Where two ids share a name, the lower one is found.

#include "engine/core/no_case_hash.h"

#include <cstddef>
#include <string_view>
#include <vector>

class NameIds {
public:
    // Ids 1 to count - 1 of `names`; id 0 is left to the callers.
    NameIds(const char* const* names, int count);
    // The id of the name, 0 when the table does not hold it.
    int Find(const char* name) const;

private:
    // An open-addressed table of the names with their hashes, a power of two long and at most
    // half full: every noun, verb and case of every action line is looked up, and a hash map's
    // bucket (a division) and node (a cache miss) per look-up were most of its time.
    struct Slot {
        std::size_t hash = 0;
        std::string_view name;
        int id = 0; // 0: empty
    };
    std::vector<Slot> mSlots;
    std::size_t mMask = 0;
};
