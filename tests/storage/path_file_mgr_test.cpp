/*
 * Checks the search-path file manager against real files in a temporary directory. SetSearchPath
 * parses a semicolon-separated list and returns the entries it could not use, and
 * RebuildSearchPaths then queues the directories for scanning. A lookup scans the queue as far as
 * it needs to, while BuildIndexNow drains it, so the copy a name resolves to can depend on how
 * much was scanned before. The fixture's read helper turns a lookup into the file's text or a
 * marker, and the differing texts show which directory won.
 */
#include "engine/core/runtime_class.h"
#include "engine/storage/path_file_mgr.h"

#include "platform/os/process_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

class PathFileMgrTest : public ::testing::Test {
protected:
    std::string Read(const char* name) {
        uint32_t file = 0;
        mgr.Open(file, name, GFileMgr::kModeRead);
        // The handle starts at 0 and is still 0 after a failed open, so a miss gives a marker that
        // differs from the text of an empty file.
        if (!file)
            return "<missing>";
        std::string text(static_cast<size_t>(mgr.GetSize(file)), '\0');
        mgr.Read(file, text.data(), 1, static_cast<int32_t>(text.size()));
        mgr.Close(file);
        return text;
    }
    std::string P(const std::string& relative) { return dir / relative; }

    TempDir dir;
    // Declared after dir, so it is destroyed first, before the directory object.
    PathFileMgr mgr;
};

TEST_F(PathFileMgrTest, ParsesEntriesIntoModesAndFlags) {
    dir.MakeDir("data");
    dir.MakeDir("more");
    struct Case {
        std::string text;
        int mode, flag;
    };
    // The ending sets the mode: "\*" gives 2, "\+" gives 1, and a bare or slash-ended directory
    // gives 0. A leading "#" sets flag 1 and "!" flag 2. The entry spelled "DATA" must come back
    // as "data", the spelling on disk.
    const Case cases[] = {{P("data") + "\\*", 2, 0},
                          {P("data") + "\\", 0, 0},
                          {"#" + P("data") + "\\+", 1, 1},
                          {"!" + P("DATA") + "/*", 2, 2},
                          {P("data"), 0, 0}};
    for (const Case& c : cases) {
        // A new manager for each case keeps entries of earlier cases out of the count.
        PathFileMgr m;
        EXPECT_EQ(m.SetSearchPath(PathFileMgr::kMainList, c.text.c_str(), false), "") << c.text;
        auto entries = m.GetSearchEntries(PathFileMgr::kMainList);
        ASSERT_EQ(entries.size(), 1u) << c.text;
        EXPECT_EQ(entries[0].directory, P("data"));
        EXPECT_EQ(entries[0].mode, c.mode) << c.text;
        EXPECT_EQ(entries[0].flag, c.flag) << c.text;
    }
    // An entry with no directory before its ending is refused and handed back unchanged.
    EXPECT_EQ(mgr.SetSearchPath(PathFileMgr::kMainList, "\\*", false), "\\*");

    // The same directory twice keeps one entry with the larger mode.
    std::string twice = P("data") + ";" + P("Data") + "\\*;" + P("more");
    EXPECT_EQ(mgr.SetSearchPath(PathFileMgr::kMainList, twice.c_str(), false), "");
    auto entries = mgr.GetSearchEntries(PathFileMgr::kMainList);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mode, 2);

    std::string mixed = P("data") + ";" + P("missing1") + ";" + P("more") + ";" + P("missing2");
    // Refused directories come back in list order, joined by semicolons, although usable ones
    // stood between them.
    EXPECT_EQ(mgr.SetSearchPath(PathFileMgr::kFrontList, mixed.c_str(), false),
              P("missing1") + ";" + P("missing2"));
}

