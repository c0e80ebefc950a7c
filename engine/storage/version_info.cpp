/*
 * Holds the program's compiled-in version record and answers questions about it. A VersionInfo
 * copies a record through Load and picks one translation; string lookups then search that
 * translation's table, and the build texts are assembled from those lookups. An object whose file
 * is not the program stays invalid and gives zeros, nulls or empty parts.
 */
#include "engine/storage/version_info.h"

#include "engine/core/string_utils.h"
#include "engine/storage/file_system.h"

#include <cstdio>
#include <cstring>

#ifndef TQ5_BUILD_NUMBER
#define TQ5_BUILD_NUMBER 1
#endif
#define TQ5_STRINGIFY2(x) #x
// Two steps are needed: the outer macro expands its argument first, so the text holds the number
// and not the name TQ5_BUILD_NUMBER.
#define TQ5_STRINGIFY(x) TQ5_STRINGIFY2(x)

const VersionRecord& ProgramVersionRecord() {
    // Built once, on the first call, and shared by later callers.
    static const VersionRecord record = [] {
        VersionRecord r;
        // Major sits in the upper half and minor in the lower, so 0x00010000 is 1.0.
        r.mFileVersionMS = r.mProductVersionMS = (1u << 16) | 0u;
        r.mFileVersionLS = r.mProductVersionLS = (0u << 16) | TQ5_BUILD_NUMBER;
        r.mTranslations = {(0x0409u << 16) | 1252u}; // US English, Windows-1252
        // The build's own configuration (RelWithDebInfo is no Release); a build system that
        // does not say falls back to what the assertions tell.
#if defined(TQ5_BUILD_CONFIG)
        const char* mode = sizeof(TQ5_BUILD_CONFIG) > 1 ? TQ5_BUILD_CONFIG : nullptr;
#else
        const char* mode = nullptr;
#endif
        // An empty TQ5_BUILD_CONFIG has a sizeof of 1 for its NUL and lands here too.
        if (mode == nullptr) {
#ifdef NDEBUG
            mode = "Release";
#else
            mode = "Debug";
#endif
        }
        r.mStrings = {{{"CompanyName", "Ventrix"},
                       {"FileDescription", "tq5"},
                       {"ProductName", "tq5"},
                       {"FileVersion", "1.0"},
                       {"ProductVersion", "1.0"},
                       {"PrivateBuild", "Build " TQ5_STRINGIFY(TQ5_BUILD_NUMBER)},
                       {"SpecialBuild", mode}}};
        return r;
    }();
    return record;
}

VersionInfo::VersionInfo(const char* fileName, int translationIndex) {
    if (fileName) {
        // Only the program itself carries a record.
        std::string asked = GetCanonicalPath(fileName);
        // Both sides are made canonical, so different spellings of the program's path can match.
        if (asked.empty() || asked != GetCanonicalPath(GetModulePath().c_str()))
            return;
    }
    Load(ProgramVersionRecord(), translationIndex);
}

VersionInfo::VersionInfo(const VersionRecord& record, int translationIndex) {
    Load(record, translationIndex);
}

void VersionInfo::Load(const VersionRecord& record, int translationIndex) {
    mRecord = record;
    mValid = true;
    // An index out of range leaves the object valid but without a table, so the numbers work and
    // each string lookup gives null.
    if (translationIndex >= 0 &&
        static_cast<size_t>(translationIndex) < record.mTranslations.size()) {
        char text[16];
        // Language 0x0409 with code page 1252 gives "040904e4".
        std::snprintf(text, sizeof text, "%08x", record.mTranslations[translationIndex]);
        mTranslation = text;
        mTable = translationIndex;
    }
}

ProductVersion VersionInfo::GetProductVersion() const {
    if (!mValid)
        return {0, 0, 0};
    // The third number is the upper half of the LS word; the build number in the lower half is not
    // returned here.
    return {static_cast<int>(mRecord.mProductVersionMS >> 16),
            static_cast<int>(mRecord.mProductVersionMS & 0xFFFF),
            static_cast<int>(mRecord.mProductVersionLS >> 16)};
}

// Names match without regard to case. The pointer refers to this object's own copy of the record
// and must not outlive it.
const char* VersionInfo::GetStringValue(const char* name) const {
    if (!mValid || mTable < 0 || !name || static_cast<size_t>(mTable) >= mRecord.mStrings.size())
        return nullptr;
    for (const auto& [key, value] : mRecord.mStrings[static_cast<size_t>(mTable)])
        if (EqualNoCase(key, name))
            return value.c_str();
    return nullptr;
}

std::string VersionInfo::GetBuildNumberText() const {
    const char* build = GetPrivateBuild();
    if (!build)
        return {};
    const char* start = std::strpbrk(build, "0123456789-+.");
    return start ? std::string(start) : std::string();
}

int VersionInfo::GetBuildNumber() const {
    return ParseDecimalInt(GetBuildNumberText().c_str());
}

// For build 1 in Release the compiled record gives "tq5 v1.0.1 (Release)". The third version
// number does not appear, as VersionToString prints two.
std::string VersionInfo::GetBuildText() const {
    const char* description = GetFileDescription();
    std::string text = description ? description : "";
    text += " v" + VersionToString(GetProductVersion()) + "." + GetBuildNumberText();
    if (const char* special = GetSpecialBuild())
        text += std::string(" (") + special + ")";
    return text;
}

std::string VersionInfo::VersionToString(const ProductVersion& version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", version.mMajor, version.mMinor);
    return text;
}
