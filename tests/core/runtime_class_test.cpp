/*
 * Tests the class records that keep a list of live objects, and the marking of objects that must
 * stay out of saves. Records built at file scope enter a global class list from their
 * constructors, where they are found by name or id, and they link to their bases through arrays of
 * pointers. Each record lists objects by address and gives each a serial. One small class
 * registers itself on construction and destruction; other tests add plain ints, since an address
 * is all a record needs, and must remove them again.
 */
#include "engine/core/runtime_class.h"
#include "engine/core/save_ghosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Objects in one file are initialized from top to bottom, so each record here is built after its
// bases, and gBaseA gets a lower id than gBaseB.
GRuntimeClass gBaseA("TestBaseA", 1, 8, 500, nullptr, nullptr, nullptr, 0, nullptr);
GRuntimeClass gBaseB("TestBaseB", 1, 8, 500, nullptr, nullptr, nullptr, 0, nullptr);
GRuntimeClass gOnlyUnderB("TestUnderB", 1, 8, 500, nullptr, nullptr, nullptr, 0, nullptr);
GRuntimeClass* const kBbases[] = {&gOnlyUnderB};
GRuntimeClass gMidB("TestMidB", 1, 8, 500, nullptr, nullptr, nullptr, 1, kBbases);
GRuntimeClass* const kTwoBases[] = {&gBaseA, &gMidB};
GRuntimeClass gDerived("TestDerived", 3, 16, 501, nullptr, nullptr, nullptr, 2, kTwoBases);

// A registered class following the conventions: constructors and destructor keep the
// instance list.
class Widget {
    G_DECLARE_RUNTIME_CLASS()
    Widget() { sRuntimeClass.AddInstance(this); }
    // Without this the record would keep the address of a dead object, which a later allocation
    // may reuse.
    ~Widget() { sRuntimeClass.RemoveInstance(this); }
    int mValue = 0;
};
// Returns void pointers because the record stores one factory type for all classes;
// DeleteInstance<Widget> below brings the type back for deletion.
void* MakeWidget() {
    return new Widget;
}
GRuntimeClass Widget::sRuntimeClass("Widget", 1, sizeof(Widget), GRuntimeClass::kDefaultOrder,
                                    &MakeWidget, nullptr, nullptr, 0, nullptr,
                                    &DeleteInstance<Widget>);

TEST(RuntimeClass, SerialsAreNeverReused) {
    const int start = Widget::sRuntimeClass.m_NextSerial;
    auto first = std::make_unique<Widget>();
    EXPECT_EQ(Widget::sRuntimeClass.FindInstance(first.get())->mSerial, start);
    first.reset();
    // This object may land at the address the first one had. Its serial, start + 1, still tells
    // the two apart, and the old serial finds nothing.
    auto second = std::make_unique<Widget>();
    GInstanceRecord* record = Widget::sRuntimeClass.FindInstance(second.get());
    EXPECT_EQ(record->mSerial, start + 1);
    EXPECT_EQ(record->mKind, kInstanceDefault);
    EXPECT_EQ(Widget::sRuntimeClass.FindInstanceBySerial(start), nullptr);
    EXPECT_EQ(Widget::sRuntimeClass.FindInstanceBySerial(start + 1), second.get());
}

TEST(RuntimeClass, AddInstanceTwiceKeepsTheRecord) {
    int object = 0;
    GInstanceRecord* a = gBaseA.AddInstance(&object);
    // The second call returns the existing record with its serial, so the count stays 1 and a
    // single removal is enough.
    GInstanceRecord* b = gBaseA.AddInstance(&object);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->mSerial, b->mSerial);
    EXPECT_EQ(gBaseA.GetInstanceCount(), 1u);
    gBaseA.RemoveInstance(&object);
    gBaseA.RemoveInstance(&object); // absent: ignored
    EXPECT_EQ(gBaseA.FindInstance(&object), nullptr);
}

TEST(RuntimeClass, LookupsByNameAndId) {
    // Names are matched without regard to case. Null, an unknown name and id 0 give null.
    EXPECT_EQ(GRuntimeClass::FindClassByName("widget"), &Widget::sRuntimeClass);
    EXPECT_EQ(GRuntimeClass::FindClassByName("TESTDERIVED"), &gDerived);
    EXPECT_EQ(GRuntimeClass::FindClassByName("NoSuchClass"), nullptr);
    EXPECT_EQ(GRuntimeClass::FindClassByName(nullptr), nullptr);
    EXPECT_EQ(GRuntimeClass::FindClassById(gMidB.m_ClassId), &gMidB);
    EXPECT_EQ(GRuntimeClass::FindClassById(0), nullptr);
    EXPECT_LT(gBaseA.m_ClassId, gBaseB.m_ClassId); // ids follow registration order
    EXPECT_EQ(gDerived.m_Order, 501);
    EXPECT_EQ(Widget::sRuntimeClass.m_Order, 500);
}

