/*
 * A BasicConstrainer is given constraints as packed codes with values, moves points to satisfy
 * them, and reports whether it changed anything. It repeats its passes until one changes nothing
 * or mMaxTries is reached. FlatWorld answers its questions about floor, model and scene, and the
 * probes it records reveal how many passes ran. The last test saves and reloads the lists in both
 * stored forms and checks that codes pointing outside their ranges are dropped.
 */
#include "app/actors/constrainer.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A floor at a height over x in [minX, maxX], and a scene box; records every probe.
class FlatWorld : public ConstrainerWorld {
public:
    // Looks straight down from p: with the floor at 10, a start at 50 lands on 10, while a start
    // at -20 misses and leaves p alone. The height is recorded first, so misses count as probes
    // too.
    bool ProbeFloor(GVector3& p) override {
        probes.push_back(p.y);
        if (p.x < minX || p.x > maxX || p.y < floor) {
            return false;
        }
        p.y = floor;
        return true;
    }
    bool GetModelBounds(std::uint32_t, GBox& b) override {
        b = modelBox;
        return true;
    }
    bool GetSceneBox(GBox& b) override {
        b = sceneBox;
        return hasSceneBox;
    }
    float floor = 10.0f;
    float minX = -1000.0f;
    float maxX = 1000.0f;
    GBox modelBox;
    GBox sceneBox;
    bool hasSceneBox = true;
    std::vector<float> probes;
};

// The lowest bits of a code name the coordinate, with 0 for x, and adding 4 turns a lower bound
// into an upper one. Above them come the point, the kind from bit 5 and the value's index from bit
// 16.
constexpr std::uint32_t kY = 1;
constexpr std::uint32_t kZ = 2;
constexpr std::uint32_t kSecond = 1u << BasicConstrainer::kVectorShift;

struct Outcome {
    bool changed;
    GVector3 first;
    GVector3 second;
};

struct Case {
    const char* name;
    int maxTries;
    std::vector<std::pair<std::uint32_t, float>> codes; // AddConstraint
    GVector3 first;
    Outcome expected;
    int passes; // floor probes per pass tell the passes apart; -1: not checked
};

TEST(BasicConstrainerTest, EdgeCases) {
    const std::uint32_t f = BasicConstrainer::kFloor;
    const std::uint32_t box = BasicConstrainer::kSceneBounds;
    const std::vector<Case> cases = {
        {"empty list", 5, {}, {1, 2, 3}, {false, {1, 2, 3}, {0, 0, 0}}, -1},
        {"lower bound raises", 1, {{kY, 5}}, {1, 2, 3}, {true, {1, 5, 3}, {0, 0, 0}}, -1},
        {"lower bound below", 1, {{kY, 1}}, {1, 2, 3}, {false, {1, 2, 3}, {0, 0, 0}}, -1},
        {"upper bound on z", 1, {{kZ | 4, 1}}, {1, 2, 3}, {true, {1, 2, 1}, {0, 0, 0}}, -1},
        {"second point", 1, {{kSecond | 4, -2}}, {1, 2, 3}, {true, {1, 2, 3}, {-2, 0, 0}}, -1},
        {"kinds 1 3 5 6 7 do nothing",
         9,
         {{1u << 5, 99}, {3u << 5, 99}, {5u << 5, 99}, {6u << 5, 99}, {7u << 5, 99}},
         {1, 2, 3},
         {false, {1, 2, 3}, {0, 0, 0}},
         -1},
        // A floor hit counts as changed on every pass: exactly mMaxTries passes.
        {"floor, four tries", 4, {{f, 0}}, {0, 50, 0}, {true, {0, 10, 0}, {0, 0, 0}}, 4},
        {"floor, no tries", 0, {{f, 0}}, {0, 50, 0}, {true, {0, 10, 0}, {0, 0, 0}}, 1},
        // Under the floor: the high probe finds it.
        {"floor from below", 1, {{f, 0}}, {0, -20, 0}, {true, {0, 10, 0}, {0, 0, 0}}, 1},
        {"floor missed", 3, {{f, 0}}, {5000, 50, 0}, {false, {5000, 50, 0}, {0, 0, 0}}, 1},
        {"inside the box", 3, {{box, 0}}, {1, 2, 3}, {false, {1, 2, 3}, {0, 0, 0}}, -1},
        {"clamped into the box", 3, {{box, 0}}, {200, -5, 3}, {true, {100, 0, 3}, {0, 0, 0}}, -1},
    };
    for (const Case& c : cases) {
        // A new world for each case starts with no recorded probes; it is declared before the
        // constrainer that holds its address.
        FlatWorld world;
        world.sceneBox = GBox{GVector3(-100, 0, -100), GVector3(100, 100, 100)};
        BasicConstrainer k;
        k.SetWorld(&world);
        k.mMaxTries = c.maxTries;
        for (const auto& [code, value] : c.codes) {
            k.AddConstraint(code, value);
        }
        GVector3 first = c.first;
        GVector3 second;
        GVector3 third;
        EXPECT_EQ(k.Constrain(first, second, third), c.expected.changed) << c.name;
        EXPECT_EQ(first, c.expected.first) << c.name;
        EXPECT_EQ(second, c.expected.second) << c.name;
        if (c.passes >= 0) {
            // A miss from the point costs a second probe from high above.
            const int perPass = c.first.y < world.floor || c.first.x > world.maxX ? 2 : 1;
            // Four tries with one probe each give 4. Zero tries still make one pass. The missed
            // floor changes nothing, so it stops after one pass of two probes although three tries
            // are allowed.
            EXPECT_EQ(static_cast<int>(world.probes.size()), c.passes * perPass) << c.name;
        }
    }
}

