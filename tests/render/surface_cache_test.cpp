// The surface cache: mip level choice, the texel cap, LRU eviction within a budget,
// allocation failures, and the fills that light a surface image.
#include "engine/render/render_settings.h"
#include "engine/render/soft/surface_cache.h"
#include "engine/render/soft/surface_cache_fill.h"
#include "engine/render/soft/surface_cache_label.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using namespace render::soft;

TEST(SurfaceMipLevel, DistanceQualityAndFlags) {
    struct Case {
        std::uint32_t depth;
        std::uint16_t flags;
        int quality;
        int level;
    };
    // Detail distance 100: levels 0..3 below 100, 200, 400 and beyond.
    const Case cases[] = {
        {99, 0, 2, 0},          {100, 0, 2, 1},    {399, 0, 2, 2},  {400, 0, 2, 3},
        {0xFFFFFFFF, 0, 2, 3},  {0, 0x02, 2, 1},   {0, 0, 0, 2},    {0, 0x01, 0, 0},
        {0, 0x02, 0, 3},        {500, 0, 0, 3},    {0, 0, 1, 1},    {0, 0x01, 1, 0},
        {0, 0x02 | 0x01, 1, 2}, {150, 0x01, 1, 1}, {0, 0x02, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectMipLevel(100, c.depth, c.flags, c.quality), c.level)
            << c.depth << " flags " << c.flags << " quality " << c.quality;
}

TEST(SurfaceMipLevel, ImagesNeverExceedTheTexelCap) {
    EXPECT_EQ(CacheLevel(0, 1024, 1024), 1); // level 1 is exactly 262144 texels
    EXPECT_EQ(CacheLevel(0, 512, 512), 0);
    EXPECT_EQ(CacheLevel(2, 1024, 1024), 2);
    EXPECT_EQ(CacheLevel(0, 4096, 1024), 2);
    EXPECT_EQ(CacheLevel(0, 0, 0), 0);
}

class CacheTest : public ::testing::Test {
protected:
    ~CacheTest() override {
        cache.SetAllocator(nullptr);
        cache.FreeAll();
    }
    // A 64 x 64 image: 8 KiB.
    void Add(SurfaceCacheEntry& entry) {
        ASSERT_TRUE(cache.Allocate(entry, 64, 64));
        cache.Insert(entry);
    }

    GSurfaceCache cache;
    SurfaceCacheEntry entries[10];
};

TEST_F(CacheTest, LeastRecentlyUsedEntriesLeaveAtA64KiBBudget) {
    cache.SetBudget(64 * 1024);
    for (int i = 0; i < 8; ++i)
        Add(entries[i]);
    EXPECT_EQ(cache.GetTotal(), 64u * 1024);
    cache.Touch(entries[0]); // now the most recently used
    Add(entries[8]);
    EXPECT_TRUE(entries[0].IsCached());
    EXPECT_FALSE(entries[1].IsCached());
    EXPECT_EQ(cache.GetTotal(), 64u * 1024);
    EXPECT_EQ(cache.GetPublishedTotal(), cache.GetTotal());
    EXPECT_EQ(cache.GetBuiltCount(), 9);
    // A lower budget evicts at once, oldest first.
    cache.SetBudget(24 * 1024);
    EXPECT_EQ(cache.GetTotal(), 24u * 1024);
    EXPECT_TRUE(entries[8].IsCached());
    EXPECT_TRUE(entries[0].IsCached());
    EXPECT_TRUE(entries[7].IsCached());
    EXPECT_FALSE(entries[6].IsCached());
    cache.Free(entries[0]);
    EXPECT_EQ(cache.GetTotal(), 16u * 1024);
    cache.FreeAll();
    EXPECT_EQ(cache.GetTotal(), 0u);
    EXPECT_EQ(cache.Back(), nullptr);
}

int gFailures = 0;
std::uint16_t* FailingAllocate(std::size_t texels) {
    if (gFailures > 0) {
        --gFailures;
        return nullptr;
    }
    return static_cast<std::uint16_t*>(std::malloc(texels * 2));
}

TEST_F(CacheTest, AFailedAllocationEvictsAndRetriesElseSkips) {
    for (int i = 0; i < 4; ++i)
        Add(entries[i]);
    cache.SetAllocator(FailingAllocate);
    gFailures = 2;
    SurfaceCacheEntry& fresh = entries[5];
    ASSERT_TRUE(cache.Allocate(fresh, 16, 16, &entries[0]));
    // The two oldest that may go went; the kept one (the oldest) stays.
    EXPECT_TRUE(entries[0].IsCached());
    EXPECT_FALSE(entries[1].IsCached());
    EXPECT_FALSE(entries[2].IsCached());
    EXPECT_TRUE(entries[3].IsCached());
    cache.Insert(fresh);
    gFailures = 100;
    SurfaceCacheEntry& refused = entries[6];
    EXPECT_FALSE(cache.Allocate(refused, 16, 16));
    EXPECT_FALSE(refused.IsCached());
    EXPECT_EQ(cache.GetTotal(), 0u);
    gFailures = 0;
}

TEST_F(CacheTest, EmptySizesAreRaisedToOneTexel) {
    SurfaceCacheEntry& entry = entries[0];
    ASSERT_TRUE(cache.Allocate(entry, 0, -3));
    EXPECT_EQ(entry.width, 1);
    EXPECT_EQ(entry.height, 1);
    cache.Insert(entry);
    EXPECT_EQ(cache.GetTotal(), 2u);
}

TEST(SurfaceCacheHooks, ANewSurfaceQualityEmptiesTheCache) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    const render::GRenderSettingsHooks saved = settings.mHooks;
    const int quality = settings.m_SurfaceQuality;
    InstallSurfaceCacheHooks();
    SurfaceCacheEntry entry;
    ASSERT_TRUE(SurfaceCache().Allocate(entry, 8, 8));
    SurfaceCache().Insert(entry);
    settings.SetSurfaceQuality(2);
    EXPECT_FALSE(entry.IsCached());
    EXPECT_EQ(SurfaceCache().GetTotal(), 0u);
    settings.SetSurfaceQuality(quality);
    settings.mHooks = saved;
}

