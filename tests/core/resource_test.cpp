/*
 * Tests named resources, the tables that hold them, the purge that unloads old ones and the split
 * of memory into budgets. A fake resource owns a heap block of known size, so loading and
 * unloading move the memory count the purge is steered by. The global frame counter stamps each
 * use; the tests set it by hand to give resources known ages, and a fixture puts it back. A second
 * fixture fills two tables with loaded blocks and runs the purge on them, directly or through a
 * failed allocation.
 */
#include "engine/core/frame_counter.h"
#include "engine/core/memory.h"
#include "engine/core/resource.h"
#include "engine/core/resource_purge.h"
#include "engine/core/resource_table.h"
#include "tests/support/keep_allocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A resource kind whose data is a heap block of a fixed size.
class FakeResource : public GResource {
public:
    FakeResource(const char* name, std::size_t bytes) : GResource(name), mBytes(bytes) {}
    // Takes over the size but not the block: mData starts out null, so a copy that already counts
    // as loaded has no block until Load() runs on it.
    FakeResource(FakeResource& source, const char* name)
        : GResource(source, name), mBytes(source.mBytes) {}
    // The block is made before the base marks the resource loaded, so an allocation that throws
    // does not leave it marked as loaded without data.
    void Load() override {
        mData = std::make_unique<char[]>(mBytes);
        KeepAllocation(mData.get());
        GResource::Load();
    }
    // The base decides: while locks are held it returns their count and leaves m_Loaded set, and
    // the block stays. Freeing it once the flag is clear is what makes the memory count fall
    // during a purge.
    int Unload() override {
        const int count = GResource::Unload();
        if (!m_Loaded) {
            mData.reset();
        }
        return count;
    }
    const char* GetTypeName() const override { return "model"; }
    std::size_t mBytes;
    std::unique_ptr<char[]> mData;
};

class ResourceTest : public ::testing::Test {
protected:
    // gFrame is shared by the whole program, so a test that changed it without this pair would
    // alter the ages seen by later tests.
    void SetUp() override { mSavedFrame = gFrame; }
    void TearDown() override { gFrame = mSavedFrame; }
    int mSavedFrame = 0;
};

