/*
 * Turns texture coordinates and a level of detail into one colour of 8-bit channels, reading
 * 16-bit texels straight from surface memory. LevelOfDetail supplies the lod, SampleTexture picks
 * one mip level or a pair from it, and SampleLevel converts the coordinates to fixed point, folds
 * them into range and filters. A false result means the colour key dropped the sample, and the
 * output colour must then not be used. MakeFastSampler flattens set-ups that need neither mip
 * levels nor keying.
 */
#include "platform/device3d/texture_sampler.h"

#include "platform/display/d3d_codes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace plat::device3d {

namespace {

// Texture coordinate times 256, rounded to the nearest integer, so that a coordinate meant to
// lie exactly on a texel boundary lands on the same side in every triangle whatever its last
// bit of rounding.
inline int64_t ToFixed8(float scaled) {
    return FloorFixed(scaled + 0.5f);
}

// Folds a texel index into 0..size-1, so that Fetch can read without a check; size must be at
// least 1. Border mode shares the clamp branch, and a mode not named here wraps.
inline int32_t Address(int64_t i, int32_t size, uint32_t mode) {
    if (mode == tadd::CLAMP || mode == tadd::BORDER)
        return static_cast<int32_t>(std::clamp<int64_t>(i, 0, size - 1));
    if (mode == tadd::MIRROR) {
        // The pattern repeats every two sizes, its second half reversed: with size 4, index 5
        // gives 8 - 1 - 5 = 2, and index -1 becomes 7 and then 0.
        const int64_t period = 2 * static_cast<int64_t>(size);
        int64_t m = i % period;
        if (m < 0)
            m += period;
        return static_cast<int32_t>(m < size ? m : period - 1 - m);
    }
    // For a power of two the mask is a floored modulo, negatives included: -1 & 3 is 3. Other
    // sizes need the sign correction below, because % keeps the sign of i.
    if ((size & (size - 1)) == 0)
        return static_cast<int32_t>(i & (size - 1));
    int64_t m = i % size;
    return static_cast<int32_t>(m < 0 ? m + size : m);
}

inline uint16_t Fetch(const SurfaceView& level, int32_t x, int32_t y) {
    uint16_t texel;
    std::memcpy(&texel, level.bits + static_cast<ptrdiff_t>(y) * level.pitch + x * 2, 2);
    return texel;
}

// One level, point or bilinear. Returns false when the colour key drops the sample.
bool SampleLevel(const SamplerSetup& s, const SurfaceView& level, float u, float v, bool linear,
                 Color8& out) {
    const TextureView& tex = *s.texture;
    const bool keyed = s.colorKey && tex.hasColorKey;
    if (!linear) {
        const int64_t fu = ToFixed8(u * static_cast<float>(level.width) * 256.0f);
        const int64_t fv = ToFixed8(v * static_cast<float>(level.height) * 256.0f);
        const int32_t x = Address(fu >> 8, level.width, s.addressU);
        const int32_t y = Address(fv >> 8, level.height, s.addressV);
        const uint16_t texel = Fetch(level, x, y);
        if (keyed && texel == tex.colorKey)
            return false;
        out = ExpandTexel(level.format, texel);
        return true;
    }
    // Taking off half a texel (128) puts whole numbers at texel centres. With width 4, u = 0.375
    // gives 384 - 128 = 256, which is texel 1 alone; u = 0 gives -128, halfway between indices -1
    // and 0.
    const int64_t fu = ToFixed8(u * static_cast<float>(level.width) * 256.0f) - 128;
    const int64_t fv = ToFixed8(v * static_cast<float>(level.height) * 256.0f) - 128;
    const int32_t x0 = Address(fu >> 8, level.width, s.addressU);
    const int32_t x1 = Address((fu >> 8) + 1, level.width, s.addressU);
    const int32_t y0 = Address(fv >> 8, level.height, s.addressV);
    const int32_t y1 = Address((fv >> 8) + 1, level.height, s.addressV);
    const int32_t wx = static_cast<int32_t>(fu & 255), wy = static_cast<int32_t>(fv & 255);
    const uint16_t t[4] = {Fetch(level, x0, y0), Fetch(level, x1, y0), Fetch(level, x0, y1),
                           Fetch(level, x1, y1)};
    // Without a key the four channels blend at once in 16-bit lanes; 255 * 256 still fits a lane,
    // so nothing carries into the next channel.
    if (!keyed) {
        const uint64_t top = LerpLanes(SpreadTexel(level.format, t[0]),
                                       SpreadTexel(level.format, t[1]), static_cast<uint32_t>(wx));
        const uint64_t bottom =
            LerpLanes(SpreadTexel(level.format, t[2]), SpreadTexel(level.format, t[3]),
                      static_cast<uint32_t>(wx));
        const uint64_t c = LerpLanes(top, bottom, static_cast<uint32_t>(wy));
        out = Color8{static_cast<int32_t>(c & 255), static_cast<int32_t>((c >> 16) & 255),
                     static_cast<int32_t>((c >> 32) & 255), static_cast<int32_t>(c >> 48)};
        return true;
    }
    // The weights add up to 65536. With wx = 64 and wy = 128 they are 24576, 8192, 24576, 8192:
    // losing the first texel leaves 40960 and the sample stays, losing the first and third leaves
    // 16384 and it is dropped.
    int32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
    int32_t total = 65536;
    if (keyed) {
        for (int i = 0; i < 4; ++i) {
            if (t[i] == tex.colorKey) {
                total -= w[i];
                w[i] = 0;
            }
        }
        // A sample more keyed than not is dropped, which keeps cut-out edges where the
        // point-sampled edge would be, without a fringe of the key colour.
        if (total * 2 <= 65536)
            return false;
    }
    int64_t b = 0, g = 0, r = 0, a = 0;
    for (int i = 0; i < 4; ++i) {
        if (w[i] == 0)
            continue;
        const Color8 c = ExpandTexel(level.format, t[i]);
        b += static_cast<int64_t>(c.b) * w[i];
        g += static_cast<int64_t>(c.g) * w[i];
        r += static_cast<int64_t>(c.r) * w[i];
        a += static_cast<int64_t>(c.a) * w[i];
    }
    if (total == 65536) {
        out = Color8{
            static_cast<int32_t>((b + 32768) >> 16), static_cast<int32_t>((g + 32768) >> 16),
            static_cast<int32_t>((r + 32768) >> 16), static_cast<int32_t>((a + 32768) >> 16)};
    } else {
        // Dividing by the weight that is left, not by 65536, keeps the missing texels from
        // darkening the result.
        const int64_t half = total / 2;
        out = Color8{
            static_cast<int32_t>((b + half) / total), static_cast<int32_t>((g + half) / total),
            static_cast<int32_t>((r + half) / total), static_cast<int32_t>((a + half) / total)};
    }
    return true;
}

} // namespace

