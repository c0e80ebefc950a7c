/*
 * Checks a file manager that passes each request on to a list of child managers, asked in order.
 * The fixture sets up two children with their own directories, where shared.txt exists in both
 * with different text and only.txt in the second alone, so the text read shows which child
 * answered. Files and regions are reached through the composite's own handles, with 0 meaning
 * none. The tests follow those handles through closing, reuse of their entries, a child inserted
 * in front and a second thread, and a last one checks how the manager classes are registered.
 */
#include "engine/core/runtime_class.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/simple_file_mgr.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// A simple manager that looks names up below its own root, so two children can answer the
// same name differently.
class RootedMgr : public GSimpleFileMgr {
public:
    // The root is taken by value and moved into the member, so the manager owns its copy.
    explicit RootedMgr(std::string root) : mRoot(std::move(root)) {}
    // Only opening and finding put the root in front; the rest is inherited and works on handles
    // and not on names.
    void Open(uint32_t& file, const char* name, int32_t mode) override {
        GSimpleFileMgr::Open(file, (mRoot + "/" + name).c_str(), mode);
    }
    bool FindFile(const char* name, char* path, int32_t length) override {
        return GSimpleFileMgr::FindFile((mRoot + "/" + name).c_str(), path, length);
    }

private:
    std::string mRoot;
};

class FileMgrTest : public ::testing::Test {
protected:
    FileMgrTest() {
        dir.Write("one/shared.txt", "first\nline two\n");
        dir.Write("two/shared.txt", "second");
        dir.Write("two/only.txt", "only in two");
        // The order of these two calls is the search order, which the tests rely on.
        composite.AppendFileMgr(&one);
        composite.AppendFileMgr(&two);
    }
    // The handle starts at 0, so a name that no child can open comes back as 0.
    uint32_t OpenFile(const char* name) {
        uint32_t file = 0;
        composite.Open(file, name, GFileMgr::kModeRead);
        return file;
    }
    std::string ReadAll(uint32_t file) {
        std::string text(static_cast<size_t>(composite.GetSize(file)), '\0');
        // Rewinding first makes the result independent of how far the file has been read already.
        composite.Rewind(file);
        composite.Read(file, text.data(), 1, static_cast<int32_t>(text.size()));
        return text;
    }

    // Members are built in the order they stand here: dir must come before the two managers, whose
    // roots are made from it. Being last, composite is destroyed before the children it points to.
    TempDir dir;
    RootedMgr one{dir / "one"};
    RootedMgr two{dir / "two"};
    FileMgr composite;
};

TEST_F(FileMgrTest, TheEarlierChildWins) {
    // The name is found although the file on disk is written in lower case.
    uint32_t file = OpenFile("SHARED.txt");
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(file), "first\nline two\n");
    char path[512];
    ASSERT_TRUE(composite.FindFile("shared.txt", path, sizeof path));
    EXPECT_EQ(std::string(path), dir / "one/shared.txt");
    EXPECT_TRUE(composite.Exists("only.txt"));
    EXPECT_TRUE(composite.IsAvailable("shared.txt"));
    EXPECT_FALSE(composite.Exists("none.txt"));
    EXPECT_EQ(ReadAll(OpenFile("only.txt")), "only in two");
}

TEST_F(FileMgrTest, ForwardsReadsSeeksLinesAndRegions) {
    uint32_t file = OpenFile("shared.txt");
    char line[32];
    // The line end is kept and counted: five letters and the newline make 6.
    EXPECT_EQ(composite.ReadLine(file, line, sizeof line), 6);
    EXPECT_STREQ(line, "first\n");
    EXPECT_EQ(composite.Tell(file), 6);
    // Origin 1 moves from the current position, so 6 + 5 lands on offset 11, the start of "two".
    EXPECT_EQ(composite.Seek(file, 5, 1), 0);
    // Read adds no closing null; the zeroed fourth byte ends the string.
    char word[4] = {};
    EXPECT_EQ(composite.Read(file, word, 1, 3), 3);
    EXPECT_STREQ(word, "two");
    // The file has 15 bytes, so a seek to 100 is refused and does not extend it.
    EXPECT_EQ(composite.Seek(file, 100, 0), -1);

    uint32_t region = 0;
    // Takes 8 bytes from offset 6, which is the second line without its newline.
    composite.MapRegion(region, file, 6, 8);
    ASSERT_NE(region, 0u);
    int32_t length = 0;
    auto* data = static_cast<const char*>(composite.GetRegionData(region, &length));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "line two");
    EXPECT_EQ(composite.GetRegionSize(region), 8);
    // Locking and unlocking return the lock count after the call.
    EXPECT_EQ(composite.LockRegion(region), 1);
    EXPECT_EQ(composite.UnlockRegion(region), 0);
    EXPECT_EQ(composite.TouchRegion(region, 0, -1), 0);

    // The region is the child's mapping itself, not a copy.
    uint32_t whole = 0;
    // A length of -1 maps up to the end of the file.
    composite.MapRegion(whole, file, 0, -1);
    EXPECT_EQ(static_cast<const char*>(composite.GetRegionData(whole, nullptr)) + 6, data);

    EXPECT_EQ(composite.CloseRegion(region), 0);
    // A closed region's handle is refused from here on: the calls that return numbers answer -1
    // and the data pointer is null.
    EXPECT_EQ(composite.CloseRegion(region), -1);
    EXPECT_EQ(composite.LockRegion(region), -1);
    EXPECT_EQ(composite.GetRegionLockCount(region), -1);
    EXPECT_EQ(composite.GetRegionData(region, nullptr), nullptr);
    // The file may be closed while the region "whole" is still open on it.
    EXPECT_EQ(composite.Close(file), 0);
    EXPECT_EQ(composite.Close(file), -1);
}

