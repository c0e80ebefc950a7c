#include "engine/core/page_pool.h"
#include "engine/core/scratch_buffer.h"
#include "engine/core/small_object_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

std::uintptr_t Addr(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(PagePool, PagesAreAlignedAndHighestComesFirst) {
    GPagePool pool(2048, 32);
    void* first = pool.GetPage();
    void* second = pool.GetPage();
    EXPECT_EQ(Addr(first) % 2048, 0u);
    EXPECT_EQ(Addr(second) % 2048, 0u);
    EXPECT_EQ(Addr(first), Addr(second) + 2048);
    pool.FreePage(second);
    EXPECT_EQ(pool.GetPage(), second);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(PagePool, ChunkYieldsItsPagesBeforeANewOneIsTaken) {
    GPagePool pool(1024, 4);
    std::set<void*> pages;
    while (pool.GetChunkCount() < 2) {
        pages.insert(pool.GetPage());
    }
    // 4 pages when the chunk happened to be aligned, 3 otherwise, plus the first page
    // of the second chunk.
    EXPECT_TRUE(pages.size() == 4 || pages.size() == 5) << pages.size();
}

TEST(SmallObjectAllocator, PageHoldsWhatItsHeaderLeavesRoomFor) {
    GPagePool pool(2048, 32);
    GSmallObjectAllocator alloc(16, &pool);
    const std::size_t perPage = (2048 - alloc.GetFirstObjectOffset() - 32) / 32 + 1;
    std::vector<void*> objects;
    for (std::size_t i = 0; i < perPage; ++i) {
        objects.push_back(alloc.Alloc(32));
    }
    const std::uintptr_t page = Addr(objects[0]) & ~std::uintptr_t{2047};
    for (void* p : objects) {
        EXPECT_EQ(Addr(p) & ~std::uintptr_t{2047}, page);
        EXPECT_EQ(Addr(p) % 16, 0u);
    }
    void* next = alloc.Alloc(32);
    EXPECT_NE(Addr(next) & ~std::uintptr_t{2047}, page);

    // Freeing every object of the first page returns it to the pool; the next page the
    // pool hands out is that one.
    alloc.Free(next);
    for (void* p : objects) {
        alloc.Free(p);
    }
    EXPECT_EQ(Addr(pool.GetPage()), page);
}

TEST(SmallObjectAllocator, FreedObjectIsReusedAndFullPageReturnsToList) {
    GPagePool pool(2048, 32);
    GSmallObjectAllocator alloc(16, &pool);
    const std::size_t perPage = (2048 - alloc.GetFirstObjectOffset() - 48) / 48 + 1;
    std::vector<void*> objects;
    for (std::size_t i = 0; i < perPage; ++i) {
        objects.push_back(alloc.Alloc(40)); // rounded up to 48
    }
    // The page is full; freeing one object puts it back on its list, and the next
    // request reuses that very slot.
    alloc.Free(objects[5]);
    EXPECT_EQ(alloc.Alloc(48), objects[5]);
    for (void* p : objects) {
        alloc.Free(p);
    }
}

TEST(SmallObjectAllocator, LargeRequestGetsItsOwnBlock) {
    GPagePool pool(2048, 32);
    GSmallObjectAllocator alloc(16, &pool);
    void* big = alloc.Alloc(alloc.GetMaxSmall());
    void* huge = alloc.Alloc(100000);
    EXPECT_EQ(Addr(big) % 16, 0u);
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    static_cast<char*>(huge)[99999] = 1; // the whole block is usable
    alloc.Free(big);
    alloc.Free(huge);
    alloc.Free(nullptr);
}

TEST(SmallObjectAllocator, PointerAlignmentIsTheLeast) {
    GSmallObjectAllocator alloc(4);
    EXPECT_GE(alloc.GetAlign(), static_cast<int>(alignof(void*)));
    void* p = alloc.Alloc(1);
    EXPECT_EQ(Addr(p) % alignof(void*), 0u);
    alloc.Free(p);
}

TEST(ScratchBuffer, GrowsByBlocksAndFitsLargeRequestsExactly) {
    GScratchBuffer buffer(1000);
    char* a = buffer.Alloc(600);
    char* b = buffer.Alloc(600);
    EXPECT_EQ(buffer.GetBlockCount(), 2u);
    EXPECT_NE(a + 600, b);
    char* c = buffer.Alloc(5000);
    EXPECT_EQ(buffer.GetBlockCount(), 3u);
    EXPECT_EQ(buffer.GetRemaining(), 0u);
    c[4999] = 'x';
    char* d = buffer.Alloc(10);
    EXPECT_EQ(buffer.GetBlockCount(), 4u);
    char* e = buffer.Alloc(10);
    EXPECT_EQ(d + 10, e); // no alignment padding
    buffer.Reset();
    EXPECT_EQ(buffer.GetBlockCount(), 0u);
}

} // namespace
