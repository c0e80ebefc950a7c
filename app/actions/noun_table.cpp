#include "app/actions/noun_table.h"

#include "app/actions/name_ids.h"
#include "app/actions/vocab_data.h"
#include "engine/core/string_utils.h"

#include <array>
#include <climits>
#include <unordered_map>
#include <vector>

using namespace vocab_data;

namespace {

const NameIds& Nouns() {
    static const NameIds names(kNounNames, kNounCount);
    return names;
}

// The number after "#": decimal, or hexadecimal after "0x"; reading stops at the first
// character that is no digit (none at all reads as 0). Negative numbers and numbers that
// would carry the id past INT_MAX are refused.
bool ReadDynamicNumber(const char* text, int& n) {
    if (text[0] == '-')
        return false;
    long long value = 0;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    for (;; ++text) {
        int digit = -1;
        const char c = *text;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = value * base + digit;
        if (value > INT_MAX - NounTable::kDynamicBase)
            return false;
    }
    n = static_cast<int>(value);
    return true;
}

// Where each key of each column of the group pairs first appears, and where the pairs end.
// Keys are noun ids: those of the vocabulary stand in a table by id (a hash map's division and
// node were most of a step, and a stage takes one for every action it indexes and every noun
// object it makes), any other in a map.
struct PairStarts {
    static constexpr int kDirect = NounTable::kCount;
    std::array<std::vector<int>, 2> direct{std::vector<int>(kDirect, -1),
                                           std::vector<int>(kDirect, -1)};
    std::array<std::unordered_map<int, int>, 2> other;
    int end = 0;

    void Add(int column, int key, int pos) {
        if (key >= 0 && key < kDirect) {
            int& first = direct[column][static_cast<std::size_t>(key)];
            if (first < 0)
                first = pos;
        } else {
            other[column].try_emplace(key, pos);
        }
    }
    // The first pair whose column holds the key, or -1.
    int First(int column, int key) const {
        if (key >= 0 && key < kDirect)
            return direct[column][static_cast<std::size_t>(key)];
        const auto found = other[column].find(key);
        return found != other[column].end() ? found->second : -1;
    }
};

const PairStarts& Starts() {
    static const PairStarts starts = [] {
        PairStarts out;
        for (; kGroupPairs[out.end][0] != 0; ++out.end)
            for (int column = 0; column < 2; ++column)
                out.Add(column, kGroupPairs[out.end][column], out.end);
        return out;
    }();
    return starts;
}

// Moves past the previous hit (when there was one), then to the next pair whose key column
// holds the key; the other column of that pair, or 0 at the terminator.
int Step(int key, int& pos, bool& started, int keyColumn) {
    if (!started) {
        // The first step goes straight to the key's first pair: most nouns are in none, and
        // each action a stage indexes asks for its noun's members.
        started = true;
        const PairStarts& starts = Starts();
        const int first = starts.First(keyColumn, key);
        if (first < 0) {
            pos = starts.end;
            return 0;
        }
        pos = first;
        return kGroupPairs[pos][1 - keyColumn];
    }
    if (kGroupPairs[pos][0] != 0)
        ++pos;
    for (; kGroupPairs[pos][0] != 0; ++pos)
        if (kGroupPairs[pos][keyColumn] == key)
            return kGroupPairs[pos][1 - keyColumn];
    return 0;
}

} // namespace

std::string NounTable::GetName(int noun) {
    if (noun >= kDynamicBase)
        return "#" + std::to_string(noun - kDynamicBase);
    return noun >= 0 ? kNounNames[noun] : "";
}

bool NounTable::Lookup(const char* name, int& noun) {
    noun = 0;
    if (name == nullptr)
        return false;
    if (name[0] == '#') {
        int n = 0;
        if (!ReadDynamicNumber(name + 1, n))
            return false;
        noun = kDynamicBase + n;
        return true;
    }
    if (StrEqualNoCase(name, "NONE"))
        return true;
    noun = Nouns().Find(name);
    if (noun == 0 && StrEqualNoCase(name, kNounAlias))
        noun = kAliasNoun;
    return noun != 0;
}

int NounTable::GetId(const char* name) {
    int noun = 0;
    Lookup(name, noun);
    return noun;
}

int NounTable::GroupIterator::NextGroup() {
    return Step(mKey, mPos, mStarted, 0);
}

int NounTable::MemberIterator::NextMember() {
    return Step(mKey, mPos, mStarted, 1);
}
