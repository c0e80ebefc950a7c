/*
 * Checks the file system helpers, mostly against real temporary directories: existence, canonical
 * spelling, module and temporary paths, the choice of a writable directory, disc drives, wildcard
 * search and the directory walk. Lookups take either slash and ignore letter case, so many tests
 * ask for a name in another case than it was created with. Tests that need files build their own
 * TempDir, and the walker and finder are stepped with Next until it returns false.
 */
#include "engine/storage/directory_walker.h"
#include "engine/storage/file_finder.h"
#include "engine/storage/file_system.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileSystem, ExistenceTests) {
    TempDir dir;
    dir.Write("Data/Level.BSP", "x");
    EXPECT_TRUE(DirectoryExists((dir / "data").c_str()));
    EXPECT_TRUE(DirectoryExists((dir.Path() + "\\DATA\\").c_str()));
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(DirectoryExists((dir / "data/level.bsp").c_str()));
    EXPECT_TRUE(FileExists((dir / "DATA\\level.bsp").c_str()));
    // A wildcard counts as existing if a file matches it.
    EXPECT_TRUE(FileExists((dir / "data/*.bsp").c_str()));
    EXPECT_FALSE(FileExists((dir / "data").c_str()));
    EXPECT_FALSE(FileExists((dir / "data/none").c_str()));
}

TEST(FileSystem, CanonicalPathKeepsTheDiskSpellingAndTheCurrentDirectory) {
    TempDir dir;
    dir.Write("A/X/File.Txt", "x");
    std::string before = GetCurrentDirectoryPath();
    EXPECT_EQ(GetCanonicalPath((dir.Path() + "\\a\\x\\FILE.TXT").c_str()), dir / "A/X/File.Txt");
    EXPECT_EQ(GetCanonicalPath((dir / "a/missing.txt").c_str()), "");
    // The current directory belongs to the whole process, so resolving a path must leave it alone.
    EXPECT_EQ(GetCurrentDirectoryPath(), before);
}

TEST(FileSystem, ModuleAndTemporaryPaths) {
    std::string exe = GetModulePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(FileExists(exe.c_str()));
    std::string dir = GetModuleDirectory(nullptr, true);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(MakeModulePath("game.cfg"), dir + "game.cfg");
    // A drive in the name, even c: with no slash after it, or a directory leaves the name as it
    // is.
    EXPECT_EQ(MakeModulePath("c:game.cfg"), "c:game.cfg");
    EXPECT_EQ(MakeModulePath("data\\game.cfg"), "data\\game.cfg");
    // FileExists is linked into the test program, so its address leads back to the executable
    // itself.
    EXPECT_EQ(GetModulePath(reinterpret_cast<const void*>(&FileExists)), exe);

    EXPECT_EQ(GetTempDirectory().back(), '/');
    std::string kept = MakeTempFileNameInTempDir("tq5", 0, false);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(FileExists(kept.c_str()));
    // With false the file is created and stays, so the test has to delete it; with true below only
    // the name is left.
    plat::RemoveFile(kept);
    std::string gone = MakeTempFileNameInTempDir("tq5", 0, true);
    ASSERT_FALSE(gone.empty());
    EXPECT_FALSE(FileExists(gone.c_str()));
    EXPECT_EQ(MakeTempFileName("/no/such/dir", "x", 0, false), "");
}

TEST(FileSystem, WritableDirectoryFallsThroughTheCandidates) {
    TempDir dir;
    std::string missing = dir / "missing";
    std::string readOnly = dir.MakeDir("readonly");
    ::chmod(readOnly.c_str(), 0500);
    // Neither level of state/tq5 exists yet. Its flag true lets the search create it, while
    // missing with false is passed over.
    std::string state = dir / "state/tq5";
    std::string writable = dir.MakeDir("cwd");
    bool root = ::geteuid() == 0; // permission bits do not stop root
    std::vector<plat::WritableCandidate> candidates = {
        {missing, false}, {readOnly, false}, {state, true}, {writable, false}};
    // Candidates are tried in order and the first writable one wins: state for a normal user, as
    // mode 0500 bars writing to readonly, and readonly for root. The first argument adds the
    // trailing slash.
    EXPECT_EQ(FindWritableDirectory(true, candidates), (root ? readOnly : state) + "/");
    candidates = {{missing, false}, {writable, false}};
    EXPECT_EQ(FindWritableDirectory(false, candidates), writable);
    candidates = {{missing, false}};
    EXPECT_EQ(FindWritableDirectory(true, candidates), "");
    // The default search always finds somewhere to write.
    EXPECT_FALSE(FindWritableDirectory(true).empty());
}