// ---- fills ----

class FillTest : public ::testing::Test {
protected:
    FillTest() {
        BuildGammaModulateTables(tables, 1.0f, GetFormatInfo(plat::PixelFormat::Rgb565()), false);
    }

    // A w x h image of one texel value, and the window over it.
    GTextureWindow Texture(int w, int h, std::uint16_t texel) {
        texture.assign(static_cast<std::size_t>(w) * h, texel);
        GTextureWindow window;
        window.texture = {texture.data(), w, h, w};
        return window;
    }
    GFillTarget Out(int w, int h) {
        out.assign(static_cast<std::size_t>(w) * h, 0xDEAD);
        return {out.data(), w, h};
    }
    std::uint16_t Lit(int r, int g, int b, std::uint16_t texel) const {
        return static_cast<std::uint16_t>(tables.red[r][(texel >> 10) & 62] |
                                          tables.green[g][(texel >> 5) & 63] |
                                          tables.blue[b][(texel << 1) & 62]);
    }

    // A texel of a 16 x 16 image lit at light levels worked out by hand (texture texel white).
    struct LitTexel {
        int x, y, r, g, b;
    };
    void ExpectLitTexels(std::initializer_list<LitTexel> texels) const {
        for (const LitTexel& t : texels)
            EXPECT_EQ(out[t.y * 16 + t.x], Lit(t.r, t.g, t.b, 0xFFFF)) << t.x << "," << t.y;
    }

    GColorTables tables;
    std::vector<std::uint16_t> texture, out, map;
};

TEST_F(FillTest, PlainAndSolidFills) {
    const GFillTarget target = Out(8, 4);
    FillPlain(target, Texture(4, 4, 0xFFFF), tables);
    for (std::uint16_t p : out)
        ASSERT_EQ(p, 0xFFFF); // full light, full texel: white
    // Solid colour 0xAABBGGRR: red 0x80, green 0x40, blue 0xFC give levels 32, 16, 63.
    FillSolid(target, Texture(4, 4, 0xFFFF), tables, 0xFFFC4080u);
    for (std::uint16_t p : out)
        ASSERT_EQ(p, Lit(32, 16, 63, 0xFFFF));
}

TEST_F(FillTest, TextureWindowWrapsFromTheOrigin) {
    GTextureWindow window = Texture(4, 2, 0);
    for (int i = 0; i < 8; ++i)
        texture[i] = static_cast<std::uint16_t>(i << 11); // red field = index
    window.originX = -1;
    window.originY = 3;
    const GFillTarget target = Out(4, 2);
    FillPlain(target, window, tables);
    // Surface texel (0, 0) reads texture texel (3, 1).
    EXPECT_EQ(out[0], Lit(63, 63, 63, texture[1 * 4 + 3]));
    EXPECT_EQ(out[1], Lit(63, 63, 63, texture[1 * 4 + 0]));
    EXPECT_EQ(out[4], Lit(63, 63, 63, texture[0 * 4 + 3]));
}

