#include "tools/vocab_tools/vocab_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// A refusal, with the place it names.
struct Refusal : std::runtime_error {
    Refusal(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                             message) {}
};

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The order the game's look-ups compare names in: ignoring case as the C library's
// case-blind comparison does, by the lower-case letters ("T_INTRODUCE" before "TALK").
bool LessNoCase(const std::string& a, const std::string& b) {
    return Lower(a) < Lower(b);
}

bool IsWord(const std::string& s) {
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// One line of a list: an optional "@id", then words.
struct Entry {
    int id = -1;
    std::vector<std::string> words;
    std::string file;
    int line = 0;
};

struct List {
    std::string file;
    int size = -1;
    int sizeLine = 0;
    std::vector<Entry> entries;
    std::vector<Entry> settings; // lines beginning with a keyword other than "size"
};

int ParseNumber(const std::string& text, const std::string& file, int line) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        throw Refusal(file, line, "\"" + text + "\" is not a number");
    return std::stoi(text);
}

List ReadList(const VocabReader& read, const std::string& file,
              const std::vector<std::string>& keywords) {
    std::string text;
    if (!read(file, text))
        throw Refusal(file, 0, "cannot be read");
    List list;
    list.file = file;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const std::size_t comment = raw.find("//");
        if (comment != std::string::npos)
            raw.erase(comment);
        std::istringstream split(raw);
        Entry e;
        e.file = file;
        e.line = number;
        for (std::string w; split >> w;)
            e.words.push_back(w);
        if (e.words.empty())
            continue;
        if (e.words[0] == "size") {
            if (e.words.size() != 2)
                throw Refusal(file, number, "\"size\" takes one number");
            list.size = ParseNumber(e.words[1], file, number);
            list.sizeLine = number;
            continue;
        }
        if (std::find(keywords.begin(), keywords.end(), e.words[0]) != keywords.end()) {
            list.settings.push_back(e);
            continue;
        }
        if (e.words[0][0] == '@') {
            e.id = ParseNumber(e.words[0].substr(1), file, number);
            e.words.erase(e.words.begin());
            if (e.words.empty())
                throw Refusal(file, number, "an id without a name");
        }
        list.entries.push_back(std::move(e));
    }
    return list;
}

void CheckSize(const List& list, int wanted) {
    if (list.size < 0)
        throw Refusal(list.file, 0, "no \"size\" line");
    if (list.size != wanted)
        throw Refusal(list.file, list.sizeLine,
                      "size " + std::to_string(list.size) + " where the game needs " +
                          std::to_string(wanted));
}

struct Fixed {
    int id;
    const char* name;
};

// A table of names filled slot by slot: the reserved rows, the pinned and fixed entries,
// then the free names and placeholders in ascending order over the free ids.
struct Table {
    std::string file;
    int size = 0;
    int first = 1; // rows below are reserved
    std::vector<std::string> names;
    std::vector<const Entry*> rows;
    std::vector<Entry> extra; // names other lists add (items, actors)
};

// Fills the free rows of a vocabulary whose names stand in ascending order (see FillTable).
void FillInOrder(Table& t, std::vector<std::pair<std::string, const Entry*>> free,
                 const std::map<std::string, const Entry*>& seen);

