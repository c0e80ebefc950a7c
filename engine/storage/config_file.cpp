/*
 * Keeps a parsed configuration in memory and answers typed look-ups in one current section. The
 * base class's scan calls OnKeyValue for each entry, which stores the text in mSections and enters
 * it in mIndex; the getters reach it there through FindValue. Both indexes hold views, pointers or
 * iterators into mSections, so a change to the tables must reach them too, as Merge ensures
 * through Reindex. mCurrent must name a live section before any getter runs, so construction,
 * Clear and Parse all end on the unnamed one.
 */
#include "engine/storage/config_file.h"

#include "engine/storage/member_persist.h"

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/text_forms.h"
#include "engine/core/text_parsers.h"
#include "engine/core/vector3.h"
#include "engine/storage/decimal_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Splits at any of the separator characters with the engine's tokenizer in trimming mode;
// false when fewer than `count` parts come out or one of the first `count` is empty. Parts
// after the last one needed are not read.
bool SplitParts(const std::string& text, const char* separators, std::size_t count,
                std::vector<std::string>& parts) {
    parts.clear();
    GTokenizer tokenizer(separators, text.c_str(), true);
    std::string part;
    // With a count of 3, "1,2,3,4" gives the first three parts and succeeds, while "1,2" fails.
    while (parts.size() < count) {
        if (!tokenizer.NextToken(part, true) || part.empty())
            return false;
        parts.push_back(part);
    }
    return true;
}

} // namespace

namespace {
// Objects the factory makes are marked so in their instance record.
void* MakeConfigFile() {
    auto* made = new ConfigFile();
    if (GInstanceRecord* record = ConfigFile::sRuntimeClass.FindInstance(made))
        record->mKind = kInstanceDynamic;
    return made;
}
GRuntimeClass* const kConfigFileBases[] = {G_RUNTIME_CLASS(ConfigParser)};
} // namespace

GRuntimeClass ConfigFile::sRuntimeClass("ConfigFile", 2, sizeof(ConfigFile), 101, MakeConfigFile,
                                        &ConfigFile::PersistMembers, nullptr, 1, kConfigFileBases,
                                        &DeleteInstance<ConfigFile>);

// Loading needs the file name that ConfigParser::PersistMembers restores, since Parse reads from
// it. SetSection comes after Parse because Parse selects the unnamed section. The result covers
// only the transfer of the name, not whether the file was read or the section found.
bool ConfigFile::PersistMembers(void* object, GPersistState& state, int) {
    auto* self = static_cast<ConfigFile*>(object);
    std::string section = self->GetSectionName();
    const bool ok = PersistString(state, "sectionName", section, "");
    if (!state.IsSaving()) {
        self->Parse(true);
        self->SetSection(section);
    }
    return ok;
}

ConfigFile::ConfigFile(const char* filename, const char* basename)
    : ConfigParser(filename, basename) {
    sRuntimeClass.AddInstance(this);
    ConfigFile::Clear();
}

ConfigFile::~ConfigFile() {
    sRuntimeClass.RemoveInstance(this);
}

bool ConfigFile::Parse(bool reset) {
    const bool result = ConfigParser::Parse(reset);
    // Done after a failed read too. With reset the tables are empty by then; without it earlier
    // keys stay, and the file's entries replace those of the same name.
    mCurrent = MakeSection(std::string());
    return result;
}

void ConfigFile::Clear() {
    ConfigParser::Clear();
    mSections.clear();
    // Clearing mSections leaves the indexes and mCurrent dangling. The section index must be
    // emptied before MakeSection, which would otherwise find the old entry for the empty name and
    // return an iterator to a freed node.
    mSectionIndex.clear();
    mIndex.Clear();
    mCurrent = MakeSection(std::string());
}

