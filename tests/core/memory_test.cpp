/*
 * Checks the memory layer behind operator new and AllocateZeroed: byte counting, alignment, and
 * what happens when an allocation fails. FailNextAllocations forces failures, which lead to the
 * purge handler and a retry, or to the out-of-memory handler. The fixture installs test versions
 * of both handlers, and these report through file-level globals that each test then inspects. A
 * purge needed on another thread is only requested there and runs once the main thread services
 * it.
 */
#include "engine/core/memory.h"
#include "tests/support/keep_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// Its own type lets a test tell an exception thrown by the test handler from an ordinary
// std::bad_alloc, while callers that catch bad_alloc still see it.
struct TestOutOfMemory : std::bad_alloc {};

// The handlers are plain functions without a context argument, so results and settings pass
// through globals.
int gPurgeCalls = 0;
std::size_t gPurgeTarget = 0;
bool gPurgeAnswer = true;
int gOutOfMemoryCalls = 0;
bool gPurgeAllocates = false;
int gNestedFailures = 0;

bool TestPurge(std::size_t target) {
    // Counted before the nested allocation, so a purge entered again from inside would show up as
    // a second call.
    ++gPurgeCalls;
    gPurgeTarget = target;
    if (gPurgeAllocates) {
        try {
            auto p = std::make_unique<char[]>(64);
            // Reached only if the nested request succeeds. A failure is caught here, so it doesn't
            // escape through the purge and the outer request can still be retried.
            KeepAllocation(p.get());
        } catch (const TestOutOfMemory&) {
            ++gNestedFailures;
        }
    }
    return gPurgeAnswer;
}

void TestOutOfMemoryHandler() {
    ++gOutOfMemoryCalls;
    // Throwing is how control leaves the failed operator new; a test can then catch the failure
    // and go on.
    throw TestOutOfMemory();
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPurgeCalls = gOutOfMemoryCalls = gNestedFailures = 0;
        gPurgeAnswer = true;
        gPurgeAllocates = false;
        SetMemoryPurgeHandler(&TestPurge);
        SetOutOfMemoryHandler(&TestOutOfMemoryHandler);
    }
    void TearDown() override {
        // Clears forced failures a test left unused; otherwise the next unrelated allocation,
        // perhaps one of the test framework's own, would fail.
        FailNextAllocations(0);
        SetMemoryPurgeHandler(nullptr);
        SetOutOfMemoryHandler(nullptr);
    }
};

TEST_F(MemoryTest, BytesInUseFollowRequestedSizes) {
    const std::size_t before = GetMemoryInUse();
    // C++ lets a compiler drop a new/delete pair whose memory goes unused, which would leave the
    // counter unmoved. The expected rise is exactly the 1000 bytes asked for, without overhead.
    auto* block = KeepAllocation(new char[1000]);
    EXPECT_EQ(GetMemoryInUse(), before + 1000);
    delete[] block;
    EXPECT_EQ(GetMemoryInUse(), before);
}

TEST_F(MemoryTest, BlocksKeepSixteenByteAlignmentAndOverAlignedRequestsWork) {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int n = 1; n < 100; n += 7) {
        // Sizes run 1, 8, 15 up to 99, mostly not multiples of 16. The blocks stay alive together,
        // so every check sees a different address.
        blocks.push_back(std::make_unique<char[]>(n));
        KeepAllocation(blocks.back().get());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().get()) % 16, 0u);
    }
    struct alignas(128) Wide {
        char mBytes[200];
    };
    const std::size_t before = GetMemoryInUse();
    auto wide = std::make_unique<Wide>();
    KeepAllocation(wide.get());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 128, 0u);
    // sizeof(Wide) is 256, not 200, because a size is rounded up to a multiple of the alignment.
    // The count must include that, and the aligned delete must take the same amount off again.
    EXPECT_EQ(GetMemoryInUse(), before + sizeof(Wide));
    wide.reset();
    EXPECT_EQ(GetMemoryInUse(), before);
}

TEST_F(MemoryTest, FailedAllocationPurgesAndRetries) {
    // One forced failure: the first try fails, the purge answers true, and the retry succeeds
    // without the out-of-memory handler.
    FailNextAllocations(1);
    auto block = std::make_unique<char[]>(256);
    EXPECT_NE(KeepAllocation(block.get()), nullptr);
    EXPECT_EQ(gPurgeCalls, 1);
    EXPECT_EQ(gOutOfMemoryCalls, 0);
    const std::size_t inUse = GetMemoryInUse();
    EXPECT_LE(gPurgeTarget, inUse);
}

