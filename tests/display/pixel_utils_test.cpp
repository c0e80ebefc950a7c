// Pixel utilities: the box filter's rounding pattern, 16-bit runs, rectangle copies and the
// median cut.
#include "engine/display/pixel_utils.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"
#include "platform/display/display_host.h"
#include "tests/display/surface_fixture.h"

#include <set>
#include <utility>
#include <vector>

TEST_F(SurfaceTest, DownSampleBiasAlternatesAlongRowsAndAcrossThem) {
    // Every 2 x 2 block sums to 6 lowest-bit steps in each channel: (6 + 2 - c) / 4 is 2 for
    // bias 0 and 1 for bias 1.
    for (int width : {3, 4}) {
        SCOPED_TRACE(width);
        std::vector<std::uint16_t> source(static_cast<std::size_t>(width) * 2 * 4);
        // Each block's four pixels sum to 6 in blue: the top pair 3 and 3, the bottom 0.
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = (i / (width * 2)) % 2 == 0 ? 3 : 0;
        std::vector<std::uint16_t> out(static_cast<std::size_t>(width) * 2);
        DownSample2x2(out.data(), GSize(width, 2), width * 2, source.data(), width * 4, kKind565);
        std::vector<int> blue;
        for (std::uint16_t p : out)
            blue.push_back(p & 0x1F);
        if (width == 4) // a checkerboard
            EXPECT_EQ(blue, (std::vector<int>{2, 1, 2, 1, 1, 2, 1, 2}));
        else // the next row starts opposite to what would have followed
            EXPECT_EQ(blue, (std::vector<int>{2, 1, 2, 2, 1, 2}));
    }
    // 1555's single alpha bit: set when two of four are set with bias 0, not with bias 1.
    const std::uint16_t two[8] = {0x8000, 0x8000, 0x8000, 0x8000, 0, 0, 0, 0};
    std::uint16_t half[2];
    DownSample2x2(half, GSize(2, 1), 4, two, 8, kKind1555);
    EXPECT_EQ(half[0] & 0x8000, 0x8000);
    EXPECT_EQ(half[1] & 0x8000, 0);
}

TEST_F(SurfaceTest, DownSampleOf565MatchesTheDefinitionInEveryChannel) {
    // Blocks of varied pixels in all three channels, rows of odd and even width: each target
    // channel is (the four sources' sum + 2 - bias) / 4, the bias alternating as above.
    for (const int width : {5, 8}) {
        const int height = 3;
        std::vector<std::uint16_t> source(static_cast<std::size_t>(width) * 2 * height * 2);
        std::uint32_t seed = 12345;
        for (std::uint16_t& p : source) {
            seed = seed * 1103515245u + 12345u;
            p = static_cast<std::uint16_t>(seed >> 13);
        }
        std::vector<std::uint16_t> out(static_cast<std::size_t>(width) * height);
        DownSample2x2(out.data(), GSize(width, height), width * 2, source.data(), width * 4,
                      kKind565);
        int bias = 0;
        for (int y = 0; y < height; ++y, bias ^= 1)
            for (int x = 0; x < width; ++x, bias ^= 1) {
                const std::size_t top = static_cast<std::size_t>(2 * y) * width * 2 + 2 * x;
                const std::size_t bottom = top + static_cast<std::size_t>(width) * 2;
                const std::uint16_t block[4] = {source[top], source[top + 1], source[bottom],
                                                source[bottom + 1]};
                std::uint16_t expected = 0;
                for (const auto& [shift, mask] : {std::pair{11, 0x1F}, {5, 0x3F}, {0, 0x1F}}) {
                    int sum = 0;
                    for (std::uint16_t p : block)
                        sum += (p >> shift) & mask;
                    expected |= static_cast<std::uint16_t>(((sum + 2 - bias) / 4) << shift);
                }
                EXPECT_EQ(out[static_cast<std::size_t>(y) * width + x], expected)
                    << "width " << width << " at " << x << ", " << y;
            }
    }
}