ConfigFile::SectionTable::iterator ConfigFile::MakeSection(const std::string& name) {
    if (const auto found = mSectionIndex.find(name); found != mSectionIndex.end())
        return found->second;
    const auto [section, added] = mSections.try_emplace(name);
    // The index key views the map node's own string, not the argument, which may be a temporary.
    // Later insertions leave map iterators valid.
    if (added)
        mSectionIndex.emplace(section->first, section);
    return section;
}

// Merge writes to the tables directly, so new entries are not indexed and the parsed numbers of
// overwritten ones are out of date until this runs.
void ConfigFile::Reindex() {
    mSectionIndex.clear();
    mIndex.Clear();
    for (auto section = mSections.begin(); section != mSections.end(); ++section) {
        mSectionIndex.emplace(section->first, section);
        for (const auto& [key, value] : section->second)
            mIndex.Enter(&section->second, key, value);
    }
}

// A section is made by its first entry; a header with no entries leaves none, and SetSection then
// returns false for it.
bool ConfigFile::OnKeyValue(const std::string& section, const std::string& key,
                            const std::string& value) {
    KeyTable& keys = MakeSection(section)->second;
    // A repeated key keeps its first spelling and takes the last value: "Width=1" then "width=2"
    // leaves "Width" with "2". The index is given the table's own strings because it keeps
    // references to them.
    const auto entry = keys.insert_or_assign(key, value).first;
    mIndex.Enter(&keys, entry->first, entry->second);
    return true;
}

bool ConfigFile::SetSection(std::string_view name) {
    if (mCurrent != mSections.end() && EqualNoCase(mCurrent->first, name))
        return true;
    const auto found = mSectionIndex.find(name);
    if (found != mSectionIndex.end()) {
        mCurrent = found->second;
        return true;
    }
    mCurrent = MakeSection(std::string());
    return false;
}

bool ConfigFile::HasKey(std::string_view key) const {
    return FindValue(key) != nullptr;
}

// Where this section has a=1 and the other has a=2 and b=3, overwrite gives a=2, b=3; without it a
// stays 1 and b=3 is added. Insertion moves no map node, so mCurrent stays valid.
void ConfigFile::Merge(const ConfigFile& other, bool overwrite) {
    for (const auto& [name, keys] : other.mSections) {
        auto [section, added] = mSections.try_emplace(name, keys);
        if (added)
            continue;
        for (const auto& [key, value] : keys) {
            if (overwrite)
                section->second[key] = value;
            else
                section->second.try_emplace(key, value);
        }
    }
    Reindex();
}

// The address of the current key table is half of the look-up key, which keeps equal names in
// different sections apart. The result must not be held across Clear or Merge, which empty the
// index.
const ConfigIndex::Value* ConfigFile::FindValue(std::string_view key) const {
    return mIndex.Find(&mCurrent->second, key);
}

// An empty value counts as found here, while FindInt and FindFloat treat it as missing.
bool ConfigFile::FindString(std::string_view key, std::string& out) const {
    const ConfigIndex::Value* value = FindValue(key);
    if (!value)
        return false;
    out = *value->text;
    return true;
}

// Only a missing or empty value fails; other text gives whatever ParseDecimalInt made of it on
// entry.
bool ConfigFile::FindInt(std::string_view key, int& out) const {
    const ConfigIndex::Value* value = FindValue(key);
    if (!value || value->text->empty())
        return false;
    out = value->integer;
    return true;
}

bool ConfigFile::FindBool(std::string_view key, bool& out) const {
    const ConfigIndex::Value* value = FindValue(key);
    return value && StringToBool(value->text->c_str(), out);
}

bool ConfigFile::FindFloat(std::string_view key, float& out) const {
    const ConfigIndex::Value* value = FindValue(key);
    if (!value || value->text->empty())
        return false;
    out = value->number;
    return true;
}

// The caller's array must hold count values. It is written only after the split succeeds, so a
// failure leaves it untouched.
bool ConfigFile::FindInts(std::string_view key, const char* separators, int* out, int count) const {
    const ConfigIndex::Value* value = FindValue(key);
    std::vector<std::string> parts;
    if (!value || !SplitParts(*value->text, separators, static_cast<std::size_t>(count), parts))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalInt(parts[i].c_str());
    return true;
}

