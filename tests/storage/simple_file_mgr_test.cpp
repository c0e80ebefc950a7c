/*
 * Exercises a file manager that hands out numeric handles for open files and for regions mapped
 * from them. The tests open files in a temporary directory and check reading, line splitting,
 * seeking, writing and name lookup, mostly at the edges. A failed open or mapping yields handle 0,
 * and a region lasts no longer than its file. Reading is run in both a mapped and an unmapped
 * mode, because callers must not notice the difference. Further tests cover stale handles, use
 * from several threads and a large file.
 */
#include "engine/storage/simple_file_mgr.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class SimpleFileMgrTest : public ::testing::Test {
protected:
    // Returns the new handle, or 0 on failure. The start value is neither, so a failing Open() has
    // to set the 0 itself.
    uint32_t OpenFile(const std::string& path, int32_t mode = GFileMgr::kModeRead) {
        uint32_t file = 0xDEAD;
        mgr.Open(file, path.c_str(), mode);
        return file;
    }

    // Declared before the manager, so it is destroyed after it and the files outlive the manager
    // that holds them.
    TempDir dir;
    GSimpleFileMgr mgr;
};

TEST_F(SimpleFileMgrTest, RejectsBadModesMissingFilesAndDirectories) {
    std::string path = dir.Write("a.txt", "abc");
    // The values just outside the valid modes 1 to 3, and a negative one.
    for (int32_t mode : {0, 4, -1})
        EXPECT_EQ(OpenFile(path, mode), 0u) << mode;
    EXPECT_EQ(OpenFile(dir / "missing.txt"), 0u);
    EXPECT_EQ(OpenFile(dir.Path()), 0u);
    EXPECT_EQ(OpenFile(""), 0u);
}

TEST_F(SimpleFileMgrTest, EmptyFileOpensUnmappedAndYieldsNothing) {
    uint32_t file = OpenFile(dir.Write("empty.bin", ""));
    ASSERT_NE(file, 0u);
    // Starts nonzero, so the 0 expected below must come from MapRegion().
    uint32_t region = 7;
    mgr.MapRegion(region, file, 0, -1);
    EXPECT_EQ(region, 0u);
    char buffer[4];
    EXPECT_EQ(mgr.Read(file, buffer, 1, 4), 0);
    EXPECT_EQ(mgr.GetSize(file), 0);
    EXPECT_EQ(mgr.ReadLine(file, buffer, sizeof buffer), 0);
    EXPECT_EQ(mgr.Close(file), 0);
}

// Mapped (mode 1) and unmapped (mode 3) files must read alike.
class SimpleFileMgrReadTest : public SimpleFileMgrTest,
                              public ::testing::WithParamInterface<int32_t> {};

// Ten bytes hold two whole elements of 4. The two bytes left over are copied and move the position
// to 10, but the count returned stays 2.
TEST_P(SimpleFileMgrReadTest, PartialElementIsConsumedButNotCounted) {
    uint32_t file = OpenFile(dir.Write("ten.bin", "0123456789"), GetParam());
    ASSERT_NE(file, 0u);
    char buffer[12] = {};
    EXPECT_EQ(mgr.Read(file, buffer, 4, 3), 2);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(mgr.Tell(file), 10);
    EXPECT_EQ(mgr.Read(file, buffer, 1, 1), 0);
    EXPECT_EQ(mgr.GetSize(file), 10);
    EXPECT_EQ(mgr.Rewind(file), 0);
    EXPECT_EQ(mgr.Read(file, buffer, 1, 3), 3);
    EXPECT_EQ(mgr.Tell(file), 3);
}

