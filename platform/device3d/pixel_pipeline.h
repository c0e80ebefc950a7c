#pragma once

// The per-pixel arithmetic shared by the run shading: the 8-bit multiply, compare functions,
// blending with the target and the 565 write.
#include "platform/device3d/raster_setup.h"
#include "platform/device3d/texture_sampler.h"
#include "platform/display/d3d_codes.h"

#include <algorithm>
#include <cstring>

namespace plat::device3d {

// a * b / 255, rounded, exact for 0 and 255; the stages and the blender share it, so a
// modulating stage and a modulating blend pass give the same numbers.
inline int32_t Mul255(int32_t a, int32_t b) {
    const int32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline bool Compare(uint32_t func, int32_t value, int32_t reference) {
    switch (func) {
    case cmp::NEVER:
        return false;
    case cmp::LESS:
        return value < reference;
    case cmp::EQUAL:
        return value == reference;
    case cmp::LESSEQUAL:
        return value <= reference;
    case cmp::GREATER:
        return value > reference;
    case cmp::NOTEQUAL:
        return value != reference;
    case cmp::GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

inline uint16_t Encode565(const Color8& c) {
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// The factor for one channel: s and d are the source and destination values of that channel,
// sa and da their alphas; source says which side of the equation the factor sits on.
inline int32_t BlendFactor(uint32_t factor, int32_t s, int32_t d, int32_t sa, int32_t da,
                           bool source, bool alphaChannel) {
    switch (factor) {
    case blend::ZERO:
        return 0;
    case blend::SRCCOLOR:
        return s;
    case blend::INVSRCCOLOR:
        return 255 - s;
    case blend::SRCALPHA:
        return sa;
    case blend::INVSRCALPHA:
        return 255 - sa;
    case blend::DESTALPHA:
        return da;
    case blend::INVDESTALPHA:
        return 255 - da;
    case blend::DESTCOLOR:
        return d;
    case blend::INVDESTCOLOR:
        return 255 - d;
    case blend::SRCALPHASAT:
        return alphaChannel ? 255 : std::min(sa, 255 - da);
    case blend::BOTHSRCALPHA:
        return source ? sa : 255 - sa;
    case blend::BOTHINVSRCALPHA:
        return source ? 255 - sa : sa;
    default: // ONE
        return 255;
    }
}

inline int32_t BlendChannel(const RasterSetup& s, int32_t src, int32_t dst, int32_t sa, int32_t da,
                            bool alphaChannel) {
    const int32_t fs = BlendFactor(s.srcBlend, src, dst, sa, da, true, alphaChannel);
    const int32_t fd = BlendFactor(s.dstBlend, src, dst, sa, da, false, alphaChannel);
    return std::min(255, Mul255(src, fs) + Mul255(dst, fd));
}

// Blends (when enabled) and stores one pixel of a 565 target, which has no alpha of its own:
// its alpha reads as opaque.
inline void WritePixel(const RasterSetup& s, uint16_t* dst, const Color8& src) {
    if (!s.blend) {
        *dst = Encode565(src);
        return;
    }
    const Color8 d = ExpandTexel(PixelFormat::Rgb565, *dst);
    const Color8 c{BlendChannel(s, src.b, d.b, src.a, 255, false),
                   BlendChannel(s, src.g, d.g, src.a, 255, false),
                   BlendChannel(s, src.r, d.r, src.a, 255, false), 255};
    *dst = Encode565(c);
}

} // namespace plat::device3d
