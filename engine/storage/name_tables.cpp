/*
 * Turns game ids into names for saving and names back into ids on loading, so a save does not
 * depend on the numbering. Nouns, verbs, cases, locations and time blocks go through
 * PersistVocabulary, which picks the installed game table or the default functions here. Layer,
 * approach and noun types get their pair of functions from EnumNames and pass it to PersistName,
 * as the boolean, cycle and build mode methods do with fixed pairs. The two installed table
 * pointers are shared by all saves and loads, so install them before either starts.
 */
#include "engine/storage/name_tables.h"

#include "engine/core/cycle_type.h"
#include "engine/core/string_utils.h"
#include "engine/core/text_forms.h"
#include "engine/storage/persist_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Sorted as the binary searches need them.
const char* const kNouns[] = {"APPLE", "BOOK", "DOOR", "KEY", "LAMP", "LETTER", "ROPE"};
// As with nouns and cases, row n is id n + 1, because id 0 is NONE and has no row. A new name must
// go in at its sorted place, which shifts the ids of the rows after it.
const char* const kVerbs[] = {"CLOSE", "GIVE", "LOOK", "OPEN", "TAKE", "TALK", "USE"};
const char* const kCases[] = {"DEFAULT", "FIRST", "LATER", "REPEAT"};
// Locations and time blocks are searched linearly, so they need no sorting. The row itself is the
// id: NONE is 0, HUB is 1.
const char* const kLocations[] = {"NONE", "HUB", "LIBRARY", "DOCKS", "TOWER"};
const char* const kTimeBlocks[] = {"NONE", "DAY1", "DAY2", "DAY3"};
// Layer type n is row n - 1.
const char* const kLayerTypes[] = {"CloseUp",      "ConfigControls", "ConfirmQuit", "Fingerprint",
                                   "GameHelp",     "Inset",          "Inventory",   "LSR",
                                   "ModalMessage", "Movie",          "Pause",       "Scene",
                                   "TimeBlock",    "Title",          "Death",       "Finished"};
// Approach type n is row n.
const char* const kApproachTypes[] = {"NoApproach",    "WalkTo",       "WalkToAnim", "WalkNear",
                                      "WalkNearModel", "WalkToRegion", "TurnTo",     "TurnToModel",
                                      "WalkToSee",     "UserWalk"};
// Noun type n is row n - 1: "Normal" first, then the kinds of model objects.
const char* const kNounTypes[] = {"Normal",  "Ego",   "Actor",   "Prop",
                                  "GasProp", "Scene", "HitTest", "NoClick"};

// Takes the row count from the array's type, so range checks and searches follow when a row is
// added.
template <int N> constexpr int Count(const char* const (&)[N]) {
    return N;
}

// Binary search for tables in sorted order. The id is the row found plus base: BOOK is row 1, so
// base 1 gives 2. On null or an unknown name it returns false and leaves id untouched.
bool ByName(const char* const* names, int count, const char* text, bool caseSensitive, int& id,
            int base) {
    if (text == nullptr)
        return false;
    const int found = FindNameBinary(names, count, text, caseSensitive);
    if (found < 0)
        return false;
    id = found + base;
    return true;
}

// Searches row by row without regard to case and gives the bare row. Like ByName, it leaves id
// untouched on failure, which lets FromRow choose its own fallback value.
bool Linear(const char* const* names, int count, const char* text, int& id) {
    if (text == nullptr)
        return false;
    const int found = FindNameLinear(names, count, text, false);
    if (found < 0)
        return false;
    id = found;
    return true;
}

// Row + base when the text names a row; otherwise `unknown` and false.
bool FromRow(const char* const* names, int count, const char* text, int base, int unknown,
             int& id) {
    int row = 0;
    if (!Linear(names, count, text, row)) {
        id = unknown;
        return false;
    }
    id = row + base;
    return true;
}

} // namespace

