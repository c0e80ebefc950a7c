#pragma once

#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/storage/config_parser.h"

#include <map>
#include <string>

struct GPoint;
struct GSize;
struct GRect;
struct GFloatPoint;
struct GFloatRect;
struct GVector3;

// A configuration file held in memory: sections of keys, both looked up without
// regard to case, with typed getters that read the current section. The unnamed
// section (empty name) always exists and holds the keys before the first header.
class ConfigFile : public ConfigParser {
    G_DECLARE_RUNTIME_CLASS()

public:
    using KeyTable = std::map<std::string, std::string, NoCaseLess>;
    using SectionTable = std::map<std::string, KeyTable, NoCaseLess>;

    ConfigFile(const char* filename = nullptr, const char* basename = nullptr);
    ~ConfigFile() override;

    bool Parse(bool reset) override;
    // Saves the current section only; loading parses the file again and selects it.
    static bool PersistMembers(void* object, GPersistState& state, int version);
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
    // Multi-part values: "x,y"; a size also takes "x" or "X" ("640x480"); a rectangle
    // "left,top,right,bottom"; a vector "x,y,z". Parts beyond those needed are ignored.
    bool FindPoint(const std::string& key, GPoint& out) const;
    bool FindSize(const std::string& key, GSize& out) const;
    bool FindRect(const std::string& key, GRect& out) const;
    bool FindFloatPoint(const std::string& key, GFloatPoint& out) const;
    bool FindFloatRect(const std::string& key, GFloatRect& out) const;
    bool FindVector(const std::string& key, GVector3& out) const;

    std::string GetString(const std::string& key, const std::string& def) const;
    int GetInt(const std::string& key, int def) const;
    bool GetBool(const std::string& key, bool def) const;
    float GetFloat(const std::string& key, float def) const;
    unsigned GetColor(const std::string& key, unsigned def) const;
    GPoint GetPoint(const std::string& key, const GPoint& def) const;
    GSize GetSize(const std::string& key, const GSize& def) const;
    GRect GetRect(const std::string& key, const GRect& def) const;
    GFloatPoint GetFloatPoint(const std::string& key, const GFloatPoint& def) const;
    GFloatRect GetFloatRect(const std::string& key, const GFloatRect& def) const;
    GVector3 GetVector(const std::string& key, const GVector3& def) const;

    const SectionTable& GetSections() const { return mSections; }

private:
    const std::string* FindValue(const std::string& key) const;
    bool FindInts(const std::string& key, const char* separators, int* out, int count) const;
    bool FindFloats(const std::string& key, float* out, int count) const;

    SectionTable mSections;
    SectionTable::iterator mCurrent;
};
