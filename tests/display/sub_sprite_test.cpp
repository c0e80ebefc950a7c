// Sub-pixel sprites: the tile grid, shifted tiles, refused subdivisions and clipped tile
// blits.
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/sub_sprite.h"
#include "tests/display/surface_fixture.h"

namespace {

class SubSpriteTest : public SurfaceTest {
protected:
    // A sprite whose red channel grows with x and green with y (4 and 8 levels a pixel in 565,
    // wrapping past 8 pixels).
    std::uint32_t Gradient(const char* name, int w, int h) {
        const std::uint32_t sprite = mEngine.CreateSprite(name, w, h, kKind565);
        int pitch = 0;
        std::uint16_t* bits = mEngine.LockSpritePixels(sprite, &pitch);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(bits) +
                                                 y * pitch)[x] =
                    static_cast<std::uint16_t>(((4 * x & 31) << 11) | ((8 * y & 63) << 5));
        mEngine.UnlockSpritePixels(sprite);
        return sprite;
    }
    std::uint16_t Pixel(std::uint32_t sprite, int x, int y) {
        int pitch = 0;
        const std::uint16_t* bits = mEngine.LockSpritePixels(sprite, &pitch);
        const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(
            reinterpret_cast<const std::uint8_t*>(bits) + y * pitch)[x];
        mEngine.UnlockSpritePixels(sprite);
        return p;
    }
    static int Red(std::uint16_t p) { return p >> 11; }
    static int Green(std::uint16_t p) { return (p >> 5) & 0x3F; }
};

} // namespace

TEST_F(SubSpriteTest, OneColumnIsTheSourceLessItsFirstRowAndColumn) {
    const std::uint32_t source = Gradient("face", 9, 7);
    SubSprite sub;
    ASSERT_TRUE(sub.Build(source, 1, 1, false, kKind565));
    EXPECT_EQ(sub.GetTileSize(), GSize(8, 6));
    EXPECT_EQ(mEngine.GetSpriteSize(sub.GetResult()), GSize(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Pixel(sub.GetResult(), x, y), Pixel(source, x + 1, y + 1)) << x << "," << y;
    char name[64] = {};
    mEngine.GetSpriteName(sub.GetResult(), name, sizeof name);
    EXPECT_NE(std::string(name).find("SUBSPRITE"), std::string::npos)
        << name; // names are kept upper-case
}

TEST_F(SubSpriteTest, TwoAndFourColumnsShiftSuccessiveTilesByAFractionOfAPixel) {
    const std::uint32_t source = Gradient("face", 8, 8);
    for (int n : {2, 4}) {
        SCOPED_TRACE(n);
        SubSprite sub;
        ASSERT_TRUE(sub.Build(source, n, n, true, kKind565));
        EXPECT_EQ(sub.GetTileSize(), GSize(7, 7));
        EXPECT_EQ(mEngine.GetSpriteSize(sub.GetResult()), GSize(8 * n - n, 8 * n - n));
        // Along a row of tiles the picture moves right by 1/n pixel a tile, so the red level
        // of a tile's pixel falls tile by tile; down a column of tiles green falls likewise.
        for (int j = 1; j < n; ++j) {
            const int x = 3;
            EXPECT_LT(Red(Pixel(sub.GetResult(), j * 7 + x, 3)),
                      Red(Pixel(sub.GetResult(), (j - 1) * 7 + x, 3)));
            EXPECT_LT(Green(Pixel(sub.GetResult(), 3, j * 7 + 3)),
                      Green(Pixel(sub.GetResult(), 3, (j - 1) * 7 + 3)));
        }
        // The last tile is the source itself, pixel for pixel (its corner is sampled from 0).
        EXPECT_EQ(Red(Pixel(sub.GetResult(), (n - 1) * 7 + 3, 0)), Red(Pixel(source, 3, 0)));
    }
}

TEST_F(SubSpriteTest, SubdivisionsThatCannotBeMadeAreRefused) {
    const std::uint32_t source = Gradient("face", 8, 8);
    const std::uint32_t tiny = Gradient("tiny", 1, 1);
    const struct {
        std::uint32_t source;
        int columns, rows;
        bool enlarge;
    } cases[] = {{source, 0, 1, false},  {source, 1, 0, false},
                 {source, -1, -1, true}, {source, 3, 3, true},
                 {source, 2, 1, false},  {source, 4, 2, true},
                 {source, 8, 8, false},  {tiny, 1, 1, false},
                 {tiny, 2, 2, true},     {Gradient("small", 3, 3), 4, 4, false}};
    for (const auto& c : cases) {
        SubSprite sub;
        EXPECT_FALSE(sub.Build(c.source, c.columns, c.rows, c.enlarge, kKind565))
            << c.columns << "x" << c.rows;
        EXPECT_EQ(sub.GetResult(), 0u);
        EXPECT_FALSE(sub.Draw(source, 0, 0, GPoint(), nullptr));
    }
    EXPECT_TRUE(mEngine.Logged("SubSprite: cannot divide a sprite into 0 x 1 tiles"));
}

TEST_F(SubSpriteTest, TileBlitsAreCutToTheTileAndTheTarget) {
    const std::uint32_t source = Gradient("face", 8, 8);
    SubSprite sub;
    ASSERT_TRUE(sub.Build(source, 2, 2, true, kKind565));
    const std::uint32_t target = mEngine.CreateSprite("target", 10, 10, kKind565);
    mEngine.FillSprite(target, 0xFFFFFF, nullptr, 1.0f);
    const std::uint16_t white = Pixel(target, 0, 0);
    ASSERT_TRUE(sub.Draw(target, 1, 1, GPoint(5, 6), nullptr));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 5 && y >= 6; // the 7x7 tile cut by the target's edge
            const std::uint16_t want =
                inside ? Pixel(sub.GetResult(), 7 + x - 5, 7 + y - 6) : white;
            ASSERT_EQ(Pixel(target, x, y), want) << x << "," << y;
        }
    EXPECT_FALSE(sub.Draw(target, 2, 0, GPoint(), nullptr));
    EXPECT_FALSE(sub.Draw(target, 0, -1, GPoint(), nullptr));
}
