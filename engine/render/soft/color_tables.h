#pragma once
// The software rasterizer never multiplies colours per pixel: light level, colour modulation
// and software gamma are folded into one lookup table per output channel that maps a light
// level (0..63) and a texel channel value (0..63) straight to that channel's bits in the 16-bit
// screen pixel. A lit texel is the OR of three lookups. The surface builder lights surfaces
// with them and the triangle span drawers modulate textures by a triangle colour.
#include "engine/display/pixel_format.h"

#include <array>
#include <cstdint>

namespace render::soft {

inline constexpr int kLightLevels = 64;
// The transparent texel of the colour-modulating drawers (magenta in 5-6-5).
inline constexpr std::uint16_t kModulateColorKey = 0xF81F;
// A shadow-mode texel of this value leaves the pixel unchanged.
inline constexpr std::uint16_t kDefaultShadeKey = 0xFFFF;

struct GColorTables {
    // [light level][channel value]: the channel's bits in the screen format (low 16 bits).
    // 5-bit texel fields index entry 2 x value; the 6-bit green field indexes directly.
    std::uint32_t red[kLightLevels][kLightLevels] = {};
    std::uint32_t green[kLightLevels][kLightLevels] = {};
    std::uint32_t blue[kLightLevels][kLightLevels] = {};
    // The level of full brightness: 63, or 31 with double-intensity light mapping.
    int maxLight = 63;
    float gamma = 1.0f;
    bool doubleIntensity = false;
    GFormatInfo format; // the screen format the tables were built for
    std::uint16_t shadeKey = kDefaultShadeKey;
    // The 32 x 32 channel products in the screen format that shadow-mode texels multiply the
    // pixels behind them with: [texel 5-bit][pixel 5-bit] per channel.
    std::array<std::uint32_t, 3 * 32 * 32> shadow{};

    // The lit pixel of a 5-6-5 texel under the table rows of one colour.
    struct Rows {
        const std::uint32_t* red;
        const std::uint32_t* green;
        const std::uint32_t* blue;
        std::uint16_t Modulate(std::uint16_t texel) const {
            return static_cast<std::uint16_t>(red[(texel >> 10) & 62] | green[(texel >> 5) & 63] |
                                              blue[(texel << 1) & 62]);
        }
    };
    // The rows of a triangle colour 0xAARRGGBB (levels are the top six bits of each byte).
    Rows RowsForColor(std::uint32_t argb) const {
        return {red[(argb >> 18) & 63], green[(argb >> 10) & 63], blue[(argb >> 2) & 63]};
    }
    // A colour 0xAARRGGBB at full texel value: the flat-shaded pixel.
    std::uint16_t FlatColor(std::uint32_t argb) const {
        return static_cast<std::uint16_t>(
            red[(argb >> 18) & 63][63] | green[(argb >> 10) & 63][63] | blue[(argb >> 2) & 63][63]);
    }
    // The screen format's magenta: the key of the plain (unmodulated) drawers.
    std::uint16_t ScreenMagenta() const;
};

// Builds the three tables for the gamma (and the shadow products for the screen format) (a gamma
// that is not a positive number counts as 1).
void BuildGammaModulateTables(GColorTables& tables, float gamma, const GFormatInfo& screen,
                              bool doubleIntensity);
// Sets the shade key at the start of a software frame.
void InitShadeConstants(GColorTables& tables);

// Makes a change of the render settings' gamma rebuild the process's tables (for the screen
// format they were last built for, with double intensity as the settings' 2x-lighting flag).
void InstallGammaHook();

// Builds the process's tables at gamma 1 for the display's screen format (the display set-up
// calls it when it has made the screen).
void BuildScreenColorTables();

// The process's tables (one screen per process); built for 5-6-5 at gamma 1 until the display
// set-up builds them for its screen.
GColorTables& ColorTables();

} // namespace render::soft
