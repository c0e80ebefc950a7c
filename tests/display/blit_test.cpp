// Blend effects: the weighted add and the translucent fill, on system-memory targets and
// through the work tiles of video-memory targets; names and persistence of the records.
#include "engine/display/bitmap8.h"
#include "engine/display/blit_fx.h"
#include "engine/display/blit_processors.h"
#include "engine/display/surface.h"
#include "engine/storage/member_persist.h"
#include "platform/display/display_device.h"
#include "tests/display/surface_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <algorithm>
#include <cmath>

namespace {

// Checks the blend code by painting known patterns, running a blit or a fill, and comparing the
// pixels with arithmetic written out again in the test. Paint and Pixels move whole images in and
// out of a surface through Row's pitch stepping, and Reference is the yardstick for the
// alpha-mapped add. Targets in system memory and in video memory take different routes and must
// give the same result. The remaining tests cover the split into tiles, the cache of work tiles,
// and the names and saved form of the effect records.
std::uint16_t* Row(GSurface& s, std::uint16_t* base, int y) {
    return base + y * (s.GetPitch() / 2);
}

// ASSERT_NE needs a function returning void, and on failure it leaves only Paint, so the calling
// test carries on.
void Paint(GSurface& s, std::uint16_t (*pixel)(int x, int y)) {
    std::uint16_t* p = s.Lock(kLockWrite);
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            Row(s, p, y)[x] = pixel(x, y);
    s.Unlock();
}

// The result is packed without the pitch padding. Images from surfaces of different pitch can
// therefore be compared directly, and pixel (x, y) is at y * width + x.
std::vector<std::uint16_t> Pixels(GSurface& s) {
    std::vector<std::uint16_t> out;
    const std::uint16_t* p = s.Lock(kLockRead);
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            out.push_back(p[y * (s.GetPitch() / 2) + x]);
    s.Unlock();
    return out;
}

// The unsigned factors make the products wrap in a defined way. The pattern is repeatable and
// varies in all three channels, so a blit that is off by a pixel shows up.
std::uint16_t SourcePixel(int x, int y) {
    return static_cast<std::uint16_t>((x * 2654435761u + y * 40503u) >> 7);
}
std::uint16_t DestPixel(int x, int y) {
    return static_cast<std::uint16_t>((x * 7919u + y * 104729u) >> 3);
}
std::uint8_t AlphaByte(int x, int y) {
    return static_cast<std::uint8_t>((x * 31 + y * 17) & 0xFF);
}

// The add of a 565 source pixel over a 565 destination pixel, computed from the definition.
std::uint16_t Reference(std::uint16_t s, std::uint16_t d, int alpha, float srcOpacity) {
    // The factor is about 256/255 and makes an alpha byte of 255 mean full weight. At opacity 1.0,
    // k is 65794 and (255 * 65794) >> 8 is exactly 65536, leaving the destination a weight of 0.
    const long long k = std::llround(std::llround(srcOpacity * 65536.0) * 1.0039216 + 0.5);
    const long long ws = (alpha * k) >> 8, wd = 65536 - ws;
    const int shifts[3] = {11, 5, 0}, bits[3] = {5, 6, 5};
    std::uint16_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int mask = (1 << bits[c]) - 1;
        // Channels are widened by shifting, without repeating the upper bits, so the largest 5-bit
        // value, 31, counts as 248 and not 255.
        const long long sv = ((s >> shifts[c]) & mask) << (8 - bits[c]);
        const long long dv = ((d >> shifts[c]) & mask) << (8 - bits[c]);
        // The sum can go below 0 because wd turns negative once ws exceeds 65536, which happens
        // with opacities above 1.
        const long long v = std::clamp<long long>((sv * ws + dv * wd) >> 16, 0, 255);
        out |= static_cast<std::uint16_t>((v >> (8 - bits[c])) << shifts[c]);
    }
    return out;
}

} // namespace