// Of the 40 characters the first 30 stay: 26 letters and 0123. Comparison works on the cut,
// upper-cased text, so the 30-character lower-case name is equal and the 29-character one is not.
TEST(ResourceName, KeepsThirtyUpperCasedCharacters) {
    const char* longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD"; // 40 characters
    GResourceName name(longName);
    EXPECT_STREQ(name.Get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(name.GetLength(), 30);
    EXPECT_TRUE(name == GResourceName("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_FALSE(name == GResourceName("abcdefghijklmnopqrstuvwxyz012"));
    EXPECT_EQ(GResourceName(nullptr).GetLength(), 0);
}

TEST_F(ResourceTest, LockUnlockAndUnload) {
    gFrame = 10;
    FakeResource r("Rock", 64);
    EXPECT_FALSE(r.IsLoaded());
    EXPECT_EQ(r.Unlock(), 0); // unlocked: stays 0
    gFrame = 12;
    EXPECT_EQ(r.Lock(), 1);
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.m_LastUseFrame, 12);
    EXPECT_EQ(r.Lock(), 2);
    EXPECT_EQ(r.Unload(), 2); // locked: kept
    EXPECT_TRUE(r.IsLoaded());
    r.UnlockAll();
    EXPECT_EQ(r.GetLockCount(), 0);
    EXPECT_EQ(r.Unload(), 0);
    EXPECT_FALSE(r.IsLoaded());
    // Loads again without taking a lock, which is why the purge fixture can load its blocks this
    // way and still have them thrown out.
    r.Touch();
    EXPECT_TRUE(r.IsLoaded());

    char text[64];
    r.Describe(text, sizeof text);
    EXPECT_STREQ(text, "model               : ROCK");
}

TEST_F(ResourceTest, PersistedLockCountLoadsWithoutFurtherLocks) {
    FakeResource r("Saved", 16);
    // A positive count loads the resource but is taken as it is: 2 stays 2, and the last use is
    // the given frame 7, not the current one. A negative count becomes 0 and loads nothing.
    r.RestorePersistedState(2, 7);
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.GetLockCount(), 2);
    EXPECT_EQ(r.m_LastUseFrame, 7);
    FakeResource hostile("Hostile", 16);
    hostile.RestorePersistedState(-5, 0);
    EXPECT_EQ(hostile.GetLockCount(), 0);
    EXPECT_FALSE(hostile.IsLoaded());
}

TEST_F(ResourceTest, CopyLoadsTheSourceAndTransfersLocks) {
    FakeResource source("Source", 8);
    GResource* copy = new FakeResource("x", 8);
    // Building from a source loads the source but leaves no lock on it. The null name means the
    // source's name is used, while the serial is a new one.
    FakeResource derived(source, nullptr);
    EXPECT_TRUE(source.IsLoaded());
    EXPECT_EQ(source.GetLockCount(), 0);
    EXPECT_TRUE(derived.IsLoaded());
    EXPECT_STREQ(derived.GetName(), "SOURCE");
    EXPECT_NE(derived.m_Serial, source.m_Serial);

    FakeResource holder("Holder", 8);
    holder.Lock();
    holder.Lock();
    source.Lock();
    source.Lock();
    // The source goes from two locks to none and the copy from none to two; the call returns the
    // copy. No table owns the copy, hence the delete at the end.
    EXPECT_EQ(holder.TransferLocks(&source, copy), copy);
    EXPECT_EQ(source.GetLockCount(), 0);
    EXPECT_EQ(copy->GetLockCount(), 2);
    delete copy;
}

TEST_F(ResourceTest, DeletedSlotIsReusedAndTheOldHandleGoesStale) {
    GOwningResourceTable table(2);
    table.m_AutoDelete = true;
    for (const char* name : {"alpha", "beta", "gamma"}) {
        table.Add(new FakeResource(name, 8));
    }
    GResource* beta = table.FindByName("BETA");
    ASSERT_NE(beta, nullptr);
    // The handle has to be taken before Delete(), since the pointer dangles afterwards while the
    // handle can still be asked about.
    const std::uint32_t oldHandle = table.GetHandle(beta);
    EXPECT_EQ(table.Get(oldHandle), beta);
    table.Delete(beta);
    EXPECT_EQ(table.Get(oldHandle), nullptr);

    // Starts at a value neither lookup reports, so the checks prove that FindByName() wrote it: 1
    // for the hole beta left between alpha and gamma, later -1 when the table is full.
    int slot = -2;
    EXPECT_EQ(table.FindByName("delta", &slot), nullptr);
    EXPECT_EQ(slot, 1);
    table.SetAt(slot, new FakeResource("delta", 8));
    const std::uint32_t newHandle = table.GetHandle(1);
    // The low 16 bits hold the slot index, 1 in both handles. The rest differs, and that is how
    // the table tells the new resource from the deleted one.
    EXPECT_EQ(newHandle & 0xFFFF, oldHandle & 0xFFFF);
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_EQ(table.Get(oldHandle), nullptr); // never the new resource
    EXPECT_EQ(table.Get(newHandle), table.GetAt(1));

    EXPECT_EQ(table.FindByName("omega", &slot), nullptr);
    EXPECT_EQ(slot, -1); // no empty slot
    EXPECT_EQ(table.FindByName(nullptr, &slot), nullptr);
    // Slot 0 still holds alpha, yet handle 0 finds nothing. The next handle has 0x63 in its low
    // half, index 99 in a table of three.
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(0x00010063), nullptr); // index out of range
    EXPECT_EQ(table.GetAt(-1), nullptr);
    EXPECT_EQ(table.GetAt(3), nullptr);
}

TEST_F(ResourceTest, TableGrowsAndMovesEntries) {
    GOwningResourceTable table(3);
    table.m_AutoDelete = true;
    EXPECT_EQ(table.SetAt(5, new FakeResource("far", 8)), 0);
    EXPECT_EQ(table.GetCount(), 6);
    EXPECT_GE(table.GetCapacity(), 8);
    EXPECT_EQ(table.GetAt(2), nullptr);
    GResource* far = table.GetAt(5);
    // Unlike Delete(), which leaves a hole, this closes the gap: far moves from 5 to 4 and the
    // count drops to 5. Remove() then makes it 4 and does not delete the object.
    table.RemoveAt(0);
    EXPECT_EQ(table.IndexOf(far), 4);
    table.Remove(far);
    EXPECT_EQ(table.GetCount(), 4);
    delete far;
    table.Reserve(40);
    EXPECT_EQ(table.GetCapacity(), 40);
}