TEST_P(SimpleFileMgrReadTest, ReadLineKeepsNewlinesSplitsLongLinesAndStopsAtEnd) {
    std::string longLine(250, 'x');
    uint32_t file = OpenFile(dir.Write("lines.txt", "one\n" + longLine + "\nlast"), GetParam());
    ASSERT_NE(file, 0u);
    char buffer[300];
    // A buffer of one byte has room for the terminator only. Nothing is consumed, since the next
    // call still gets the whole first line.
    EXPECT_EQ(mgr.ReadLine(file, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(mgr.ReadLine(file, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "one\n");
    // A line longer than the buffer comes in pieces.
    std::string pieces;
    // 101 bytes leave room for 100 characters and the terminator, so the 251 characters of the
    // line arrive as 100, 100 and 51. The newline ends the loop and leaves "last" for the next
    // read.
    for (int32_t n; (n = mgr.ReadLine(file, buffer, 101)) > 0;) {
        ASSERT_LE(n, 100);
        pieces += buffer;
        if (pieces.back() == '\n')
            break;
    }
    EXPECT_EQ(pieces, longLine + "\n");
    EXPECT_EQ(mgr.ReadLine(file, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(mgr.ReadLine(file, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// Runs every TEST_P above once per mode.
INSTANTIATE_TEST_SUITE_P(Modes, SimpleFileMgrReadTest,
                         ::testing::Values(GFileMgr::kModeRead, GFileMgr::kModeReadWrite));

// The last argument picks the origin: 0 the start, 1 the current position, 2 the end. A rejected
// seek leaves the position where it was.
TEST_F(SimpleFileMgrTest, MappedSeekStaysWithinTheFile) {
    uint32_t file = OpenFile(dir.Write("ten.bin", "0123456789"));
    // The end itself is a valid position; one byte further is not.
    EXPECT_EQ(mgr.Seek(file, 10, 0), 0);
    EXPECT_EQ(mgr.Tell(file), 10);
    EXPECT_EQ(mgr.Seek(file, 11, 0), -1);
    EXPECT_EQ(mgr.Tell(file), 10);
    EXPECT_EQ(mgr.Seek(file, -4, 1), 0);
    EXPECT_EQ(mgr.Tell(file), 6);
    // The offset is subtracted from the size: 10 - 3 = 7.
    EXPECT_EQ(mgr.Seek(file, 3, 2), 0); // counts back from the end
    EXPECT_EQ(mgr.Tell(file), 7);
    EXPECT_EQ(mgr.Seek(file, -1, 0), -1);
    EXPECT_EQ(mgr.Seek(file, 0, 3), -1);
    EXPECT_EQ(mgr.Tell(file), 7);
}

TEST_F(SimpleFileMgrTest, WritesGoToUnmappedFilesOnly) {
    std::string path = dir / "out.bin";
    uint32_t out = OpenFile(path, GFileMgr::kModeCreate);
    ASSERT_NE(out, 0u);
    // Two elements of three bytes each; the result counts elements, not bytes.
    EXPECT_EQ(mgr.Write(out, "abcdef", 3, 2), 2);
    // Elements of size 0 all count as written, the null data is not needed, and the size stays at
    // 6.
    EXPECT_EQ(mgr.Write(out, nullptr, 0, 5), 5);
    EXPECT_EQ(mgr.GetSize(out), 6); // the size follows the writes
    EXPECT_EQ(mgr.Seek(out, 0, 2), 0);
    EXPECT_EQ(mgr.Tell(out), 6);
    EXPECT_EQ(mgr.Close(out), 0);

    uint32_t in = OpenFile(path);
    // A file opened for reading takes no writes, and the read below still finds the old content.
    EXPECT_EQ(mgr.Write(in, "x", 1, 1), 0);
    char buffer[7] = {};
    EXPECT_EQ(mgr.Read(in, buffer, 1, 6), 6);
    EXPECT_STREQ(buffer, "abcdef");

    // Mode 3 opens without truncating and appends after a seek to the end.
    uint32_t both = OpenFile(path, GFileMgr::kModeReadWrite);
    EXPECT_EQ(mgr.Seek(both, 0, 2), 0);
    EXPECT_EQ(mgr.Write(both, "g", 1, 1), 1);
    EXPECT_EQ(mgr.GetSize(both), 7);
}

// Closes a file and lets another take its slot, then checks that the old handle neither works nor
// reaches the new file.
TEST_F(SimpleFileMgrTest, StaleHandlesFailEveryOperation) {
    uint32_t first = OpenFile(dir.Write("a.txt", "aaaa"));
    uint32_t region = 0;
    mgr.MapRegion(region, first, 0, -1);
    ASSERT_NE(region, 0u);
    ASSERT_EQ(mgr.Close(first), 0);
    uint32_t second = OpenFile(dir.Write("b.txt", "bbbb"));
    // The low 16 bits of a handle are its slot. Only the upper bits tell the two files apart, so
    // without a reused slot the checks below would prove little.
    ASSERT_EQ(first & 0xFFFF, second & 0xFFFF); // the slot is reused
    ASSERT_NE(first, second);

    char buffer[8];
    uint32_t r2 = 1;
    EXPECT_EQ(mgr.Read(first, buffer, 1, 4), 0);
    EXPECT_EQ(mgr.ReadLine(first, buffer, 8), 0);
    EXPECT_EQ(mgr.Write(first, "x", 1, 1), 0);
    EXPECT_EQ(mgr.Seek(first, 0, 0), -1);
    EXPECT_EQ(mgr.Tell(first), -1);
    EXPECT_EQ(mgr.GetSize(first), -1);
    mgr.MapRegion(r2, first, 0, -1);
    EXPECT_EQ(r2, 0u);
    EXPECT_EQ(mgr.Close(first), -1);
    // The region died with its file.
    EXPECT_EQ(mgr.GetRegionData(region, nullptr), nullptr);
    EXPECT_EQ(mgr.LockRegion(region), -1);
    EXPECT_EQ(mgr.CloseRegion(region), -1);
    // The new file is untouched.
    EXPECT_EQ(mgr.Read(second, buffer, 1, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "bbbb");
    EXPECT_EQ(mgr.Close(0), -1);
}

// The counter has 16 bits. After 0xFFFF it would wrap to 0, but that value is left out and 1 comes
// next.
TEST(SimpleFileMgrCheckValues, CounterSkipsZero) {
    GSimpleFileMgr::SeedCheckCounter(0xFFFE);
    EXPECT_EQ(GSimpleFileMgr::NextCheckValue(), 0xFFFF);
    EXPECT_EQ(GSimpleFileMgr::NextCheckValue(), 1);
    EXPECT_EQ(GSimpleFileMgr::NextCheckValue(), 2);
}

TEST_F(SimpleFileMgrTest, RegionsPointIntoTheMappedFile) {
    uint32_t file = OpenFile(dir.Write("data.bin", "0123456789"));
    uint32_t whole = 0, part = 0, bad = 1;
    // A length of -1 means up to the end of the file.
    mgr.MapRegion(whole, file, 0, -1);
    mgr.MapRegion(part, file, 4, 3);
    ASSERT_NE(whole, 0u);
    ASSERT_NE(part, 0u);
    int32_t length = 0;
    auto* all = static_cast<const char*>(mgr.GetRegionData(whole, &length));
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(all, 10), "0123456789");
    EXPECT_EQ(mgr.GetRegionData(part, nullptr), all + 4); // no copy
    EXPECT_EQ(mgr.GetRegionSize(part), 3);
    EXPECT_EQ(mgr.TouchRegion(part, 0, -1), 0);
    // The range must lie inside the region: 2 + 5 = 7 is more than its 3 bytes.
    EXPECT_EQ(mgr.TouchRegion(part, 2, 5), -1);

    struct Case {
        int32_t offset, length;
    };
    // Each range is refused: empty at the end of the file, starting past it or before the start,
    // or running over (5 + 6 = 11 of 10 bytes). Of the negative lengths only -1 has a meaning, so
    // -2 fails.
    for (Case c : {Case{10, 0}, Case{10, -1}, Case{11, 1}, Case{-1, 2}, Case{5, 6}, Case{0, -2}}) {
        mgr.MapRegion(bad, file, c.offset, c.length);
        EXPECT_EQ(bad, 0u) << c.offset << "," << c.length;
    }

    // Lock and unlock return the new count, which starts at 0 and may go negative: -1, -2, then
    // back to -1.
    EXPECT_EQ(mgr.UnlockRegion(part), -1);
    EXPECT_EQ(mgr.UnlockRegion(part), -2);
    EXPECT_EQ(mgr.LockRegion(part), -1);
    EXPECT_EQ(mgr.GetRegionLockCount(part), -1);
    // A count other than 0 does not keep a region from closing. The second close fails, and the
    // other region of the file stays usable.
    EXPECT_EQ(mgr.CloseRegion(part), 0);
    EXPECT_EQ(mgr.CloseRegion(part), -1);
    EXPECT_EQ(mgr.GetRegionSize(whole), 10);
}

// Path parts are matched against the names on disk, whatever their case or separator.
TEST_F(SimpleFileMgrTest, NamesUseEitherSeparatorAndAnyCase) {
    dir.Write("Data/Maps/Level.BSP", "bsp");
    std::string windows = dir.Path() + "\\DATA\\maps\\level.bsp";
    uint32_t file = OpenFile(windows);
    ASSERT_NE(file, 0u);
    char buffer[4] = {};
    EXPECT_EQ(mgr.Read(file, buffer, 1, 3), 3);
    EXPECT_STREQ(buffer, "bsp");

    // Writing through another spelling reaches the same file rather than a twin.
    uint32_t out = OpenFile(dir.Path() + "/data/MAPS/LEVEL.bsp", GFileMgr::kModeCreate);
    EXPECT_EQ(mgr.Write(out, "new", 1, 3), 3);
    mgr.Close(out);
    char path[512];
    ASSERT_TRUE(mgr.FindFile(windows.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), dir.Path() + "/Data/Maps/Level.BSP");
}

// Covers the buffer sizes around the length of the result. The return value tells whether the file
// exists, not whether its path did fit.
TEST_F(SimpleFileMgrTest, FindFileNeverWritesOutsideTheBuffer) {
    dir.Write("sub/Found.txt", "x");
    std::string name = dir / "SUB/found.TXT";
    std::string expected = dir / "sub/Found.txt";

    char guard[4] = {'a', 'b', 'c', 'd'};
    // The pointer is into the middle of the array and the size is 0, so a stray terminator would
    // change "abcd".
    EXPECT_TRUE(mgr.FindFile(name.c_str(), guard + 1, 0));
    EXPECT_EQ(std::string(guard, 4), "abcd");
    EXPECT_FALSE(mgr.FindFile((dir / "sub/none.txt").c_str(), guard, 4));
    EXPECT_EQ(std::string(guard, 4), "abcd");
    EXPECT_FALSE(mgr.FindFile((dir / "sub").c_str(), guard, 4)); // a directory is no file

    // Too short for the path: an empty text, not a cut path.
    std::vector<char> tight(expected.size(), 'z');
    EXPECT_TRUE(mgr.FindFile(name.c_str(), tight.data(), static_cast<int32_t>(tight.size())));
    EXPECT_EQ(tight[0], '\0');
    std::vector<char> exact(expected.size() + 1, 'z');
    EXPECT_TRUE(mgr.FindFile(name.c_str(), exact.data(), static_cast<int32_t>(exact.size())));
    EXPECT_EQ(std::string(exact.data()), expected);

    EXPECT_TRUE(mgr.Exists(name.c_str()));
    EXPECT_TRUE(mgr.IsAvailable(name.c_str()));
    EXPECT_FALSE(mgr.Exists((dir / "nothing").c_str()));
    char found[512];
    // The last part may hold a wildcard, and the directory before it is still matched in any case.
    EXPECT_TRUE(mgr.FindFile((dir / "SUB/*.txt").c_str(), found, sizeof found));
    EXPECT_EQ(std::string(found), expected);
}

// Four threads open, read and close the same file through one manager, so handles are given out
// and released concurrently.
TEST_F(SimpleFileMgrTest, ThreadsShareOneManager) {
    std::string content(64 * 1024, '\0');
    // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so most misplaced
    // reads would show.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    std::string path = dir.Write("shared.bin", content);
    std::vector<std::thread> threads;
    // One counter per thread, so the threads need no lock, and the main thread looks at them only
    // after all have joined.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                uint32_t file = 0;
                mgr.Open(file, path.c_str(), GFileMgr::kModeRead);
                std::string got(content.size(), '\0');
                if (!file ||
                    mgr.Read(file, got.data(), 1, static_cast<int32_t>(got.size())) !=
                        static_cast<int32_t>(got.size()) ||
                    got != content || mgr.Close(file) != 0)
                    failures[static_cast<size_t>(t)]++;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace

namespace {

// Large files are mapped rather than read whole; they must behave the same.
TEST_F(SimpleFileMgrTest, LargeFilesAreMappedAndBehaveAlike) {
    std::string content(600 * 1024, 'a');
    // Puts newlines at 0, 1000, 2000 and so on. The first line is thus the newline alone, 1 byte,
    // and the second is 999 letters and a newline, 1000 bytes.
    for (size_t i = 0; i < content.size(); i += 1000)
        content[i] = '\n';
    uint32_t file = OpenFile(dir.Write("big.txt", content));
    ASSERT_NE(file, 0u);
    EXPECT_EQ(mgr.GetSize(file), static_cast<int32_t>(content.size()));
    EXPECT_EQ(mgr.Write(file, "x", 1, 1), 0);
    char line[2000];
    EXPECT_EQ(mgr.ReadLine(file, line, sizeof line), 1);
    EXPECT_EQ(mgr.ReadLine(file, line, sizeof line), 1000);
    EXPECT_EQ(mgr.Seek(file, 0, 2), 0);
    EXPECT_EQ(mgr.Read(file, line, 1, 1), 0);
    uint32_t region = 0;
    // An offset that is not a multiple of a usual page size, so the region has to start inside a
    // page.
    mgr.MapRegion(region, file, 12345, -1);
    ASSERT_NE(region, 0u);
    EXPECT_EQ(mgr.GetRegionSize(region), static_cast<int32_t>(content.size()) - 12345);
    EXPECT_EQ(mgr.TouchRegion(region, 0, -1), 0);
    EXPECT_EQ(std::memcmp(mgr.GetRegionData(region, nullptr), content.data() + 12345, 5000), 0);
    EXPECT_EQ(mgr.Close(file), 0);
    // Closing the file ends its regions, so a pointer taken from one must not be used after this.
    EXPECT_EQ(mgr.GetRegionData(region, nullptr), nullptr);
}

} // namespace