TEST_F(PathFileMgrTest, FindsNamesLazilyWhateverTheirCase) {
    dir.Write("a/sub/ReadMe.txt", "from a");
    dir.Write("a/other/x.txt", "x");
    dir.Write("b/ReadMe.txt", "from b");
    dir.Write("c/readme.TXT", "from c");
    dir.MakeDir("d");
    std::string text =
        P("a") + "\\*;#" + P("b") + ";!" + P("c") + ";" + P("missing") + ";" + P("d");
    EXPECT_EQ(mgr.SetSearchPath(PathFileMgr::kMainList, text.c_str(), false), P("missing"));
    mgr.RebuildSearchPaths();
    // Five directories were listed, but the missing one is not queued, which leaves a, b, c and d.
    EXPECT_EQ(mgr.GetPendingCount(), 4);

    // "!c" has not left the queue yet, so the first lookup finds a's copy and stops.
    EXPECT_EQ(Read("README.TXT"), "from a");
    EXPECT_GT(mgr.GetPendingCount(), 0);
    char path[512];
    ASSERT_TRUE(mgr.FindFile("readme.txt", path, sizeof path));
    // The path carries the spelling on disk, not the one asked for.
    EXPECT_EQ(std::string(path), P("a/sub/ReadMe.txt"));

    // Once the override directory is reached, its copy wins over the index.
    mgr.BuildIndexNow();
    EXPECT_EQ(mgr.GetPendingCount(), 0);
    EXPECT_EQ(Read("ReadMe.txt"), "from c");
    EXPECT_EQ(Read("X.TXT"), "x");
}

TEST_F(PathFileMgrTest, TheDirectoryScannedFirstWins) {
    dir.Write("one/Same.txt", "one");
    dir.Write("two/same.txt", "two");
    std::string text = P("one") + ";" + P("two");
    mgr.SetSearchPath(PathFileMgr::kMainList, text.c_str(), false);
    mgr.RebuildSearchPaths();
    mgr.BuildIndexNow();
    EXPECT_EQ(Read("same.txt"), "one");

    // A search path added later is queued at once; an override wins once it is reached.
    dir.Write("late/same.txt", "late");
    // Passing true queues the directory without a call to RebuildSearchPaths, which would queue
    // the older ones again; hence one pending entry below.
    mgr.SetSearchPath(PathFileMgr::kFrontList, ("!" + P("late")).c_str(), true);
    EXPECT_EQ(mgr.GetPendingCount(), 1);
    // The index already holds a copy from "one", so this lookup is answered before "late" is
    // reached.
    EXPECT_EQ(Read("same.txt"), "one");
    mgr.BuildIndexNow();
    EXPECT_EQ(Read("same.txt"), "late");
}

TEST_F(PathFileMgrTest, ATotalMissScansOnceAndLaterMissesReturnAtOnce) {
    dir.Write("a/x/y/deep.txt", "deep");
    dir.Write("b/flat.txt", "flat");
    dir.MakeDir("u");
    std::string text = P("a") + "\\*;" + P("b") + ";#" + P("u");
    mgr.SetSearchPath(PathFileMgr::kMainList, text.c_str(), false);
    mgr.RebuildSearchPaths();
    EXPECT_EQ(Read("nowhere.txt"), "<missing>");
    // A name found nowhere forces the whole queue to be scanned before the miss is certain.
    EXPECT_EQ(mgr.GetPendingCount(), 0);
    // These are deep.txt, two levels down and reached through the "\*" ending, and flat.txt; u is
    // still empty.
    EXPECT_EQ(mgr.GetIndexSize(), 2);

    // No rescan: a file new to an indexed directory stays unknown until the rebuild...
    dir.Write("b/new.txt", "new");
    EXPECT_EQ(Read("new.txt"), "<missing>");
    EXPECT_EQ(Read("deep.txt"), "deep");
    // ...while an unindexed directory is probed whenever it is asked.
    dir.Write("u/fresh.txt", "fresh");
    EXPECT_EQ(Read("fresh.txt"), "fresh");
    // The index does hold flat.txt, from b, so this miss comes from the prefix alone.
    EXPECT_EQ(Read("#flat.txt"), "<missing>"); // "#" skips the index
    mgr.RebuildSearchPaths();
    EXPECT_EQ(Read("new.txt"), "new");
}

