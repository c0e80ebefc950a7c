/*
 * Checks the version texts built from hand-made records and from the running program's own record,
 * and the lookup that maps an address to a section of the loaded image. The hand-made records give
 * exact expected texts, while the program's own is tested only for what holds in each build. The
 * number passed with a record selects a translation together with the string table at the same
 * index.
 */
#include "engine/storage/file_system.h"
#include "engine/storage/module_image.h"
#include "engine/storage/version_info.h"

#include <gtest/gtest.h>

namespace {

// Each version word packs two 16-bit numbers, high half first, so the MS word here means 1.0.
// mStrings[i] holds the strings for mTranslations[i], so both lists must keep the same order.
VersionRecord MakeRecord(bool withSpecial) {
    VersionRecord r;
    r.mProductVersionMS = (1u << 16) | 0u;
    r.mProductVersionLS = (0u << 16) | 0u;
    r.mTranslations = {(0x0409u << 16) | 1252u, (0x0407u << 16) | 1252u};
    r.mStrings = {{{"FileDescription", "D"}, {"PrivateBuild", "Build 145"}},
                  {{"FileDescription", "German D"}, {"PrivateBuild", "Build 7"}}};
    if (withSpecial)
        r.mStrings[0].push_back({"SpecialBuild", "Release"});
    return r;
}

TEST(VersionInfo, BuildsTheBuildText) {
    VersionInfo info(MakeRecord(true), 0);
    ASSERT_TRUE(info.IsValid());
    // The translation prints as eight lowercase hex digits: 0x0409, then 1252 = 0x04e4.
    EXPECT_EQ(info.GetTranslationText(), "040904e4");
    // Description, major and minor from the MS word, the digits of PrivateBuild, and SpecialBuild
    // in brackets only when the record has one.
    EXPECT_EQ(info.GetBuildText(), "D v1.0.145 (Release)");
    EXPECT_EQ(info.GetBuildNumber(), 145);
    EXPECT_EQ(info.GetBuildNumberText(), "145");
    EXPECT_STREQ(info.GetStringValue("filedescription"), "D");
    EXPECT_EQ(info.GetStringValue("Comments"), nullptr);

    VersionInfo plain(MakeRecord(false), 0);
    EXPECT_EQ(plain.GetBuildText(), "D v1.0.145");
    VersionInfo german(MakeRecord(false), 1);
    EXPECT_EQ(german.GetTranslationText(), "040704e4");
    EXPECT_EQ(german.GetBuildText(), "German D v1.0.7");
    EXPECT_EQ(VersionInfo::VersionToString({3, 12, 9}), "3.12");
}

TEST(VersionInfo, MissingValuesAreGuarded) {
    VersionRecord bare;
    bare.mTranslations = {0x040904e4};
    bare.mStrings = {{}};
    VersionInfo info(bare, 0);
    EXPECT_EQ(info.GetBuildNumberText(), "");
    EXPECT_EQ(info.GetBuildNumber(), 0);
    // Missing parts become empty while the fixed separators stay, which leaves the leading space
    // and the trailing dot.
    EXPECT_EQ(info.GetBuildText(), " v0.0.");
    // Only index 0 exists here; a lookup through index 5 gives null.
    VersionInfo outOfRange(bare, 5);
    EXPECT_EQ(outOfRange.GetStringValue("FileDescription"), nullptr);
}

TEST(VersionInfo, TheProgramCarriesItsRecord) {
    VersionInfo own;
    ASSERT_TRUE(own.IsValid());
    EXPECT_NE(own.GetFileDescription(), nullptr);
    EXPECT_GE(own.GetBuildNumber(), 1);
    // The configuration the build was made in, as the build system names it.
    EXPECT_STREQ(own.GetSpecialBuild(), TQ5_EXPECTED_BUILD_CONFIG);
    EXPECT_EQ(own.GetBuildText().find(std::string(own.GetFileDescription()) + " v1.0."), 0u);
    EXPECT_TRUE(VersionInfo(GetModulePath().c_str()).IsValid());
    EXPECT_FALSE(VersionInfo("/no/such/file").IsValid());
}

TEST(ModuleImage, FindsTheSectionOfAnAddress) {
    LoadedModuleImage program;
    ASSERT_FALSE(program.GetSectionTable().empty());
    // Starts as neither a valid index nor the -1 that a failed lookup stores, so a call that left
    // it unset would be noticed.
    int index = -2;
    const ImageSection* code =
        program.FindSectionContaining(reinterpret_cast<const void*>(&FileExists), index);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->mFlags & 1); // executable
    EXPECT_EQ(&program.GetSectionTable()[static_cast<size_t>(index)], code);

    // Both ends belong to a section: one byte past its raw data still counts.
    const ImageSection& first = program.GetSectionTable()[0];
    auto end = reinterpret_cast<const void*>(first.mStart + first.mRawSize);
    EXPECT_EQ(program.FindSectionContaining(end, index), &first);
    EXPECT_EQ(index, 0);
    // Relies on no other section covering the byte just below the first one.
    auto below = reinterpret_cast<const void*>(first.mStart - 1);
    EXPECT_EQ(program.FindSectionContaining(below, index), nullptr);
    EXPECT_EQ(index, -1);
}

} // namespace
