/*
 * Checks how Windows-style file names become paths on a case-sensitive file system, along with
 * wildcard matching and the choice of the state directory. The path tests mostly create files in a
 * temporary directory, ask for them in another spelling and compare with the spelling on disk.
 * Drive roots and environment variables belong to the whole process, so the tests that change them
 * undo it at their end.
 */
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(NativePath, ResolvesEachComponentIgnoringCase) {
    TempDir dir;
    dir.Write("Data/Maps/Level.BSP", "x");
    struct Case {
        std::string name, expected;
    };
    const Case cases[] = {
        {dir.Path() + "\\data\\MAPS\\level.bsp", dir / "Data/Maps/Level.BSP"},
        {dir.Path() + "//Data///Maps/Level.BSP", dir / "Data/Maps/Level.BSP"},
        // What does not exist is kept as written, below the parts that do.
        {dir.Path() + "\\DATA\\New\\File.txt", dir / "Data/New/File.txt"},
        {dir.Path() + "/data/maps/", dir / "Data/Maps/"},
        {dir.Path() + "/data/./maps/../maps/x", dir / "Data/./Maps/../Maps/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::NativePath(c.name), c.expected) << c.name;
    // Nothing by this name is expected to exist, so just the separator changes and the path stays
    // relative.
    EXPECT_EQ(plat::NativePath("relative\\name.txt"), "relative/name.txt");
    EXPECT_EQ(plat::NativePath(""), "");
}

TEST(NativePath, PrefersTheExactSpellingWhenSeveralExist) {
    TempDir dir;
    dir.Write("file.txt", "lower");
    dir.Write("FILE.txt", "upper");
    EXPECT_EQ(plat::NativePath(dir / "file.txt"), dir / "file.txt");
    EXPECT_EQ(plat::NativePath(dir / "FILE.txt"), dir / "FILE.txt");
    // Neither file has this exact spelling, so the order decides: 'F' (0x46) comes before 'f'
    // (0x66).
    EXPECT_EQ(plat::NativePath(dir / "File.TXT"), dir / "FILE.txt"); // smallest in byte order
}

TEST(NativePath, DriveRootsMapIntoTheirDirectories) {
    TempDir dir;
    dir.Write("Logs/Error.txt", "x");
    plat::SetDriveRoot('C', dir.Path());
    EXPECT_EQ(plat::NativePath("c:\\logs\\error.TXT"), dir / "Logs/Error.txt");
    // Without a slash after the colon the name still starts at the drive's root. The file lies in
    // Logs, not there, so the name is kept as written.
    EXPECT_EQ(plat::NativePath("C:error.txt"), dir / "error.txt");
    EXPECT_EQ(plat::MountedDriveRoot('c'), dir.Path());
    // An empty root unmounts the drive; the letter's case does not matter.
    plat::SetDriveRoot('c', "");
    // A drive nobody mounted is the first writable directory.
    EXPECT_EQ(plat::MountedDriveRoot('c'), "");
    EXPECT_EQ(plat::DriveRoot('c'), plat::FindWritableDirectory());
    EXPECT_EQ(plat::NativePath("c:\\error.txt"), plat::DriveRoot('c') + "/error.txt");
}

TEST(NativePath, CanonicalPathsAreAbsolute) {
    TempDir dir;
    dir.Write("A/B/c.TXT", "x");
    // Unlike NativePath, this resolves the "..", and a path that does not exist gives an empty
    // string.
    EXPECT_EQ(plat::CanonicalPath(dir.Path() + "\\a\\b\\..\\B\\C.txt"), dir / "A/B/c.TXT");
    EXPECT_EQ(plat::CanonicalPath(dir / "a/none"), "");
    EXPECT_EQ(plat::CanonicalPath(dir / "A/"), dir / "A");
}

TEST(NativePath, WildcardsMatchLikeWindows) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A pattern has to cover the whole name, so "*.vrn" fails on "core.vrn.bak", while "*.*" also
    // takes names without a dot.
    const Case cases[] = {
        {"*", "anything", true},
        {"*.*", "noext", true},
        {"*.VRN", "core.vrn", true},
        {"*.vrn", "core.vrn.bak", false},
        {"c?re.*", "CORE.vrn", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "", true},
        {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ProcessPaths, TheStateDirectoryFollowsXdg) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(plat::StateDirectory(), "/somewhere/state/tq5");
    ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
    // A relative value is ignored, as the XDG rules ask, and the default below HOME is used.
    EXPECT_EQ(plat::StateDirectory(), plat::GetEnv("HOME") + "/.local/state/tq5");
    auto candidates = plat::WritableDirectoryCandidates();
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[1].directory, plat::StateDirectory());
    EXPECT_TRUE(candidates[1].create);
    // A variable that was unset is removed again, not left behind as an empty one.
    if (saved)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

} // namespace