TEST_F(SurfaceTest, AlphaMappedAddIsTheSameOnVideoAndSystemMemoryTargetsAndMatchesTheDefinition) {
    const int w = 150, h = 90;
    GSurface source;
    ASSERT_TRUE(source.Create(w, h, kKind565, 0, 2));
    Paint(source, &SourcePixel);
    const std::uint32_t alpha = mEngine.CreateBitmap8("alpha", w, h);
    int stride = 0;
    std::uint8_t* bytes = mEngine.LockBitmap8Pixels(alpha, &stride);
    // The alpha map has its own stride, which need not equal its width, so rows are addressed
    // through it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes[y * stride + x] = AlphaByte(x, y);
    mEngine.UnlockBitmap8(alpha);

    GSurface system;
    ASSERT_TRUE(system.Create(w, h, kKind565, 0, 2));
    std::shared_ptr<plat::Surface> video;
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_VIDEOMEMORY;
    desc.width = w;
    desc.height = h;
    ASSERT_EQ(GetDisplayState().mDirectDraw->CreateSurface(desc, video), plat::DD_OK);
    GSurface tiled;
    // Attaching a surface created in video memory sends the same blit through the work tiles,
    // while the system-memory target is processed directly.
    tiled.Attach(video);
    // The blend depends on what is already there, so both targets need the same background before
    // the results can be compared.
    for (GSurface* target : {&system, &tiled})
        Paint(*target, &DestPixel);

    const GBlitFx fx{kBlitAdd, 0.75f, 1.0f, alpha, 0};
    // The source part starts at (10, 5), so destination pixel (x, y) takes source and alpha from
    // (x + 10, y + 5). The part is 140 by 85, which makes (139, 84) the last pixel written.
    const GRect from(10, 5, w, h);
    ASSERT_TRUE(system.Blit(source, 0, 0, &from, &fx));
    ASSERT_TRUE(tiled.Blit(source, 0, 0, &from, &fx));
    const auto a = Pixels(system), b = Pixels(tiled);
    EXPECT_EQ(a, b);
    for (int y : {0, 40, 84})
        for (int x : {0, 77, 139})
            EXPECT_EQ(a[y * w + x], Reference(SourcePixel(x + 10, y + 5), DestPixel(x, y),
                                              AlphaByte(x + 10, y + 5), 0.75f))
                << x << "," << y;
    // Outside the blitted area the destination is untouched.
    EXPECT_EQ(a[(h - 1) * w + (w - 1)], DestPixel(w - 1, h - 1));
}

TEST_F(SurfaceTest, AddEdgeCases) {
    GSurface white, dest;
    MakeFilled(white, 4, 4, 0xFFFFFF);
    MakeFilled(dest, 4, 4, 0xFFFFFF);
    const GBlitFx add{kBlitAdd, 1.0f, 1.0f, 0, 0};
    // Without an alpha map both opacities count in full, so white on white would sum to twice the
    // range.
    ASSERT_TRUE(dest.Blit(white, 0, 0, nullptr, &add));
    EXPECT_EQ(dest.GetPixel(1, 1), 0xF8FCF8u); // saturates

    // An alpha byte of 255 gives the source exactly, 0 keeps the destination.
    const std::uint32_t alpha = mEngine.CreateBitmap8("edges", 4, 4);
    int stride = 0;
    std::uint8_t* bytes = mEngine.LockBitmap8Pixels(alpha, &stride);
    // Clearing stride * 4 bytes covers the row padding as well. After that only pixel (0, 0) has
    // any weight.
    std::fill(bytes, bytes + stride * 4, 0);
    bytes[0] = 255;
    mEngine.UnlockBitmap8(alpha);
    GSurface red;
    ASSERT_TRUE(red.Create(4, 4, kKind565, 0, 2));
    red.Fill(0x0000F8, nullptr, nullptr);
    dest.Fill(0, nullptr, nullptr);
    const GBlitFx mapped{kBlitAdd, 1.0f, 1.0f, alpha, 0};
    ASSERT_TRUE(dest.Blit(red, 0, 0, nullptr, &mapped));
    EXPECT_EQ(dest.GetPixel(0, 0), 0xF8u);
    EXPECT_EQ(dest.GetPixel(1, 0), 0u);

    // A 1555 source over a 565 destination is read in each one's own format.
    GSurface argb;
    ASSERT_TRUE(argb.Create(4, 4, kKind1555, 0, 2));
    argb.Fill(0xFF0000F8, nullptr, nullptr);
    dest.Fill(0, nullptr, nullptr);
    // Opaque red in 1555 is the word 0xFC00. Taken for 565 it would show green 0x80 beside the
    // red, so the expected pure 0xF8 proves that the source format was respected.
    ASSERT_TRUE(dest.Blit(argb, 0, 0, nullptr, &add));
    EXPECT_EQ(dest.GetPixel(2, 2), 0xF8u);
}

