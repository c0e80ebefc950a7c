#pragma once

// The device's states boiled down, once per draw call, to what the rasterizer reads per pixel.
#include "platform/device3d/pixel_view.h"

#include <cstdint>

namespace plat::device3d {

// One colour with 8-bit channels held in ints, so the arithmetic never wraps.
struct Color8 {
    int32_t b = 0, g = 0, r = 0, a = 0;
};

inline Color8 UnpackArgb(uint32_t argb) {
    return Color8{static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                  static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>(argb >> 24)};
}

struct SamplerSetup {
    const TextureView* texture = nullptr;
    uint32_t addressU = 1, addressV = 1; // D3DTADDRESS values
    bool magLinear = false;
    bool minLinear = false;
    uint32_t mipFilter = 1; // D3DTFP values
    float lodBias = 0.0f;
    int baseLevel = 0; // the most detailed level used (MAXMIPLEVEL)
    bool colorKey = false;
    // Minification can differ from magnification, or a mip level must be chosen.
    bool needLod = false;
};

// The common case kept out of the general sampler's branches: one level, no colour key, and
// wrap on a power-of-two side or clamp on each axis.
struct FastSampler {
    const uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;
    float scaleU = 0, scaleV = 0; // side times 256
    bool clampU = false, clampV = false;
    bool linear = false;
    PixelFormat format = PixelFormat::Rgb565;
};

struct StageSetup {
    uint32_t colorOp = 1, colorArg1 = 2, colorArg2 = 1;
    uint32_t alphaOp = 1, alphaArg1 = 2, alphaArg2 = 1;
    bool usesTexture = false; // an argument reads the texture
    int coordSet = 0;         // 0 or 1; -1 when the index names no set of the vertex
    SamplerSetup sampler;
    bool hasFast = false; // sampler allows the fast path
    FastSampler fast;
};

// The colour of a plain run (see ChoosePlainPath): kNone takes the general cascade.
enum class PlainColor : uint8_t {
    kNone,
    kTexture,
    kTextureModDiffuse,
    kTextureModTexture,
    kDiffuse
};
// How a plain run's colour meets the target: written, or multiplied in (once or twice).
enum class PlainWrite : uint8_t { kReplace, kModulate, kModulate2x };

struct RasterSetup {
    SurfaceView target;
    // Widened by every colour row the draw reaches; null: not counted.
    WrittenRows* written = nullptr;
    SurfaceView depth;
    bool hasDepth = false;
    // Scissor: the target and the viewport, x0/y0 inclusive, x1/y1 exclusive.
    int32_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;

    bool zTest = false;
    bool zWrite = false;
    uint32_t zFunc = 4;
    int32_t zBias = 0;
    bool alphaTest = false;
    uint32_t alphaFunc = 8;
    int32_t alphaRef = 0;
    bool blend = false;
    uint32_t srcBlend = 2, dstBlend = 1;
    uint32_t cullMode = 1;
    bool flat = false;
    bool perspective = true;
    bool lastPixel = true;
    Color8 textureFactor{255, 255, 255, 255};

    int stageCount = 0; // stages before the first whose colour operation is DISABLE
    StageSetup stages[2];
    bool needLod = false;

    PlainColor plainColor = PlainColor::kNone;
    int plainShift = 0; // the stages' modulation: 0 once, 1 twice, 2 four times
    PlainWrite plainWrite = PlainWrite::kReplace;
};

} // namespace plat::device3d
