/*
 * Follows notifications from handles to delivery. A target takes a slot and a serial when it is
 * constructed and gives up the slot when destroyed; a notification refers to it by handle, so one
 * that outlives its target is dropped. The engine queue delivers in passes, and what is posted
 * during one pass waits for the next. Recorder logs each code it receives, and most queue tests
 * read the order from that log. The last test looks up class records and live instances by name
 * and address.
 */
#include "engine/core/notify.h"
#include "engine/core/notify_queue.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Logs to a vector it doesn't own, which must outlive it. Several recorders may share one log, so
// that it shows the order of delivery across targets.
struct Recorder : GNotifyTarget {
    std::vector<int>* log;
    std::function<void(int)> onNotify;
    explicit Recorder(std::vector<int>* l) : log(l) {}
    void Notify(int code) override {
        // Logged before the hook runs, so the entry precedes whatever the hook posts, cancels or
        // deletes.
        log->push_back(code);
        // Calling an empty std::function would throw.
        if (onNotify)
            onNotify(code);
    }
};

TEST(Handle, PacksIndexAndSerial) {
    const GHandle h = MakeHandle(7, 0xBEEF);
    EXPECT_EQ(HandleIndex(h), 7);
    EXPECT_EQ(HandleSerial(h), 0xBEEF);
    GSerialCounter counter;
    EXPECT_EQ(counter.Take(), 1);
    // Takes serials 2 to 0xFFFE, so that the next one is the largest 16-bit value.
    for (int i = 2; i < 0xFFFF; ++i)
        counter.Take();
    EXPECT_EQ(counter.Take(), 0xFFFF);
    EXPECT_EQ(counter.Take(), 1) << "0 is skipped on wrap";
}

TEST(Handle, TableRefusesStaleAndForeignHandles) {
    GHandleTable<int> table;
    int a = 1, b = 2;
    const GHandle ha = table.Add(&a, 10);
    ASSERT_EQ(table.Get(ha), &a);
    // Removal needs both the current handle and the object it belongs to.
    EXPECT_TRUE(table.Remove(ha, &a));
    const GHandle hb = table.Add(&b, 11);
    EXPECT_EQ(HandleIndex(hb), HandleIndex(ha)) << "freed slot reused";
    EXPECT_EQ(table.Get(ha), nullptr) << "stale handle refused";
    EXPECT_EQ(table.Get(hb), &b);
    // Removing through the stale handle, or for another object, leaves the slot alone.
    EXPECT_FALSE(table.Remove(ha, &a));
    // Here the handle is current but the object is wrong, the reverse of the case before.
    EXPECT_FALSE(table.Remove(hb, &a));
    EXPECT_EQ(table.Get(hb), &b);
    EXPECT_EQ(table.FreeCount(), 0u);
    EXPECT_EQ(table.Get(MakeHandle(500, 11)), nullptr) << "index beyond the table";
    // Serials start at 1 and skip 0, so a handle built with one of them is never 0, and 0 can
    // stand for no object.
    EXPECT_EQ(table.Get(0), nullptr);
}

// A restored table holds each entry in the slot its handle names and leaves out what would
// make a slot reachable by a second handle; afterwards a slot freed since the restore is reused
// first, then the empty slots the restore left, from the top down, then new ones.
TEST(Handle, RestoredTableReusesFreedSlotsThenItsEmptyOnesFromTheTop) {
    GHandleTable<int> table;
    int a = 1, b = 2, c = 3, d = 4, x = 5;
    table.Restore(6, {{&a, MakeHandle(1, 5)},
                      {&b, MakeHandle(4, 6)},
                      {&c, MakeHandle(9, 7)}, // beyond the table
                      {&d, MakeHandle(1, 8)}, // a slot already taken
                      {&a, MakeHandle(3, 9)}, // an object already placed
                      {nullptr, MakeHandle(2, 1)},
                      {&d, 0}});
    EXPECT_EQ(table.SlotCount(), 6u);
    // Only slots 1 and 4 of the six are filled, which leaves 0, 2, 3 and 5 free.
    EXPECT_EQ(table.FreeCount(), 4u);
    EXPECT_EQ(table.Get(MakeHandle(1, 5)), &a);
    EXPECT_EQ(table.Get(MakeHandle(4, 6)), &b);
    for (const GHandle refused : {MakeHandle(9, 7), MakeHandle(1, 8), MakeHandle(3, 9)})
        EXPECT_EQ(table.Get(refused), nullptr);
    // Slot 4 becomes the one freed since the restore, so the six adds below take 4 first, then 5,
    // 3, 2, 0, and finally a new slot 6.
    EXPECT_TRUE(table.Remove(MakeHandle(4, 6), &b));
    std::vector<int> indexes;
    for (int i = 0; i < 6; ++i)
        indexes.push_back(HandleIndex(table.Add(&x, 20)));
    EXPECT_EQ(indexes, (std::vector<int>{4, 5, 3, 2, 0, 6}));
    EXPECT_EQ(table.FreeCount(), 0u);
    EXPECT_EQ(table.SlotCount(), 7u);
}