// The cache under a small budget: the purge is what a failed allocation runs.
class PurgeTest : public ResourceTest {
protected:
    static constexpr std::size_t kBlock = 100000;

    void SetUp() override {
        // Must come first: it saves gFrame before the loop below overwrites it.
        ResourceTest::SetUp();
        sTables = {&mModels, &mScenes};
        mModels.m_AutoDelete = mScenes.m_AutoDelete = true;
        // Loaded at frames 1..5 in this order: m1 s2 m3 s4 m5.
        const char* names[] = {"m1", "s2", "m3", "s4", "m5"};
        for (int i = 0; i < 5; ++i) {
            gFrame = i + 1;
            auto* r = new FakeResource(names[i], kBlock);
            (names[i][0] == 'm' ? mModels : mScenes).Add(r);
            r->Touch();
        }
        // One past the last load, so none of the five counts as used in the current frame.
        gFrame = 6;
    }
    void TearDown() override {
        // The handler reaches the tables through sTables, and they die with the fixture, so it is
        // unhooked first.
        SetMemoryPurgeHandler(nullptr);
        FailNextAllocations(0);
        ResourceTest::TearDown();
    }
    bool Loaded(const char* name) {
        GResource* r = mModels.FindByName(name);
        if (r == nullptr) {
            r = mScenes.FindByName(name);
        }
        return r != nullptr && r->IsLoaded();
    }
    // Static because the handler is a plain function pointer without an object; that is also why
    // the tables are reached through a static member.
    static bool PurgeForTest(std::size_t target) {
        return PurgeResources({sTables[1], sTables[0]}, target, &GetMemoryInUse);
    }

    GOwningResourceTable mModelTable{20};
    GOwningResourceTable mSceneTable{20};
    GResourceTable& mModels = mModelTable;
    GResourceTable& mScenes = mSceneTable;
    static inline std::vector<GResourceTable*> sTables;
};

TEST_F(PurgeTest, OldestUnlockedGoFirstAndLockedOrCurrentAreSpared) {
    mModels.FindByName("m1")->Lock(); // locked at frame 6: spared and used this frame
    gFrame = 7;
    mModels.FindByName("m5")->Touch(); // used this frame
    const std::size_t inUse = GetMemoryInUse();
    // The target lies 150,000 bytes down. One block of 100,000 is not enough, the second passes
    // it.
    EXPECT_TRUE(PurgeResources({&mScenes, &mModels}, inUse - kBlock - kBlock / 2, &GetMemoryInUse));
    // Two blocks had to go: s2 (frame 2) and m3 (frame 3).
    EXPECT_TRUE(Loaded("m1"));
    EXPECT_FALSE(Loaded("s2"));
    EXPECT_FALSE(Loaded("m3"));
    EXPECT_TRUE(Loaded("s4"));
    EXPECT_TRUE(Loaded("m5"));

    // Asking for everything leaves the locked one and the one used this frame.
    EXPECT_TRUE(PurgeResources({&mScenes, &mModels}, 0, &GetMemoryInUse));
    EXPECT_TRUE(Loaded("m1"));
    EXPECT_FALSE(Loaded("s4"));
    EXPECT_TRUE(Loaded("m5"));
    // Here the result tells whether something was freed, not whether the target was met: the call
    // before freed s4, this one finds nothing it may take.
    EXPECT_FALSE(PurgeResources({&mScenes, &mModels}, 0, &GetMemoryInUse));
}

TEST_F(PurgeTest, EqualAgesGoInTableOrder) {
    gFrame = 8;
    for (GResourceTable* t : {&mModels, &mScenes}) {
        for (int i = 0; i < t->GetCount(); ++i) {
            t->GetAt(i)->m_LastUseFrame = 4;
        }
    }
    // All five were last used at frame 4, so the first entry of the first table listed goes;
    // swapping the tables changes the victim.
    EXPECT_EQ(FindPurgeVictim({&mScenes, &mModels}), mScenes.FindByName("s2"));
    EXPECT_EQ(FindPurgeVictim({&mModels, &mScenes}), mModels.FindByName("m1"));
}

