#pragma once

// Rasterization of one triangle, line or point of pre-transformed vertices into the target of a
// RasterSetup. Every pixel write is scissored to the setup's clip rectangle; vertices that are
// not finite, or lie beyond a guard band of 2^20 pixels, make the primitive draw nothing.
#include "platform/device3d/raster_setup.h"

namespace plat::device3d {

// Fills a triangle with the top-left rule, pixel centres at integer coordinates, positions
// snapped to 1/256 pixel. Depth and colour are interpolated in screen space and texture
// coordinates with perspective. The set-up does not depend on which vertex comes first, so a
// triangle gives the same depths however a draw call orders its corners. flatColor is the
// colour of the vertex that flat shading takes.
void RasterTriangle(const RasterSetup& s, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                    uint32_t flatColor);

// A one-pixel line from a to b (b's pixel only when drawLast), stepped along its major axis.
void RasterLine(const RasterSetup& s, const TLVertex& a, const TLVertex& b, bool drawLast,
                uint32_t flatColor);

void RasterPoint(const RasterSetup& s, const TLVertex& a);

} // namespace plat::device3d
