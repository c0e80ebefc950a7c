/*
 * Checks reading a text file line by line through the global file manager, and draining a stream
 * into a string. The fixture points gFileMgr at its own manager. One open handle then passes
 * through the readers in turn, so each call starts where the last one stopped and the expected
 * count depends on the calls before it.
 */
#include "engine/storage/file_line_source.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/simple_file_mgr.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FileLineSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = gFileMgr;
        gFileMgr = &mgr;
    }
    // mgr dies with the fixture, so the old pointer goes back before gFileMgr could dangle.
    void TearDown() override { gFileMgr = mSaved; }
    uint32_t OpenFile(const std::string& path) {
        uint32_t file = 0;
        mgr.Open(file, path.c_str(), GFileMgr::kModeRead);
        return file;
    }

    TempDir dir;
    GSimpleFileMgr mgr;
    GFileMgr* mSaved = nullptr;
};

TEST_F(FileLineSourceTest, ReadsTrimmedLinesSkipsCommentsAndCutsOverlongLines) {
    const std::string text = "// header\r\n\r\n  alpha // note\r\n" + std::string(2500, 'x') +
                             "\r\nbeta\r\n[End]\r\n12\r\nlast";
    const uint32_t file = OpenFile(dir.Write("data.txt", text));
    ASSERT_NE(file, 0u);
    char buf[1200];
    int count = 0;
    ASSERT_TRUE(ReadFileLine(file, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "alpha");
    // Lines of the file are counted, not lines returned: the comment and the blank line are 1 and
    // 2, alpha is 3. The overlong line is 4 however much is cut, so beta is 5.
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(ReadFileLine(file, buf, sizeof buf, &count));
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(kMaxSourceLine));
    ASSERT_TRUE(ReadFileLineEx(file, buf, sizeof buf, &count, false));
    EXPECT_STREQ(buf, "beta");
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(SkipToLine(file, "[end]", &count));
    int value = 0;
    EXPECT_TRUE(ReadLineInt(file, value, &count));
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(ReadFileLine(file, buf, sizeof buf, &count));
    EXPECT_STREQ(buf, "last");
    EXPECT_FALSE(ReadFileLine(file, buf, sizeof buf, &count));
    EXPECT_EQ(count, 8);
    mgr.Close(file);
}

TEST(ReadStreamToStringTest, ReadsEverything) {
    std::string data(10000, 'q');
    // A copy that stopped at a NUL would end after 5000 characters.
    data[5000] = '\0';
    GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
    std::string out;
    ReadStreamToString(in, out);
    EXPECT_EQ(out.size(), data.size());
    EXPECT_TRUE(out == data);
}

} // namespace
