// Replacing a file in one step, with the new name flushed at once or left to the file system:
// the file under the name is the old one or the new one, whole, and a failure says so.
#include "platform/os/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    for (plat::NameSync sync : {plat::NameSync::Wait, plat::NameSync::Later}) {
        SCOPED_TRACE(sync == plat::NameSync::Wait ? "wait" : "later");
        TempDir dir;
        const std::string path = dir / "slot.tq5";
        Put(path, "the previous save");
        const std::string bytes(300000, 'n');
        ASSERT_TRUE(plat::WriteFileAtomically(path, bytes, sync));
        EXPECT_EQ(Contents(path), bytes);
        EXPECT_EQ(plat::RemoveStaleTemporaries(path), 0);
        // A first save of a name, in a directory not made yet.
        const std::string fresh = dir / "new/slot.tq5";
        ASSERT_TRUE(plat::WriteFileAtomically(fresh, "first", sync));
        EXPECT_EQ(Contents(fresh), "first");
    }
}

TEST(AtomicFile, AFailedReplaceReportsAndKeepsTheOldFile) {
    for (plat::NameSync sync : {plat::NameSync::Wait, plat::NameSync::Later}) {
        SCOPED_TRACE(sync == plat::NameSync::Wait ? "wait" : "later");
        TempDir dir;
        // The name is a directory: the rename fails after the bytes were written.
        const std::string taken = dir / "taken";
        ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
        Put(taken + "/inside", "kept");
        EXPECT_FALSE(plat::WriteFileAtomically(taken, "new bytes", sync));
        EXPECT_EQ(Contents(taken + "/inside"), "kept");
        EXPECT_EQ(plat::RemoveStaleTemporaries(taken), 0);
        // The parent is a file: nothing can be made there.
        const std::string file = dir / "plain";
        Put(file, "old");
        EXPECT_FALSE(plat::WriteFileAtomically(file + "/slot.tq5", "new", sync));
        EXPECT_EQ(Contents(file), "old");
    }
}

} // namespace
