#pragma once

#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/storage/config_index.h"
#include "engine/storage/config_parser.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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
    bool SetSection(std::string_view name);
    const std::string& GetSectionName() const { return mCurrent->first; }
    bool HasKey(std::string_view key) const;
    void Merge(const ConfigFile& other, bool overwrite);

    // Each Find writes its result only when the key is present and its value parses;
    // each Get returns the default where its Find would fail.
    bool FindString(std::string_view key, std::string& out) const;
    bool FindInt(std::string_view key, int& out) const;
    bool FindBool(std::string_view key, bool& out) const;
    bool FindFloat(std::string_view key, float& out) const;
    // "r/g/b" as r + (g << 8) + (b << 16).
    bool FindColor(std::string_view key, unsigned& out) const;
    // Multi-part values: "x,y"; a size also takes "x" or "X" ("640x480"); a rectangle
    // "left,top,right,bottom"; a vector "x,y,z". Parts beyond those needed are ignored.
    bool FindPoint(std::string_view key, GPoint& out) const;
    bool FindSize(std::string_view key, GSize& out) const;
    bool FindRect(std::string_view key, GRect& out) const;
    bool FindFloatPoint(std::string_view key, GFloatPoint& out) const;
    bool FindFloatRect(std::string_view key, GFloatRect& out) const;
    bool FindVector(std::string_view key, GVector3& out) const;

    std::string GetString(std::string_view key, const std::string& def) const;
    int GetInt(std::string_view key, int def) const;
    bool GetBool(std::string_view key, bool def) const;
    float GetFloat(std::string_view key, float def) const;
    unsigned GetColor(std::string_view key, unsigned def) const;
    GPoint GetPoint(std::string_view key, const GPoint& def) const;
    GSize GetSize(std::string_view key, const GSize& def) const;
    GRect GetRect(std::string_view key, const GRect& def) const;
    GFloatPoint GetFloatPoint(std::string_view key, const GFloatPoint& def) const;
    GFloatRect GetFloatRect(std::string_view key, const GFloatRect& def) const;
    GVector3 GetVector(std::string_view key, const GVector3& def) const;

    const SectionTable& GetSections() const { return mSections; }

private:
    const ConfigIndex::Value* FindValue(std::string_view key) const;
    // The section of that name, made (empty) when missing, and entered in the section index.
    SectionTable::iterator MakeSection(const std::string& name);
    void Reindex();
    bool FindInts(std::string_view key, const char* separators, int* out, int count) const;
    bool FindFloats(std::string_view key, float* out, int count) const;

    SectionTable mSections;
    SectionTable::iterator mCurrent;
    // Look-ups go through hashes; the ordered tables keep the order callers list them in.
    std::unordered_map<std::string_view, SectionTable::iterator, NoCaseHash, NoCaseEqual>
        mSectionIndex;
    ConfigIndex mIndex;
};
