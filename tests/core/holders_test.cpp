/*
 * Checks the pointer containers and the two owning holders, mostly by comparing contents, counts
 * and capacity after a series of calls. The deferred list gets the most attention: during a walk
 * it blanks removed slots at once, holds additions back, and settles both when the outermost walk
 * ends. The other tests cover growth steps, node blocks and how often a held object is deleted.
 */
#include "engine/core/deferred_ptr_list.h"
#include "engine/core/owned_holder.h"
#include "engine/core/ptr_array.h"
#include "engine/core/ptr_list.h"
#include "engine/core/ref_holder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int gItems[16];
// Gives distinct addresses to tell elements apart; the ints behind them are not used.
void* P(int i) {
    return &gItems[i];
}

// Copies the slots as they are, so an element removed during a walk shows up as null.
std::vector<void*> Contents(const DeferredPtrList& list) {
    std::vector<void*> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        out.push_back(list.GetAt(i));
    }
    return out;
}

TEST(DeferredPtrList, ImmediateInsertions) {
    DeferredPtrList list(2);
    list.InsertAfter(P(9), P(1)); // empty list: at the back
    list.AddBack(P(3));
    list.AddFront(P(0));
    list.InsertAfter(P(1), P(2));
    list.InsertBefore(P(0), P(5)); // reference at 0: front
    list.InsertAfter(P(9), P(6));  // absent reference: front
    list.InsertBefore(P(9), P(7)); // absent reference: back
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(6), P(5), P(0), P(1), P(2), P(3), P(7)}));
    EXPECT_EQ(list.IndexOf(P(2)), 4);
    EXPECT_EQ(list.IndexOf(P(8)), -1);
    list.RemoveNow(P(8)); // absent: ignored
    for (int i : {6, 5, 0, 1, 2, 3, 7}) {
        // Taken out in list order, front first, until nothing is left.
        list.RemoveNow(P(i));
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0); // the last removal frees the array
}

TEST(DeferredPtrList, WalkWithRemovalsAndAdditionsEndsInOperationOrder) {
    DeferredPtrList list;
    for (int i = 0; i < 4; ++i) {
        list.AddBack(P(i));
    }
    std::vector<void*> visited;
    // After the walk the blanked slots close up to P0, P2. The additions then run in the order
    // they were asked for: P10 at the back, P11 at the front, P12 after P0, and P13 at the back,
    // since P3 is no longer there to insert before.
    list.ForEach([&](void* element) {
        visited.push_back(element);
        if (element == P(1)) {
            list.Remove(P(1));         // the element being visited
            list.Remove(P(3));         // one not yet reached: skipped
            list.LockedAddBack(P(10)); // pending, in this order
            list.LockedAddFront(P(11));
            list.LockedInsertAfter(P(0), P(12));
            list.LockedInsertBefore(P(3), P(13)); // reference gone by replay: back
        }
    });
    EXPECT_EQ(visited, (std::vector<void*>{P(0), P(1), P(2)}));
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(11), P(0), P(12), P(2), P(10), P(13)}));
    EXPECT_FALSE(list.IsLocked());
    EXPECT_EQ(list.GetPendingCount(), 0);
}

TEST(DeferredPtrList, AddThenRemoveInOneWalkLeavesTheListAsItWas) {
    DeferredPtrList list;
    list.AddBack(P(0));
    list.AddBack(P(1));
    list.ForEach([&](void*) {
        list.LockedAddBack(P(5));
        // P5 is still waiting to be added, so the removal has to reach an element that is not yet
        // in the list. The pair runs twice, once per element walked.
        list.Remove(P(5));
    });
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), P(1)}));
}

TEST(DeferredPtrList, NestedWalksReplayOnlyAtTheOutermostEnd) {
    DeferredPtrList list;
    list.AddBack(P(0));
    {
        DeferredPtrList::Walker outer(list);
        {
            DeferredPtrList::Walker inner(list);
            list.LockedAddBack(P(1));
            list.Remove(P(0));
        }
        // Ending the inner walk must change nothing, because the outer one may still hold a
        // position. P0's slot stays as a null and the one pending operation is the addition.
        EXPECT_EQ(Contents(list), (std::vector<void*>{nullptr}));
        EXPECT_EQ(list.GetPendingCount(), 1);
    }
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(1)}));
}

TEST(DeferredPtrList, RemovingAnAbsentElementWhileLockedIsHarmless) {
    DeferredPtrList list;
    list.AddBack(P(0));
    list.ForEach([&](void*) { list.Remove(P(7)); });
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0)}));
    // Growing the size fills the new slots with null.
    list.SetSize(3);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), nullptr, nullptr}));
}

// Growing past the capacity through SetSize takes exactly the slots asked for; the next addition
// past them grows by the list's step from there.
TEST(DeferredPtrList, SetSizePastTheCapacityTakesExactlyThoseSlots) {
    const struct {
        int growBy;
        int before; // elements added first
        int size;
        int capacity;         // after SetSize
        int capacityAfterAdd; // after one more AddBack
    } kCases[] = {{8, 1, 20, 20, 28}, {4, 0, 5, 5, 9}, {8, 1, 3, 8, 8}, {2, 2, 2, 2, 4}};
    // Traced for the first case: one element with a step of 8 gives 8 slots, SetSize(20) makes it
    // 20 rather than 24, and the 21st element adds 8 for 28. In the third case size 3 fits in the
    // 8 slots present, so neither call allocates.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "grow by " << c.growBy << ", size " << c.size);
        DeferredPtrList list(c.growBy);
        for (int i = 0; i < c.before; ++i) {
            list.AddBack(P(i));
        }
        list.SetSize(c.size);
        EXPECT_EQ(list.GetCount(), c.size);
        EXPECT_EQ(list.GetCapacity(), c.capacity);
        list.AddBack(P(15));
        EXPECT_EQ(list.GetCapacity(), c.capacityAfterAdd);
    }
}

