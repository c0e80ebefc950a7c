#pragma once
// How a cached surface image is filled: its texture lit at full brightness, by one solid
// colour, or by a light map (a fast path for light maps whose texels cover whole power-of-two
// blocks, a bilinear general path otherwise), and the scaled copies of the debug views. Texels
// are 5-6-5 and are lit through the colour tables, so the image comes out in the screen format.
#include "engine/render/soft/color_tables.h"

#include <cstdint>

namespace render::soft {

// 16-bit texels with their size and pitch (in texels).
struct GTexelImage {
    const std::uint16_t* texels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
    explicit operator bool() const { return texels != nullptr && width > 0 && height > 0; }
};

// The image being filled (rows packed).
struct GFillTarget {
    std::uint16_t* pixels = nullptr;
    int width = 0, height = 0;
};

// Where surface texel (x, y) reads the texture: texel ((originX + (x << shift)) mod width,
// (originY + (y << shift)) mod height). The shift reaches a level deeper than the texture has.
struct GTextureWindow {
    GTexelImage texture;
    int originX = 0, originY = 0;
    int shift = 0;
};

enum class GLightMapPath { kFast, kGeneral };

// Every texel at the largest light index.
void FillPlain(const GFillTarget& out, const GTextureWindow& window, const GColorTables& tables);
// Every texel at one level per channel, from a colour 0xAABBGGRR (red in byte 0).
void FillSolid(const GFillTarget& out, const GTextureWindow& window, const GColorTables& tables,
               std::uint32_t abgr);
// The texture lit by a 5-6-5 light map stretched over the image; answers the path taken.
GLightMapPath FillLightMapped(const GFillTarget& out, const GTextureWindow& window,
                              const GColorTables& tables, const GTexelImage& lightMap);
// The source scaled to the image (nearest texel, 16.16 steps), at the largest light index.
void FillScaled(const GFillTarget& out, const GTexelImage& source, const GColorTables& tables);

} // namespace render::soft
