// The game enumerations saved by name: which number each name stands for, and what an unknown
// name reads as.
#include "engine/storage/name_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row per enumeration, so the same checks run on all three. The numbers from first to last
// must have no gaps, because the test walks through them one by one.
struct Table {
    const char* label;
    const char* (*toName)(int);
    bool (*fromName)(const char*, int&);
    int first; // the number of the first row
    const char* firstName;
    int last;
    const char* lastName;
    int unknown; // what an unknown name reads as
};

TEST(NameTables, RowsNumbersAndUnknownNames) {
    const Table tables[] = {
        {"layer", LayerTypeToString, LayerTypeFromString, 1, "CloseUp", 16, "Finished", -1},
        {"approach", ApproachTypeToString, ApproachTypeFromString, 0, "NoApproach", 9, "UserWalk",
         0},
        {"noun type", NounTypeToString, NounTypeFromString, 1, "Normal", 8, "NoClick", 0},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.label);
        EXPECT_STREQ(t.toName(t.first), t.firstName);
        EXPECT_STREQ(t.toName(t.last), t.lastName);
        // Just outside either end the name is an empty string, not null. For the approach row this
        // tries -1 and 10.
        EXPECT_STREQ(t.toName(t.first - 1), "");
        EXPECT_STREQ(t.toName(t.last + 1), "");
        for (int n = t.first; n <= t.last; ++n) {
            // 12345 lies outside the ranges, so a match with n proves the call wrote its output.
            int back = 12345;
            ASSERT_TRUE(t.fromName(t.toName(n), back));
            EXPECT_EQ(back, n);
        }
        int value = 12345;
        EXPECT_FALSE(t.fromName("NoSuchName", value));
        // A failed lookup still overwrites the output. For approaches that gives 0, the number of
        // NoApproach as well, so the return value is what tells the two apart.
        EXPECT_EQ(value, t.unknown);
        value = 12345;
        EXPECT_FALSE(t.fromName(nullptr, value));
    }
    int layer = 0;
    EXPECT_TRUE(LayerTypeFromString("scene", layer)); // names match in any case
    EXPECT_EQ(layer, 12);
    int approach = 0;
    EXPECT_TRUE(ApproachTypeFromString("WalkToSee", approach));
    EXPECT_EQ(approach, 8);
    int nounType = 0;
    EXPECT_TRUE(NounTypeFromString("Ego", nounType));
    EXPECT_EQ(nounType, 2);
}

TEST(NameTables, IntBooleansReadAsTheEngineReadsBooleans) {
    EXPECT_STREQ(IntBoolToString(1), "true");
    EXPECT_STREQ(IntBoolToString(0), "false");
    // Number to text accepts just 1 as true, while the text "7" below reads as 1.
    EXPECT_STREQ(IntBoolToString(2), "false");
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"true", true, 1}, {"FALSE", true, 0}, {"yes", true, 1},
                 {"n", true, 0},    {"1", true, 1},     {"0", true, 0},
                 {"7", true, 1},    {"", false, -5},    {"maybe", false, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Unlike the enumeration readers, a failed read leaves the output alone, so -5 must
        // survive for "" and "maybe".
        int value = -5;
        EXPECT_EQ(IntBoolFromString(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