TEST(RuntimeClass, KindOfFollowsEveryBaseAndHierarchyCountsPaths) {
    EXPECT_TRUE(gDerived.IsKindOf(&gDerived));
    EXPECT_TRUE(gDerived.IsKindOf(&gBaseA));
    EXPECT_TRUE(gDerived.IsKindOf(&gOnlyUnderB)); // reached only through the second base
    EXPECT_FALSE(gDerived.IsKindOf(&gBaseB));
    EXPECT_FALSE(gBaseA.IsKindOf(&gDerived));
    // Counts the class itself, gBaseA, gMidB and, through gMidB, gOnlyUnderB: 4. The stored value
    // agrees with the computed one.
    EXPECT_EQ(gDerived.GetHierarchySize(), 4);
    EXPECT_EQ(gDerived.m_HierarchySize, 4);
}

TEST(RuntimeClass, RecordTextAndKinds) {
    int object = 0;
    GInstanceRecord* record = gBaseB.AddInstance(&object);
    // The text is the class id, a colon and the serial. Once the record is a ghost the text is
    // empty, though the record is still listed.
    EXPECT_EQ(GRuntimeClass::GetInstanceRecordText(record),
              std::to_string(gBaseB.m_ClassId) + ":" + std::to_string(record->mSerial));
    record->mKind = kInstanceGhost;
    EXPECT_EQ(GRuntimeClass::GetInstanceRecordText(record), "");
    EXPECT_STREQ(InstanceKindName(kInstanceGhost), "ghost");
    EXPECT_STREQ(InstanceKindName(kInstanceDynamic), "dynamic");
    gBaseB.RemoveInstance(&object);
}

TEST(RuntimeClass, KeepOutOfSavesGhostsTheObjectInEveryClassOnly) {
    int object = 0;
    int neighbour = 0;
    gBaseA.AddInstance(&object);
    gMidB.AddInstance(&object);
    gBaseA.AddInstance(&neighbour);
    // Marks by address in whichever classes list the object, here gBaseA and gMidB. A null or
    // unregistered address is passed over and gets no record.
    KeepOutOfSaves(&object);
    KeepOutOfSaves(nullptr);
    int unregistered = 0;
    KeepOutOfSaves(&unregistered);
    EXPECT_EQ(gBaseA.FindInstance(&object)->mKind, kInstanceGhost);
    EXPECT_EQ(gMidB.FindInstance(&object)->mKind, kInstanceGhost);
    EXPECT_EQ(gBaseA.FindInstance(&neighbour)->mKind, kInstanceDefault);
    EXPECT_EQ(gBaseA.FindInstance(&unregistered), nullptr);
    gBaseA.RemoveInstance(&object);
    gMidB.RemoveInstance(&object);
    gBaseA.RemoveInstance(&neighbour);
}

TEST(RuntimeClass, KeepingManyOrABlockOutOfSavesGhostsOnlyTheirObjects) {
    int block[3] = {};
    int listed = 0;
    int outside = 0;
    for (int& member : block)
        gBaseA.AddInstance(&member);
    gMidB.AddInstance(&block[1]);
    gBaseA.AddInstance(&listed);
    gMidB.AddInstance(&listed);
    gBaseA.AddInstance(&outside);
    // The range is in bytes and excludes its end: two ints cover block[0] and block[1], while
    // block[2] starts right at the end and stays default.
    KeepBlockOutOfSaves(&block[0], 2 * sizeof(int)); // the first two members only
    KeepOutOfSaves(std::vector<const void*>{&listed, nullptr});
    EXPECT_EQ(gBaseA.FindInstance(&block[0])->mKind, kInstanceGhost);
    EXPECT_EQ(gBaseA.FindInstance(&block[1])->mKind, kInstanceGhost);
    EXPECT_EQ(gMidB.FindInstance(&block[1])->mKind, kInstanceGhost);
    EXPECT_EQ(gBaseA.FindInstance(&block[2])->mKind, kInstanceDefault);
    EXPECT_EQ(gBaseA.FindInstance(&listed)->mKind, kInstanceGhost);
    EXPECT_EQ(gMidB.FindInstance(&listed)->mKind, kInstanceGhost);
    EXPECT_EQ(gBaseA.FindInstance(&outside)->mKind, kInstanceDefault);
    // The records outlive the test but these ints live on its stack, so an entry left behind would
    // hold a dead address and upset the instance count another test checks.
    for (int* object : {&block[0], &block[1], &block[2], &listed, &outside})
        gBaseA.RemoveInstance(object);
    gMidB.RemoveInstance(&block[1]);
    gMidB.RemoveInstance(&listed);
}

