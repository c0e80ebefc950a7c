/*
 * Looks verbs up by name and keeps one entry of art names and a type for each verb, filled from
 * "verbs.txt". Get hands out the single table and reads the text again when the global file
 * manager has changed. Load resets the table and passes the useful lines to ReadLine, which
 * resolves the verb through the same compiled-in names as Lookup. The getters read through Entry
 * and put fallback names where the text gave none.
 */
#include "app/actions/verb_table.h"

#include "app/actions/name_ids.h"
#include "app/actions/vocab_data.h"
#include "engine/core/field_tokens.h"
#include "engine/core/line_reader.h"
#include "engine/core/string_utils.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/file_mgrs_made.h"

#include <cstdint>
#include <vector>

using namespace vocab_data;

namespace {

const NameIds& Verbs() {
    static const NameIds names(kVerbNames, kVerbCount);
    return names;
}

// The getters return these by reference in place of an empty field, so they must be lasting
// objects.
const std::string kNoCursor = "c_zoom";
const std::string kUnknownUp = "i_unknownu";
const std::string kUnknownDown = "i_unknownd";
const VerbEntry kNoArt;

constexpr int kVerbsLineLimit = 512;
constexpr int kMaxFields = 20;

bool TypeFromWord(const std::string& word, int& type) {
    // A word's position is the type stored, so the order must follow the VerbType_ values: "topic"
    // gives 1.
    static const char* const words[] = {"normal", "topic",          "inventory",
                                        "chat",   "recurringTopic", "coded"};
    for (int i = 0; i < 6; ++i) {
        if (EqualNoCase(word, words[i])) {
            type = i;
            return true;
        }
    }
    return false;
}

std::string Trimmed(std::string s) {
    TrimString(s);
    return s;
}

} // namespace

VerbTable::VerbTable() : mEntries(kCount) {}

namespace {
// The file manager the one table's entries answer for, and how many managers had been made
// then: a manager that takes over (a game started again on other files) has its own
// "verbs.txt" read.
const GFileMgr* gTableFiles = nullptr;
std::uint64_t gTableFilesMade = 0;

void MarkTableCurrent() {
    gTableFiles = gFileMgr;
    gTableFilesMade = FileMgrsMade();
}
} // namespace

VerbTable& VerbTable::Get() {
    // Never destroyed: static objects of other units may still ask at exit.
    static VerbTable* table = new VerbTable;
    // The count is compared too, since a new manager may be made at the address of an old one.
    // Both branches below mark the table current through Reset, so a missing file is not looked
    // for again at the next call.
    if (gFileMgr != nullptr && (gTableFiles != gFileMgr || gTableFilesMade != FileMgrsMade())) {
        uint32_t file = 0;
        gFileMgr->Open(file, "verbs.txt", GFileMgr::kModeRead);
        if (file == 0) {
            table->Reset();
        } else {
            GFileHandle owner(file);
            FileLineSource lines(file);
            table->Load(lines, "verbs.txt");
        }
    }
    return *table;
}

std::string VerbTable::GetName(int verb) {
    return IsValid(verb) ? kVerbNames[verb] : "";
}

// "NONE" succeeds with 0 and an unknown name fails with 0; GetId drops that difference.
bool VerbTable::Lookup(const char* name, int& verb) {
    verb = 0;
    if (name == nullptr)
        return false;
    if (StrEqualNoCase(name, "NONE"))
        return true;
    verb = Verbs().Find(name);
    return verb != 0;
}

int VerbTable::GetId(const char* name) {
    int verb = 0;
    Lookup(name, verb);
    return verb;
}

void VerbTable::Reset() {
    mEntries.assign(kCount, VerbEntry{});
    MarkTableCurrent();
}

void VerbTable::Load(LineSource& lines, const char* fileName) {
    (void)fileName;
    // Nothing of an earlier text survives: a verb the new one does not name has its defaults.
    Reset();
    std::vector<char> line(kVerbsLineLimit + 1);
    int counter = 0;
    while (lines.ReadLine(line.data(), static_cast<int>(line.size()))) {
        ++counter;
        const char* text = line.data();
        if (IsBlankLine(text) || IsSectionLine(text) || (text[0] == '/' && text[1] == '/'))
            continue;
        ReadLine(line.data());
    }
}

