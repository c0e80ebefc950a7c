#include "engine/core/cached_cast.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Base {
    virtual ~Base() = default;
    int base = 0;
};
struct Mid : Base {
    int mid = 0;
};
struct Leaf : Mid {
    int leaf = 0;
};
struct Other : Base {
    int other = 0;
};
// Two Mid objects, each with its own Base: the same dynamic type answers differently for each
// Base it is reached through.
struct Left : Mid {
    int left = 0;
};
struct Right : Mid {
    int right = 0;
};
struct Twice : Left, Right {
    int twice = 0;
};

// Every object through every Base pointer it has, visited in an order that repeats a type, comes
// back to one after another and mixes found and not found: the kept answer must be the
// runtime's each time.
TEST(CachedDynamicCast, AnswersAsTheRuntimeForEachObjectAndBaseInTurn) {
    Mid mid;
    Leaf leaf;
    Other other;
    Twice twice;
    Base plain;
    Base* const throughLeft = static_cast<Left*>(&twice);
    Base* const throughRight = static_cast<Right*>(&twice);
    ASSERT_NE(dynamic_cast<Mid*>(throughLeft), dynamic_cast<Mid*>(throughRight));
    const std::vector<Base*> order = {
        &mid,        &mid,         &leaf,        &other,  throughLeft, throughRight,
        throughLeft, throughLeft,  throughRight, &plain,  &leaf,       &other,
        &other,      throughRight, &mid,         nullptr, &leaf};
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < order.size(); ++i) {
            Base* from = order[i];
            EXPECT_EQ(CachedDynamicCast<Mid>(from), dynamic_cast<Mid*>(from)) << "step " << i;
            EXPECT_EQ(CachedDynamicCast<Leaf>(from), dynamic_cast<Leaf*>(from)) << "step " << i;
            const Base* constant = from;
            EXPECT_EQ(CachedDynamicCast<const Mid>(constant), dynamic_cast<const Mid*>(constant))
                << "step " << i;
        }
}

} // namespace
