#pragma once
// Where a stage's generated default actions stand among its actions, by noun, verb and case:
// each key's places in the order they were added, the first of them taken first. An open-
// addressed table of indexes into flat arrays, so that the thousand defaults of a build cost no
// allocation each (a tree node and a vector per key did).

#include <cstddef>
#include <cstdint>
#include <vector>

class DefaultPlaces {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void Clear();
    // The key's first waiting place; kNone when it has none.
    std::size_t Front(int noun, int verb, int caseId) const;
    // Drops the key's first waiting place (none: nothing happens).
    void PopFront(int noun, int verb, int caseId);
    // Adds a place after the key's others.
    void PushBack(int noun, int verb, int caseId, std::size_t place);

private:
    static constexpr std::uint32_t kEnd = UINT32_MAX;
    struct Key {
        int noun;
        int verb;
        int caseId;
        // The key's places as a chain through mLinks, kEnd when it has none (left so once its
        // last place is taken: a key is never removed).
        std::uint32_t head;
        std::uint32_t tail;
    };
    struct Link {
        std::size_t place;
        std::uint32_t next;
    };

    // The table's cell of the key, or the empty cell where it would go (the table is never
    // full).
    std::size_t Probe(int noun, int verb, int caseId) const;
    // The key's index in mKeys, kEnd when it was never added.
    std::uint32_t Find(int noun, int verb, int caseId) const;
    void Grow();

    // Indexes into mKeys, kEnd for an empty cell; a power of two long, at most half used.
    std::vector<std::uint32_t> mTable;
    std::vector<Key> mKeys;
    std::vector<Link> mLinks;
};
