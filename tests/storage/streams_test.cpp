/*
 * Checks reading, writing, seeking and the end-of-data rules of the in-memory streams, and puts a
 * file-backed reader in the same position to show where the two differ. In the memory streams a
 * successful call moves the position that Tell reports, while a refused one returns -1 and leaves
 * it alone. The file test gives its stream only a file handle, so it installs its own manager in
 * gFileMgr first and puts the earlier one back at the end.
 */
#include "engine/storage/file_input_stream.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/memory_output_stream.h"
#include "engine/storage/simple_file_mgr.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(MemoryInputStream, ReadsAreAllOrNothing) {
    const char data[] = "0123456789abcdefghijklmnopqrstu"; // 31 bytes + NUL
    GMemoryInputStream in(data, 31);
    char buffer[16];
    EXPECT_EQ(in.Seek(16, 0), 0);
    // The arguments are element size and count: 8 * 2 = 16 bytes are asked for, so even the one
    // element that would fit is refused.
    EXPECT_EQ(in.Read(buffer, 8, 2), -1); // 15 bytes left
    EXPECT_EQ(in.Tell(), 16);
    EXPECT_EQ(in.Read(buffer, 5, 3), 3);
    EXPECT_EQ(in.GetRemaining(), 0);
    EXPECT_EQ(in.Read(buffer, INT_MAX, INT_MAX), -1); // no wrap past the bound
    EXPECT_EQ(in.Read(buffer, -1, 1), -1);
    EXPECT_EQ(in.Rewind(), 0);
    EXPECT_EQ(in.GetRemaining(), 31);
}

TEST(MemoryInputStream, FileStreamInTheSameStateReadsTheWholeElement) {
    TempDir dir;
    std::string path = dir.Write("f.bin", std::string(31, 'x'));
    GSimpleFileMgr mgr;
    GFileMgr* saved = gFileMgr;
    gFileMgr = &mgr;
    uint32_t file = 0;
    mgr.Open(file, path.c_str(), GFileMgr::kModeRead);
    {
        GFileInputStream in(file);
        char buffer[16];
        EXPECT_EQ(in.Seek(16, 0), 0);
        // Unlike the memory stream, this returns the 1 whole element, yet the position goes from
        // 16 to 31 because the 7 bytes of the partial one are consumed too.
        EXPECT_EQ(in.Read(buffer, 8, 2), 1);
        EXPECT_EQ(in.Tell(), 31);
        EXPECT_EQ(in.GetSize(), 31);
        EXPECT_EQ(in.GetRemaining(), 0);
        EXPECT_EQ(in.Rewind(), 0);
        // The size counts the terminator, so 4 leaves room for 3 characters.
        EXPECT_EQ(in.ReadLine(buffer, 4), 3);
    }
    EXPECT_EQ(mgr.Tell(file), 3); // the stream left the file open
    EXPECT_EQ(mgr.Close(file), 0);
    gFileMgr = saved;
}

TEST(MemoryInputStream, ReadLineAndSeekFromTheEnd) {
    const char data[] = "ab\ncd";
    GMemoryInputStream in(data, 5);
    char buffer[8];
    EXPECT_EQ(in.ReadLine(buffer, 8), 3);
    EXPECT_STREQ(buffer, "ab\n");
    EXPECT_EQ(in.ReadLine(buffer, 8), 2);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(in.ReadLine(buffer, 8), 0);
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(in.Seek(0, 2), 0);
    EXPECT_EQ(in.Tell(), 5);
    // From origin 2 the offset counts backwards: 5 - 1 = 4, while 6 would land before the start.
    EXPECT_EQ(in.Seek(1, 2), 0);
    EXPECT_EQ(in.Tell(), 4);
    EXPECT_EQ(in.Seek(6, 2), -1);
    EXPECT_EQ(in.Seek(2, 1), -1);
    EXPECT_EQ(in.Seek(0, 5), -1);
    EXPECT_EQ(in.Tell(), 4);
}

TEST(MemoryOutputStream, WritesUpToTheCapacityOnly) {
    char buffer[8] = {};
    GMemoryOutputStream out(buffer, 6);
    EXPECT_EQ(out.Write("abcd", 2, 2), 2);
    EXPECT_EQ(out.Write("efg", 1, 3), -1); // one byte too many: nothing written
    EXPECT_EQ(out.Tell(), 4);
    EXPECT_EQ(out.Write("ef", 1, 2), 2);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(out.Seek(1, 2), 0);
    EXPECT_EQ(out.Tell(), 5);
    EXPECT_EQ(out.Seek(7, 0), -1);
    EXPECT_EQ(out.Rewind(), 0);
    EXPECT_EQ(out.Write("Z", 1, 1), 1);
    EXPECT_EQ(buffer[0], 'Z');
}

} // namespace
