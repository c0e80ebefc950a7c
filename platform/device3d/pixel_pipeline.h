#pragma once

// What happens to one covered pixel after its depth test: the texture-stage cascade, the alpha
// test, blending with the target and the 565 write. Inline because the rasterizer's inner
// loops call it for every pixel.
#include "platform/device3d/d3d_codes.h"
#include "platform/device3d/raster_setup.h"
#include "platform/device3d/texture_sampler.h"

#include <algorithm>
#include <cstring>

namespace plat::device3d {

// The interpolated inputs of one pixel.
struct PixelInput {
    Color8 diffuse;
    float u[2] = {0, 0}, v[2] = {0, 0};
    float lod[2] = {0, 0};
};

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

inline Color8 StageArgument(uint32_t arg, const Color8& diffuse, const Color8& current,
                            const Color8& texel, const Color8& factor) {
    Color8 c;
    switch (arg & ta::SELECTMASK) {
    case ta::DIFFUSE:
        c = diffuse;
        break;
    case ta::CURRENT:
        c = current;
        break;
    case ta::TEXTURE:
        c = texel;
        break;
    default:
        c = factor;
        break;
    }
    if (arg & ta::ALPHAREPLICATE)
        c.b = c.g = c.r = c.a;
    if (arg & ta::COMPLEMENT)
        c = Color8{255 - c.b, 255 - c.g, 255 - c.r, 255 - c.a};
    return c;
}

inline int32_t StageOp(uint32_t op, int32_t a, int32_t b) {
    switch (op) {
    case top::SELECTARG2:
        return b;
    case top::MODULATE:
        return Mul255(a, b);
    case top::MODULATE2X:
        return std::min(255, 2 * Mul255(a, b));
    case top::MODULATE4X:
        return std::min(255, 4 * Mul255(a, b));
    case top::ADD:
        return std::min(255, a + b);
    default: // SELECTARG1
        return a;
    }
}

// Runs the stage cascade over the texels already sampled for each stage (white for a stage
// without a texture), then the alpha test. Returns false when the alpha test drops the pixel.
inline bool CombineStages(const RasterSetup& s, const Color8& diffuse, const Color8* texels,
                          Color8& out) {
    Color8 current = diffuse;
    for (int i = 0; i < s.stageCount; ++i) {
        const StageSetup& st = s.stages[i];
        const Color8& texel = texels[i];
        const Color8 c1 = StageArgument(st.colorArg1, diffuse, current, texel, s.textureFactor);
        const Color8 c2 = StageArgument(st.colorArg2, diffuse, current, texel, s.textureFactor);
        Color8 next{StageOp(st.colorOp, c1.b, c2.b), StageOp(st.colorOp, c1.g, c2.g),
                    StageOp(st.colorOp, c1.r, c2.r), current.a};
        if (st.alphaOp != top::DISABLE) {
            const int32_t a1 =
                StageArgument(st.alphaArg1, diffuse, current, texel, s.textureFactor).a;
            const int32_t a2 =
                StageArgument(st.alphaArg2, diffuse, current, texel, s.textureFactor).a;
            next.a = StageOp(st.alphaOp, a1, a2);
        }
        current = next;
    }
    if (s.alphaTest && !Compare(s.alphaFunc, current.a, s.alphaRef))
        return false;
    out = current;
    return true;
}

// Samples every stage's texture and runs the cascade. Returns false when the pixel is dropped
// (colour key or alpha test).
inline bool ShadePixel(const RasterSetup& s, const PixelInput& in, Color8& out) {
    Color8 texels[2];
    for (int i = 0; i < s.stageCount; ++i) {
        const StageSetup& st = s.stages[i];
        texels[i] = Color8{255, 255, 255, 255};
        if (st.usesTexture && st.sampler.texture != nullptr) {
            const float u = st.coordSet >= 0 ? in.u[st.coordSet] : 0.0f;
            const float v = st.coordSet >= 0 ? in.v[st.coordSet] : 0.0f;
            if (!SampleTexture(st.sampler, u, v, in.lod[i], texels[i]))
                return false;
        }
    }
    return CombineStages(s, in.diffuse, texels, out);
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