TEST_F(FillTest, FastPathStepsLightAcrossPowerOfTwoBlocks) {
    // An 8 x 4 image under a 2 x 1 light map: blocks of 4 x 4.
    map = {0x0000, 0xF800}; // black, then full red
    const GFillTarget target = Out(8, 4);
    EXPECT_EQ(FillLightMapped(target, Texture(8, 4, 0xFFFF), tables, {map.data(), 2, 1, 2}),
              GLightMapPath::kFast);
    // Red light runs 0 -> 3968 over the first block in steps of 992; the last column repeats.
    const int levels[8] = {0, 15, 31, 46, 62, 62, 62, 62};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[y * 8 + x], Lit(levels[x], 0, 0, 0xFFFF)) << x << "," << y;
}

TEST_F(FillTest, HalfSizeMapsTakeTheFastPathOddOnesTheGeneral) {
    map.assign(16, 0x8410);
    EXPECT_EQ(FillLightMapped(Out(8, 8), Texture(8, 8, 0xFFFF), tables, {map.data(), 4, 4, 4}),
              GLightMapPath::kFast);
    for (std::uint16_t p : out)
        ASSERT_EQ(p, Lit(32, 32, 32, 0xFFFF));
    map.assign(9, 0x8410);
    EXPECT_EQ(FillLightMapped(Out(16, 16), Texture(16, 16, 0xFFFF), tables, {map.data(), 3, 3, 3}),
              GLightMapPath::kGeneral);
    for (std::uint16_t p : out)
        ASSERT_EQ(p, Lit(32, 32, 32, 0xFFFF));
    // A larger map than the image is not a whole block either.
    map.assign(64, 0x8410);
    EXPECT_EQ(FillLightMapped(Out(4, 4), Texture(4, 4, 0xFFFF), tables, {map.data(), 8, 8, 8}),
              GLightMapPath::kGeneral);
}

TEST_F(FillTest, GeneralPathInterpolatesBilinearly) {
    // Two light texels, black and full green, over 6 surface texels: sample positions
    // x * 2 / 6 - 0.5 clamp at both ends.
    map = {0x0000, 0x07E0 & 0x07C0};
    const GFillTarget target = Out(6, 1);
    FillLightMapped(target, Texture(6, 1, 0xFFFF), tables, {map.data(), 2, 1, 2});
    const int green = (0x07C0 >> 5) & 63; // 62
    for (int x = 0; x < 6; ++x) {
        const long long f = (static_cast<long long>(x) * 2 << 16) / 6 - 0x8000;
        const int w = f < 0 ? 0 : static_cast<int>(f & 0xFFFF);
        const int i0 = f < 0 ? 0 : static_cast<int>(f >> 16);
        const int level = i0 >= 1 ? green : (green * w) >> 16;
        EXPECT_EQ(out[x], Lit(0, level, 0, 0xFFFF)) << x;
    }
}

// A 2 x 2 light map over a 16 x 16 block: blocks of 8 x 8, each stepped from its texel towards
// its right, lower and lower-right neighbours (the texel itself past the last column or row).
// Light values have 6 fraction bits: a 5-bit field x 128, the green field x 64.
TEST_F(FillTest, TwoByTwoMapOverSixteenTexelsStepsLightAcrossEachBlock) {
    // Black, full red / full blue, white.
    map = {0x0000, 0xF800, 0x001F, 0xFFFF};
    const GFillTarget target = Out(16, 16);
    ASSERT_EQ(FillLightMapped(target, Texture(16, 16, 0xFFFF), tables, {map.data(), 2, 2, 2}),
              GLightMapPath::kFast);
    ExpectLitTexels({
        // Top-left block: left edge 0 -> blue 3968 down (496 a row), right edge red 3968 with
        // green 0 -> 4032 (504 a row) and blue as the left; along row y the light steps by
        // (496, 63 y, 0). Texel (x, y): red 496 x, green 63 x y, blue 496 y, each >> 6.
        {0, 0, 0, 0, 0},
        {4, 2, 31, 7, 15},  // red 1984, green 504, blue 992
        {7, 7, 54, 48, 54}, // red 3472, green 3087, blue 3472
        // Top-right block: its right neighbours are itself, so rows are flat; down it steps
        // from red to white: green 504 y, blue 496 y.
        {12, 4, 62, 31, 31},
        {15, 7, 62, 55, 54}, // green 3528, blue 3472
        // Bottom-left block: the lower neighbours are itself; along a row blue stays full,
        // red and green step by 496 and 504.
        {3, 10, 23, 23, 62}, // red 1488, green 1512
        // Bottom-right block: four equal texels, one light.
        {8, 8, 62, 63, 62},
        {15, 15, 62, 63, 62},
    });
}