Color8 DecodeTexel(PixelFormat format, uint16_t p) {
    return ExpandTexel(format, p);
}

bool MakeFastSampler(const SamplerSetup& s, FastSampler& f) {
    if (s.needLod || (s.colorKey && s.texture->hasColorKey))
        return false;
    const SurfaceView& level = s.texture->levels[std::min(s.baseLevel, s.texture->levelCount - 1)];
    // FastAddress can only clamp or mask, so wrapping needs a power-of-two size, and mirror and
    // border stay on the general path.
    auto usable = [](uint32_t mode, int32_t size) {
        return mode == tadd::CLAMP || (mode == tadd::WRAP && (size & (size - 1)) == 0);
    };
    if (!usable(s.addressU, level.width) || !usable(s.addressV, level.height))
        return false;
    f.bits = level.bits;
    f.pitch = level.pitch;
    f.width = level.width;
    f.height = level.height;
    f.scaleU = static_cast<float>(level.width) * 256.0f;
    f.scaleV = static_cast<float>(level.height) * 256.0f;
    f.clampU = s.addressU == tadd::CLAMP;
    f.clampV = s.addressV == tadd::CLAMP;
    f.linear = s.magLinear; // no level of detail: magnification and minification agree
    f.format = level.format;
    return true;
}

// The exponent is the whole part and the mantissa bits serve as the fraction, a straight line
// between powers of two: 8 gives 3, 6 gives 2.5. The argument must be above zero, which
// LevelOfDetail checks first.
float FastLog2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 255) - 127;
    const float mantissa = static_cast<float>(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
    return static_cast<float>(exponent) + mantissa;
}

