// The game's enumerations by name: every value comes back from its name, except the names
// scripts may not ask for, and saves use the game's numbering once it is installed.
#include "app/world/base/game_enums.h"
#include "engine/storage/name_tables.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

namespace {

// Checks the mapping between enum values and their names, first directly on the tables and then
// through saved data. A table of rows drives one loop that tests range ends, round trips and
// failed lookups, so a new enumeration needs only a new row. The save test writes and reads a
// small struct through one shared routine, in text and in binary. It depends on tables installed
// for the whole process, so it installs the game's first and takes them out again before its last
// check.
struct Row {
    const char* label;
    const GameEnum& e;
    int first;
    const char* firstName;
    int last;
    const char* lastName;
    int notAskable; // a value whose name is not read back, or 99
    int unknown;    // what an unknown name leaves in a value of 12345
};

TEST(GameEnums, EveryValueRoundTripsByNameExceptTheUnaskable) {
    const Row rows[] = {
        {"game state", kGameState, 0, "IdleState", 4, "ZelterHandsOffState", 99, 0},
        {"layer", kLayerType, 0, "CloseUp", 15, "Finished", 0, -1},
        {"layer in saves", kLayerTypeInSaves, 0, "CloseUp", 15, "Finished", 99, -1},
        {"error severity", kErrorSeverity, -1, "Unknown", 2, "ResTrack", -1, -1},
        {"inventory item", kInvItemState, -1, "Unknown", 5, "Used", -1, -1},
        {"puzzle", kPuzzleType, 0, "Normal", 10, "Langolier", 99, 0},
        {"inset", kInsetType, 0, "Normal", 0, "Normal", 99, 0},
        {"model", kModelType, 0, "Ego", 6, "NoClick", 99, 12345},
        {"approach", kApproachType, 0, "NoApproach", 9, "UserWalk", 99, 0},
        {"camera", kCameraType, -1, "Unknown", 3, "Dialogue", -1, -1},
        {"alignment", kTextAlignment, 0, "Baseline", 4, "AbsoluteTop", 99, 0},
        {"swing", kSwingState, 0, "MidSwing", 2, "DownSwing", 99, 0},
        {"pendulum", kPendulumEgoState, 0, "TobyOut", 10, "TobyPendAnim", 99, 0},
        {"ui key", kUIKeyType, 0, "UIKeyType_Back", 31, "UIKeyType_FastCameraMod", 99, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_STREQ(r.e.ToString(r.first), r.firstName);
        EXPECT_STREQ(r.e.ToString(r.last), r.lastName);
        EXPECT_FALSE(r.e.IsValid(r.first - 1));
        EXPECT_FALSE(r.e.IsValid(r.last + 1));
        EXPECT_STREQ(r.e.ToString(r.last + 1), "");
        // The loop covers both ends, so the inset row, with 0 as first and last, still runs once.
        // For the layer row, value 0 gives "CloseUp", which must be refused and leave -1.
        for (int v = r.first; v <= r.last; ++v) {
            int back = 12345;
            const bool found = r.e.FromString(r.e.ToString(v), back);
            // 99 lies outside the range of each row that uses it, so there this branch is not
            // taken and each name must read back.
            if (v == r.notAskable) {
                EXPECT_FALSE(found) << v;
                EXPECT_EQ(back, r.unknown) << v;
            } else {
                EXPECT_TRUE(found) << v;
                EXPECT_EQ(back, v);
            }
        }
        int value = 12345;
        EXPECT_FALSE(r.e.FromString("NoSuchName", value));
        EXPECT_EQ(value, r.unknown);
        // The failed lookup above may have overwritten the value, and without this reset the null
        // case could pass on what was left behind.
        value = 12345;
        EXPECT_FALSE(r.e.FromString(nullptr, value));
        EXPECT_EQ(value, r.unknown);
    }
    int state = 3;
    EXPECT_TRUE(kGameState.FromString("idlestate", state));
    EXPECT_EQ(state, 0);
}

TEST(GameEnums, SoundTypesAreBitsAndOnlyTheirFourNamesRead) {
    EXPECT_STREQ(SoundTypeToString(8), "Dialogue");
    // 3 is bits 1 and 2 together, and a combination has no name of its own.
    EXPECT_STREQ(SoundTypeToString(3), "Unknown");
    EXPECT_STREQ(SoundTypeToString(0), "Unknown");
    int type = 0;
    EXPECT_TRUE(SoundTypeFromString("ambient", type));
    EXPECT_EQ(type, 2);
    // A refused name must leave the 7 alone here, while most of the tables above store a fallback.
    type = 7;
    EXPECT_FALSE(SoundTypeFromString("Unknown", type));
    EXPECT_EQ(type, 7);
}

struct Saved {
    int layer = 0;
    int approach = 0;
    int model = 0;
};

Saved RoundTrip(bool text, Saved in) {
    // 77 matches none of the values saved below, so a field that is not read back shows up as a
    // mismatch.
    Saved out{77, 77, 77};
    // Writing and reading share this body, which keeps labels and order the same on both sides.
    const auto body = [](Saved& v) {
        return [&v](GPersistState& s) {
            s.PersistLayerTypeAsText("layer", v.layer, 5);
            s.PersistApproachTypeAsText("approach", v.approach, 5);
            s.PersistNounTypeAsText("model", v.model, 5);
        };
    };
    PersistRead(PersistWrite(text, "T", body(in)), text, "T", body(out));
    return out;
}

TEST(GameEnums, InstalledSavesUseTheGameNumberingAndReadCloseUpAsZero) {
    InstallGameEnumerations();
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        for (const Saved& in : {Saved{0, 0, 0}, Saved{15, 9, 6}, Saved{13, 4, 2}}) {
            const Saved out = RoundTrip(text, in);
            EXPECT_EQ(out.layer, in.layer);
            EXPECT_EQ(out.approach, in.approach);
            EXPECT_EQ(out.model, in.model);
        }
    }
    const std::string data = PersistWrite(true, "T", [](GPersistState& s) {
        int layer = 0;
        int model = 0;
        s.PersistLayerTypeAsText("layer", layer, 5);
        s.PersistNounTypeAsText("model", model, 5);
    });
    EXPECT_NE(data.find("CloseUp"), std::string::npos);
    EXPECT_NE(data.find("Ego"), std::string::npos);
    // Scripts still may not ask for the close-up layer by name.
    int layer = 3;
    EXPECT_FALSE(kLayerType.FromString("CloseUp", layer));
    EXPECT_EQ(layer, -1);
    // Passing null undoes the installation, which would otherwise carry over into later tests in
    // this process.
    InstallGameEnumTables(nullptr);
    // The engine's stand-ins count from 1 again.
    EXPECT_EQ(RoundTrip(true, Saved{1, 0, 1}).layer, 1);
}

} // namespace