// A 3 x 3 light map over 16 x 16 texels is no whole block: each texel samples the map
// bilinearly at (x x 3 / 16 - 0.5, y x 3 / 16 - 0.5), in 16.16 x x 12288 - 32768, indices
// clamped to the map; 5-bit fields count double.
TEST_F(FillTest, ThreeByThreeMapOverSixteenTexelsSamplesBilinearly) {
    // A white centre texel among black ones: levels 62, 63, 62 there.
    map.assign(9, 0x0000);
    map[4] = 0xFFFF;
    const GFillTarget target = Out(16, 16);
    ASSERT_EQ(FillLightMapped(target, Texture(16, 16, 0xFFFF), tables, {map.data(), 3, 3, 3}),
              GLightMapPath::kGeneral);
    ExpectLitTexels({
        // x = 8: 65536, on the centre column exactly.
        {8, 8, 62, 63, 62},
        // x = 0 .. 2 lie before the first texel's centre (clamped); x = 15 is 151552, past
        // the last one's (clamped): black.
        {0, 0, 0, 0, 0},
        {15, 15, 0, 0, 0},
        {1, 8, 0, 0, 0},
        // y = 3: 4096, a sixteenth of the way from black to the centre: 62 / 16 = 3.9.
        {8, 3, 3, 3, 3},
        // x = 5: 28672 (0.4375) and x = 11: 102400 (1 + 0.5625 towards black): 62 x 0.4375
        // = 27.1, 63 x 0.4375 = 27.6.
        {5, 8, 27, 27, 27},
        {11, 8, 27, 27, 27},
        // Both at 0.4375: 27 x 0.4375 = 11.8.
        {5, 5, 11, 11, 11},
    });
}

TEST_F(FillTest, UnusedLightBlocksAreFilledNotLeftUnwritten) {
    map.assign(4, 0x07E0);
    map[0] = 0x8410;
    const GFillTarget target = Out(8, 8);
    FillLightMapped(target, Texture(8, 8, 0xFFFF), tables, {map.data(), 2, 2, 2});
    for (std::uint16_t p : out)
        ASSERT_NE(p, 0xDEAD);
    // The block whose four light texels are unused shows the texture unlit by the map.
    EXPECT_EQ(out[7 * 8 + 7], Lit(63, 63, 63, 0xFFFF));
}

TEST_F(FillTest, ScaledCopyTakesTheNearestTexel) {
    map = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const GFillTarget target = Out(4, 4);
    FillScaled(target, {map.data(), 2, 2, 2}, tables);
    EXPECT_EQ(out[0], Lit(63, 63, 63, 0xF800));
    EXPECT_EQ(out[3], Lit(63, 63, 63, 0x07E0));
    EXPECT_EQ(out[15], Lit(63, 63, 63, 0xFFFF));
}

} // namespace

namespace {

TEST_F(FillTest, SizeLabelsNeedRoomForTheirText) {
    // "16x8" needs 24 pixels across.
    EXPECT_FALSE(DrawSizeLabel(Out(16, 8)));
    for (std::uint16_t p : out)
        ASSERT_EQ(p, 0xDEAD);
    // "64x32": glyphs 5 + 5 + 5 + 5 + 5 wide, so the text starts at (64 - 25) / 2 = 19 and row
    // (32 - 7) / 2 = 12; the first glyph "6" has its top bar at columns 1-3 of row 0.
    const GFillTarget image = Out(64, 32);
    EXPECT_TRUE(DrawSizeLabel(image));
    EXPECT_EQ(out[12 * 64 + 19], 0xDEAD);
    EXPECT_EQ(out[12 * 64 + 20], 0xFFFF);
    EXPECT_EQ(out[13 * 64 + 19], 0xFFFF); // "X...." on the second row
    EXPECT_EQ(out[13 * 64 + 21], 0x0000); // the black copy one pixel down and right
    EXPECT_EQ(out[11 * 64 + 20], 0xDEAD);
}

} // namespace
