// Directory walks over trees whose symbolic links lead back up: every walk ends, and each
// real directory is met once.
#include "engine/storage/directory_walker.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/vorn_file_mgr.h"
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// SetUp runs before each test, and mDir is a member, so each test walks a tree of its own. A
// failed ASSERT in SetUp keeps the test body from running.
class WalkLoops : public ::testing::Test {
protected:
    void SetUp() override {
        mDir.Write("tree/sub/deep/file.txt", "found");
        vornpack::PackArchive archive;
        vornpack::PackDirectory directory;
        directory.name = "Core";
        vornpack::PackEntry entry;
        entry.name = "packed.txt";
        entry.bytes = "x";
        directory.entries.push_back(entry);
        archive.directories.push_back(directory);
        std::string image, error;
        ASSERT_TRUE(vornpack::PackOne(archive, image, error)) << error;
        mDir.Write("tree/sub/core.vrn", image);
        // Two links back to the top and one to the parent: a naive walk never ends.
        ASSERT_EQ(symlink(".", (mDir / "tree/a").c_str()), 0);
        // With two self links, the paths a naive walk sees double at each level: a/a, a/b, b/a and
        // b/b at the second.
        ASSERT_EQ(symlink(".", (mDir / "tree/b").c_str()), 0);
        ASSERT_EQ(symlink("..", (mDir / "tree/sub/up").c_str()), 0);
    }
    TempDir mDir;
};

TEST_F(WalkLoops, DirectoryWalkerMeetsEachDirectoryOnce) {
    DirectoryWalker walker((mDir / "tree\\*").c_str());
    std::vector<std::string> met;
    std::string directory;
    while (walker.Next(directory, nullptr))
        met.push_back(directory.substr(mDir.Path().size()));
    // The exact comparison also fixes the order, parents before children, and fails if a path
    // through a, b or up turns up.
    EXPECT_EQ(met, (std::vector<std::string>{"/tree", "/tree/sub", "/tree/sub/deep"}));
}

// The chain is deeper than the limit, so the limit ends the walk and not the lack of directories.
// The start directory counts as depth 0: a limit of 3 would give deep, d, d/d and d/d/d, which is
// 3 + 1.
TEST_F(WalkLoops, DirectoryWalkerStopsAtItsDepthLimit) {
    std::string path = "deep";
    for (int i = 0; i < DirectoryWalker::kMaxDepth + 5; ++i)
        path += "/d";
    mDir.MakeDir(path);
    DirectoryWalker walker((mDir / "deep/*").c_str());
    int count = 0;
    std::string directory;
    while (walker.Next(directory, nullptr))
        ++count;
    EXPECT_EQ(count, DirectoryWalker::kMaxDepth + 1);
}

TEST_F(WalkLoops, SearchPathIndexingEnds) {
    PathFileMgr files;
    EXPECT_TRUE(files.AddSearchPathEntry(PathFileMgr::kMainList, (mDir / "tree").c_str(), 2,
                                         PathFileMgr::kIndexed, false));
    files.RebuildSearchPaths();
    files.BuildIndexNow();
    EXPECT_EQ(files.GetPendingCount(), 0);
    // The bare name is found only if indexing went down through sub to deep.
    EXPECT_TRUE(files.Exists("file.txt"));
}

TEST_F(WalkLoops, ArchiveRescanEnds) {
    VornFileMgr archives;
    std::string failures;
    archives.AddSearchDirectories(failures, (mDir / "tree\\*").c_str(), 0);
    archives.Rescan();
    EXPECT_TRUE(failures.empty()) << failures;
    // packed.txt exists only inside core.vrn, so this passes only if the walk reached tree/sub and
    // the archive there was taken in.
    EXPECT_TRUE(archives.Exists("packed.txt"));
}

} // namespace
