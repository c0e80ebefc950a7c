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

} // namespace