namespace {

// Ids at or above this are "#" followed by id - kDynamicBase.
constexpr int kDynamicBase = 1363;
// Both pointers are borrowed and read again at each use, so an installed struct must outlive every
// save and load made before it is replaced.
const GameNameTables* gGameTables = nullptr;
const GameEnumTables* gGameEnums = nullptr;

// Id 1363 gives "#0" and 1368 gives "#5"; ids 1 to 7 are table rows. Negative ids, and those
// between the table and the dynamic range, give an empty string.
const char* StandinNounName(int id) {
    if (id >= kDynamicBase) {
        // The longest result, "#" with ten digits and the terminator, takes 12 bytes. The next
        // dynamic name on the same thread overwrites the buffer, so a caller must copy the text
        // before asking again.
        static thread_local char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%d", id - kDynamicBase);
        return buffer;
    }
    if (id == 0)
        return "NONE";
    return id > 0 && id <= Count(kNouns) ? kNouns[id - 1] : "";
}

bool StandinNounLookup(const char* name, int& id) {
    if (name == nullptr)
        return false;
    if (name[0] == '#') {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(name + 1, &end, 10);
        // Rejects a missing number, trailing characters, a value strtol could not hold and a
        // negative one. The upper bound keeps the sum with kDynamicBase within int: "#5" becomes
        // 1368, while "#5x" fails.
        if (end == name + 1 || *end != '\0' || errno != 0 || n < 0 || n > 0x7FFFFFFF - kDynamicBase)
            return false;
        id = kDynamicBase + static_cast<int>(n);
        return true;
    }
    // NONE is not a row of the noun table, so it has to be matched before the search.
    if (StrEqual(name, "NONE")) {
        id = 0;
        return true;
    }
    return ByName(kNouns, Count(kNouns), name, true, id, 1);
}

const char* StandinVerbName(int id) {
    if (id == 0)
        return "NONE";
    return id > 0 && id <= Count(kVerbs) ? kVerbs[id - 1] : "";
}

// The null test must precede the comparison here; a null name then falls through to ByName, which
// refuses it.
bool StandinVerbLookup(const char* name, int& id) {
    if (name != nullptr && StrEqual(name, "NONE")) {
        id = 0;
        return true;
    }
    return ByName(kVerbs, Count(kVerbs), name, true, id, 1);
}

const char* StandinCaseName(int id) {
    if (id == 0)
        return "NONE";
    return id > 0 && id <= Count(kCases) ? kCases[id - 1] : "";
}

// Unlike nouns and verbs, cases ignore letter case throughout, so "none" gives 0 and "first" gives
// 2.
bool StandinCaseLookup(const char* name, int& id) {
    if (name != nullptr && StrEqualNoCase(name, "NONE")) {
        id = 0;
        return true;
    }
    return ByName(kCases, Count(kCases), name, false, id, 1);
}

// NONE is an ordinary row here, so id 0 needs no branch of its own.
const char* StandinLocationCode(int location) {
    return location >= 0 && location < Count(kLocations) ? kLocations[location] : "";
}
bool StandinLocationLookup(const char* code, int& location) {
    return Linear(kLocations, Count(kLocations), code, location);
}
const char* StandinTimeBlockCode(int timeBlock) {
    return timeBlock >= 0 && timeBlock < Count(kTimeBlocks) ? kTimeBlocks[timeBlock] : "";
}
bool StandinTimeBlockLookup(const char* code, int& timeBlock) {
    return Linear(kTimeBlocks, Count(kTimeBlocks), code, timeBlock);
}
} // namespace

void InstallGameNameTables(const GameNameTables* tables) {
    gGameTables = tables;
}

void InstallGameEnumTables(const GameEnumTables* tables) {
    gGameEnums = tables;
}

const char* LayerTypeToString(int layerType) {
    return layerType >= 1 && layerType <= Count(kLayerTypes) ? kLayerTypes[layerType - 1] : "";
}
bool LayerTypeFromString(const char* text, int& layerType) {
    // An unknown name overwrites layerType with -1, which no row can produce, since the rows give
    // 1 to 16.
    return FromRow(kLayerTypes, Count(kLayerTypes), text, 1, -1, layerType);
}
const char* ApproachTypeToString(int type) {
    return type >= 0 && type < Count(kApproachTypes) ? kApproachTypes[type] : "";
}
bool ApproachTypeFromString(const char* text, int& type) {
    // The fallback 0 is also the id of "NoApproach", so only the return value tells an unknown
    // name from that one.
    return FromRow(kApproachTypes, Count(kApproachTypes), text, 0, 0, type);
}
const char* NounTypeToString(int type) {
    return type >= 1 && type <= Count(kNounTypes) ? kNounTypes[type - 1] : "";
}
bool NounTypeFromString(const char* text, int& type) {
    return FromRow(kNounTypes, Count(kNounTypes), text, 1, 0, type);
}
const char* IntBoolToString(int value) {
    return value == 1 ? "true" : "false";
}
bool IntBoolFromString(const char* text, int& value) {
    bool flag = false;
    if (text == nullptr || !StringToBool(text, flag))
        return false;
    value = flag ? 1 : 0;
    return true;
}
const char* BuildModeToString(int mode) {
    static const char* const kModes[] = {"Production", "Debug", "Release"};
    return mode >= 1 && mode <= 3 ? kModes[mode - 1] : "";
}
// Row + 1 is the mode, so "Debug" gives 2. Unlike the FromRow readers, an unknown name leaves mode
// as it was. The rows must keep the same order as in BuildModeToString.
bool BuildModeFromString(const char* text, int& mode) {
    static const char* const kModes[] = {"Production", "Debug", "Release"};
    int found = 0;
    if (!Linear(kModes, 3, text, found))
        return false;
    mode = found + 1;
    return true;
}