TEST_F(PurgeTest, FreedSlotIsReusedByTheNextLoadByName) {
    GResource* m3 = mModels.FindByName("m3");
    const std::uint32_t old = mModels.GetHandle(m3);
    mModels.Delete(m3);
    int slot = -1;
    ASSERT_EQ(mModels.FindByName("m7", &slot), nullptr);
    mModels.SetAt(slot, new FakeResource("m7", kBlock));
    EXPECT_EQ(mModels.IndexOf(mModels.FindByName("M7")), static_cast<int>(old & 0xFFFF));
    EXPECT_EQ(mModels.Get(old), nullptr);
}

TEST_F(PurgeTest, FailedAllocationPurgesTheCacheAndSucceeds) {
    SetMemoryPurgeHandler(&PurgeForTest);
    // One failure is enough: the purge runs and the second attempt succeeds. The five blocks hold
    // 500,000 bytes, less than the amount asked for, so all are taken.
    FailNextAllocations(1);
    auto block = std::make_unique<char[]>(5000);
    EXPECT_NE(block.get(), nullptr);
    // The failure asked for 1,000,000 bytes less than in use: every block but the
    // ones used this frame had to go, oldest first.
    EXPECT_FALSE(Loaded("m1"));
    EXPECT_FALSE(Loaded("s4"));
}

TEST_F(PurgeTest, UnloadUsedBetweenFrames) {
    mScenes.FindByName("s4")->Lock();
    // s2 and m3 fall within frames 2 to 4 and make the result 2. s4 was loaded at frame 4 but is
    // locked; m1 and m5 lie outside.
    EXPECT_EQ(UnloadResourcesUsedBetween({&mModels, &mScenes}, 2, 4), 2);
    EXPECT_TRUE(Loaded("m1"));
    EXPECT_FALSE(Loaded("s2"));
    EXPECT_FALSE(Loaded("m3"));
    EXPECT_TRUE(Loaded("s4"));
    EXPECT_TRUE(Loaded("m5"));
}

TEST(MemoryBudget, SharesFollowTheRules) {
    constexpr std::int64_t kMiB = 1048576;
    struct Case {
        std::int64_t max;
        int surface, cache;
        bool software;
        GMemoryBudget expected;
    };
    // The three expected parts add up to the total really shared out: 200 MiB where 300 were
    // offered, 16 MiB where 1 byte was. In the second row the heap takes the two bytes left by the
    // division by three.
    const Case cases[] = {
        {300 * kMiB, 50, 33, true, {35651584, 104857600, 69206016}},
        {20 * kMiB, 60, 40, true, {6990508, 6990506, 6990506}},
        {20 * kMiB, 60, 40, false, {10485760, 10485760, 0}},
        {1, 10, 10, true, {13421772, 1677722, 1677722}},
        {100 * kMiB, 150, 150, false, {52428800, 52428800, 0}}, // no wrap-around
        {100 * kMiB, 0, 0, false, {104857600, 0, 0}},
    };
    for (const Case& c : cases) {
        const GMemoryBudget b = ComputeMemoryBudget(c.max, c.surface, c.cache, c.software);
        EXPECT_EQ(b.mHeap, c.expected.mHeap) << c.max << " " << c.surface;
        EXPECT_EQ(b.mSurfaces, c.expected.mSurfaces) << c.max << " " << c.surface;
        EXPECT_EQ(b.mCache, c.expected.mCache) << c.max << " " << c.surface;
    }
}

} // namespace

namespace {

// The frame counter and the ages taken from it wrap instead of overflowing: a save may hold
// any counter and last-use frame.
TEST_F(ResourceTest, FrameCounterAndAgesWrapWithoutOverflow) {
    gFrame = 0x7FFFFFFF;
    AdvanceFrameCounter();
    EXPECT_EQ(gPrevFrame, 0x7FFFFFFF);
    EXPECT_EQ(gFrame, static_cast<int>(0x80000000u));
    FakeResource resource("aged", 16);
    resource.RestorePersistedState(0, 0x7FFFFFF0);
    // 0x80000000 less 0x7FFFFFF0 is 0x10, so the age is 16 although the counter has turned
    // negative.
    EXPECT_EQ(resource.GetAge(), 16);
    gFrame = 5;
    resource.RestorePersistedState(0, static_cast<int>(0x80000000u));
    EXPECT_EQ(resource.GetAge(), static_cast<int>(0x80000005u));
}

} // namespace