bool ConfigFile::FindFloats(std::string_view key, float* out, int count) const {
    const ConfigIndex::Value* value = FindValue(key);
    std::vector<std::string> parts;
    if (!value || !SplitParts(*value->text, ",", static_cast<std::size_t>(count), parts))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalNumber(parts[i]);
    return true;
}

bool ConfigFile::FindColor(std::string_view key, unsigned& out) const {
    int rgb[3];
    if (!FindInts(key, "/", rgb, 3))
        return false;
    // "255/128/0" gives 255 + 128 * 256 = 33023. The masks keep the low eight bits of each part,
    // so 256 becomes 0 instead of spilling into the next colour.
    out = (rgb[0] & 0xFFu) | (rgb[1] & 0xFFu) << 8 | (rgb[2] & 0xFFu) << 16;
    return true;
}

bool ConfigFile::FindPoint(std::string_view key, GPoint& out) const {
    int v[2];
    if (!FindInts(key, ",", v, 2))
        return false;
    out = GPoint(v[0], v[1]);
    return true;
}

bool ConfigFile::FindSize(std::string_view key, GSize& out) const {
    int v[2];
    if (!FindInts(key, ",Xx", v, 2))
        return false;
    out = GSize(v[0], v[1]);
    return true;
}

bool ConfigFile::FindRect(std::string_view key, GRect& out) const {
    int v[4];
    if (!FindInts(key, ",", v, 4))
        return false;
    out = GRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool ConfigFile::FindFloatPoint(std::string_view key, GFloatPoint& out) const {
    float v[2];
    if (!FindFloats(key, v, 2))
        return false;
    out = GFloatPoint(v[0], v[1]);
    return true;
}

bool ConfigFile::FindFloatRect(std::string_view key, GFloatRect& out) const {
    float v[4];
    if (!FindFloats(key, v, 4))
        return false;
    out = GFloatRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool ConfigFile::FindVector(std::string_view key, GVector3& out) const {
    float v[3];
    if (!FindFloats(key, v, 3))
        return false;
    out = GVector3(v[0], v[1], v[2]);
    return true;
}

std::string ConfigFile::GetString(std::string_view key, const std::string& def) const {
    std::string out;
    return FindString(key, out) ? out : def;
}

// The parameter is a copy, so FindInt can write straight into it and it still holds the default on
// failure.
int ConfigFile::GetInt(std::string_view key, int def) const {
    FindInt(key, def);
    return def;
}

bool ConfigFile::GetBool(std::string_view key, bool def) const {
    FindBool(key, def);
    return def;
}

float ConfigFile::GetFloat(std::string_view key, float def) const {
    FindFloat(key, def);
    return def;
}

unsigned ConfigFile::GetColor(std::string_view key, unsigned def) const {
    FindColor(key, def);
    return def;
}

GPoint ConfigFile::GetPoint(std::string_view key, const GPoint& def) const {
    GPoint out = def;
    FindPoint(key, out);
    return out;
}

GSize ConfigFile::GetSize(std::string_view key, const GSize& def) const {
    GSize out = def;
    FindSize(key, out);
    return out;
}

GRect ConfigFile::GetRect(std::string_view key, const GRect& def) const {
    GRect out = def;
    FindRect(key, out);
    return out;
}

GFloatPoint ConfigFile::GetFloatPoint(std::string_view key, const GFloatPoint& def) const {
    GFloatPoint out = def;
    FindFloatPoint(key, out);
    return out;
}

GFloatRect ConfigFile::GetFloatRect(std::string_view key, const GFloatRect& def) const {
    GFloatRect out = def;
    FindFloatRect(key, out);
    return out;
}

// "1,2" returns the whole default, never a mix of parsed and default components.
GVector3 ConfigFile::GetVector(std::string_view key, const GVector3& def) const {
    GVector3 out = def;
    FindVector(key, out);
    return out;
}
