#pragma once

// Texture sampling straight from surface memory: 565, 1555 and 4444 texels, wrap, mirror and
// clamp addressing, point and bilinear filters, nearest and linear mip selection, colour keys.
#include "platform/device3d/raster_setup.h"

namespace plat::device3d {

// The texel at integer coordinates of one level, decoded to 8-bit channels.
Color8 DecodeTexel(PixelFormat format, uint16_t texel);

// Samples at (u, v) in texture space (0..1 spans the texture) with the level of detail lod
// (log2 of level-0 texels per pixel, bias included; 0 or less magnifies). Returns false when
// colour keying drops the pixel: keyed texels carry no weight, and a sample that is mostly
// keyed is dropped. Non-finite coordinates sample texel 0 rather than misbehave.
bool SampleTexture(const SamplerSetup& sampler, float u, float v, float lod, Color8& out);

// log2 of a positive float to within a few hundredths, from its bits, the same on every run.
float FastLog2(float x);

} // namespace plat::device3d
