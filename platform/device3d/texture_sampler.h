#pragma once

// Texture sampling straight from surface memory: 565, 1555 and 4444 texels, wrap, mirror and
// clamp addressing, point and bilinear filters, nearest and linear mip selection, colour keys.
#include "platform/device3d/raster_setup.h"

#include <cstddef>

namespace plat::device3d {

// The texel at integer coordinates of one level, decoded to 8-bit channels.
Color8 DecodeTexel(PixelFormat format, uint16_t texel);

// Samples at (u, v) in texture space (0..1 spans the texture) with the level of detail lod
// (log2 of level-0 texels per pixel, bias included; 0 or less magnifies). Returns false when
// colour keying drops the pixel: keyed texels carry no weight, and a sample that is mostly
// keyed is dropped. Non-finite coordinates sample texel 0 rather than misbehave.
bool SampleTexture(const SamplerSetup& sampler, float u, float v, float lod, Color8& out);

// Fills fast and returns true when the sampler's set-up allows the fast path.
bool MakeFastSampler(const SamplerSetup& sampler, FastSampler& fast);

inline Color8 ExpandTexel(PixelFormat format, uint32_t p) {
    switch (format) {
    case PixelFormat::Argb1555: {
        const int32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        return Color8{(b << 3) | (b >> 2), (g << 3) | (g >> 2), (r << 3) | (r >> 2),
                      (p & 0x8000) ? 255 : 0};
    }
    case PixelFormat::Argb4444:
        return Color8{
            static_cast<int32_t>((p & 15) * 17), static_cast<int32_t>(((p >> 4) & 15) * 17),
            static_cast<int32_t>(((p >> 8) & 15) * 17), static_cast<int32_t>((p >> 12) * 17)};
    default: {
        const int32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        return Color8{(b << 3) | (b >> 2), (g << 2) | (g >> 4), (r << 3) | (r >> 2), 255};
    }
    }
}

// floor(x) as an integer with NaN and far-away values pinned to +-2^30, written without
// branches so loops over runs of pixels vectorize.
inline int32_t FloorFixed(float x) {
    float c = x > -1073741824.0f ? x : -1073741824.0f;
    c = c < 1073741824.0f ? c : 1073741824.0f;
    const int32_t t = static_cast<int32_t>(c);
    return static_cast<float>(t) > c ? t - 1 : t;
}

inline int32_t FastAddress(int32_t i, int32_t size, bool clamp) {
    if (clamp)
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    return i & (size - 1);
}

inline uint64_t SpreadTexel(PixelFormat format, uint32_t p) {
    const Color8 c = ExpandTexel(format, p);
    return (static_cast<uint64_t>(c.a) << 48) | (static_cast<uint64_t>(c.r) << 32) |
           (static_cast<uint64_t>(c.g) << 16) | static_cast<uint64_t>(c.b);
}

inline uint64_t LerpLanes(uint64_t a, uint64_t b, uint32_t w) { // w in 0..256
    return ((a * (256 - w) + b * w) >> 8) & 0x00FF00FF00FF00FFull;
}

inline uint32_t FastFetch(const FastSampler& f, int32_t x, int32_t y) {
    uint16_t texel;
    __builtin_memcpy(&texel, f.bits + static_cast<ptrdiff_t>(y) * f.pitch + x * 2, 2);
    return texel;
}

// Level of detail at texture coordinates (u, v) with 1/w = q, from the screen derivatives
// (d/dx, d/dy) of U = u*w, V = v*w and w, scaled to texels of the top level, bias included.
float LevelOfDetail(const SamplerSetup& sampler, float u, float v, float q, const float dU[2],
                    const float dV[2], const float dW[2]);

// log2 of a positive float to within a few hundredths, from its bits, the same on every run.
float FastLog2(float x);

} // namespace plat::device3d
