// Replacing a file in one step, with the new name flushed at once or left to the file system:
// the file under the name is the old one or the new one, whole, and a failure says so.
#include "platform/os/atomic_file.h"
#include "platform/os/file.h"
#include "platform/os/process_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

// The temporary a save is written to comes open: each under a name of its own, readable by its
// owner alone, not handed to programs the game starts; the save written through it keeps that.
TEST(AtomicFile, TemporariesComeOpenUnderFreshNamesForTheirOwnerAlone) {
    TempDir dir;
    plat::File first;
    plat::File second;
    std::string firstName;
    std::string secondName;
    ASSERT_TRUE(plat::MakeTempFile(dir.Path(), ".slot.", first, firstName));
    ASSERT_TRUE(plat::MakeTempFile(dir.Path(), ".slot.", second, secondName));
    EXPECT_NE(firstName, secondName);
    for (const auto& [file, name] : {std::pair{&first, firstName}, {&second, secondName}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(file->IsOpen());
        EXPECT_EQ(file->Write("abc", 3), 3);
        EXPECT_NE(::fcntl(file->Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
        struct stat st;
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(file->Close());
        EXPECT_EQ(Contents(name), "abc");
    }
    plat::File none;
    std::string noName;
    EXPECT_FALSE(plat::MakeTempFile(dir / "missing", ".slot.", none, noName));
    EXPECT_FALSE(none.IsOpen());

    const std::string path = dir / "slot.tq5";
    ASSERT_TRUE(plat::WriteFileAtomically(path, "saved", plat::NameSync::Wait));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

} // namespace