bool SampleTexture(const SamplerSetup& s, float u, float v, float lod, Color8& out) {
    const TextureView& tex = *s.texture;
    const int last = tex.levelCount - 1;
    const int base = std::min(s.baseLevel, last);
    const bool magnify = !(lod > 0.0f); // NaN magnifies
    const bool linear = magnify ? s.magLinear : s.minLinear;
    if (magnify || s.mipFilter == mipf::NONE || base == last)
        return SampleLevel(s, tex.levels[base], u, v, linear, out);
    // MAXMIPLEVEL names the most detailed level that may be used.
    const float clamped = std::min(lod, 32.0f);
    // Takes the nearest level: lod 1.4 gives 1, 1.5 gives 2. The cap at 32 keeps an infinite lod
    // within what the int casts can hold.
    if (s.mipFilter == mipf::POINT) {
        const int level = std::clamp(static_cast<int>(clamped + 0.5f), base, last);
        return SampleLevel(s, tex.levels[level], u, v, linear, out);
    }
    int l0 = static_cast<int>(clamped);
    // A lod of 1.25 gives level 1 and frac 64, so a channel going from 100 to 200 comes out as 100
    // + ((6400 + 128) >> 8) = 125.
    int32_t frac = static_cast<int32_t>((clamped - static_cast<float>(l0)) * 256.0f);
    if (l0 < base) {
        l0 = base;
        frac = 0;
    }
    if (l0 >= last || frac == 0)
        return SampleLevel(s, tex.levels[std::min(l0, last)], u, v, linear, out);
    const int l1 = l0 + 1;
    Color8 c0, c1;
    if (!SampleLevel(s, tex.levels[l0], u, v, linear, c0) ||
        !SampleLevel(s, tex.levels[l1], u, v, linear, c1))
        return false;
    out = Color8{
        c0.b + (((c1.b - c0.b) * frac + 128) >> 8), c0.g + (((c1.g - c0.g) * frac + 128) >> 8),
        c0.r + (((c1.r - c0.r) * frac + 128) >> 8), c0.a + (((c1.a - c0.a) * frac + 128) >> 8)};
    return true;
}

float LevelOfDetail(const SamplerSetup& sampler, float u, float v, float q, const float dU[2],
                    const float dV[2], const float dW[2]) {
    const float tw = static_cast<float>(sampler.texture->levels[0].width);
    const float th = static_cast<float>(sampler.texture->levels[0].height);
    // Quotient rule for u = U / w: the derivative is (dU - u * dW) / w, here in texels per pixel.
    const float dudx = (dU[0] - u * dW[0]) * q * tw, dvdx = (dV[0] - v * dW[0]) * q * th;
    const float dudy = (dU[1] - u * dW[1]) * q * tw, dvdy = (dV[1] - v * dW[1]) * q * th;
    const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    // Written negated so that NaN also takes this exit; a result below zero makes SampleTexture
    // magnify.
    if (!(rho2 > 0.0f))
        return -1.0f;
    // The half undoes the square in rho2: two texels per pixel give 4, whose log2 is 2, so level
    // 1.
    return 0.5f * FastLog2(rho2) + sampler.lodBias;
}

} // namespace plat::device3d
