/*
 * Keeps a first-in, first-out queue of places for each noun, verb and case. The three numbers hash
 * to a cell of mTable, the cell indexes mKeys, and the key's head and tail index its chain in
 * mLinks. Popping only moves the head on, so keys and links pile up until Clear empties all three
 * arrays together.
 */
#include "app/actions/default_places.h"

namespace {

std::size_t Hash(int noun, int verb, int caseId) {
    std::uint64_t h = static_cast<std::uint32_t>(noun);
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(verb);
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(caseId);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

} // namespace

void DefaultPlaces::Clear() {
    mTable.clear();
    mKeys.clear();
    mLinks.clear();
}

std::size_t DefaultPlaces::Probe(int noun, int verb, int caseId) const {
    // The mask needs a power-of-two size above zero, so Find answers for an empty table itself and
    // PushBack grows first. The walk ends because half the cells stay empty.
    const std::size_t mask = mTable.size() - 1;
    std::size_t i = Hash(noun, verb, caseId) & mask;
    for (;; i = (i + 1) & mask) {
        if (mTable[i] == kEnd)
            return i;
        const Key& key = mKeys[mTable[i]];
        if (key.noun == noun && key.verb == verb && key.caseId == caseId)
            return i;
    }
}

std::uint32_t DefaultPlaces::Find(int noun, int verb, int caseId) const {
    return mKeys.empty() ? kEnd : mTable[Probe(noun, verb, caseId)];
}

std::size_t DefaultPlaces::Front(int noun, int verb, int caseId) const {
    const std::uint32_t at = Find(noun, verb, caseId);
    return at != kEnd && mKeys[at].head != kEnd ? mLinks[mKeys[at].head].place : kNone;
}

void DefaultPlaces::PopFront(int noun, int verb, int caseId) {
    const std::uint32_t at = Find(noun, verb, caseId);
    if (at == kEnd || mKeys[at].head == kEnd)
        return;
    Key& key = mKeys[at];
    key.head = mLinks[key.head].next;
    if (key.head == kEnd)
        key.tail = kEnd;
}

void DefaultPlaces::PushBack(int noun, int verb, int caseId, std::size_t place) {
    // Grows before probing, since growing moves the cells. With 1024 cells and 512 keys, 2 * 513
    // exceeds 1024, so the next push enlarges the table.
    if (2 * (mKeys.size() + 1) > mTable.size())
        Grow();
    const std::size_t cell = Probe(noun, verb, caseId);
    if (mTable[cell] == kEnd) {
        mTable[cell] = static_cast<std::uint32_t>(mKeys.size());
        mKeys.push_back(Key{noun, verb, caseId, kEnd, kEnd});
    }
    Key& key = mKeys[mTable[cell]];
    const auto link = static_cast<std::uint32_t>(mLinks.size());
    mLinks.push_back(Link{place, kEnd});
    if (key.tail == kEnd)
        key.head = link;
    else
        mLinks[key.tail].next = link;
    key.tail = link;
}

void DefaultPlaces::Grow() {
    // A stage's build adds about a thousand keys: the first table holds a few hundred, and
    // each growth quadruples it.
    mTable.assign(mTable.empty() ? 1024 : 4 * mTable.size(), kEnd);
    if (mKeys.empty()) {
        mKeys.reserve(256);
        mLinks.reserve(256);
    }
    // Only the cells are rebuilt: keys keep their indexes, so the chains stay valid.
    for (std::size_t k = 0; k < mKeys.size(); ++k)
        mTable[Probe(mKeys[k].noun, mKeys[k].verb, mKeys[k].caseId)] =
            static_cast<std::uint32_t>(k);
}