TEST_F(PathFileMgrTest, StaleIndexEntriesAreDropped) {
    std::string gone = dir.Write("a/gone.txt", "x");
    mgr.SetSearchPath(PathFileMgr::kMainList, P("a").c_str(), false);
    mgr.RebuildSearchPaths();
    mgr.BuildIndexNow();
    EXPECT_EQ(mgr.GetIndexSize(), 1);
    plat::RemoveFile(gone);
    // The file was deleted behind the manager's back. The lookup notices that the indexed path is
    // gone and removes its entry, so the index size falls from 1 to 0.
    EXPECT_FALSE(mgr.Exists("gone.txt"));
    EXPECT_EQ(mgr.GetIndexSize(), 0);
}

TEST_F(PathFileMgrTest, WritesAndPathsAreNotSearched) {
    dir.Write("a/data.txt", "a");
    mgr.SetSearchPath(PathFileMgr::kMainList, P("a").c_str(), false);
    mgr.RebuildSearchPaths();
    // A new bare name is created in the current directory.
    std::string name = "tq5-path-mgr-" + std::to_string(::getpid()) + ".tmp";
    uint32_t file = 0;
    mgr.Open(file, name.c_str(), GFileMgr::kModeCreate);
    ASSERT_NE(file, 0u);
    mgr.Close(file);
    // A successful removal here proves where the file was created: not in the searched directory
    // a.
    EXPECT_TRUE(plat::RemoveFile(plat::CurrentDirectory() + "/" + name));
    // A name with a directory part is taken as it stands.
    EXPECT_EQ(Read((dir.Path() + "\\A\\DATA.TXT").c_str()), "a");
    EXPECT_EQ(Read("a/data.txt"), "<missing>");
}

TEST_F(PathFileMgrTest, OverlongPathsMissAndFindFileStaysInItsBuffer) {
    // The directory name of 200 characters plus the file name of 120 passes 260 whatever the
    // temporary path is, while the short f.txt in the same directory still fits.
    std::string deep(200, 'd');
    dir.Write(deep + "/f.txt", "f");
    std::string longName(120, 'n');
    dir.Write(deep + "/" + longName, "long");
    mgr.SetSearchPath(PathFileMgr::kMainList, P(deep).c_str(), false);
    mgr.RebuildSearchPaths();
    EXPECT_EQ(Read(longName.c_str()), "<missing>"); // the composed path passes 260
    EXPECT_EQ(Read("f.txt"), "f");

    char guard[4] = {'a', 'b', 'c', 'd'};
    // With size 0 nothing may be written, not even a terminator, yet the file still counts as
    // found. Starting one byte in lets the check see a stray write on either side.
    EXPECT_TRUE(mgr.FindFile("f.txt", guard + 1, 0));
    EXPECT_EQ(std::string(guard, 4), "abcd");
    EXPECT_TRUE(mgr.FindFile("f.txt", guard, 4)); // too short: an empty text
    EXPECT_EQ(guard[0], '\0');
    EXPECT_TRUE(mgr.IsAvailable("F.TXT"));
    EXPECT_FALSE(mgr.Exists("none.txt"));
}

TEST_F(PathFileMgrTest, ClearForgetsEverything) {
    dir.Write("a/f.txt", "f");
    mgr.SetSearchPath(PathFileMgr::kMainList, P("a").c_str(), false);
    mgr.RebuildSearchPaths();
    EXPECT_EQ(Read("f.txt"), "f");
    mgr.ClearSearchPaths();
    EXPECT_TRUE(mgr.GetSearchEntries(PathFileMgr::kMainList).empty());
    // The file is still on disk, so the miss shows that the index went along with the entries.
    EXPECT_EQ(Read("f.txt"), "<missing>");
    EXPECT_EQ(mgr.GetRuntimeClass()->m_Order, 500);
}

} // namespace