TEST_F(SurfaceTest, TranslucentFillBlendsKeepsAlphaAndReusesItsTables) {
    GSurface white;
    ASSERT_TRUE(white.Create(8, 8, kKind565, 0, 2));
    // The tables outlive a test: another colour and opacity first, so the fill below must
    // build its own however often the test runs.
    const GBlend quarter{kFillOld, 0.25f};
    ASSERT_TRUE(white.Fill(0x123456, nullptr, &quarter));
    white.Fill(0xFFFFFF, nullptr, nullptr);
    const GBlend half{kFillOld, 0.5f};
    ASSERT_TRUE(white.Fill(0, nullptr, &half));
    EXPECT_EQ(white.GetPixel(3, 3), 0x787C78u); // (248 * 128) >> 8 = 124, 5 and 6 bits
    EXPECT_FALSE(GFillBlitProcessor::LastReusedTables());
    // The tables depend on the colour and opacity and not on the pixels, so the same fill over a
    // now darker surface can use them again.
    ASSERT_TRUE(white.Fill(0, nullptr, &half));
    EXPECT_TRUE(GFillBlitProcessor::LastReusedTables());
    // Opacity 1.0 is a plain fill; a near-zero opacity draws nothing.
    const GBlend opaque{kFillOld, 1.0f}, none{kFillOld, 0.0f};
    ASSERT_TRUE(white.Fill(0x0000FF, nullptr, &none));
    // This is what the second half fill left: 120 halves to 60, which 5 bits store as 56 (0x38),
    // and green 124 halves to 62, stored as 60 (0x3C). The fill at opacity 0 reports success but
    // changes nothing.
    EXPECT_EQ(white.GetPixel(3, 3), 0x383C38u);
    ASSERT_TRUE(white.Fill(0x0000FF, nullptr, &opaque));
    EXPECT_EQ(white.GetPixel(3, 3), 0xF8u);

    // The fill colour has an alpha of 0, yet the pixel's own alpha must survive. A single alpha
    // bit reads back as 0x80 and four set bits as 0xF0.
    for (int kind : {kKind1555, kKind4444}) {
        GSurface alpha;
        ASSERT_TRUE(alpha.Create(4, 4, kind, 0, 2));
        alpha.Fill(0xFF808080, nullptr, nullptr);
        ASSERT_TRUE(alpha.Fill(0x000000, nullptr, &half));
        EXPECT_FALSE(alpha.IsTransparentAt(1, 1) && alpha.IsTransparent());
        EXPECT_EQ(alpha.GetPixel(1, 1) >> 24, kind == kKind1555 ? 0x80u : 0xF0u) << kind;
    }
}