// A save may name a slot at the far end of the table: it holds its target, every slot below
// it is free, and the table never grows past its 0x10000 slots.
TEST(Handle, RestoredTableWithAFarSlot) {
    GHandleTable<int> table;
    int a = 1, x = 2;
    // 0x20000 slots are asked for, but an index has only 16 bits, so the table stops at 0x10000.
    // With one slot filled, 0xFFFF remain free.
    table.Restore(0x20000, {{&a, MakeHandle(0xFFFF, 3)}});
    EXPECT_EQ(table.SlotCount(), 0x10000u);
    EXPECT_EQ(table.FreeCount(), 0xFFFFu);
    EXPECT_EQ(table.Get(MakeHandle(0xFFFF, 3)), &a);
    EXPECT_EQ(table.SlotObject(0xFFFF), &a);
    EXPECT_EQ(table.SlotObject(7), nullptr);
    std::vector<std::size_t> filled;
    table.ForEachFilled([&](std::size_t index, int* object) {
        filled.push_back(index);
        EXPECT_EQ(object, &a);
    });
    EXPECT_EQ(filled, (std::vector<std::size_t>{0xFFFF}));
    // The top slot is taken, so reuse starts just below it and moves down.
    EXPECT_EQ(HandleIndex(table.Add(&x, 4)), 0xFFFE);
    EXPECT_EQ(HandleIndex(table.Add(&x, 4)), 0xFFFD);
}

TEST(NotifyTarget, SlotReuseGivesNewSerialAndOldHandleStaysInvalid) {
    std::vector<int> log;
    auto first = std::make_unique<Recorder>(&log);
    Recorder second(&log);
    const GHandle old = first->m_Handle;
    first.reset();
    EXPECT_FALSE(GNotifyTargetList::Global().IsValidHandle(old));
    // Takes the slot that the first recorder gave up, since the second still holds its own.
    Recorder third(&log);
    EXPECT_EQ(HandleIndex(third.m_Handle), HandleIndex(old));
    EXPECT_NE(HandleSerial(third.m_Handle), HandleSerial(old));
    EXPECT_FALSE(GNotifyTargetList::Global().IsValidHandle(old));
    // A stale handle never reaches the slot's new owner.
    GNotification(old, 5).DeliverNow();
    // All three recorders share this log, so an empty log shows that the notification reached none
    // of them.
    EXPECT_TRUE(log.empty());
}

TEST(NotifyTarget, SerialWrapsPastZero) {
    std::vector<int> log;
    Recorder start(&log);
    const std::uint16_t first = start.m_Serial;
    std::uint16_t last = 0;
    // There are 0xFFFF serials other than 0, so this many further targets bring the counter back
    // to the one start has. start stays alive and keeps its slot, so its handle still differs from
    // the last recorder's by index.
    for (int i = 0; i < 0xFFFF; ++i) {
        Recorder r(&log);
        ASSERT_NE(r.m_Serial, 0);
        ASSERT_NE(r.m_Handle, 0u);
        last = r.m_Serial;
    }
    EXPECT_EQ(last, first) << "after 0xFFFF more targets the serial comes round, skipping 0";
}

class NotifyQueueTest : public ::testing::Test {
protected:
    // Declared before the engine, so it exists when the engine is built and is destroyed after it.
    plat::headless::ManualClock clock{1000};
    TestEngine engine;
    std::vector<int> log;
};

TEST_F(NotifyQueueTest, DeletingATargetInsideDeliverySkipsIt) {
    Recorder a(&log), c(&log);
    auto b = std::make_unique<Recorder>(&log);
    // Runs while the notification for b is already queued behind this one. The entry stays in the
    // queue, but its handle no longer names a live target, so delivery passes over it.
    a.onNotify = [&](int) { b.reset(); };
    engine.PostNotify(GNotification(&a, 1));
    engine.PostNotify(GNotification(b.get(), 2));
    engine.PostNotify(GNotification(&c, 3));
    engine.DeliverNotifications();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_TRUE(engine.m_NotifyQueue.Empty());
}

TEST_F(NotifyQueueTest, SelfRepostingTargetIsCappedAt200Passes) {
    Recorder a(&log);
    // Each delivery posts one more, so every pass has exactly one notification and the queue would
    // never drain. Passes 1 to 200 deliver codes 0 to 199, and code 200 is left queued for a later
    // call.
    a.onNotify = [&](int code) { engine.PostNotify(GNotification(&a, code + 1)); };
    engine.PostNotify(GNotification(&a, 0));
    engine.DeliverNotifications();
    EXPECT_EQ(log.size(), 200u);
    // ASSERT, because the next line reads entry 0.
    ASSERT_EQ(engine.m_NotifyQueue.Size(), 1u);
    EXPECT_EQ(engine.m_NotifyQueue.At(0).m_Code, 200);
    // Posting order within a pass, then the next pass.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(log[static_cast<std::size_t>(i)], i);
}

