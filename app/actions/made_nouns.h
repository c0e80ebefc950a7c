#pragma once
// The noun nodes an index made, by noun: the node of a noun, and the node of the greatest noun
// below one. A build asks for its action's noun with every action it indexes and for the
// node before a new noun with every noun it adds; a tree of them cost a walk and, per noun,
// an allocation. Nouns of the vocabulary and dynamic nouns up to kDirectIds stand in a table
// by id with a bit per id; any other id (none a game makes) in a map.

#include <cstdint>
#include <map>
#include <vector>

class NounNode;

class MadeNouns {
public:
    static constexpr int kDirectIds = 1 << 16;

    void Clear();
    NounNode* Find(int noun) const;
    // The node of the greatest noun below `noun`, or null.
    NounNode* Before(int noun) const;
    // A noun not made before.
    void Add(int noun, NounNode* node);

private:
    std::vector<NounNode*> mById;
    // Bit i of word i / 64: mById[i] is set. mById is a whole number of words long.
    std::vector<std::uint64_t> mBits;
    std::map<int, NounNode*> mOther;
};
