/*
 * Checks the file mapping classes against real files in a temporary directory: where writes
 * through a mapping end up, how a failed open is reported, and what limits a view. Slurp reads the
 * file back through a standard stream, so the results on disk do not depend on the classes under
 * test.
 */
#include "engine/storage/win32_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Win32MappedFile, KindsDecideWhereWritesGo) {
    TempDir dir;
    std::string path = dir.Write("Data.bin", "abcdef");
    // The case differs from Data.bin on disk, so these opens also need names to match without
    // regard to case.
    std::string name = dir / "DATA.BIN";
    {
        // The inner scope destroys the mapping before the file is read back.
        Win32MappedFile file;
        ASSERT_TRUE(file.Open(name.c_str(), Win32MappedFile::kCopyOnWrite));
        ASSERT_EQ(file.GetSize(), 6u);
        static_cast<char*>(file.GetData())[0] = 'X';
        EXPECT_EQ(static_cast<char*>(file.GetData())[0], 'X');
    }
    EXPECT_EQ(Slurp(path), "abcdef");
    {
        Win32MappedFile file;
        ASSERT_TRUE(file.Open(name.c_str(), Win32MappedFile::kReadWrite));
        static_cast<char*>(file.GetData())[1] = 'Y';
    }
    EXPECT_EQ(Slurp(path), "aYcdef");
    Win32MappedFile readOnly;
    ASSERT_TRUE(readOnly.Open(name.c_str(), 7));
    EXPECT_EQ(std::string(static_cast<const char*>(readOnly.GetData()), 6), "aYcdef");
}

TEST(Win32MappedFile, TheEmptyFlagTellsEmptyFromMissing) {
    TempDir dir;
    std::string empty = dir.Write("empty.bin", "");
    Win32MappedFile file;
    bool isEmpty = false;
    EXPECT_FALSE(file.Open(empty.c_str(), Win32MappedFile::kReadOnly, &isEmpty));
    EXPECT_TRUE(isEmpty);
    // Set to true beforehand, so the check below proves that Open clears the flag for a missing
    // file.
    isEmpty = true;
    EXPECT_FALSE(file.Open((dir / "missing.bin").c_str(), Win32MappedFile::kReadOnly, &isEmpty));
    EXPECT_FALSE(isEmpty);
    EXPECT_EQ(plat::LastError(), ENOENT); // the failing call's error survives the clean-up
}

TEST(Win32MappedView, MapsPartsWithinTheMappingsRights) {
    TempDir dir;
    std::string content(2 * plat::AllocationGranularity(), 'p');
    // The first byte of the second granule is marked, which shows that the view really starts at
    // the offset. Offsets must be multiples of the granularity.
    content[plat::AllocationGranularity()] = 'q';
    std::string path = dir.Write("view.bin", content);
    Win32File file;
    ASSERT_TRUE(file.Open(path.c_str(), plat::OpenMode::ReadExisting));
    Win32FileMapping mapping;
    ASSERT_TRUE(mapping.Create(file, plat::MapAccess::Read, 0));
    file.Close(); // the mapping keeps the file
    Win32MappedView view;
    auto offset = static_cast<uint32_t>(plat::AllocationGranularity());
    // A length of 0 maps the rest: with a granularity of 65536, the view covers bytes 65536 to
    // 131071.
    ASSERT_TRUE(view.Map(mapping, plat::MapAccess::Read, offset, 0));
    EXPECT_EQ(view.GetLength(), content.size() - offset);
    EXPECT_EQ(static_cast<const char*>(view.GetData())[0], 'q');
    EXPECT_FALSE(view.Map(mapping, plat::MapAccess::ReadWrite, 0, 0));
    // One byte past the end is refused, not cut to fit.
    EXPECT_FALSE(view.Map(mapping, plat::MapAccess::Read, 0, content.size() + 1));
    EXPECT_TRUE(mapping.Close());
}

} // namespace