std::vector<std::string> FillTable(Table& t, const std::vector<Entry>& listed,
                                   const std::vector<Fixed>& fixed, const char* placeholder,
                                   const char* reserved, int nameWord = 0, bool ordered = false) {
    t.names.assign(static_cast<std::size_t>(t.size), std::string());
    t.names[0] = reserved;
    t.rows.assign(static_cast<std::size_t>(t.size), nullptr);
    std::vector<const Entry*> all;
    for (const Entry& e : listed)
        all.push_back(&e);
    for (const Entry& e : t.extra)
        all.push_back(&e);
    auto nameOf = [&](const Entry* e) { return e->words[static_cast<std::size_t>(nameWord)]; };

    // Names must be words and unique ignoring case.
    std::map<std::string, const Entry*> seen;
    for (const Entry* e : all) {
        if (static_cast<int>(e->words.size()) <= nameWord)
            throw Refusal(e->file, e->line, "no name");
        const std::string name = nameOf(e);
        if (!IsWord(name))
            throw Refusal(e->file, e->line,
                          "\"" + name + "\" is not a name of letters, digits and _");
        if (Upper(name) == Upper(reserved))
            throw Refusal(e->file, e->line, "\"" + name + "\" is the name of the first row");
        if (!seen.emplace(Upper(name), e).second)
            throw Refusal(e->file, e->line,
                          "\"" + name + "\" is listed twice (ignoring case), first at line " +
                              std::to_string(seen[Upper(name)]->line));
    }
    std::map<const Entry*, int> place;
    for (const Entry* e : all)
        if (e->id >= 0)
            place[e] = e->id;
    for (const Fixed& f : fixed) {
        auto it = seen.find(Upper(f.name));
        if (it == seen.end())
            for (const Entry* e : all)
                if (e->id == f.id)
                    throw Refusal(e->file, e->line,
                                  "id " + std::to_string(f.id) + " must be " + f.name + ", not " +
                                      nameOf(e));
        if (it == seen.end())
            throw Refusal(t.file, 0,
                          "the fixed name " + std::string(f.name) + " (id " + std::to_string(f.id) +
                              ") is missing");
        const Entry* e = it->second;
        if (e->id >= 0 && e->id != f.id)
            throw Refusal(e->file, e->line,
                          std::string(f.name) + " must stay at id " + std::to_string(f.id) +
                              ", not " + std::to_string(e->id));
        place[e] = f.id;
    }
    for (const auto& [e, id] : place) {
        if (id < t.first || id >= t.size)
            throw Refusal(e->file, e->line,
                          "id " + std::to_string(id) + " lies outside " + std::to_string(t.first) +
                              " to " + std::to_string(t.size - 1));
        if (t.rows[static_cast<std::size_t>(id)] != nullptr)
            throw Refusal(e->file, e->line,
                          "id " + std::to_string(id) + " is already taken by line " +
                              std::to_string(t.rows[static_cast<std::size_t>(id)]->line));
        t.rows[static_cast<std::size_t>(id)] = e;
        t.names[static_cast<std::size_t>(id)] = nameOf(e);
    }
    std::vector<const Entry*> free;
    for (const Entry* e : all)
        if (place.count(e) == 0)
            free.push_back(e);
    int freeSlots = 0;
    for (int id = t.first; id < t.size; ++id)
        freeSlots += t.rows[static_cast<std::size_t>(id)] == nullptr ? 1 : 0;
    if (static_cast<int>(free.size()) > freeSlots) {
        const Entry* over = free[static_cast<std::size_t>(freeSlots)];
        throw Refusal(over->file, over->line,
                      "more names than the " + std::to_string(t.size) + " rows of the table");
    }
    std::vector<std::pair<std::string, const Entry*>> pool;
    for (const Entry* e : free)
        pool.emplace_back(nameOf(e), e);
    if (ordered) {
        FillInOrder(t, std::move(pool), seen);
        return {};
    }
    // Placeholders take the names no list uses.
    std::vector<std::string> made;
    for (int n = 0; static_cast<int>(pool.size()) < freeSlots; ++n) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, placeholder, n);
        if (seen.count(Upper(buffer)) != 0)
            continue;
        pool.emplace_back(buffer, nullptr);
        made.push_back(buffer);
    }
    std::sort(pool.begin(), pool.end(),
              [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    std::size_t next = 0;
    for (int id = t.first; id < t.size; ++id) {
        if (t.rows[static_cast<std::size_t>(id)] != nullptr)
            continue;
        t.names[static_cast<std::size_t>(id)] = pool[next].first;
        t.rows[static_cast<std::size_t>(id)] = pool[next].second;
        ++next;
    }
    return made;
}

// `count` placeholder names after `low` and before `high` (null: no bound above) in the
// look-up's order, none of them a listed name: the stem is the name below with "_" or "0"
// added (and more "0"s while the name above starts with the stem), then a number.
std::vector<std::string> NamesBetween(const std::string& low, const std::string* high, int count,
                                      const std::map<std::string, const Entry*>& seen,
                                      const std::string& file) {
    auto fits = [&](const std::string& name) {
        return LessNoCase(low, name) && (high == nullptr || LessNoCase(name, *high));
    };
    // At the table's start there is no name below: the stems begin with a letter if they can.
    std::vector<std::string> stems;
    if (low.empty())
        stems.push_back("A_");
    std::string base = low;
    for (int depth = 0; depth < 64; ++depth, base += "0") {
        stems.push_back(base + "_");
        stems.push_back(base + "0");
    }
    for (const std::string& stem : stems) {
        std::vector<std::string> names;
        for (int n = 1; static_cast<int>(names.size()) < count && n < 100000; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "%05d", n);
            const std::string name = stem + number;
            if (!fits(name))
                break;
            if (seen.count(Upper(name)) == 0)
                names.push_back(name);
        }
        if (static_cast<int>(names.size()) == count)
            return names;
    }
    throw Refusal(file, 0,
                  "no room for " + std::to_string(count) + " placeholders after \"" + low + "\"");
}

