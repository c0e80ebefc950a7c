/*
 * Fills the lookup tables that turn a light level and a texel value into screen pixel bits, with
 * gamma already applied. The process's one set is built on first use, again when the display's
 * screen format is known, and again through the settings hook when gamma changes. Each rebuild
 * overwrites the same static object, so references to it stay valid.
 */
#include "engine/render/soft/color_tables.h"

#include "engine/core/fpu_control.h"
#include "engine/display/display_state.h"
#include "engine/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace render::soft {

namespace {

void FillTable(std::uint32_t (&table)[kLightLevels][kLightLevels], const GChannelInfo& channel,
               float gamma, bool doubleIntensity) {
    const float e = 1.0f / gamma;
    // Normalizes the curve so that 255 maps to 255 at any gamma; only the values between bend.
    const float k = 255.0f / std::pow(255.0f, e);
    // 255 / 63^2: full value under full light gives full intensity.
    const float scale = 0.06424792f * (doubleIntensity ? 2.0f : 1.0f);
    for (int i = 0; i < kLightLevels; ++i)
        for (int j = 0; j < kLightLevels; ++j) {
            const float g = static_cast<float>(i * j) * scale;
            const float o = std::pow(g, e) * k + 0.5f;
            // Double intensity can pass full scale: level 63 with value 63 gives about 510 before
            // the curve, so the result is clamped.
            const int v = std::clamp(static_cast<int>(o), 0, 255);
            // In 5-6-5, red 255 loses 3 bits to become 31 and shifts by 11 to 0xF800.
            table[i][j] =
                ((static_cast<std::uint32_t>(v) >> channel.loss) << channel.shift) & 0xFFFF;
        }
}

} // namespace

std::uint16_t GColorTables::ScreenMagenta() const {
    return static_cast<std::uint16_t>(((0xF8u >> format.red.loss) << format.red.shift) |
                                      ((0xF8u >> format.blue.loss) << format.blue.shift));
}

void BuildGammaModulateTables(GColorTables& tables, float gamma, const GFormatInfo& screen,
                              bool doubleIntensity) {
    GFpuControl fpu(0xF00, 0xC00);
    // Written as a negated comparison so that NaN also falls back to 1.
    if (!(gamma > 0.0f) || !std::isfinite(gamma))
        gamma = 1.0f;
    tables.maxLight = doubleIntensity ? 31 : 63;
    tables.doubleIntensity = doubleIntensity;
    tables.gamma = gamma;
    tables.format = screen;
    FillTable(tables.red, screen.red, gamma, doubleIntensity);
    FillTable(tables.green, screen.green, gamma, doubleIntensity);
    FillTable(tables.blue, screen.blue, gamma, doubleIntensity);
    BuildModulateTables(tables.shadow, screen);
}

void InitShadeConstants(GColorTables& tables) {
    tables.shadeKey = kDefaultShadeKey;
}

void InstallGammaHook() {
    GetRenderSettings().mHooks.buildGammaModulateTables = [](float gamma) {
        GColorTables& t = ColorTables();
        // The format passed in is the table set's own, so a gamma change keeps the screen format.
        BuildGammaModulateTables(t, gamma, t.format,
                                 (GetRenderSettings().m_FilterFlags & kFilter2xLighting) != 0);
    };
}

void BuildScreenColorTables() {
    // Single intensity, as the tables start out; the settings' 2x-lighting flag applies once a
    // gamma is set through them.
    BuildGammaModulateTables(ColorTables(), 1.0f, GetDisplayState().mScreenInfo, false);
}

GColorTables& ColorTables() {
    static GColorTables tables;
    // Works on the local object directly; calling ColorTables() from here would re-enter its own
    // initialization.
    static const bool built =
        (BuildGammaModulateTables(tables, 1.0f, GetFormatInfo(plat::PixelFormat::Rgb565()), false),
         true);
    (void)built;
    return tables;
}

} // namespace render::soft
