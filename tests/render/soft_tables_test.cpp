// The software rasterizer's colour tables: light levels, gamma, double intensity and the
// screen formats they are built for.
#include "engine/render/render_settings.h"
#include "engine/render/soft/color_tables.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace render::soft;

// The 8-bit value behind a table entry (its channel's bits widened back).
int Value(std::uint32_t entry, const GChannelInfo& c) {
    return static_cast<int>(((entry >> c.shift) << c.loss) & 0xFF);
}

class ColorTablesTest : public ::testing::Test {
protected:
    GColorTables tables;
    const GFormatInfo f565 = GetFormatInfo(plat::PixelFormat::Rgb565());
    const GFormatInfo f555 = GetFormatInfo(plat::PixelFormat::Rgb555());
};

TEST_F(ColorTablesTest, LevelsAndValuesAtGammaOne) {
    BuildGammaModulateTables(tables, 1.0f, f565, false);
    EXPECT_EQ(tables.maxLight, 63);
    for (int j = 0; j < kLightLevels; ++j) {
        EXPECT_EQ(tables.red[0][j], 0u);
        EXPECT_EQ(tables.green[0][j], 0u);
        EXPECT_EQ(tables.blue[0][j], 0u);
    }
    // Full green under full light is 255; a full 5-bit field (entry 62) gives 251.
    EXPECT_EQ(Value(tables.green[63][63], f565.green), 252); // 255 in six bits
    EXPECT_EQ(tables.green[63][63], 0x07E0u);
    EXPECT_EQ(tables.red[63][62], 0xF800u);
    EXPECT_EQ(tables.blue[63][62], 0x001Fu);
    // 62 x 63 x 255 / 3969 = 251.0: 251 >> 3 = 31; half light halves it.
    EXPECT_EQ(tables.red[32][62] >> 11, 15u); // 127.47 -> 127 -> 15 in five bits
    // White light leaves every 5-6-5 texel as it is.
    const GColorTables::Rows white = tables.RowsForColor(0xFFFFFFFFu);
    for (std::uint32_t t : {0x0000u, 0xF800u, 0x07E0u, 0x001Fu, 0x1234u, 0xFFFFu, 0x8410u})
        EXPECT_EQ(white.Modulate(static_cast<std::uint16_t>(t)), t) << std::hex << t;
    EXPECT_EQ(tables.FlatColor(0xFFFF0000u), 0xF800u);
    EXPECT_EQ(tables.FlatColor(0xFF000000u), 0x0000u);
}

TEST_F(ColorTablesTest, DoubleIntensityBrightensAndClamps) {
    BuildGammaModulateTables(tables, 1.0f, f565, true);
    EXPECT_EQ(tables.maxLight, 31);
    EXPECT_EQ(tables.green[63][63], 0x07E0u); // clamped at 255
    EXPECT_EQ(tables.green[63][32], 0x07E0u);
    // Level 31 already gives (nearly) full intensity.
    EXPECT_GE(Value(tables.green[31][63], f565.green), 244);
}

TEST_F(ColorTablesTest, GammaAndItsGuard) {
    BuildGammaModulateTables(tables, 2.0f, f565, false);
    EXPECT_EQ(tables.gamma, 2.0f);
    // Gamma 2 lifts the middle: (g^(1/2)) x 255 / 255^(1/2).
    GColorTables linear;
    BuildGammaModulateTables(linear, 1.0f, f565, false);
    EXPECT_GT(tables.green[32][32], linear.green[32][32]);
    EXPECT_EQ(tables.green[63][63], 0x07E0u);
    // A gamma that is not a positive number builds the linear tables.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        GColorTables t;
        BuildGammaModulateTables(t, bad, f565, false);
        EXPECT_EQ(t.gamma, 1.0f);
        EXPECT_EQ(t.green[32][32], linear.green[32][32]);
    }
}

TEST_F(ColorTablesTest, FiveFiveFiveScreenGetsFiveBitGreen) {
    BuildGammaModulateTables(tables, 1.0f, f555, false);
    EXPECT_EQ(tables.green[63][63], 0x03E0u);
    EXPECT_EQ(tables.red[63][62], 0x7C00u);
    EXPECT_EQ(tables.ScreenMagenta(), 0x7C1F);
    BuildGammaModulateTables(tables, 1.0f, f565, false);
    EXPECT_EQ(tables.ScreenMagenta(), 0xF81F);
    tables.shadeKey = 0;
    InitShadeConstants(tables);
    EXPECT_EQ(tables.shadeKey, 0xFFFF);
}

TEST_F(ColorTablesTest, GammaChangeRebuildsTheProcessTables) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    const auto savedHooks = settings.mHooks;
    const int savedFlags = settings.m_FilterFlags;
    InstallGammaHook();
    ASSERT_NE(settings.mHooks.buildGammaModulateTables, nullptr);
    settings.m_FilterFlags = 0;
    settings.mHooks.buildGammaModulateTables(2.0f);
    EXPECT_EQ(ColorTables().gamma, 2.0f);
    EXPECT_EQ(ColorTables().maxLight, 63);
    settings.m_FilterFlags = render::kFilter2xLighting;
    settings.mHooks.buildGammaModulateTables(1.0f);
    EXPECT_EQ(ColorTables().maxLight, 31);
    // Back to what the other tests draw with.
    BuildGammaModulateTables(ColorTables(), 1.0f, f565, false);
    settings.mHooks = savedHooks;
    settings.m_FilterFlags = savedFlags;
}

} // namespace
