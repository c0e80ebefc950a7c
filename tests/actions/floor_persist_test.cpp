// Regions, positions and triggers in saves of both forms.
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_table.h"
#include "app/world/stage/triggers.h"
#include "engine/storage/name_tables.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

namespace {

// Writes a region collection, a position and a trigger into one section, reads them into fresh
// objects and compares, first as text and then as binary. The three PersistMembers calls run in
// the same order on both sides, and the vocabulary is installed around the loop because the
// trigger's noun is looked up by name.
TEST(FloorPersist, RegionsPositionsAndTriggersRoundTrip) {
    InstallGameVocabulary();
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        RegionColl regions;
        regions.Add("Porch", GFloatRect(1, 2, 3, 4));
        regions.Add("garden gate", GFloatRect(-5, -6, 7, 8));
        Position position(GVector3(1.5f, 0, -2.25f), 0.75f, "cam_porch");
        Trigger trigger(NounTable::GetId("FRONT_DOOR"), GFloatRect(0, 0, 2, 2), true);
        // A second rectangle makes the trigger's list longer than what the constructor took, so
        // the comparison below covers the list's length and order.
        trigger.mRects.push_back(GFloatRect(4, 4, 6, 6));
        const std::string data = PersistWrite(text, "Floor", [&](GPersistState& s) {
            RegionColl::PersistMembers(&regions, s, 1);
            Position::PersistMembers(&position, s, 1);
            Trigger::PersistMembers(&trigger, s, 1);
        });
        RegionColl regionsBack;
        Position positionBack;
        Trigger triggerBack;
        PersistRead(data, text, "Floor", [&](GPersistState& s) {
            RegionColl::PersistMembers(&regionsBack, s, 1);
            Position::PersistMembers(&positionBack, s, 1);
            Trigger::PersistMembers(&triggerBack, s, 1);
        });
        // Regions are looked up in a different letter case than they were added in: "Porch" must
        // answer to "PORCH", and "garden gate", blank included, to "Garden Gate".
        ASSERT_NE(regionsBack.Find("PORCH"), nullptr);
        EXPECT_EQ(*regionsBack.Find("PORCH"), GFloatRect(1, 2, 3, 4));
        ASSERT_NE(regionsBack.Find("Garden Gate"), nullptr);
        EXPECT_EQ(*regionsBack.Find("Garden Gate"), GFloatRect(-5, -6, 7, 8));
        EXPECT_FLOAT_EQ(positionBack.mPosition.z, -2.25f);
        EXPECT_FLOAT_EQ(positionBack.mHeading, 0.75f);
        EXPECT_EQ(positionBack.mCamera, "cam_porch");
        EXPECT_EQ(triggerBack.mNoun, NounTable::GetId("FRONT_DOOR"));
        EXPECT_EQ(triggerBack.mRects, trigger.mRects);
        EXPECT_TRUE(triggerBack.mEnable);
    }
    InstallGameNameTables(nullptr);
}

} // namespace