// Applies the fields of one line up to the first that is not a known "key = value".
void VerbTable::ReadLine(char* line) {
    std::vector<std::string> fields;
    // At most 20 fields are kept, the verb's name included, which leaves 19 settings.
    for (char* field = NextFieldToken(line); field != nullptr && fields.size() < kMaxFields;
         field = NextFieldToken(nullptr))
        fields.emplace_back(field);
    if (fields.empty())
        return;
    // Only the part before "=" or "," names the verb: "LOOK = x" gives "LOOK".
    const std::string name = Trimmed(fields[0].substr(0, fields[0].find_first_of("=,")));
    const int verb = GetId(name.c_str());
    // Unknown names and "NONE" are both skipped, so entry 0 keeps its defaults.
    if (verb == 0)
        return;
    // Changed in place: a second line for the same verb replaces only the settings it holds.
    VerbEntry& e = mEntries[static_cast<std::size_t>(verb)];
    for (std::size_t i = 1; i < fields.size(); ++i) {
        // The first "=" splits, so "up = a=b" sets up to "a=b".
        const std::size_t eq = fields[i].find('=');
        if (eq == std::string::npos)
            return;
        const std::string key = Trimmed(fields[i].substr(0, eq));
        const std::string value = Trimmed(fields[i].substr(eq + 1));
        if (EqualNoCase(key, "cursor"))
            e.cursor = value;
        else if (EqualNoCase(key, "up"))
            e.up = value;
        else if (EqualNoCase(key, "down"))
            e.down = value;
        else if (EqualNoCase(key, "hover"))
            e.hover = value;
        else if (EqualNoCase(key, "disable"))
            e.disable = value;
        else if (EqualNoCase(key, "type")) {
            if (!TypeFromWord(value, e.type)) {
                // TypeFromWord leaves the type alone on an unknown word, so it is set here.
                // Settings already read from the line stay; the rest are dropped.
                e.type = VerbType_Coded;
                return;
            }
        } else {
            return;
        }
    }
}

// An invalid id reads the default kNoArt, so the getters need no check of their own.
const VerbEntry& VerbTable::Entry(int verb) const {
    return IsValid(verb) ? mEntries[static_cast<std::size_t>(verb)] : kNoArt;
}

const std::string& VerbTable::GetCursorName(int verb) const {
    const VerbEntry& e = Entry(verb);
    return e.cursor.empty() ? kNoCursor : e.cursor;
}
const std::string& VerbTable::GetUpSprite(int verb) const {
    const VerbEntry& e = Entry(verb);
    return e.up.empty() ? kUnknownUp : e.up;
}
const std::string& VerbTable::GetDownSprite(int verb) const {
    const VerbEntry& e = Entry(verb);
    return e.down.empty() ? kUnknownDown : e.down;
}
// Falls back twice: with neither hover nor up given, the result is "i_unknownu".
const std::string& VerbTable::GetHoverSprite(int verb) const {
    const VerbEntry& e = Entry(verb);
    return !e.hover.empty() ? e.hover : GetUpSprite(verb);
}
const std::string& VerbTable::GetDisableSprite(int verb) const {
    const VerbEntry& e = Entry(verb);
    return !e.disable.empty() ? e.disable : GetUpSprite(verb);
}
int VerbTable::GetType(int verb) const {
    return Entry(verb).type;
}
// Tests the field itself, since GetUpSprite puts a name in for an empty one.
bool VerbTable::HasButton(int verb) const {
    return !Entry(verb).up.empty();
}
bool VerbTable::IsTopic(int verb) const {
    const int t = GetType(verb);
    return t == VerbType_Topic || t == VerbType_RecurringTopic;
}
bool VerbTable::IsRecurringTopic(int verb) const {
    return GetType(verb) == VerbType_RecurringTopic;
}
bool VerbTable::IsInventory(int verb) const {
    return GetType(verb) == VerbType_Inventory;
}
bool VerbTable::IsCoded(int verb) const {
    return GetType(verb) == VerbType_Coded;
}