TEST(FileSystem, SystemMessagesAreOneLine) {
    std::string text = FormatSystemMessage(2);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(FileSystem, DiscDrives) {
    TempDir dir;
    EXPECT_TRUE(IsOnDiscDrive("D:\\game\\tq5.exe", "de"));
    EXPECT_TRUE(IsOnDiscDrive("e:\\tq5.exe", "DE"));
    EXPECT_FALSE(IsOnDiscDrive("c:\\game\\tq5.exe", "de"));
    // The d here is the name of a share, not a drive letter.
    EXPECT_FALSE(IsOnDiscDrive("\\\\srv\\d\\tq5.exe", "d"));
    EXPECT_FALSE(IsOnDiscDrive("game\\tq5.exe", "d"));
    // A native path below the directory mounted for a disc drive is on that disc.
    plat::SetDriveRoot('q', dir / "cdrom");
    dir.Write("cdrom/tq5", "x");
    EXPECT_TRUE(IsOnDiscDrive((dir / "cdrom/tq5").c_str(), "q"));
    // cdrom2 starts with the same text as cdrom, so the match has to end at a whole path
    // component.
    EXPECT_FALSE(IsOnDiscDrive((dir / "cdrom2/tq5").c_str(), "q"));
    // Without drives named, the engine's disc manager answers; without an engine nothing is
    // on a disc.
    EXPECT_FALSE(IsOnDiscDrive("Q:\\tq5", nullptr));
    EXPECT_FALSE(IsOnDiscDrive((dir / "cdrom/tq5").c_str(), nullptr));
    // The drive root would outlive this test and point into the deleted TempDir.
    plat::SetDriveRoot('q', "");
}

TEST(FileSystem, FinderMatchesIgnoringCase) {
    TempDir dir;
    dir.Write("data/B.VRN", "");
    dir.Write("data/a.vrn", "");
    dir.Write("data/c.txt", "");
    dir.MakeDir("data/sub.vrn");
    FileFinder finder((dir.Path() + "\\DATA\\*.VRN").c_str());
    std::vector<std::string> names;
    std::vector<bool> dirs;
    while (finder.Next()) {
        names.push_back(finder.GetName());
        dirs.push_back(finder.IsDirectory());
    }
    // Sorted without regard to case; in byte order B.VRN would come before a.vrn. Directories
    // match the pattern too.
    EXPECT_EQ(names, (std::vector<std::string>{"a.vrn", "B.VRN", "sub.vrn"}));
    EXPECT_EQ(dirs, (std::vector<bool>{false, false, true}));
    FileFinder all((dir / "data/*").c_str());
    std::string first;
    ASSERT_TRUE(all.NextName(first));
    EXPECT_EQ(first, ".");
}

TEST(DirectoryWalker, WalksDepthFirstAndReportsMissingEntries) {
    TempDir dir;
    dir.MakeDir("A/X/y");
    dir.MakeDir("A/Z");
    dir.Write("A/file.txt", "not a directory");
    dir.MakeDir("b");
    std::string base = dir.Path() + "\\";
    // Entries are split at semicolons and trimmed of spaces. The first one, a\*, covers a and the
    // directories below it.
    DirectoryWalker walker((base + "a\\*; " + base + "m ;" + base + "B\\").c_str());
    std::vector<std::string> found;
    std::string failures;
    for (std::string d; walker.Next(d, &failures);)
        found.push_back(d);
    // The listed directories keep the caller's spelling (a, B), while names found below them come
    // from the disk and are joined with a slash. file.txt is left out as it is no directory.
    EXPECT_EQ(found, (std::vector<std::string>{base + "a", base + "a/X", base + "a/X/y",
                                               base + "a/Z", base + "B"}));
    EXPECT_EQ(failures, base + "m");

    // Reset starts over with a new list, and a null failures pointer lets missing entries pass
    // unreported.
    walker.Reset((base + "none;" + base + "b").c_str());
    std::string d;
    ASSERT_TRUE(walker.Next(d, nullptr));
    EXPECT_EQ(d, base + "b");
    EXPECT_FALSE(walker.Next(d, nullptr));
}

} // namespace
