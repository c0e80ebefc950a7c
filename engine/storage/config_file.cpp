#include "engine/storage/config_file.h"

#include "engine/storage/member_persist.h"

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/text_forms.h"
#include "engine/core/vector3.h"
#include "engine/storage/decimal_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits at any of the separator characters and trims each part; false when fewer
// than `count` parts come out or one of the first `count` is empty.
bool SplitParts(std::string_view text, std::string_view separators, std::size_t count,
                std::vector<std::string_view>& parts) {
    parts.clear();
    while (parts.size() < count) {
        const std::size_t at = text.find_first_of(separators);
        const std::string_view part = Trim(text.substr(0, at));
        if (part.empty())
            return false;
        parts.push_back(part);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts.size() == count;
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
                                        &ConfigFile::PersistMembers, nullptr, 1, kConfigFileBases);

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
    mCurrent = mSections.try_emplace(std::string()).first;
    return result;
}

void ConfigFile::Clear() {
    ConfigParser::Clear();
    mSections.clear();
    mCurrent = mSections.try_emplace(std::string()).first;
}

bool ConfigFile::OnKeyValue(const std::string& section, const std::string& key,
                            const std::string& value) {
    mSections[section][key] = value;
    return true;
}

bool ConfigFile::SetSection(const std::string& name) {
    if (mCurrent != mSections.end() && EqualNoCase(mCurrent->first, name))
        return true;
    const auto found = mSections.find(name);
    if (found != mSections.end()) {
        mCurrent = found;
        return true;
    }
    mCurrent = mSections.try_emplace(std::string()).first;
    return false;
}

bool ConfigFile::HasKey(const std::string& key) const {
    return FindValue(key) != nullptr;
}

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
}

const std::string* ConfigFile::FindValue(const std::string& key) const {
    const auto found = mCurrent->second.find(key);
    return found == mCurrent->second.end() ? nullptr : &found->second;
}

bool ConfigFile::FindString(const std::string& key, std::string& out) const {
    const std::string* value = FindValue(key);
    if (!value)
        return false;
    out = *value;
    return true;
}

bool ConfigFile::FindInt(const std::string& key, int& out) const {
    const std::string* value = FindValue(key);
    if (!value || value->empty())
        return false;
    out = ParseDecimalInt(value->c_str());
    return true;
}

bool ConfigFile::FindBool(const std::string& key, bool& out) const {
    const std::string* value = FindValue(key);
    return value && StringToBool(value->c_str(), out);
}

bool ConfigFile::FindFloat(const std::string& key, float& out) const {
    const std::string* value = FindValue(key);
    if (!value || value->empty())
        return false;
    out = ParseDecimalNumber(*value);
    return true;
}

bool ConfigFile::FindInts(const std::string& key, const char* separators, int* out,
                          int count) const {
    const std::string* value = FindValue(key);
    std::vector<std::string_view> parts;
    if (!value || !SplitParts(*value, separators, static_cast<std::size_t>(count), parts))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalInt(std::string(parts[i]).c_str());
    return true;
}

bool ConfigFile::FindFloats(const std::string& key, float* out, int count) const {
    const std::string* value = FindValue(key);
    std::vector<std::string_view> parts;
    if (!value || !SplitParts(*value, ",", static_cast<std::size_t>(count), parts))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalNumber(parts[i]);
    return true;
}

bool ConfigFile::FindColor(const std::string& key, unsigned& out) const {
    int rgb[3];
    if (!FindInts(key, "/", rgb, 3))
        return false;
    out = (rgb[0] & 0xFFu) | (rgb[1] & 0xFFu) << 8 | (rgb[2] & 0xFFu) << 16;
    return true;
}

bool ConfigFile::FindPoint(const std::string& key, GPoint& out) const {
    int v[2];
    if (!FindInts(key, ",", v, 2))
        return false;
    out = GPoint(v[0], v[1]);
    return true;
}

bool ConfigFile::FindSize(const std::string& key, GSize& out) const {
    int v[2];
    if (!FindInts(key, ",Xx", v, 2))
        return false;
    out = GSize(v[0], v[1]);
    return true;
}

bool ConfigFile::FindRect(const std::string& key, GRect& out) const {
    int v[4];
    if (!FindInts(key, ",", v, 4))
        return false;
    out = GRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool ConfigFile::FindFloatPoint(const std::string& key, GFloatPoint& out) const {
    float v[2];
    if (!FindFloats(key, v, 2))
        return false;
    out = GFloatPoint(v[0], v[1]);
    return true;
}

bool ConfigFile::FindFloatRect(const std::string& key, GFloatRect& out) const {
    float v[4];
    if (!FindFloats(key, v, 4))
        return false;
    out = GFloatRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool ConfigFile::FindVector(const std::string& key, GVector3& out) const {
    float v[3];
    if (!FindFloats(key, v, 3))
        return false;
    out = GVector3(v[0], v[1], v[2]);
    return true;
}

std::string ConfigFile::GetString(const std::string& key, const std::string& def) const {
    std::string out;
    return FindString(key, out) ? out : def;
}

int ConfigFile::GetInt(const std::string& key, int def) const {
    FindInt(key, def);
    return def;
}

bool ConfigFile::GetBool(const std::string& key, bool def) const {
    FindBool(key, def);
    return def;
}

float ConfigFile::GetFloat(const std::string& key, float def) const {
    FindFloat(key, def);
    return def;
}

unsigned ConfigFile::GetColor(const std::string& key, unsigned def) const {
    FindColor(key, def);
    return def;
}

GPoint ConfigFile::GetPoint(const std::string& key, const GPoint& def) const {
    GPoint out = def;
    FindPoint(key, out);
    return out;
}

GSize ConfigFile::GetSize(const std::string& key, const GSize& def) const {
    GSize out = def;
    FindSize(key, out);
    return out;
}

GRect ConfigFile::GetRect(const std::string& key, const GRect& def) const {
    GRect out = def;
    FindRect(key, out);
    return out;
}

GFloatPoint ConfigFile::GetFloatPoint(const std::string& key, const GFloatPoint& def) const {
    GFloatPoint out = def;
    FindFloatPoint(key, out);
    return out;
}

GFloatRect ConfigFile::GetFloatRect(const std::string& key, const GFloatRect& def) const {
    GFloatRect out = def;
    FindFloatRect(key, out);
    return out;
}

GVector3 ConfigFile::GetVector(const std::string& key, const GVector3& def) const {
    GVector3 out = def;
    FindVector(key, out);
    return out;
}
