// Tiled backgrounds in pixels: layouts of the tiles and the border colour around them.
#include "app/ui/background_control.h"
#include "tests/app/ui_fixture.h"

namespace {

// Paints BackgroundControl into the test screen and compares a row of sampled pixels with a string
// of letters, one letter for every 10 pixels. The tile is 40 pixels wide with two 20-pixel halves,
// so a full tile reads as LLRR. The other tests read the computed rectangles straight after
// SetBackground or SetRect, which shows that the layout is worked out there and not while drawing.
constexpr std::uint32_t kBorder = 0x204060;
constexpr std::uint32_t kLeftHalf = 0x0000FF;
constexpr std::uint32_t kRightHalf = 0x00FF00;

class BackgroundTest : public UiTest {
protected:
    // A 40 x 20 tile: red left half, green right half.
    std::uint32_t Tile() {
        // The whole tile is filled with the left colour first, then the right half is painted over
        // it.
        const std::uint32_t t = MakeSprite("tile", 40, 20, kLeftHalf);
        const GRect right(20, 0, 40, 20);
        engine->FillSprite(t, kRightHalf, &right, 1.0f);
        return t;
    }
    // The colour of each 10-pixel step along row y from x = 0 to 190.
    std::vector<std::uint16_t> Row(int y) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < 200; x += 10)
            row.push_back(Pixel(x, y));
        return row;
    }
    // A letter other than L or R counts as border. Colours go through To565 because Pixel returns
    // 16-bit values.
    static std::vector<std::uint16_t> Expect(const std::string& pattern) {
        std::vector<std::uint16_t> row;
        for (char c : pattern)
            row.push_back(To565(c == 'L' ? kLeftHalf : c == 'R' ? kRightHalf : kBorder));
        return row;
    }
};

} // namespace

TEST_F(BackgroundTest, LayoutsOfTheTiles) {
    const std::uint32_t tile = Tile();
    // A negative count lays the tiles to the left of the offset: three tiles ending at 100 start
    // at -20, so x = 0 falls on the right half of the first one. The extra strip is taken off the
    // tiled width: two tiles cover 80, and a strip of 30 leaves 50, or five letters.
    const struct {
        const char* what;
        bool image;
        GPoint offset;
        int tilesX;
        int extraRight;
        const char* row; // every 10 pixels: L, R or B(order)
    } cases[] = {
        {"no image", false, {0, 0}, 3, 0, "BBBBBBBBBBBBBBBBBBBB"},
        {"three tiles ending at 100", true, {100, 0}, -3, 0, "RRLLRRLLRRBBBBBBBBBB"},
        {"two tiles from 30", true, {30, 0}, 2, 0, "BBBLLRRLLRRBBBBBBBBB"},
        {"all tiles", true, {0, 0}, BackgroundControl::kAllTiles, 0, "LLRRLLRRLLRRLLRRLLRR"},
        {"extra strip on the right", true, {0, 0}, 2, 30, "LLRRLBBBBBBBBBBBBBBB"},
        {"extra strip wider than the tiles", true, {0, 0}, 2, 80, "BBBBBBBBBBBBBBBBBBBB"},
        {"no tiles", true, {0, 0}, 0, 0, "BBBBBBBBBBBBBBBBBBBB"},
        {"tiles far to the left", true, {-100000000, 0}, 5, 0, "BBBBBBBBBBBBBBBBBBBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackgroundControl back(GRect(0, 0, 200, 20));
        back.Show(true);
        back.mExtraRight = c.extraRight;
        back.SetBackground(c.image ? tile : 0, c.offset, kBorder, c.tilesX, 1);
        ClearScreen();
        back.Draw(Screen(), nullptr);
        EXPECT_EQ(Row(10), Expect(c.row));
    }
}

TEST_F(BackgroundTest, NegativeCountsStartTheFirstVisibleTileBeforeTheLeftEdge) {
    BackgroundControl back(GRect(0, 0, 200, 20));
    back.SetBackground(Tile(), GPoint(100, 0), kBorder, -3, 1);
    // 100 - 3 * 40 = -20, and the count is stored as a positive 3. The tiled rectangle is clipped
    // to the control, so it begins at 0.
    EXPECT_EQ(back.mCalcOffset.x, -20);
    EXPECT_EQ(back.mCalcTileX, 3);
    EXPECT_EQ(back.mTiledRect, GRect(0, 0, 100, 20));
    EXPECT_EQ(back.mRightBorder, GRect(100, 0, 200, 20));
}

TEST_F(BackgroundTest, AResizeRecomputesTheLayoutKeepingItsSettings) {
    BackgroundControl back(GRect(0, 0, 60, 20));
    back.Show(true);
    back.SetBackground(Tile(), GPoint(0, 0), kBorder, BackgroundControl::kAllTiles, 1);
    EXPECT_EQ(back.mTiledRect, GRect(0, 0, 60, 20));
    // kAllTiles stays in mTileX, so the wider control is filled with five tiles. There is still
    // one row of tiles, 20 high, which leaves the lower 20 pixels to the bottom border.
    back.SetRect(GRect(0, 0, 200, 40));
    EXPECT_EQ(back.mTiledRect, GRect(0, 0, 200, 20));
    EXPECT_EQ(back.mBottomBorder, GRect(0, 20, 200, 40));
    EXPECT_EQ(back.mTileX, BackgroundControl::kAllTiles);
    ClearScreen();
    back.Draw(Screen(), nullptr);
    EXPECT_EQ(Row(10), Expect("LLRRLLRRLLRRLLRRLLRR"));
    EXPECT_EQ(Row(30), Expect("BBBBBBBBBBBBBBBBBBBB"));
}
