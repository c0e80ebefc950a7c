#pragma once

#include "engine/storage/config_parser.h"

#include <map>
#include <string>

// A configuration file held in memory: sections of keys, both looked up without
// regard to case, with typed getters that read the current section. The unnamed
// section (empty name) always exists and holds the keys before the first header.
class ConfigFile : public ConfigParser {
public:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using KeyTable = std::map<std::string, std::string, NoCaseLess>;
    using SectionTable = std::map<std::string, KeyTable, NoCaseLess>;

    ConfigFile(const char* filename = nullptr, const char* basename = nullptr);
    ~ConfigFile() override;

    bool Parse(bool reset) override;
    void Clear() override;
    bool OnKeyValue(const std::string& section, const std::string& key,
                    const std::string& value) override;

    // False, with the unnamed section made current, when there is no such section.
    bool SetSection(const std::string& name);
    const std::string& GetSectionName() const { return mCurrent->first; }
    bool HasKey(const std::string& key) const;
    void Merge(const ConfigFile& other, bool overwrite);

    // Each Find writes its result only when the key is present and its value parses;
    // each Get returns the default where its Find would fail.
    bool FindString(const std::string& key, std::string& out) const;
    bool FindInt(const std::string& key, int& out) const;
    bool FindBool(const std::string& key, bool& out) const;
    bool FindFloat(const std::string& key, float& out) const;
    // "r/g/b" as r + (g << 8) + (b << 16).
    bool FindColor(const std::string& key, unsigned& out) const;

    std::string GetString(const std::string& key, const std::string& def) const;
    int GetInt(const std::string& key, int def) const;
    bool GetBool(const std::string& key, bool def) const;
    float GetFloat(const std::string& key, float def) const;
    unsigned GetColor(const std::string& key, unsigned def) const;

    const SectionTable& GetSections() const { return mSections; }

private:
    const std::string* FindValue(const std::string& key) const;

    SectionTable mSections;
    SectionTable::iterator mCurrent;
};