TEST(BasicConstrainerTest, FixedValuesHoldInOnePassAndTheSecondPassEnds) {
    FlatWorld world;
    BasicConstrainer k;
    k.SetWorld(&world);
    k.mMaxTries = 5;
    k.AddFixedValue(kY, 7.0f);
    k.AddFixedAll(kSecond, 3.0f);
    // A fixed value is a lower and an upper bound with the same number, so one coordinate adds 2
    // codes and a whole point adds 6, each with its own entry in mData.
    ASSERT_EQ(k.mConstraints.size(), 8u);
    ASSERT_EQ(k.mData.size(), 8u);
    for (std::size_t i = 0; i < k.mConstraints.size(); ++i) {
        EXPECT_EQ(k.mConstraints[i] >> 16, i);
    }
    GVector3 first(1, 20, 1);
    GVector3 second(-9, 9, 0);
    GVector3 third;
    EXPECT_TRUE(k.Constrain(first, second, third));
    EXPECT_EQ(first, GVector3(1, 7, 1));
    EXPECT_EQ(second, GVector3(3, 3, 3));
    // The points already sit on their fixed values, so no bound moves them and the result is
    // false.
    EXPECT_FALSE(k.Constrain(first, second, third));
}

TEST(BasicConstrainerTest, FixingAllHoldsXYAndZWhateverCoordinateTheCodeNames) {
    for (const std::uint32_t axis : {0u, kY, kZ}) {
        SCOPED_TRACE(axis);
        FlatWorld world;
        BasicConstrainer k;
        k.SetWorld(&world);
        k.mMaxTries = 2;
        // A value index left in the code is replaced by the new value's.
        k.AddFixedAll(kSecond | axis | (7u << BasicConstrainer::kIndexShift), 4.0f);
        ASSERT_EQ(k.mConstraints.size(), 6u);
        for (std::size_t i = 0; i < k.mConstraints.size(); ++i) {
            EXPECT_EQ(k.mConstraints[i] >> BasicConstrainer::kIndexShift, i);
            // The bounds come in pairs by coordinate, 0 0 1 1 2 2, whichever axis the code named.
            EXPECT_EQ(k.mConstraints[i] & BasicConstrainer::kCoordMask, i / 2);
        }
        GVector3 first(1, 2, 3);
        GVector3 second(-9, 9, 0);
        GVector3 third;
        EXPECT_TRUE(k.Constrain(first, second, third));
        EXPECT_EQ(second, GVector3(4, 4, 4));
        EXPECT_EQ(first, GVector3(1, 2, 3));
    }
}

