#pragma once
// Version information of the program: a record compiled into it (in place of a version
// resource) with its fixed version numbers and its string values, and the one-line build
// text that goes to the log, the crash and hang journals, and the build number saves keep.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VersionRecord {
    uint32_t mFileVersionMS = 0, mFileVersionLS = 0;
    uint32_t mProductVersionMS = 0, mProductVersionLS = 0;
    // Translation entries: language in the upper half, code page in the lower.
    std::vector<uint32_t> mTranslations;
    // Name and value per translation, in the order of mTranslations.
    std::vector<std::vector<std::pair<std::string, std::string>>> mStrings;
};

// The record of this program: description, version, "Build N", and the build's configuration
// ("Debug", "Release", "RelWithDebInfo" ...) as its special build.
const VersionRecord& ProgramVersionRecord();

struct ProductVersion {
    int mMajor;
    int mMinor;
    int mThird;
};

class VersionInfo {
public:
    // The version of file `fileName` (null: the program itself). Only the program carries a
    // record here; other files give an invalid result.
    explicit VersionInfo(const char* fileName = nullptr, int translationIndex = 0);
    // A given record (tests, tools).
    VersionInfo(const VersionRecord& record, int translationIndex);

    bool IsValid() const { return mValid; }
    const VersionRecord* GetFixedInfo() const { return mValid ? &mRecord : nullptr; }
    ProductVersion GetProductVersion() const;
    // The value of `name` in the chosen translation; null when absent.
    const char* GetStringValue(const char* name) const;
    const char* GetFileDescription() const { return GetStringValue("FileDescription"); }
    const char* GetPrivateBuild() const { return GetStringValue("PrivateBuild"); }
    const char* GetSpecialBuild() const { return GetStringValue("SpecialBuild"); }
    // "PrivateBuild" from its first digit, "-", "+" or "." ("Build 145" -> "145").
    std::string GetBuildNumberText() const;
    int GetBuildNumber() const;
    // Description + " v" + major.minor + "." + build number [+ " (" + special build + ")"].
    std::string GetBuildText() const;
    const std::string& GetTranslationText() const { return mTranslation; }

    static std::string VersionToString(const ProductVersion& version);

private:
    void Load(const VersionRecord& record, int translationIndex);

    bool mValid = false;
    VersionRecord mRecord;
    int mTable = -1;
    std::string mTranslation; // "%08x", language then code page
};