TEST_F(SurfaceTest, TranslucentFillOf565MatchesTheDefinitionForEveryPixelValue) {
    // Every 565 value, in rows of 256 and of 253 (whose ends are left to the one-pixel loop).
    for (const int width : {256, 253}) {
        GSurface s;
        // Rounded up so that the last values fit. A width of 253 needs 260 rows, and the 244 cells
        // left over wrap round to the low values again.
        const int height = (65536 + width - 1) / width;
        ASSERT_TRUE(s.Create(width, height, kKind565, 0, 2));
        for (const float opacity : {0.5f, 0.9f, 0.004f}) {
            for (const std::uint32_t color : {0x336699u, 0xFFFFFFu, 0x80FF01u}) {
                std::uint16_t* p = s.Lock(kLockWrite);
                ASSERT_NE(p, nullptr);
                // The fill works in place, so the full range is painted anew for each colour and
                // opacity.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        Row(s, p, y)[x] = static_cast<std::uint16_t>(y * width + x);
                s.Unlock();
                const std::vector<std::uint16_t> before = Pixels(s);
                const GBlend blend{kFillOld, opacity};
                ASSERT_TRUE(s.Fill(color, nullptr, &blend));
                const std::vector<std::uint16_t> after = Pixels(s);
                // The opacity is cut to a whole number of 256ths: 0.5 gives 128, 0.9 gives 230 and
                // 0.004 gives 1, the smallest step that still blends.
                const int d = static_cast<int>(opacity * 256.0f);
                const int channel[3] = {static_cast<int>(color & 0xFF),
                                        static_cast<int>((color >> 8) & 0xFF),
                                        static_cast<int>((color >> 16) & 0xFF)};
                const int shifts[3] = {11, 5, 0}, bits[3] = {5, 6, 5};
                for (std::size_t i = 0; i < before.size(); ++i) {
                    std::uint16_t expected = 0;
                    for (int c = 0; c < 3; ++c) {
                        const int mask = (1 << bits[c]) - 1;
                        const int v = ((before[i] >> shifts[c]) & mask) << (8 - bits[c]);
                        // The fill colour enters with its full 8 bits and the pixel with its
                        // truncated ones. For colour 0x336699 at 0.5 over pixel 0, red is (153 *
                        // 128) >> 8 = 76, stored as 9 in 5 bits.
                        const int mixed = (channel[c] * d + v * (256 - d)) >> 8;
                        expected |=
                            static_cast<std::uint16_t>((mixed >> (8 - bits[c])) << shifts[c]);
                    }
                    ASSERT_EQ(after[i], expected) << "pixel " << before[i] << " colour " << color
                                                  << " opacity " << opacity << " width " << width;
                }
            }
        }
    }
}

TEST_F(SurfaceTest, VideoMemoryTargetsAreProcessedInTileSizedBlocks) {
    std::shared_ptr<plat::Surface> video;
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_VIDEOMEMORY;
    desc.width = 256;
    desc.height = 128;
    ASSERT_EQ(GetDisplayState().mDirectDraw->CreateSurface(desc, video), plat::DD_OK);
    GSurface target;
    target.Attach(video);
    const GBlend half{kFillOld, 0.5f};
    // The area is 200 by 100. Blocks of 64 need four columns, the last 8 wide, and two rows, the
    // last 36 high, which makes 8 blocks.
    GFillBlitProcessor processor(target, GRect(10, 10, 210, 110), 0, half);
    EXPECT_TRUE(processor.IsTiled());
    EXPECT_EQ(processor.GetTilesPerRow(), 4);
    EXPECT_EQ(processor.GetTileCount(), 8);
    ASSERT_TRUE(processor.Run());
    EXPECT_EQ(processor.GetBlockCount(), 8);
    // Blocks are given relative to the filled area: the start at (10, 10) on the surface does not
    // appear in them.
    EXPECT_EQ(processor.GetLastBlock(), GRect(192, 64, 200, 100)); // 8 wide, 36 high
}