TEST_F(SurfaceTest, SixteenBitRunsAndRectangleCopies) {
    std::uint16_t run[9] = {};
    Fill16(run + 1, 0xABCD, 7);
    EXPECT_EQ(run[0], 0);
    EXPECT_EQ(run[1], 0xABCD);
    EXPECT_EQ(run[7], 0xABCD);
    EXPECT_EQ(run[8], 0);
    std::uint16_t copy[9] = {};
    Copy16(copy, run, 9);
    EXPECT_EQ(copy[7], 0xABCD);

    GSurface a, b;
    ASSERT_TRUE(a.Create(8, 8, kKind565, 0, 2));
    ASSERT_TRUE(b.Create(8, 8, kKind565, 0, 2));
    a.Fill(0x0000F8, nullptr, nullptr);
    b.Fill(0, nullptr, nullptr);
    EXPECT_EQ(CopySurfaceRect(*b.GetPlatformSurface(), *a.GetPlatformSurface(), GRect(2, 2, 5, 4),
                              GPoint(0, 0)),
              3);
    EXPECT_EQ(b.GetPixel(4, 3), 0xF8u);
    EXPECT_EQ(b.GetPixel(5, 3), 0u);
    EXPECT_EQ(CopySurfaceRect(*b.GetPlatformSurface(), *a.GetPlatformSurface(), GRect(2, 2, 2, 4),
                              GPoint(0, 0)),
              0);
    EXPECT_EQ(CopySurfaceRect(*b.GetPlatformSurface(), *a.GetPlatformSurface(), GRect(6, 0, 10, 1),
                              GPoint(0, 0)),
              0);
    // A failed lock copies nothing.
    mSession.backend().Display().Faults()->Push(plat::DisplayFaults::kLock,
                                                plat::DDERR_SURFACELOST);
    EXPECT_EQ(CopySurfaceRect(*b.GetPlatformSurface(), *a.GetPlatformSurface(), GRect(0, 0, 1, 1),
                              GPoint(0, 0)),
              0);
    EXPECT_EQ(b.GetPixel(0, 0), 0u);
}

// 3, 4 and 3 pixels at red 0x00, 0x50 and 0xF0: half of the box is 5, and the slab at red 5
// carries the running sum from 3 to 7, so it stays with the low box (0..5 gives red 0x20).
TEST_F(SurfaceTest, MedianCutKeepsTheSlabThatCrossesHalfOnTheLowSide) {
    std::vector<std::uint16_t> image;
    for (const auto& [pixel, count] : {std::pair{0x0000, 3}, {0x5000, 4}, {0xF000, 3}})
        image.insert(image.end(), static_cast<std::size_t>(count),
                     static_cast<std::uint16_t>(pixel));
    const struct {
        int n;
        std::vector<std::uint32_t> palette;
    } cases[] = {{2, {0x20, 0xF0}}, {3, {0x00, 0xF0, 0x50}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<std::uint32_t> palette(static_cast<std::size_t>(c.n), 0xDEADBEEF);
        MedianCutQuantize(image.data(), 10, 1, 20, c.n, palette.data());
        EXPECT_EQ(palette, c.palette);
    }
}

TEST_F(SurfaceTest, MedianCutGivesValidPalettesForFewColours) {
    struct Case {
        std::vector<std::uint16_t> colours;
        int n;
    };
    const std::uint16_t red = 0xF800, blue = 0x001F, grey = 0x8410;
    const Case cases[] = {
        {{red}, 1}, {{red}, 4}, {{red, blue}, 2}, {{red, blue}, 4}, {{red, blue, grey}, 8}};
    for (const Case& c : cases) {
        std::vector<std::uint16_t> image;
        for (int i = 0; i < 12; ++i)
            image.push_back(c.colours[static_cast<std::size_t>(i) % c.colours.size()]);
        std::vector<std::uint32_t> palette(static_cast<std::size_t>(c.n), 0xDEADBEEF);
        MedianCutQuantize(image.data(), 4, 3, 8, c.n, palette.data());
        std::set<std::uint32_t> expected;
        for (std::uint16_t p : c.colours) {
            const std::uint32_t colour = KindPixelToColor(p, kKindScreen);
            expected.insert(colour & 0xF0F0F0);
        }
        std::set<std::uint32_t> got(palette.begin(), palette.end());
        // Every entry is one of the image's colours (at 4 bits), each colour appears.
        for (std::uint32_t entry : got)
            EXPECT_TRUE(expected.count(entry)) << std::hex << entry;
        if (c.n >= static_cast<int>(c.colours.size())) {
            EXPECT_EQ(got.size(), c.colours.size());
        }
    }
}