// The look-ups find a name by bisection, so the rows stand in ascending order wherever the
// fixed rows allow it: a fixed row that sorts below the one before it starts a new ascending
// run (the game's fixed ids demand a few such breaks). Each listed name goes into the first
// stretch between fixed rows that can hold it in order; placeholders fill the rest of each
// stretch in order after its names.
void FillInOrder(Table& t, std::vector<std::pair<std::string, const Entry*>> free,
                 const std::map<std::string, const Entry*>& seen) {
    std::sort(free.begin(), free.end(),
              [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    struct Stretch {
        int first, end;          // free rows [first, end)
        const std::string* low;  // the fixed name before it (null: none)
        const std::string* high; // the fixed name after it (null: none)
        std::vector<std::pair<std::string, const Entry*>> above, below;
    };
    std::vector<Stretch> stretches;
    const std::string* low = nullptr;
    for (int id = t.first; id <= t.size; ++id) {
        const bool fixedRow = id < t.size && t.rows[static_cast<std::size_t>(id)] != nullptr;
        if (id < t.size && !fixedRow) {
            if (stretches.empty() || stretches.back().end != id || stretches.back().high != nullptr)
                stretches.push_back({id, id, low, nullptr, {}, {}});
            stretches.back().end = id + 1;
            continue;
        }
        if (id == t.size)
            break;
        const std::string* name = &t.names[static_cast<std::size_t>(id)];
        if (!stretches.empty() && stretches.back().end == id && stretches.back().high == nullptr)
            stretches.back().high = name;
        low = name;
    }
    // A stretch holds a name that lies between its neighbours; where the neighbours fall
    // (a break), names after the one below go first, then names before the one above.
    for (auto& entry : free) {
        bool placed = false;
        for (Stretch& s : stretches) {
            const int room = s.end - s.first - static_cast<int>(s.above.size() + s.below.size());
            if (room <= 0)
                continue;
            const bool afterLow = s.low == nullptr || LessNoCase(*s.low, entry.first);
            const bool beforeHigh = s.high == nullptr || LessNoCase(entry.first, *s.high);
            const bool broken =
                s.low != nullptr && s.high != nullptr && !LessNoCase(*s.low, *s.high);
            if (afterLow && (beforeHigh || broken)) {
                s.above.push_back(entry);
                placed = true;
            } else if (broken && beforeHigh) {
                s.below.push_back(entry);
                placed = true;
            }
            if (placed)
                break;
        }
        if (!placed)
            throw Refusal(entry.second->file, entry.second->line,
                          "\"" + entry.first + "\" has no room between the fixed rows in order");
    }
    for (Stretch& s : stretches) {
        int id = s.first;
        auto put = [&](const std::string& name, const Entry* e) {
            t.names[static_cast<std::size_t>(id)] = name;
            t.rows[static_cast<std::size_t>(id)] = e;
            ++id;
        };
        for (const auto& [name, e] : s.above)
            put(name, e);
        const int fill = s.end - s.first - static_cast<int>(s.above.size() + s.below.size());
        if (fill > 0) {
            // After the last name placed (or the fixed row before) and before the fixed row
            // after; where the stretch breaks the order, the break follows the placeholders.
            const std::string start = !s.above.empty()   ? s.above.back().first
                                      : s.low != nullptr ? *s.low
                                                         : std::string();
            const bool broken =
                s.low != nullptr && s.high != nullptr && !LessNoCase(*s.low, *s.high);
            const std::string* end = broken ? nullptr : s.high;
            for (const std::string& name : NamesBetween(start, end, fill, seen, t.file))
                put(name, nullptr);
        }
        for (const auto& [name, e] : s.below)
            put(name, e);
    }
}

int IdOf(const Table& t, const std::string& name) {
    for (int id = 0; id < t.size; ++id)
        if (Upper(t.names[static_cast<std::size_t>(id)]) == Upper(name))
            return id;
    return -1;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

void EmitNames(std::ostringstream& out, const char* decl, const std::vector<std::string>& names) {
    out << decl << " = {\n";
    for (const std::string& n : names)
        out << "    " << Quote(n) << ",\n";
    out << "};\n\n";
}

// Rows of a list that pin rows of a fixed-size record table (actors, items, locations).
std::vector<const Entry*> PlaceRows(const List& list, int size, const std::vector<Fixed>& fixed,
                                    int nameWord) {
    std::vector<const Entry*> rows(static_cast<std::size_t>(size), nullptr);
    std::vector<const Entry*> loose;
    for (const Entry& e : list.entries) {
        if (e.id < 0) {
            loose.push_back(&e);
            continue;
        }
        if (e.id < 1 || e.id >= size)
            throw Refusal(e.file, e.line,
                          "row " + std::to_string(e.id) + " lies outside 1 to " +
                              std::to_string(size - 1));
        if (rows[static_cast<std::size_t>(e.id)] != nullptr)
            throw Refusal(e.file, e.line, "row " + std::to_string(e.id) + " is given twice");
        rows[static_cast<std::size_t>(e.id)] = &e;
    }
    for (const Fixed& f : fixed) {
        const Entry* at = rows[static_cast<std::size_t>(f.id)];
        if (at == nullptr || Upper(at->words[static_cast<std::size_t>(nameWord)]) != Upper(f.name))
            throw Refusal(list.file, at ? at->line : 0,
                          "row " + std::to_string(f.id) + " must be " + f.name);
    }
    std::size_t next = 0;
    for (int row = 1; row < size && next < loose.size(); ++row)
        if (rows[static_cast<std::size_t>(row)] == nullptr)
            rows[static_cast<std::size_t>(row)] = loose[next++];
    if (next < loose.size())
        throw Refusal(loose[next]->file, loose[next]->line,
                      "more rows than the " + std::to_string(size) + " of the table");
    std::map<std::string, const Entry*> seen;
    for (const Entry* e : rows) {
        if (e == nullptr)
            continue;
        if (static_cast<int>(e->words.size()) <= nameWord)
            throw Refusal(e->file, e->line, "no name");
        const std::string key = Upper(e->words[static_cast<std::size_t>(nameWord)]);
        if (!seen.emplace(key, e).second)
            throw Refusal(e->file, e->line,
                          "\"" + e->words[static_cast<std::size_t>(nameWord)] +
                              "\" is listed twice (ignoring case)");
    }
    return rows;
}

// The names of the fixed rows code relies on.
const std::vector<Fixed> kFixedNouns = {
    {61, "ANY_CHAR"}, {63, "ANY_FEMALE_CHAR"}, {65, "ANY_MALE_CHAR"},   {67, "ANY_OBJECT"},
    {306, "CROW"},    {313, "DAGGER"},         {507, "TOBIAH"},         {508, "TOBIAH_DISGUISED"},
    {529, "WREN"},    {1037, "SCENE"},         {1065, "VEXIL_COMMAND"}, {1289, "VOICEOVER"}};
const std::vector<Fixed> kFixedVerbs = {
    {4, "ANY_INV_ITEM"},  {19, "CANCEL"},        {51, "ENTER"},   {69, "FINGERPRINT_KIT"},
    {108, "INSPECT"},     {109, "INSPECT_UNDO"}, {170, "PICKUP"}, {197, "SCANNER"},
    {252, "T_INTRODUCE"}, {303, "TALK"},         {333, "WALK"},   {344, "Z_CHAT"}};
const std::vector<Fixed> kFixedCases = {{9, "1ST_TIME"},
                                        {50, "2CD_TIME"},
                                        {57, "2ND_TIME"},
                                        {58, "3RD_TIME"},
                                        {83, "ALL"},
                                        {227, "CLOSE_UP"},
                                        {281, "DIALOGUE_TOPICS_INTRO"},
                                        {282, "DIALOGUE_TOPICS_LEFT"},
                                        {283, "DIALOGUE_TOPICS_NOT_INTRO"},
                                        {519, "TOBY_ALL"},
                                        {616, "WREN_ALL"},
                                        {687, "IN_INVENTORY"},
                                        {991, "NOT_CLOSEUP"},
                                        {998, "NOT_DIALOGUE_TOPICS_LEFT"},
                                        {1219, "OTR_TIME"},
                                        {1484, "TIME_BLOCK"},
                                        {1487, "TIME_BLOCK_OVERRIDE"}};
// Flags and variables by id; the table row is id + 1 ("Unknown" is row 0).
const std::vector<Fixed> kFixedFlags = {{105, "Egg"}};
const std::vector<Fixed> kFixedVariables = {{5, "FiveMinTimer202p"}};
const std::vector<Fixed> kFixedLocations = {
    {19, "tr1"}, {27, "din"}, {30, "r25"}, {33, "lby"}, {47, "map"}, {64, "clo"}, {66, "te3"},
    {67, "te4"}, {68, "t4a"}, {69, "te6"}, {70, "te1"}, {71, "te2"}, {72, "te5"}};
// Priorities the index relies on; a list may not give these cases another.
const std::map<std::string, int> kFixedPriorities = {{"ALL", 0},
                                                     {"ALL_INV", 0},
                                                     {"TOBY_ALL", 2},
                                                     {"WREN_ALL", 2},
                                                     {"OTR_TIME", 5},
                                                     {"TIME_BLOCK", 5},
                                                     {"IN_INVENTORY", 15},
                                                     {"CLOSE_UP", 20},
                                                     {"NOT_CLOSEUP", 20},
                                                     {"DIALOGUE_TOPICS_INTRO", 8},
                                                     {"DIALOGUE_TOPICS_LEFT", 8},
                                                     {"DIALOGUE_TOPICS_NOT_INTRO", 8},
                                                     {"NOT_DIALOGUE_TOPICS_LEFT", 8}};

constexpr int kNouns = 1363, kVerbs = 346, kCases = 1573, kPairs = 99, kFlags = 187,
              kVariables = 48, kActors = 34, kItems = 142, kLocations = 84;

const char* const kStates[] = {"NotPlaced", "Placed", "WrenHas", "TobyHas", "BothHave", "Used"};

void Compile(const VocabReader& read, std::ostringstream& out) {
    List nouns = ReadList(read, "nouns.txt", {"alias"});
    List verbs = ReadList(read, "verb_names.txt", {});
    List cases = ReadList(read, "cases.txt", {});
    List groups = ReadList(read, "groups.txt", {});
    List flags = ReadList(read, "flags.txt", {});
    List variables = ReadList(read, "variables.txt", {});
    List actors = ReadList(read, "actors.txt", {});
    List items = ReadList(read, "items.txt", {});
    List locations = ReadList(read, "locations.txt", {});
    CheckSize(nouns, kNouns);
    CheckSize(verbs, kVerbs);
    CheckSize(cases, kCases);
    CheckSize(groups, kPairs);
    CheckSize(flags, kFlags);
    CheckSize(variables, kVariables);
    CheckSize(actors, kActors);
    CheckSize(items, kItems);
    CheckSize(locations, kLocations);

    // Items and actors: rows first, their nouns (and the items' verbs) join the vocabularies.
    std::vector<const Entry*> itemRows = PlaceRows(items, kItems, {}, 0);
    std::vector<const Entry*> actorRows = PlaceRows(actors, kActors, {}, 0);
    Table nounTable{nouns.file, kNouns, 1, {}, {}, {}};
    Table verbTable{verbs.file, kVerbs, 1, {}, {}, {}};
    auto listed = [](const List& l, const std::string& name) {
        return std::any_of(l.entries.begin(), l.entries.end(),
                           [&](const Entry& e) { return Upper(e.words[0]) == Upper(name); });
    };
    // Every item names a verb, and the verbs stand in order between their fixed rows: the
    // rows no item uses take names the verb table has room for, the placeholders it would
    // make for the listed names alone.
    std::vector<std::string> placeholderItems;
    {
        Table scratch{verbs.file, kVerbs, 1, {}, {}, {}};
        for (int row = 1; row < kItems; ++row) {
            const Entry* e = itemRows[static_cast<std::size_t>(row)];
            if (e != nullptr && !listed(verbs, e->words[0])) {
                scratch.extra.push_back(*e);
                scratch.extra.back().id = -1;
                scratch.extra.back().words.resize(1);
            }
        }
        FillTable(scratch, verbs.entries, kFixedVerbs, "VERB_%03d", "NONE", 0, true);
        for (int id = scratch.first; id < scratch.size; ++id)
            if (scratch.rows[static_cast<std::size_t>(id)] == nullptr)
                placeholderItems.push_back(scratch.names[static_cast<std::size_t>(id)]);
    }
    std::vector<std::string> itemNames(kItems, "NONE");
    std::vector<std::string> itemStates(kItems, "NotPlaced");
    std::size_t placeholderItem = 0;
    for (int row = 1; row < kItems; ++row) {
        const Entry* e = itemRows[static_cast<std::size_t>(row)];
        Entry made;
        if (e == nullptr) {
            if (placeholderItem >= placeholderItems.size())
                throw Refusal(items.file, 0, "more items than the verb table has rows");
            made.words = {placeholderItems[placeholderItem++]};
            made.file = items.file;
            e = &made;
        } else {
            if (e->words.size() != 2 ||
                std::find(std::begin(kStates), std::end(kStates), e->words[1]) == std::end(kStates))
                throw Refusal(e->file, e->line, "an item is a name and a state (NotPlaced, ...)");
            itemStates[static_cast<std::size_t>(row)] = e->words[1];
        }
        itemNames[static_cast<std::size_t>(row)] = e->words[0];
        Entry name = *e;
        name.id = -1;
        name.words.resize(1);
        if (!listed(nouns, name.words[0]))
            nounTable.extra.push_back(name);
        if (!listed(verbs, name.words[0]))
            verbTable.extra.push_back(name);
    }
    std::vector<std::string> actorNames(kActors, "NONE");
    std::vector<int> actorSexes(kActors, 0);
    for (int row = 1; row < kActors; ++row) {
        const Entry* e = actorRows[static_cast<std::size_t>(row)];
        if (e == nullptr) {
            Entry made;
            made.words = {"ACTOR_" + std::to_string(row)};
            made.file = actors.file;
            actorNames[static_cast<std::size_t>(row)] = made.words[0];
            nounTable.extra.push_back(made);
            continue;
        }
        const char* const sexes[] = {"none", "male", "female"};
        const auto sex = std::find(std::begin(sexes), std::end(sexes),
                                   e->words.size() == 2 ? e->words[1] : std::string("?"));
        if (sex == std::end(sexes))
            throw Refusal(e->file, e->line, "an actor is a noun and none, male or female");
        actorSexes[static_cast<std::size_t>(row)] = static_cast<int>(sex - std::begin(sexes));
        actorNames[static_cast<std::size_t>(row)] = e->words[0];
        Entry name = *e;
        name.id = -1;
        name.words.resize(1);
        if (!listed(nouns, name.words[0]))
            nounTable.extra.push_back(name);
    }

    // Group pairs name their nouns; pad pairs join one placeholder group.
    struct Pair {
        std::string member, group;
        const Entry* at;
    };
    std::vector<Pair> pairs;
    for (const Entry& e : groups.entries) {
        if (e.words.size() != 2 || e.id >= 0)
            throw Refusal(e.file, e.line, "a pair is a member noun and a group noun");
        pairs.push_back({e.words[0], e.words[1], &e});
    }
    if (static_cast<int>(pairs.size()) > kPairs)
        throw Refusal(groups.file, pairs[kPairs].at->line, "more than 99 pairs");
    for (int n = 0; static_cast<int>(pairs.size()) < kPairs; ++n) {
        Entry member;
        member.words = {"PAD_MEMBER_" + std::to_string(n)};
        member.file = groups.file;
        nounTable.extra.push_back(member);
        pairs.push_back({member.words[0], "PAD_GROUP", nullptr});
    }
    if (std::any_of(pairs.begin(), pairs.end(), [](const Pair& p) { return p.at == nullptr; })) {
        Entry pad;
        pad.words = {"PAD_GROUP"};
        pad.file = groups.file;
        nounTable.extra.push_back(pad);
    }

    // The look-ups bisect these three: their names stand in ascending order.
    FillTable(nounTable, nouns.entries, kFixedNouns, "NOUN_%04d", "NONE", 0, true);
    FillTable(verbTable, verbs.entries, kFixedVerbs, "VERB_%03d", "NONE", 0, true);
    Table caseTable{cases.file, kCases, 1, {}, {}, {}};
    FillTable(caseTable, cases.entries, kFixedCases, "CASE_%04d", "NONE", 0, true);

    std::string alias;
    for (const Entry& e : nouns.settings) {
        if (e.words.size() != 3 || !IsWord(e.words[1]) || !IsWord(e.words[2]))
            throw Refusal(e.file, e.line, "the alias is two words");
        if (!alias.empty())
            throw Refusal(e.file, e.line, "a second alias");
        alias = e.words[1] + " " + e.words[2];
    }
    if (alias.empty())
        throw Refusal(nouns.file, 0, "no alias for noun 659");

    // Flags and variables: row = id + 1, row 0 "Unknown".
    auto shift = [](const List& l) {
        std::vector<Entry> out = l.entries;
        for (Entry& e : out)
            if (e.id >= 0)
                ++e.id;
        return out;
    };
    auto shiftFixed = [](const std::vector<Fixed>& f) {
        std::vector<Fixed> out = f;
        for (Fixed& x : out)
            ++x.id;
        return out;
    };
    Table flagTable{flags.file, kFlags, 1, {}, {}, {}};
    std::vector<Entry> flagEntries = shift(flags);
    FillTable(flagTable, flagEntries, shiftFixed(kFixedFlags), "Flag%03d", "Unknown");
    Table varTable{variables.file, kVariables, 1, {}, {}, {}};
    std::vector<Entry> varEntries = shift(variables);
    FillTable(varTable, varEntries, shiftFixed(kFixedVariables), "Variable%02d", "Unknown");

    // Locations: row, code, name; row 0 is fixed.
    std::vector<const Entry*> locationRows = PlaceRows(locations, kLocations, kFixedLocations, 0);
    std::vector<std::pair<std::string, std::string>> locationText(kLocations);
    locationText[0] = {"non", "No_Location"};
    std::map<std::string, int> names;
    for (int row = 1; row < kLocations; ++row) {
        const Entry* e = locationRows[static_cast<std::size_t>(row)];
        if (e == nullptr) {
            char code[8];
            std::snprintf(code, sizeof code, "x%02d", row);
            locationText[static_cast<std::size_t>(row)] = {code, "Location_" + std::to_string(row)};
            continue;
        }
        const std::string& code = e->words[0];
        if (e->words.size() != 2 || code.size() != 3 || !IsWord(code) || !IsWord(e->words[1]) ||
            code != [&] {
                std::string lower = code;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return lower;
            }())
            throw Refusal(e->file, e->line, "a location is a 3-letter lower-case code and a name");
        if (!names.emplace(Upper(e->words[1]), row).second || code == "non")
            throw Refusal(e->file, e->line, "\"" + e->words[1] + "\" is listed twice");
        locationText[static_cast<std::size_t>(row)] = {code, e->words[1]};
    }

    // Priorities: listed as a second word of a case line, 10 when absent.
    std::vector<int> priorities(kCases, 10);
    priorities[0] = -1;
    for (int id = 1; id < kCases; ++id) {
        const Entry* e = caseTable.rows[static_cast<std::size_t>(id)];
        if (e == nullptr)
            continue;
        if (e->words.size() > 2)
            throw Refusal(e->file, e->line, "a case is a name and a priority");
        if (e->words.size() == 2) {
            const std::string& p = e->words[1];
            const bool negative = !p.empty() && p[0] == '-';
            priorities[static_cast<std::size_t>(id)] =
                (negative ? -1 : 1) * ParseNumber(negative ? p.substr(1) : p, e->file, e->line);
        }
        const auto fixed = kFixedPriorities.find(Upper(e->words[0]));
        if (fixed != kFixedPriorities.end() &&
            fixed->second != priorities[static_cast<std::size_t>(id)])
            throw Refusal(e->file, e->line,
                          e->words[0] + " has priority " + std::to_string(fixed->second));
    }
    for (const Entry& e : verbs.entries)
        if (e.words.size() != 1)
            throw Refusal(e.file, e.line, "a verb line is one name");
    for (const Entry& e : nouns.entries)
        if (e.words.size() != 1)
            throw Refusal(e.file, e.line, "a noun line is one name");

    // Pairs as ids, those of one group together in the order groups first appear.
    std::vector<std::string> groupOrder;
    for (const Pair& p : pairs) {
        if (IdOf(nounTable, p.member) < 1 || IdOf(nounTable, p.group) < 1)
            throw Refusal(groups.file, p.at ? p.at->line : 0,
                          "\"" + (IdOf(nounTable, p.member) < 1 ? p.member : p.group) +
                              "\" is no noun");
        if (std::find(groupOrder.begin(), groupOrder.end(), Upper(p.group)) == groupOrder.end())
            groupOrder.push_back(Upper(p.group));
    }
    std::stable_sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) {
        return std::find(groupOrder.begin(), groupOrder.end(), Upper(a.group)) <
               std::find(groupOrder.begin(), groupOrder.end(), Upper(b.group));
    });
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (Upper(pairs[i].member) == Upper(pairs[j].member) &&
                Upper(pairs[i].group) == Upper(pairs[j].group))
                throw Refusal(groups.file, pairs[i].at ? pairs[i].at->line : 0,
                              "the pair " + pairs[i].member + " " + pairs[i].group +
                                  " is listed twice");

    out << "// Generated by mkvocab from the vocabulary lists; do not edit.\n"
        << "#include \"app/actions/vocab_data.h\"\n\nnamespace vocab_data {\n\n";
    EmitNames(out, "const char* const kNounNames[kNounCount]", nounTable.names);
    out << "const char* const kNounAlias = " << Quote(alias) << ";\n\n";
    out << "const std::int32_t kGroupPairs[kGroupPairCount + 1][2] = {\n";
    for (const Pair& p : pairs)
        out << "    {" << IdOf(nounTable, p.member) << ", " << IdOf(nounTable, p.group) << "},\n";
    out << "    {0, 0},\n};\n\n";
    EmitNames(out, "const char* const kVerbNames[kVerbCount]", verbTable.names);
    EmitNames(out, "const char* const kCaseNames[kCaseCount]", caseTable.names);
    out << "const std::int32_t kCasePriorities[kCaseCount] = {\n";
    for (int p : priorities)
        out << "    " << p << ",\n";
    out << "};\n\n";
    EmitNames(out, "const char* const kFlagNames[kFlagNameCount]", flagTable.names);
    EmitNames(out, "const char* const kVariableNames[kVariableNameCount]", varTable.names);
    out << "const ActorRow kActors[kActorCount] = {\n";
    for (int row = 0; row < kActors; ++row)
        out << "    {" << IdOf(nounTable, actorNames[static_cast<std::size_t>(row)]) << ", "
            << actorSexes[static_cast<std::size_t>(row)] << "},\n";
    out << "};\n\n";
    out << "const InvItemRow kInvItems[kInvItemCount] = {\n";
    for (int row = 0; row < kItems; ++row) {
        const std::string& n = itemNames[static_cast<std::size_t>(row)];
        const std::string& s = itemStates[static_cast<std::size_t>(row)];
        const int state =
            row == 0 ? 0
                     : static_cast<int>(std::find(std::begin(kStates), std::end(kStates), s) -
                                        std::begin(kStates));
        out << "    {" << IdOf(nounTable, n) << ", " << IdOf(verbTable, n) << ", " << state
            << "},\n";
    }
    out << "};\n\n";
    out << "const LocationRow kLocations[kLocationCount] = {\n";
    for (const auto& [code, name] : locationText)
        out << "    {" << Quote(code) << ", " << Quote(name) << "},\n";
    out << "};\n\n} // namespace vocab_data\n";
}

} // namespace

bool CompileVocabulary(const VocabReader& read, std::string& source, std::string& error) {
    try {
        std::ostringstream out;
        Compile(read, out);
        source = out.str();
        return true;
    } catch (const Refusal& r) {
        error = r.what();
        return false;
    }
}