namespace {
bool CycleFrom(const char* text, int& type) {
    return CycleTypeFromString(text, type);
}
const char* CycleTo(int type) {
    return CycleTypeToString(type);
}
} // namespace

namespace {

// A game vocabulary when one is installed, else the engine's default table.
bool PersistVocabulary(GPersistState& state, const char* name, int& value, int def,
                       const GameNameTable GameNameTables::*table, const char* (*toName)(int),
                       bool (*fromName)(const char*, int&)) {
    const GameNameTable* game = gGameTables != nullptr ? &(gGameTables->*table) : nullptr;
    // Both functions are required, so that names written by a game table are also read by it and
    // never mixed with the default one.
    const bool installed = game != nullptr && game->toName != nullptr && game->fromName != nullptr;
    if (state.IsSaving()) {
        // Copying into a string at once matters for dynamic nouns, whose default name lives in a
        // reused buffer.
        std::string text = installed ? game->toName(value) : std::string(toName(value));
        return state.PersistString(name, text);
    }
    std::string text;
    int parsed = 0;
    // The lookup runs only once the text has been read. It fills a local, so whatever a failed
    // lookup leaves there does not reach value, which gets def instead.
    const bool found =
        state.PersistString(name, text) &&
        (installed ? game->fromName(text.c_str(), parsed) : fromName(text.c_str(), parsed));
    value = found ? parsed : def;
    return found;
}

} // namespace

bool GPersistState::PersistNounAsText(const char* name, int& noun, int def) {
    // The member pointer selects the vocabulary inside whichever struct is installed; the two
    // functions serve when none is usable.
    return PersistVocabulary(*this, name, noun, def, &GameNameTables::nouns, &StandinNounName,
                             &StandinNounLookup);
}
bool GPersistState::PersistVerbAsText(const char* name, int& verb, int def) {
    return PersistVocabulary(*this, name, verb, def, &GameNameTables::verbs, &StandinVerbName,
                             &StandinVerbLookup);
}
bool GPersistState::PersistCaseAsText(const char* name, int& caseId, int def) {
    return PersistVocabulary(*this, name, caseId, def, &GameNameTables::cases, &StandinCaseName,
                             &StandinCaseLookup);
}
bool GPersistState::PersistLocation(const char* name, int& location, int def) {
    return PersistVocabulary(*this, name, location, def, &GameNameTables::locations,
                             &StandinLocationCode, &StandinLocationLookup);
}
bool GPersistState::PersistTimeBlock(const char* name, int& timeBlock, int def) {
    return PersistVocabulary(*this, name, timeBlock, def, &GameNameTables::timeBlocks,
                             &StandinTimeBlockCode, &StandinTimeBlockLookup);
}
namespace {

// The game's table when it installed both functions, else the engine's default.
GameEnumName EnumNames(const GameEnumName GameEnumTables::*table, const char* (*toName)(int),
                       bool (*fromName)(const char*, int&)) {
    if (gGameEnums != nullptr) {
        const GameEnumName& game = gGameEnums->*table;
        // Each entry is judged separately, so a game may replace layer types alone and keep the
        // defaults for the other two.
        if (game.toName != nullptr && game.fromName != nullptr)
            return game;
    }
    return {toName, fromName};
}

} // namespace

bool GPersistState::PersistLayerTypeAsText(const char* name, int& layerType, int def) {
    const GameEnumName n =
        EnumNames(&GameEnumTables::layerTypes, &LayerTypeToString, &LayerTypeFromString);
    return PersistName(name, layerType, def, n.toName, n.fromName);
}
bool GPersistState::PersistApproachTypeAsText(const char* name, int& type, int def) {
    const GameEnumName n =
        EnumNames(&GameEnumTables::approachTypes, &ApproachTypeToString, &ApproachTypeFromString);
    return PersistName(name, type, def, n.toName, n.fromName);
}
bool GPersistState::PersistNounTypeAsText(const char* name, int& type, int def) {
    const GameEnumName n =
        EnumNames(&GameEnumTables::nounTypes, &NounTypeToString, &NounTypeFromString);
    return PersistName(name, type, def, n.toName, n.fromName);
}
bool GPersistState::PersistIntBoolAsText(const char* name, int& flag, int def) {
    return PersistName(name, flag, def, &IntBoolToString, &IntBoolFromString);
}
bool GPersistState::PersistCycleTypeAsText(const char* name, int& cycleType, int def) {
    return PersistName(name, cycleType, def, &CycleTo, &CycleFrom);
}
bool GPersistState::PersistBuildMode(const char* name, int& mode, int def) {
    return PersistName(name, mode, def, &BuildModeToString, &BuildModeFromString);
}
