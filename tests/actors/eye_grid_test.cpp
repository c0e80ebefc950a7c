// Eye sprites the "Eyes" table names are cut into their sub-pixel grids once and shared.
#include "app/actors/character_table.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "tests/display/surface_fixture.h"

namespace {

class EyeGrid : public SurfaceTest {};

TEST_F(EyeGrid, NamedSpritesAreCutOnceAndReleasedWhenNobodyHoldsThem) {
    mEngine.CreateSprite("eye_l", 8, 8, kKind565);
    mEngine.CreateSprite("eye_r", 8, 8, kKind565);
    SectionedConfigFile file;
    file.Scan("[Eyes]\neye_l = 2x2\neye_r = 4x4, DownSampleOnly\nmissing = 2x2\n");
    EyeSpriteTable table;
    table.Load(file);
    auto left = table.GetSubSprite("EYE_L");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->mSprite.GetColumns(), 2);
    EXPECT_EQ(left->mSprite.GetTileSize(), GSize(7, 7)); // enlarged first
    EXPECT_EQ(table.GetSubSprite("eye_l").Get(), left.Get());
    auto right = table.GetSubSprite("eye_r");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->mSprite.GetTileSize(), GSize(1, 1)); // the image already holds the grid
    EXPECT_FALSE(table.GetSubSprite("missing"));          // no such sprite
    EXPECT_FALSE(table.GetSubSprite("unlisted"));         // not in the table
    right.Release();
    table.ReleaseUnused();
    auto again = table.GetSubSprite("eye_r");
    EXPECT_TRUE(again);
    EXPECT_EQ(table.GetSubSprite("eye_l").Get(), left.Get());
}

// The flag is the second comma-separated token alone: a note after it keeps it, and the word
// further on is not it.
TEST_F(EyeGrid, DownSampleOnlyCountsOnlyAsTheSecondToken) {
    SectionedConfigFile file;
    file.Scan("[Eyes]\nplain = 2x2\nsecond = 2x2, downsampleonly\n"
              "noted = 2x2, DownSampleOnly, for the small faces\n"
              "third = 2x2, small, DownSampleOnly\nother = 2x2, DownSample\n");
    EyeSpriteTable table;
    table.Load(file);
    const struct {
        const char* key;
        bool enlargeFirst;
    } cases[] = {
        {"plain", true}, {"second", false}, {"noted", false}, {"third", true}, {"other", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const EyeSpriteTable::Entry* entry = table.Find(c.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mEnlargeFirst, c.enlargeFirst);
        EXPECT_EQ(entry->mColumns, 2);
    }
}

} // namespace