// Counts destructions in an int outside the object, which can still be read after the object is
// gone.
struct Counted {
    explicit Counted(int* deaths) : mDeaths(deaths) {}
    virtual ~Counted() { ++*mDeaths; }
    int* mDeaths;
};

TEST(RefHolder, LastReleaseDeletesOnce) {
    int deaths = 0;
    RefHolder<Counted> a(new Counted(&deaths));
    RefHolder<Counted> b(a);
    RefHolder<Counted> c(b);
    EXPECT_EQ(a.GetRefCount(), 3);
    a.Release();
    b.Release();
    EXPECT_EQ(deaths, 0);
    c.Release();
    EXPECT_EQ(deaths, 1);
    // Releasing cleared the holder, so a second call finds no record and must not lower the count
    // again.
    c.Release(); // null record: ignored
    RefHolder<Counted> empty(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(deaths, 1);
}

TEST(OwnedHolder, ResetWithTheHeldObjectDoesNothing) {
    int deaths = 0;
    auto* first = new Counted(&deaths);
    {
        OwnedHolder<Counted> holder(first);
        // Deleting the old object first would leave the holder with a dead pointer when old and
        // new are the same.
        holder.Reset(first);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(holder.Get(), first);
        holder.Reset(new Counted(&deaths));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(PtrArray, GrowsByFourBelowFortyAndKeepsOrder) {
    PtrArray array;
    int lastCapacity = 0;
    for (int i = 0; i < 39; ++i) {
        array.Add(P(i % 16));
        // The first allocation is left out, since there is no earlier capacity to measure from.
        if (array.GetCapacity() != lastCapacity && lastCapacity != 0) {
            EXPECT_EQ(array.GetCapacity() - lastCapacity, 4) << "at size " << array.GetSize();
        }
        lastCapacity = array.GetCapacity();
    }
    EXPECT_TRUE(array.IsValid());

    PtrArray other;
    other.SetSize(2);
    EXPECT_EQ(other.GetAt(1), nullptr);
    other.SetAt(0, P(1));
    other.SetAt(1, P(2));
    // Puts two copies of P3 at index 1, giving P1, P3, P3, P2.
    other.InsertAt(1, P(3), 2);
    EXPECT_EQ(other.GetSize(), 4);
    EXPECT_EQ(other.GetAt(0), P(1));
    EXPECT_EQ(other.GetAt(2), P(3));
    EXPECT_EQ(other.GetAt(3), P(2));
    // Index 6 lies past the size of 4, so slots 4 and 5 are filled with null and the size becomes
    // 7.
    other.InsertAt(6, P(4)); // beyond the end: grows first
    EXPECT_EQ(other.GetSize(), 7);
    EXPECT_EQ(other.GetAt(5), nullptr);
    // Removes indexes 1 to 5, which leaves the first element and the P4 that stood at index 6.
    other.RemoveAt(1, 5);
    EXPECT_EQ(other.GetSize(), 2);
    EXPECT_EQ(other.GetAt(1), P(4));
    // Appending an array to itself must read the old elements correctly even if the storage moves.
    // The result, 2, is the index of the first appended element.
    EXPECT_EQ(other.Append(other), 2);
    EXPECT_EQ(other.GetSize(), 4);
    other.FreeExtra();
    EXPECT_EQ(other.GetCapacity(), 4);
    PtrArray copy;
    copy.Copy(other);
    EXPECT_EQ(copy.GetAt(3), P(4));
    EXPECT_TRUE(copy.IsValid());
}

TEST(PtrList, NodesComeFromBlocksFreedWhenEmpty) {
    // Six nodes at four to a block need two blocks.
    PtrList list(4);
    PtrList::Node* b = list.AddTail(P(1));
    list.AddHead(P(0));
    list.InsertAfter(b, P(3));
    list.InsertBefore(list.Find(P(3)), P(2));
    // With no reference node, inserting after goes to the tail and inserting before goes to the
    // head, so the order is 9, 0, 1, 2, 3, 5.
    list.InsertAfter(nullptr, P(5));
    list.InsertBefore(nullptr, P(9));
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list.GetBlockCount(), 2);
    EXPECT_EQ(list.RemoveHead(), P(9));
    EXPECT_EQ(list.RemoveTail(), P(5));
    EXPECT_EQ(list.FindIndex(2)->mValue, P(2));
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.Find(P(7)), nullptr);
    EXPECT_TRUE(list.IsValid());

    PtrList other;
    other.AddTail(P(10));
    other.AddTail(P(11));
    // A whole list put at the head keeps its own order, P10 before P11, instead of being reversed
    // as by single insertions.
    list.AddHead(other);
    list.AddTail(other);
    EXPECT_EQ(list.GetHead()->mValue, P(10));
    EXPECT_EQ(list.GetHead()->mNext->mValue, P(11));
    EXPECT_EQ(list.GetTail()->mValue, P(11));
    // Removing the last node frees the blocks; until then they are kept for reuse.
    while (!list.IsEmpty()) {
        list.RemoveAt(list.GetHead());
    }
    EXPECT_EQ(list.GetBlockCount(), 0);
    EXPECT_TRUE(list.IsValid());
}

} // namespace
