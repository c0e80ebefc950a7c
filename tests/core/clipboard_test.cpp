/*
 * Checks the global memory wrapper and the clipboard wrapper against the platform layer. One test
 * takes a block through allocation, locking, release to the caller and attachment to a second
 * wrapper. The others read text back from the clipboard, put there by the wrapper itself or as a
 * raw block by platform calls. The clipboard is a single shared resource, so a second opener
 * succeeds only after the first has closed.
 */
#include "engine/core/clipboard.h"
#include "engine/core/global_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(GlobalMemTest, OwnershipAndLocks) {
    GGlobalMem mem;
    ASSERT_TRUE(mem.Alloc(plat::GMEM_FIXED, 16));
    EXPECT_TRUE(mem.m_IsFixed);
    EXPECT_TRUE(mem.m_Owns);
    void* p = mem.Lock();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mem.Flags(), 1u);
    mem.Unlock();
    EXPECT_EQ(mem.Flags(), 0u);
    // Detach leaves `mem` with a null handle, so the block now depends on the caller, who passes
    // it to `other` to be freed.
    plat::HGLOBAL handle = mem.Detach();
    EXPECT_EQ(mem.m_Handle, nullptr);
    GGlobalMem other;
    other.Attach(handle, false, true);
    EXPECT_EQ(other.Size(), 16u);
    other.Free();
    EXPECT_EQ(other.m_Handle, nullptr);
    EXPECT_FALSE(other.m_Owns);
    ASSERT_TRUE(mem.Alloc(plat::GMEM_MOVEABLE, 4));
    EXPECT_FALSE(mem.m_IsFixed);
}

TEST(ClipboardTest, RoundTripAndBounds) {
    GClipboard clip;
    EXPECT_FALSE(clip.SetText("closed")) << "the caller opens the clipboard first";
    ASSERT_TRUE(clip.Open());
    GClipboard second;
    EXPECT_FALSE(second.Open()) << "one opener at a time";
    ASSERT_TRUE(clip.SetText("hello"));
    EXPECT_EQ(clip.GetText(), "hello");
    // Only `length` characters are taken, even when the text goes on.
    ASSERT_TRUE(clip.SetText("abcdef", 3));
    EXPECT_EQ(clip.GetText(), "abc");
    ASSERT_TRUE(clip.AppendText("XY"));
    EXPECT_EQ(clip.GetText(), "abcXY");
    // Windows-1252 survives the trip through the system's UTF-8.
    ASSERT_TRUE(clip.SetText("caf\xE9 \x80"));
    EXPECT_EQ(clip.GetText(), "caf\xE9 \x80");
    ASSERT_TRUE(clip.SetText(nullptr));
    EXPECT_EQ(clip.GetText(), "");
    clip.Close();
    EXPECT_TRUE(second.Open());
    second.Close();
}

// The block's four bytes are all text, with no room for a terminator, so the reader has to stop at
// the block's size instead of searching for a NUL.
TEST(ClipboardTest, ABlockWithoutNulIsReadToItsEnd) {
    ASSERT_TRUE(plat::OpenClipboard(nullptr));
    plat::HGLOBAL block = plat::GlobalAlloc(plat::GMEM_MOVEABLE, 4);
    std::memcpy(plat::GlobalLock(block), "wxyz", 4);
    plat::GlobalUnlock(block);
    ASSERT_TRUE(plat::SetClipboardTextData(block));
    plat::CloseClipboard();
    GClipboard clip;
    ASSERT_TRUE(clip.Open());
    EXPECT_EQ(clip.GetText(), "wxyz");
}

} // namespace