TEST(BasicConstrainerTest, ModelFloorRestsTheBoxOnTheHighestCornerHit) {
    FlatWorld world;
    world.modelBox = GBox{GVector3(-10, 30, -10), GVector3(10, 50, 10)};
    world.minX = 0.0f; // two corners out of four find the floor
    BasicConstrainer k;
    k.SetWorld(&world);
    // With a model set, the floor is sought under the corners of its box; the point alone would
    // end at 10.
    k.mModel = 0x10001;
    k.AddConstraint(BasicConstrainer::kFloor, 0);
    GVector3 first(0, 99, 0);
    GVector3 other;
    EXPECT_TRUE(k.Constrain(first, other, other));
    // The corners at x = 10 hit and those at x = -10 miss. The point ends at the floor's 10 plus
    // 10, half the box's height of 50 - 30.
    EXPECT_EQ(first.y, 10.0f + 10.0f);

    world.minX = 500.0f; // no corner hits
    first = GVector3(0, 99, 0);
    EXPECT_FALSE(k.Constrain(first, other, other));
    EXPECT_EQ(first.y, 99.0f);
}

class PersistRoundTrip : public testing::TestWithParam<bool> {};

TEST_P(PersistRoundTrip, ListsComeBackAndBrokenCodesAreDropped) {
    BasicConstrainer k;
    k.mMaxTries = 3;
    k.AddFixedValue(kY, 7.0f);
    k.AddConstraint(BasicConstrainer::kFloor, 0.0f);
    const std::string saved = PersistWrite(GetParam(), "BasicConstrainer", [&](GPersistState& s) {
        EXPECT_TRUE(BasicConstrainer::PersistMembers(&k, s, 1));
    });
    BasicConstrainer back;
    PersistRead(saved, GetParam(), "BasicConstrainer", [&](GPersistState& s) {
        EXPECT_TRUE(BasicConstrainer::PersistMembers(&back, s, 1));
    });
    EXPECT_EQ(back.mMaxTries, 3);
    EXPECT_EQ(back.mConstraints, k.mConstraints);
    EXPECT_EQ(back.mData, k.mData);
    EXPECT_EQ(back.mModel, 0u);

    // A loaded bound whose value index or selectors lie out of range is ignored.
    std::vector<std::uint32_t> codes = {kY | (5u << 16), 3u | (0u << 16), (3u << 3) | (0u << 16),
                                        kZ | (1u << 16), BasicConstrainer::kFloor | (9u << 16)};
    // Two values make 0 and 1 the valid indexes. Of the codes above, the first names value 5, the
    // second a coordinate past z and the third a point past the third. The floor code stays
    // despite its index 9, because a floor uses no value.
    std::vector<float> data = {1.0f, 2.0f};
    // The members are written by hand, because AddConstraint puts in a valid index itself and
    // could not produce such codes.
    const std::string broken = PersistWrite(GetParam(), "BasicConstrainer", [&](GPersistState& s) {
        int tries = 1;
        PersistInt(s, "mMaxTries", tries, 0);
        PersistSequence(s, "mConstraints", codes);
        PersistSequence(s, "mData", data);
        std::string model;
        PersistStringOrEmpty(s, "mModel", model);
    });
    BasicConstrainer loaded;
    PersistRead(broken, GetParam(), "BasicConstrainer",
                [&](GPersistState& s) { BasicConstrainer::PersistMembers(&loaded, s, 1); });
    // The codes that stay keep their order and their old indexes, so dropping others must not
    // shift the values.
    EXPECT_EQ(loaded.mConstraints,
              (std::vector<std::uint32_t>{kZ | (1u << 16), BasicConstrainer::kFloor | (9u << 16)}));
}

// Runs the test once with false and once with true, one for each stored form.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, PersistRoundTrip, testing::Bool());

} // namespace