TEST_F(FileMgrTest, MissesLeaveTheTablesAndReusedEntriesRejectOldHandles) {
    EXPECT_EQ(OpenFile("missing.txt"), 0u);
    uint32_t a = OpenFile("shared.txt");
    // The low 16 bits of a handle are the entry's number, counted from 1.
    EXPECT_EQ(a & 0xFFFF, 1u); // the miss took no entry
    uint32_t b = OpenFile("only.txt");
    ASSERT_EQ(composite.Close(a), 0);
    uint32_t c = OpenFile("only.txt");
    EXPECT_EQ(c & 0xFFFF, a & 0xFFFF); // the entry is reused...
    char buffer[4];
    // Read reports a bad handle as 0 items, while Tell and Close answer -1. As a and c share their
    // low 16 bits, it is the upper bits that tell them apart.
    EXPECT_EQ(composite.Read(a, buffer, 1, 4), 0); // ...but the old handle fails
    EXPECT_EQ(composite.Tell(a), -1);
    EXPECT_EQ(composite.Close(a), -1);
    EXPECT_EQ(ReadAll(c), "only in two");
    EXPECT_EQ(ReadAll(b), "only in two");
    EXPECT_EQ(composite.Read(0, buffer, 1, 4), 0);
}

TEST_F(FileMgrTest, InsertingAChildInFrontKeepsOpenHandles) {
    // This handle belongs to the second child, which becomes the third once another is put in
    // front; the handle has to follow its child and not the old position.
    uint32_t fromTwo = OpenFile("only.txt");
    uint32_t fromOne = OpenFile("shared.txt");
    uint32_t region = 0;
    composite.MapRegion(region, fromTwo, 0, 4);

    dir.Write("zero/shared.txt", "zero");
    RootedMgr zero(dir / "zero");
    ASSERT_TRUE(composite.AddFileMgr(0, &zero));
    // With three children 5 is no valid position; the call is refused and the count stays at 3.
    EXPECT_FALSE(composite.AddFileMgr(5, &zero));
    EXPECT_EQ(composite.GetFileMgrCount(), 3);

    EXPECT_EQ(ReadAll(fromTwo), "only in two");
    EXPECT_EQ(ReadAll(fromOne), "first\nline two\n");
    EXPECT_EQ(std::string(static_cast<const char*>(composite.GetRegionData(region, nullptr)), 4),
              "only");
    // Only files opened from now on see the new front child.
    EXPECT_EQ(ReadAll(OpenFile("shared.txt")), "zero");
    EXPECT_EQ(composite.Close(fromTwo), 0);
    EXPECT_EQ(composite.Close(fromOne), 0);
}

TEST_F(FileMgrTest, StreamsWhileAnotherThreadOpensAndCloses) {
    std::string big(256 * 1024, 'q');
    dir.Write("one/big.bin", big);
    uint32_t file = OpenFile("big.bin");
    // Asserted before the thread starts, because leaving the test with an unjoined std::thread
    // would end the program.
    ASSERT_NE(file, 0u);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            // Twenty handles at once make the table take on and give up entries while the main
            // thread is reading.
            uint32_t handles[20];
            for (uint32_t& h : handles)
                h = OpenFile("only.txt");
            for (uint32_t h : handles)
                composite.Close(h);
        }
    });
    int32_t total = 0;
    char chunk[1024];
    // With an item size of 1 the result is a byte count, and 0 at the end of the file stops the
    // loop.
    for (int32_t n; (n = composite.Read(file, chunk, 1, sizeof chunk)) > 0;)
        total += n;
    stop = true;
    churn.join();
    EXPECT_EQ(total, static_cast<int32_t>(big.size()));
}

TEST(FileMgrClasses, AreRegisteredWithTheirBases) {
    GSimpleFileMgr simple;
    FileMgr composite;
    // Classes are looked up by name regardless of case.
    EXPECT_EQ(simple.GetRuntimeClass(), GRuntimeClass::FindClassByName("gsimplefilemgr"));
    EXPECT_TRUE(simple.GetRuntimeClass()->IsKindOf(&GFileMgr::sRuntimeClass));
    EXPECT_EQ(composite.GetRuntimeClass()->m_Order, 500);
    EXPECT_EQ(GFileMgr::sRuntimeClass.m_Order, 10);
    ASSERT_NE(simple.GetInstanceRecord(), nullptr);
    EXPECT_EQ(simple.GetInstanceRecord()->mClass, &GSimpleFileMgr::sRuntimeClass);
    EXPECT_TRUE(composite.GetRuntimeClass()->IsKindOf(&GFileMgr::sRuntimeClass));
    EXPECT_EQ(composite.GetRuntimeClass(), GRuntimeClass::FindClassByName("FILEMGR"));
    // The factory makes an empty manager for loading, registered as its class's instance and
    // holding no file.
    void* made = GSimpleFileMgr::sRuntimeClass.m_Factory();
    ASSERT_NE(made, nullptr);
    // The factory returns a plain void pointer, so the caller has to know the class to cast to,
    // and it must delete the object itself.
    auto* loaded = static_cast<GSimpleFileMgr*>(made);
    EXPECT_EQ(loaded->GetRuntimeClass(), &GSimpleFileMgr::sRuntimeClass);
    ASSERT_NE(loaded->GetInstanceRecord(), nullptr);
    EXPECT_EQ(loaded->GetInstanceRecord()->mClass, &GSimpleFileMgr::sRuntimeClass);
    EXPECT_EQ(loaded->GetSize(1), -1);
    EXPECT_EQ(loaded->Close(1), -1);
    delete loaded;
}

} // namespace