TEST_F(NotifyQueueTest, PostedDuringDeliveryWaitsForNextPass) {
    Recorder a(&log), b(&log);
    a.onNotify = [&](int code) {
        // Without this test the delivery of 9 would post another 9, and so on up to the pass
        // limit.
        if (code == 1)
            engine.PostNotify(GNotification(&a, 9));
    };
    engine.PostNotify(GNotification(&a, 1));
    engine.PostNotify(GNotification(&b, 2));
    engine.DeliverNotifications();
    // 9 was posted before 2 was delivered, yet comes after it, because 2 belongs to the pass
    // already running.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 9}));
}

TEST_F(NotifyQueueTest, CancelOverwritesQueuedEntriesAndDeadTargetsAreIgnored) {
    Recorder a(&log), b(&log);
    a.onNotify = [&](int code) {
        // Cancels from within delivery. Both queued copies of code 2 for b go, while code 3 for
        // the same target stays, so target and code must both match.
        if (code == 1)
            engine.CancelNotify(GNotification(&b, 2));
    };
    engine.PostNotify(GNotification(&a, 1));
    engine.PostNotify(GNotification(&b, 2));
    engine.PostNotify(GNotification(&b, 3));
    engine.PostNotify(GNotification(&b, 2));
    engine.DeliverNotifications();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));

    auto dead = std::make_unique<Recorder>(&log);
    // Made while the target is alive, so it holds a handle that was once valid.
    const GNotification toDead(dead.get(), 4);
    engine.PostNotify(toDead);
    dead.reset();
    engine.CancelNotify(toDead); // a dead target's cancel changes nothing
    ASSERT_EQ(engine.m_NotifyQueue.Size(), 1u);
    EXPECT_EQ(engine.m_NotifyQueue.At(0), toDead);
    engine.PostNotify(toDead); // posting to a dead target is a no-op
    EXPECT_EQ(engine.m_NotifyQueue.Size(), 1u);
    engine.DeliverNotifications();
    // Still the two entries from before: delivering to the dead target logs nothing.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotifyQueueTest, SendQueuesButSendNotifyDeliversAtOnce) {
    Recorder a(&log);
    GNotification n(&a, 7);
    // Sending hands the notification over and leaves n empty, so the same object can't send it
    // twice.
    n.Send();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(n, GNotification()) << "Send clears";
    engine.SendNotify(GNotification(&a, 8));
    // 8 overtakes 7, which was sent earlier but is still waiting in the queue.
    EXPECT_EQ(log, (std::vector<int>{8}));
    engine.DeliverNotifications();
    EXPECT_EQ(log, (std::vector<int>{8, 7}));

    GNotification held(&a, 1), other(&a, 2), out;
    // Queues held's own notification, code 1, and then gives held the value of other, code 2.
    held.SendAndAssign(&other);
    EXPECT_EQ(held, other);
    // Detach moves the value to out without sending it and leaves held empty.
    held.Detach(out);
    EXPECT_EQ(out, other);
    EXPECT_EQ(held, GNotification());
    GAutoNotification autoN(out);
    EXPECT_TRUE(autoN.mAutoSend);
    EXPECT_EQ(out, GNotification()) << "taken over";
    autoN.SendAndReset();
    // The queue was empty after the delivery above. One entry comes from SendAndAssign with code
    // 1, the other from SendAndReset with code 2; Detach and the takeover added none.
    EXPECT_EQ(engine.m_NotifyQueue.Size(), 2u);
}

} // namespace

namespace {

TEST(NotifyClasses, RecordsAndInstances) {
    GRuntimeClass* target = GRuntimeClass::FindClassByName("GNotifyTarget");
    // ASSERT, because a failed lookup gives null and the record is read next.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Version, 1);
    EXPECT_EQ(target->m_Order, 500);
    GRuntimeClass* list = GRuntimeClass::FindClassByName("GNotifyTargetList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_Version, 2);
    EXPECT_EQ(list->m_Order, 10);
    GRuntimeClass* engine = GRuntimeClass::FindClassByName("Ventrix");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->m_Version, 33);
    EXPECT_EQ(engine->m_Order, 50);
    // The engine is itself a kind of notification target.
    EXPECT_TRUE(engine->IsKindOf(target));

    std::vector<int> log;
    auto r = std::make_unique<Recorder>(&log);
    // A Recorder is found under GNotifyTarget, the class it derives from, without any registration
    // of its own in this test.
    EXPECT_NE(target->FindInstance(r.get()), nullptr);
    // Kept as a number the compiler cannot trace back to the object: only the address is asked
    // about once the object has gone.
    volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(r.get());
    r.reset();
    // Destroying the object must also take it out of the instance list, or the list would keep a
    // dangling address.
    EXPECT_EQ(target->FindInstance(reinterpret_cast<const void*>(address)), nullptr);
}

} // namespace