TEST_F(MemoryTest, NothingToPurgeEndsInOutOfMemory) {
    gPurgeAnswer = false;
    FailNextAllocations(1);
    EXPECT_THROW(KeepAllocation(std::make_unique<char[]>(256).get()), TestOutOfMemory);
    EXPECT_EQ(gPurgeCalls, 1);
    EXPECT_EQ(gOutOfMemoryCalls, 1);
    // The nothrow form answers null instead.
    FailNextAllocations(1);
    EXPECT_EQ(KeepAllocation(new (std::nothrow) char[16]), nullptr);
    // Still 1 from the throwing request above: the nothrow form doesn't reach the handler.
    EXPECT_EQ(gOutOfMemoryCalls, 1);
}

TEST_F(MemoryTest, AllocationFailingInsideThePurgeDoesNotPurgeAgain) {
    gPurgeAllocates = true;
    // The request for 32 bytes uses the first failure and enters the purge, whose own 64 byte
    // request uses the second. That one goes straight to the out-of-memory handler, TestPurge
    // catches the exception and answers true, and the outer retry succeeds.
    FailNextAllocations(2);
    auto block = std::make_unique<char[]>(32); // first failure purges; second is nested
    KeepAllocation(block.get());
    EXPECT_EQ(gPurgeCalls, 1);
    EXPECT_EQ(gNestedFailures, 1);
    EXPECT_EQ(gOutOfMemoryCalls, 1);
}

TEST_F(MemoryTest, ImpossibleSizeGoesToOutOfMemory) {
    gPurgeAnswer = false;
    // Adding 5 or more bytes to this size wraps round to a tiny number, so any overhead must be
    // checked before it is added. Freeing memory can't help such a request, hence no purge.
    // volatile hides the constant from the compiler.
    volatile std::size_t huge = SIZE_MAX - 4;
    EXPECT_THROW((void)::operator new(huge), TestOutOfMemory);
    EXPECT_EQ(gPurgeCalls, 0);
}

TEST_F(MemoryTest, PurgeRequestedOnAnotherThreadRunsOnTheMainThread) {
    ASSERT_TRUE(IsMainThread());
    bool threw = false;
    std::thread worker([&] {
        // Set inside the worker, because creating a std::thread may allocate and could use up the
        // failure first.
        FailNextAllocations(1);
        try {
            auto p = std::make_unique<char[]>(100);
            KeepAllocation(p.get());
        } catch (const TestOutOfMemory&) {
            // The exception has to be caught on this thread; one that leaves a thread function
            // ends the program.
            threw = true;
        }
    });
    worker.join();
    EXPECT_TRUE(threw);
    EXPECT_EQ(gPurgeCalls, 0); // not on the worker
    EXPECT_TRUE(IsPurgeRequested());
    // Servicing runs the purge and clears the request, so the second call below finds nothing
    // pending and returns false.
    EXPECT_TRUE(ServiceDeferredPurge());
    EXPECT_EQ(gPurgeCalls, 1);
    EXPECT_FALSE(IsPurgeRequested());
    EXPECT_FALSE(ServiceDeferredPurge());
}

} // namespace

TEST_F(MemoryTest, ZeroedBlocksAreZeroCountedAndPurgeOnFailureLikeOtherBlocks) {
    // Freed bytes written over first: a reused block must come back zero all the same.
    for (std::size_t size : {std::size_t{100}, std::size_t{300000}, std::size_t{5} << 20}) {
        // Placed before the baseline is read, so that memory the trace may hold doesn't enter the
        // comparison.
        SCOPED_TRACE(size);
        auto* dirty = static_cast<unsigned char*>(::operator new(size));
        std::fill(dirty, dirty + size, 0xAB);
        ::operator delete(dirty);
        const std::size_t before = GetMemoryInUse();
        auto* block = static_cast<unsigned char*>(AllocateZeroed(size));
        // Counted by the size asked for, as with operator new.
        EXPECT_EQ(GetMemoryInUse(), before + size);
        EXPECT_EQ(std::count(block, block + size, 0), static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        ::operator delete(block);
        EXPECT_EQ(GetMemoryInUse(), before);
    }
    FailNextAllocations(1);
    // The block from the retry must be zeroed as well, not only one from a first try.
    auto* retried = static_cast<unsigned char*>(AllocateZeroed(4096));
    EXPECT_EQ(gPurgeCalls, 1);
    EXPECT_EQ(std::count(retried, retried + 4096, 0), 4096);
    ::operator delete(retried);
    gPurgeAnswer = false;
    FailNextAllocations(1);
    EXPECT_THROW(AllocateZeroed(4096), TestOutOfMemory);
    EXPECT_EQ(gOutOfMemoryCalls, 1);
}
