#include "engine/storage/config_file.h"

#include "engine/storage/number_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Windows ANSI (code page 1252) lower-case folding.
unsigned char Fold(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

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

bool ConfigFile::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
    });
}

ConfigFile::ConfigFile(const char* filename, const char* basename)
    : ConfigParser(filename, basename) {
    ConfigFile::Clear();
}

ConfigFile::~ConfigFile() = default;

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
    if (mCurrent != mSections.end() && !NoCaseLess()(mCurrent->first, name) &&
        !NoCaseLess()(name, mCurrent->first))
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
    out = ParseLeadingInt(*value);
    return true;
}

bool ConfigFile::FindBool(const std::string& key, bool& out) const {
    const std::string* value = FindValue(key);
    if (!value || value->empty())
        return false;
    const char c = (*value)[0];
    if (c >= '0' && c <= '9') {
        out = ParseLeadingInt(*value) != 0;
    } else if (c == 'T' || c == 't' || c == 'Y' || c == 'y') {
        out = true;
    } else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') {
        out = false;
    } else {
        return false;
    }
    return true;
}

bool ConfigFile::FindFloat(const std::string& key, float& out) const {
    const std::string* value = FindValue(key);
    if (!value || value->empty())
        return false;
    out = ParseLeadingFloat(*value);
    return true;
}

bool ConfigFile::FindColor(const std::string& key, unsigned& out) const {
    const std::string* value = FindValue(key);
    std::vector<std::string_view> parts;
    if (!value || !SplitParts(*value, "/", 3, parts))
        return false;
    out = 0;
    for (std::size_t i = 0; i < 3; ++i)
        out |= (static_cast<unsigned>(ParseLeadingInt(parts[i])) & 0xFFu) << (8 * i);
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