TEST(RuntimeClass, LocalRecordLeavesTheClassListWhenDestroyed) {
    const int before = GRuntimeClass::GetClassCount();
    {
        // The inner scope makes the destructor run before the checks below. A record that stayed
        // listed after leaving the stack would leave a dangling pointer in the class list.
        GRuntimeClass local("TestLocalClass", 1, 1, 500, nullptr, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(GRuntimeClass::GetClassCount(), before + 1);
        EXPECT_EQ(GRuntimeClass::FindClassByName("testlocalclass"), &local);
    }
    EXPECT_EQ(GRuntimeClass::GetClassCount(), before);
    EXPECT_EQ(GRuntimeClass::FindClassByName("testlocalclass"), nullptr);
}

// Searching a plain list for each serial would take over a billion steps for 50,000 objects, so
// the count calls for a real index. The asserts stop at the first mismatch instead of printing
// thousands.
TEST(RuntimeClass, FiftyThousandLiveObjectsLookUpBySerial) {
    constexpr int kCount = 50000;
    std::vector<std::unique_ptr<Widget>> widgets;
    widgets.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        widgets.push_back(std::make_unique<Widget>());
    }
    std::vector<int> serials;
    for (const auto& w : widgets) {
        serials.push_back(Widget::sRuntimeClass.FindInstance(w.get())->mSerial);
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(Widget::sRuntimeClass.FindInstanceBySerial(serials[i]), widgets[i].get());
    }
    // Every other object goes; the rest stay findable, the gone ones are not.
    for (int i = 0; i < kCount; i += 2) {
        widgets[i].reset();
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(Widget::sRuntimeClass.FindInstanceBySerial(serials[i]),
                  i % 2 == 0 ? nullptr : widgets[i].get());
    }
}

// Objects go in every order a program deletes them: from the newest back, from the oldest on,
// and scattered, with new ones made in between. Every live object stays findable by its serial
// and by its address, a gone one is not found by its serial, and objects made again get serials
// past every earlier one.
TEST(RuntimeClass, SerialAndAddressLookupsSurviveRemovalsInAnyOrder) {
    constexpr int kCount = 300;
    std::vector<std::unique_ptr<Widget>> widgets(kCount);
    std::vector<int> serials(kCount, 0);
    // Writes over the serial kept for this place, so anything needed from the old one must be
    // saved before the call.
    auto make = [&](int i) {
        widgets[static_cast<std::size_t>(i)] = std::make_unique<Widget>();
        serials[static_cast<std::size_t>(i)] =
            Widget::sRuntimeClass.FindInstance(widgets[static_cast<std::size_t>(i)].get())->mSerial;
    };
    // A gone object leaves a null pointer in widgets, so the same comparison expects null for it.
    // Address lookup is limited to live objects, as no address is kept for the others. A failed
    // assert leaves this lambda, not the whole test.
    auto check = [&](const char* when) {
        for (int i = 0; i < kCount; ++i) {
            const Widget* w = widgets[static_cast<std::size_t>(i)].get();
            ASSERT_EQ(
                Widget::sRuntimeClass.FindInstanceBySerial(serials[static_cast<std::size_t>(i)]), w)
                << when << ", object " << i;
            if (w != nullptr) {
                ASSERT_NE(Widget::sRuntimeClass.FindInstance(w), nullptr)
                    << when << ", object " << i;
            }
        }
    };
    for (int i = 0; i < kCount; ++i)
        make(i);
    // Taken after the 300 are made, so their number is subtracted; the last check then holds even
    // if other widgets were alive before.
    const std::size_t before = Widget::sRuntimeClass.GetInstanceCount() - kCount;
    for (int i = kCount - 1; i >= kCount - 50; --i)
        widgets[static_cast<std::size_t>(i)].reset();
    check("the newest fifty gone");
    for (int i = 0; i < 50; ++i)
        widgets[static_cast<std::size_t>(i)].reset();
    check("the oldest fifty gone");
    // Takes 50, 53 and so on up to 248, which is 67 objects, leaving gaps inside the run of
    // serials.
    for (int i = 50; i < kCount - 50; i += 3)
        widgets[static_cast<std::size_t>(i)].reset();
    check("every third of the middle gone");
    // The highest serial handed out so far, saved because the loop below overwrites it.
    const int lastGone = serials[kCount - 1];
    for (int i = kCount - 50; i < kCount; ++i)
        make(i);
    EXPECT_GT(serials[kCount - 50], lastGone);
    check("fifty made again");
    // Many made and deleted with no lookup by serial in between (the index is let go and made
    // again at the next lookup).
    for (int i = 0; i < 3000; ++i)
        Widget passing;
    check("three thousand made and gone unlooked for");
    // Some of these are already null from the earlier rounds; resetting an empty pointer does
    // nothing.
    for (int i = 0; i < kCount; i += 2)
        widgets[static_cast<std::size_t>(i)].reset();
    check("every other one gone");
    for (auto& w : widgets)
        w.reset();
    check("all gone");
    EXPECT_EQ(Widget::sRuntimeClass.GetInstanceCount(), before);
}

} // namespace