TEST_F(SurfaceTest, WorkTileCacheKeepsAtMostSixFreeTiles) {
    GSurface holder; // keeps the cache alive
    std::vector<GSurface*> tiles;
    for (int i = 0; i < 9; ++i)
        tiles.push_back(GBlitWorkCache::Acquire(kKind565));
    // Nine tiles are held at once, and the count includes those in use. The limit of six applies
    // on release, when the surplus tiles are dropped.
    EXPECT_EQ(GBlitWorkCache::GetCachedCount(), 9);
    for (GSurface* tile : tiles)
        GBlitWorkCache::Release(tile);
    EXPECT_EQ(GBlitWorkCache::GetCachedCount(), 6);
}

TEST(BlitFx, NamesAndPersistence) {
    int value = 7;
    EXPECT_TRUE(ParseBlitFunction("add", value));
    EXPECT_EQ(value, kBlitAdd);
    // An unknown name must leave the output alone, so value still holds what the line for "add"
    // stored.
    EXPECT_FALSE(ParseBlitFunction("Subtract", value));
    EXPECT_EQ(value, kBlitAdd);
    EXPECT_STREQ(ModelShadeModeName(5), "Diffuse");
    EXPECT_STREQ(SceneShadeModeName(4), "LMaps");
    // Upper case is accepted here, so the lookup is not tied to one spelling of the name.
    EXPECT_TRUE(ParseQualityLevel("HIGH", value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(FillFunctionName(2), nullptr);

    for (bool text : {false, true}) {
        // The opacities are powers of two, exact as floats and short as decimals, so plain
        // equality holds after the text form as well as the binary one.
        GBlitFx fx{kBlitAdd, 0.25f, 0.5f, 0, 0};
        GBlend blend{kFillOld, 0.125f};
        const std::string saved = PersistWrite(text, "C", [&](GPersistState& s) {
            PersistBlitFx(s, "fx", fx, InitDefaultBlitFx());
            PersistBlend(s, "blend", blend, InitDefaultBlend());
        });
        GBlitFx readFx;
        GBlend readBlend;
        PersistRead(saved, text, "C", [&](GPersistState& s) {
            EXPECT_TRUE(PersistBlitFx(s, "fx", readFx, InitDefaultBlitFx()));
            EXPECT_TRUE(PersistBlend(s, "blend", readBlend, InitDefaultBlend()));
        });
        EXPECT_EQ(readFx.mFunction, kBlitAdd);
        EXPECT_EQ(readFx.mSrcOpacity, 0.25f);
        EXPECT_EQ(readFx.mDstOpacity, 0.5f);
        EXPECT_EQ(readBlend.mFunction, kFillOld);
        EXPECT_EQ(readBlend.mOpacity, 0.125f);
    }
}

TEST_F(SurfaceTest, StrongAlphaMappedAddClampsLikeTheDefinition) {
    // A source opacity above 1 with an alpha map takes the general path: the destination
    // weight turns negative and the result clamps at 0.
    GSurface source, dest;
    MakeFilled(source, 2, 1, 0x000000);
    MakeFilled(dest, 2, 1, 0xFFFFFF);
    const std::uint32_t alpha = mEngine.CreateBitmap8("strong", 2, 1);
    int stride = 0;
    std::uint8_t* bytes = mEngine.LockBitmap8Pixels(alpha, &stride);
    bytes[0] = 255;
    bytes[1] = 128;
    mEngine.UnlockBitmap8(alpha);
    // For byte 255 the source weight is 98304 and the destination's -32768, so white's 248 becomes
    // -124 and clamps to 0. For byte 128 the weights are 49345 and 16191, which leaves 61 of the
    // 248, stored as 56.
    const GBlitFx fx{kBlitAdd, 1.5f, 1.0f, alpha, 0};
    ASSERT_TRUE(dest.Blit(source, 0, 0, nullptr, &fx));
    EXPECT_EQ(dest.GetPixel(0, 0), 0u);
    EXPECT_EQ(dest.GetPixel(1, 0), KindPixelToColor(Reference(0, 0xFFFF, 128, 1.5f), kKind565));
}
