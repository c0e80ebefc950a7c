/*
 * Finds noun nodes by exact id or by the next lower id, using a flat table for direct ids and a
 * map for the rest. Add sets the table entry and its bit together, and Before relies on that to
 * skip empty stretches 64 ids at a time. The nodes are only pointed to, never deleted here.
 */
#include "app/actions/made_nouns.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <iterator>

void MadeNouns::Clear() {
    mById.clear();
    mBits.clear();
    mOther.clear();
}

NounNode* MadeNouns::Find(int noun) const {
    if (noun >= 0 && static_cast<std::size_t>(noun) < mById.size())
        return mById[static_cast<std::size_t>(noun)];
    // A direct id past the table's present end was never added, and the map holds no direct ids.
    if (noun >= 0 && noun < kDirectIds)
        return nullptr;
    const auto found = mOther.find(noun);
    return found != mOther.end() ? found->second : nullptr;
}

NounNode* MadeNouns::Before(int noun) const {
    NounNode* before = nullptr;
    int beforeNoun = INT_MIN;
    if (noun > 0 && !mById.empty()) {
        // Ids below `end`, highest first, a word of bits at a time.
        const std::size_t end = std::min(static_cast<std::size_t>(noun), mById.size());
        std::size_t word = (end - 1) / 64;
        const unsigned top = static_cast<unsigned>((end - 1) % 64);
        // With noun 70 and a table of 128, end is 70, word 1 and top 5; the mask 63 keeps ids 64
        // to 69.
        std::uint64_t bits = mBits[word];
        if (top < 63)
            bits &= (std::uint64_t{2} << top) - 1;
        for (;;) {
            if (bits != 0) {
                const std::size_t id =
                    word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
                before = mById[id];
                beforeNoun = static_cast<int>(id);
                break;
            }
            if (word == 0)
                break;
            bits = mBits[--word];
        }
    }
    // The entry before lower_bound has the greatest key below the noun. A negative key loses to a
    // table hit, a key from kDirectIds up wins.
    const auto other = mOther.lower_bound(noun);
    if (other != mOther.begin()) {
        const auto below = std::prev(other);
        if (before == nullptr || below->first > beforeNoun)
            before = below->second;
    }
    return before;
}

void MadeNouns::Add(int noun, NounNode* node) {
    if (noun < 0 || noun >= kDirectIds) {
        mOther.emplace(noun, node);
        return;
    }
    const auto id = static_cast<std::size_t>(noun);
    if (id >= mById.size()) {
        // Whole words, at least doubled: a build's nouns reach past the vocabulary a little.
        const std::size_t size = std::min<std::size_t>(
            kDirectIds, std::max<std::size_t>((id / 64 + 1) * 64, 2 * mById.size()));
        // Id 70 in an empty table gives 128 entries and two words of bits.
        mById.resize(size, nullptr);
        mBits.resize(size / 64, 0);
    }
    mById[id] = node;
    mBits[id / 64] |= std::uint64_t{1} << (id % 64);
}
