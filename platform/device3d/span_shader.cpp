#include "platform/device3d/span_shader.h"

#include "platform/device3d/pixel_pipeline.h"
#include "platform/device3d/texture_sampler.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::device3d {

namespace {

constexpr int N = kSpanLength;

// Four channels (b, g, r, a) of a run.
struct Channels {
    int32_t c[4][N];
};

inline int32_t Clamp255(int64_t acc) {
    return static_cast<int32_t>(std::clamp<int64_t>(acc >> 16, 0, 255));
}

// Marks the pixels that pass with all ones of Keep, so byte masks read as flags and 16-bit
// masks select whole pixels.
template <class Keep, class Test>
int DepthTest(const int32_t* depth, const uint16_t* row, int n, Keep* keep, Test test) {
    int live = 0;
    for (int i = 0; i < n; ++i) {
        const int k = test(depth[i], static_cast<int32_t>(row[i])) ? 1 : 0;
        keep[i] = static_cast<Keep>(-k);
        live += k;
    }
    return live;
}

// Points an argument at its source run, or builds the modified copy in scratch.
const Channels& Argument(uint32_t arg, const Channels& diffuse, const Channels& current,
                         const Channels& texel, const Channels& factor, int n, Channels& scratch) {
    const Channels* source;
    switch (arg & ta::SELECTMASK) {
    case ta::DIFFUSE:
        source = &diffuse;
        break;
    case ta::CURRENT:
        source = &current;
        break;
    case ta::TEXTURE:
        source = &texel;
        break;
    default:
        source = &factor;
        break;
    }
    if ((arg & (ta::ALPHAREPLICATE | ta::COMPLEMENT)) == 0)
        return *source;
    for (int k = 0; k < 4; ++k) {
        const int32_t* from = source->c[(arg & ta::ALPHAREPLICATE) ? 3 : k];
        for (int i = 0; i < n; ++i)
            scratch.c[k][i] = (arg & ta::COMPLEMENT) ? 255 - from[i] : from[i];
    }
    return scratch;
}

void Operate(uint32_t op, const int32_t* a, const int32_t* b, int32_t* out, int n) {
    switch (op) {
    case top::SELECTARG2:
        std::copy(b, b + n, out);
        break;
    case top::MODULATE:
        for (int i = 0; i < n; ++i)
            out[i] = Mul255(a[i], b[i]);
        break;
    case top::MODULATE2X:
        for (int i = 0; i < n; ++i)
            out[i] = std::min(255, 2 * Mul255(a[i], b[i]));
        break;
    case top::MODULATE4X:
        for (int i = 0; i < n; ++i)
            out[i] = std::min(255, 4 * Mul255(a[i], b[i]));
        break;
    case top::ADD:
        for (int i = 0; i < n; ++i)
            out[i] = std::min(255, a[i] + b[i]);
        break;
    default:
        std::copy(a, a + n, out);
        break;
    }
}

// Texel positions of a run in 1/256 texel, rounded; bilinear samples centre on texel middles.
template <bool Linear>
void FastPositions(const FastSampler& f, const float* u, const float* v, int n, int32_t* fu,
                   int32_t* fv) {
    const float bias = Linear ? 0.5f - 128.0f : 0.5f;
    int i = 0;
#if defined(__SSE2__)
    // FloorFixed four at a time: the compiler keeps its compares as branches (they could trap),
    // so the same steps are spelt out. maxps gives its second operand for a NaN, as FloorFixed
    // pins NaN low; every step rounds as the scalar one does.
    const __m128 low = _mm_set1_ps(-1073741824.0f), high = _mm_set1_ps(1073741824.0f);
    const __m128 add = _mm_set1_ps(bias);
    const __m128 su = _mm_set1_ps(f.scaleU), sv = _mm_set1_ps(f.scaleV);
    auto floorFixed = [&](__m128 x) {
        const __m128 c = _mm_min_ps(_mm_max_ps(x, low), high);
        const __m128i t = _mm_cvttps_epi32(c);
        // The compare's all-ones lanes are -1: t - 1 where t lies above c.
        return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), c)));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(u + i), su), add);
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v + i), sv), add);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fu + i), floorFixed(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fv + i), floorFixed(y));
    }
#endif
    for (; i < n; ++i) {
        fu[i] = FloorFixed(u[i] * f.scaleU + bias);
        fv[i] = FloorFixed(v[i] * f.scaleV + bias);
    }
}

// The fast sampler's texel for one format and filter at a position of FastPositions (565
// textures take Point565Run and Linear565Run).
template <PixelFormat F, bool Linear> struct FastTexel {
    const FastSampler& f;

    explicit FastTexel(const FastSampler& sampler) : f(sampler) {}

    Color8 At(int32_t fu, int32_t fv) {
        if constexpr (!Linear) {
            const int32_t x = FastAddress(fu >> 8, f.width, f.clampU);
            const int32_t y = FastAddress(fv >> 8, f.height, f.clampV);
            return ExpandTexel(F, FastFetch(f, x, y));
        } else {
            const int32_t x0 = FastAddress(fu >> 8, f.width, f.clampU);
            const int32_t x1 = FastAddress((fu >> 8) + 1, f.width, f.clampU);
            const int32_t y0 = FastAddress(fv >> 8, f.height, f.clampV);
            const int32_t y1 = FastAddress((fv >> 8) + 1, f.height, f.clampV);
            const uint32_t wx = static_cast<uint32_t>(fu & 255);
            const uint32_t wy = static_cast<uint32_t>(fv & 255);
            const uint64_t top = LerpLanes(SpreadTexel(F, FastFetch(f, x0, y0)),
                                           SpreadTexel(F, FastFetch(f, x1, y0)), wx);
            const uint64_t bottom = LerpLanes(SpreadTexel(F, FastFetch(f, x0, y1)),
                                              SpreadTexel(F, FastFetch(f, x1, y1)), wx);
            const uint64_t l = LerpLanes(top, bottom, wy);
            return Color8{static_cast<int32_t>(l & 255), static_cast<int32_t>((l >> 16) & 255),
                          static_cast<int32_t>((l >> 32) & 255), static_cast<int32_t>(l >> 48)};
        }
    }
};

// The fast sampler's loop for one texel format and filter: texel positions for the whole run
// first, then the fetches and blends.
template <PixelFormat F, bool Linear>
void FastRun(const FastSampler& f, const float* u, const float* v, int n, Channels& texel) {
    int32_t fu[N], fv[N];
    FastPositions<Linear>(f, u, v, n, fu, fv);
    FastTexel<F, Linear> sample(f);
    for (int i = 0; i < n; ++i) {
        const Color8 c = sample.At(fu[i], fv[i]);
        texel.c[0][i] = c.b;
        texel.c[1][i] = c.g;
        texel.c[2][i] = c.r;
        texel.c[3][i] = c.a;
    }
}

// The same for the kept pixels only, colour channels only: the plain paths read nothing else.
template <PixelFormat F, bool Linear, class Lane, class Keep>
void FastRunKept(const FastSampler& f, const float* u, const float* v, int n, const Keep* keep,
                 Lane* b, Lane* g, Lane* r) {
    int32_t fu[N], fv[N];
    FastPositions<Linear>(f, u, v, n, fu, fv);
    FastTexel<F, Linear> sample(f);
    for (int i = 0; i < n; ++i) {
        const Color8 c = keep[i] ? sample.At(fu[i], fv[i]) : Color8{};
        b[i] = static_cast<Lane>(c.b);
        g[i] = static_cast<Lane>(c.g);
        r[i] = static_cast<Lane>(c.r);
    }
}

// Texel addresses along one axis for a run: the cell FastPositions gives plus offset.
template <bool Clamp>
void AxisRun(const int32_t* fixed, int32_t size, int32_t offset, int n, int32_t* out) {
    for (int i = 0; i < n; ++i)
        out[i] = FastAddress((fixed[i] >> 8) + offset, size, Clamp);
}

void Axis(bool clamp, const int32_t* fixed, int32_t size, int32_t offset, int n, int32_t* out) {
    clamp ? AxisRun<true>(fixed, size, offset, n, out)
          : AxisRun<false>(fixed, size, offset, n, out);
}

// The point-sampled 565 texels of a whole run as they are stored, the steps apart so that all
// but the fetches vectorise.
void Point565Texels(const FastSampler& f, const float* u, const float* v, int n, uint16_t* t) {
    int32_t fu[N], fv[N];
    FastPositions<false>(f, u, v, n, fu, fv);
    int32_t x[N], y[N];
    Axis(f.clampU, fu, f.width, 0, n, x);
    Axis(f.clampV, fv, f.height, 0, n, y);
    for (int i = 0; i < n; ++i)
        t[i] = static_cast<uint16_t>(FastFetch(f, x[i], y[i]));
}

// The same widened to 8-bit channels as ExpandTexel widens them.
template <class Lane>
void Point565Run(const FastSampler& f, const float* u, const float* v, int n, Lane* b, Lane* g,
                 Lane* r) {
    uint16_t t[N];
    Point565Texels(f, u, v, n, t);
    for (int i = 0; i < n; ++i) {
        const int32_t c = t[i] & 31;
        b[i] = static_cast<Lane>((c << 3) | (c >> 2));
    }
    for (int i = 0; i < n; ++i) {
        const int32_t c = (t[i] >> 5) & 63;
        g[i] = static_cast<Lane>((c << 2) | (c >> 4));
    }
    for (int i = 0; i < n; ++i) {
        const int32_t c = t[i] >> 11;
        r[i] = static_cast<Lane>((c << 3) | (c >> 2));
    }
}

// Bilinear 565 texels of a whole run, one step at a time so that all but the fetches
// vectorise: the four weights add up to 256 and every channel's weighted sum fits in 16 bits
// (at most 252 x 256), so the blends run eight pixels to a register.
template <class Lane>
void Linear565Run(const FastSampler& f, const float* u, const float* v, int n, Lane* b, Lane* g,
                  Lane* r) {
    int32_t fu[N], fv[N];
    FastPositions<true>(f, u, v, n, fu, fv);
    int32_t x0[N], x1[N], y0[N], y1[N];
    Axis(f.clampU, fu, f.width, 0, n, x0);
    Axis(f.clampU, fu, f.width, 1, n, x1);
    Axis(f.clampV, fv, f.height, 0, n, y0);
    Axis(f.clampV, fv, f.height, 1, n, y1);
    uint16_t t00[N], t10[N], t01[N], t11[N];
    for (int i = 0; i < n; ++i) {
        t00[i] = static_cast<uint16_t>(FastFetch(f, x0[i], y0[i]));
        t10[i] = static_cast<uint16_t>(FastFetch(f, x1[i], y0[i]));
        t01[i] = static_cast<uint16_t>(FastFetch(f, x0[i], y1[i]));
        t11[i] = static_cast<uint16_t>(FastFetch(f, x1[i], y1[i]));
    }
    uint16_t w00[N], w10[N], w01[N], w11[N], bleed[N];
    for (int i = 0; i < n; ++i) {
        const uint16_t wx = static_cast<uint16_t>(fu[i] & 255);
        const uint16_t wy = static_cast<uint16_t>(fv[i] & 255);
        w11[i] = static_cast<uint16_t>((wx * wy) >> 8);
        w10[i] = static_cast<uint16_t>(wx - w11[i]);
        w01[i] = static_cast<uint16_t>(wy - w11[i]);
        w00[i] = static_cast<uint16_t>(256 - wx - wy + w11[i]);
        // The device has always blended 565 texels as one 64-bit word with a 16-bit lane per
        // channel, its first weight formed in 32 bits: past wx + wy = 256 that weight wrapped
        // to 2^32 plus its value and added the first texel's blue lane into the red one (at
        // most one step of red). Every picture made so far carries it, so it is kept.
        bleed[i] = wx + wy > 256 ? 0xFFFF : 0;
    }
    // The channels as b*8, g*4 and r*8, widened after the blend, which is exact for unblended
    // texels.
    auto channel = [&](auto spread, int widen, bool withBleed, Lane* out) {
        for (int i = 0; i < n; ++i) {
            uint16_t sum = static_cast<uint16_t>(spread(t00[i]) * w00[i] + spread(t10[i]) * w10[i] +
                                                 spread(t01[i]) * w01[i] + spread(t11[i]) * w11[i]);
            if (withBleed)
                sum = static_cast<uint16_t>(sum + (((t00[i] & 0x001F) << 3) & bleed[i]));
            const int32_t c = sum >> 8;
            out[i] = static_cast<Lane>(c + (c >> widen));
        }
    };
    channel([](uint16_t t) { return static_cast<uint16_t>((t & 0x001F) << 3); }, 5, false, b);
    channel([](uint16_t t) { return static_cast<uint16_t>((t & 0x07E0) >> 3); }, 6, false, g);
    channel([](uint16_t t) { return static_cast<uint16_t>((t & 0xF800) >> 8); }, 5, true, r);
}

// Texture coordinates of a run for one coordinate set (none: 0).
void Coordinates(int set, const SpanInput& in, int n, float* u, float* v) {
    if (set < 0) {
        std::fill(u, u + n, 0.0f);
        std::fill(v, v + n, 0.0f);
        return;
    }
    // Within a run single precision is enough, and four pixels go at a time.
    const float w0 = static_cast<float>(in.w), dw = static_cast<float>(in.wStep);
    const float u0 = static_cast<float>(in.u[set]), du = static_cast<float>(in.uStep[set]);
    const float v0 = static_cast<float>(in.v[set]), dv = static_cast<float>(in.vStep[set]);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float q = 1.0f / (w0 + dw * fi);
        u[i] = (u0 + du * fi) * q;
        v[i] = (v0 + dv * fi) * q;
    }
}

// Samples a stage's texture for the kept pixels of the run; the general sampler may drop
// pixels (colour key).
void SampleRun(const RasterSetup& s, int stage, const SpanInput& in, int n, uint8_t* keep,
               Channels& texel) {
    const StageSetup& st = s.stages[stage];
    const int set = st.coordSet;
    float u[N], v[N];
    Coordinates(set, in, n, u, v);
    if (st.hasFast) {
        const FastSampler& f = st.fast;
        switch (f.format) {
        case PixelFormat::Argb1555:
            f.linear ? FastRun<PixelFormat::Argb1555, true>(f, u, v, n, texel)
                     : FastRun<PixelFormat::Argb1555, false>(f, u, v, n, texel);
            break;
        case PixelFormat::Argb4444:
            f.linear ? FastRun<PixelFormat::Argb4444, true>(f, u, v, n, texel)
                     : FastRun<PixelFormat::Argb4444, false>(f, u, v, n, texel);
            break;
        default:
            f.linear ? Linear565Run(f, u, v, n, texel.c[0], texel.c[1], texel.c[2])
                     : Point565Run(f, u, v, n, texel.c[0], texel.c[1], texel.c[2]);
            std::fill(texel.c[3], texel.c[3] + n, 255);
            break;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (!keep[i])
            continue;
        float lod = 0.0f;
        if (st.sampler.needLod && set >= 0) {
            const float q = 1.0f / (static_cast<float>(in.w) +
                                    static_cast<float>(in.wStep) * static_cast<float>(i));
            lod = LevelOfDetail(st.sampler, u[i], v[i], q, in.dU[set], in.dV[set], in.dW);
        }
        Color8 c;
        if (!SampleTexture(st.sampler, u[i], v[i], lod, c)) {
            keep[i] = 0;
            continue;
        }
        texel.c[0][i] = c.b;
        texel.c[1][i] = c.g;
        texel.c[2][i] = c.r;
        texel.c[3][i] = c.a;
    }
}

void Fill(Channels& ch, const Color8& c, int n) {
    std::fill(ch.c[0], ch.c[0] + n, c.b);
    std::fill(ch.c[1], ch.c[1] + n, c.g);
    std::fill(ch.c[2], ch.c[2] + n, c.r);
    std::fill(ch.c[3], ch.c[3] + n, c.a);
}

inline float DiffuseStep(const SpanInput& in, int k) {
    return static_cast<float>(static_cast<double>(in.colorStep[k]) / 65536.0);
}

// One channel of the gouraud-shaded diffuse colour over a run.
template <class Lane> void DiffuseChannel(const SpanInput& in, int k, int n, Lane* out) {
    const float c0 = static_cast<float>(static_cast<double>(in.color[k]) / 65536.0);
    const float dc = DiffuseStep(in, k);
    if (dc == 0.0f) {
        std::fill(out, out + n, static_cast<Lane>(Clamp255(in.color[k])));
        return;
    }
    for (int i = 0; i < n; ++i) {
        float c = c0 + dc * static_cast<float>(i);
        c = c > 0.0f ? c : 0.0f;
        c = c < 255.0f ? c : 255.0f;
        out[i] = static_cast<Lane>(static_cast<int32_t>(c));
    }
}

// The diffuse colour of each pixel of the run.
void Diffuse(const SpanInput& in, int n, Channels& diffuse) {
    if (in.flat) {
        Fill(diffuse, in.flatColor, n);
        return;
    }
    for (int k = 0; k < 4; ++k)
        DiffuseChannel(in, k, n, diffuse.c[k]);
}

// The depths of a run's pixels and which of them pass the depth test (all ones of Keep); 0 when
// none does.
template <class Keep>
int RunDepth(const RasterSetup& s, const SpanInput& in, int n, const uint16_t* zrow, int32_t* depth,
             Keep* keep) {
    // Depth in single precision from the run's start: each pixel is start plus i steps, so
    // nothing accumulates and four pixels go at a time.
    const float z0 = static_cast<float>(static_cast<double>(in.z) / 65536.0);
    const float dz = static_cast<float>(static_cast<double>(in.zStep) / 65536.0);
    const float bias = static_cast<float>(s.zBias);
    auto depthAt = [&](int i) {
        float z = z0 + dz * static_cast<float>(i);
        z = z < 65535.0f ? z : 65535.0f;
        z -= bias;
        z = z > 0.0f ? z : 0.0f; // the inputs are finite, so z is never NaN
        return static_cast<int32_t>(z);
    };
    if (n == 0)
        return 0;
    // Every step above is monotonic in i, so the run's nearest depth is at one of its ends: a
    // run wholly behind what the depth buffer holds (the sky, hidden walls) ends here, before
    // any pixel's depth is formed.
    if (zrow != nullptr && s.zTest && (s.zFunc == cmp::LESSEQUAL || s.zFunc == cmp::LESS)) {
        const int32_t nearest = std::min(depthAt(0), depthAt(n - 1));
        uint16_t farthest = 0;
        for (int i = 0; i < n; ++i)
            farthest = std::max(farthest, zrow[i]);
        if (s.zFunc == cmp::LESSEQUAL ? nearest > farthest : nearest >= farthest)
            return 0;
    }
    for (int i = 0; i < n; ++i)
        depth[i] = depthAt(i);
    if (zrow == nullptr || !s.zTest) {
        std::fill(keep, keep + n, static_cast<Keep>(-1));
        return n;
    }
    switch (s.zFunc) {
    case cmp::LESSEQUAL:
        return DepthTest(depth, zrow, n, keep, [](int32_t a, int32_t b) { return a <= b; });
    case cmp::LESS:
        return DepthTest(depth, zrow, n, keep, [](int32_t a, int32_t b) { return a < b; });
    default: {
        const uint32_t func = s.zFunc;
        return DepthTest(depth, zrow, n, keep,
                         [func](int32_t a, int32_t b) { return Compare(func, a, b); });
    }
    }
}

// Colour channels (b, g, r) of a plain run in 16-bit lanes: every value the plain paths form
// fits in 16 bits, so their loops run eight pixels to a register.
struct Lanes {
    uint16_t c[3][N];
};

// Mul255 for 8-bit values in 16 bits: a x b + 128 is at most 65153 and the rounding step adds
// at most 254, so nothing wraps.
inline uint16_t Mul255Lane(uint16_t a, uint16_t b) {
    const uint16_t t = static_cast<uint16_t>(a * b + 128);
    return static_cast<uint16_t>(static_cast<uint16_t>(t + (t >> 8)) >> 8);
}

// min(255, Mul255(a, b) << Shift): the stages' MODULATE, 2X and 4X.
template <int Shift> inline uint16_t Modulate(uint16_t a, uint16_t b) {
    const uint16_t m = static_cast<uint16_t>(Mul255Lane(a, b) << Shift);
    if constexpr (Shift == 0)
        return m;
    else
        return m < 255 ? m : 255;
}

// A stage's fast texels (colour channels) for the kept pixels of the run.
void SampleKept(const StageSetup& st, const SpanInput& in, int n, const uint16_t* keep,
                Lanes& texel) {
    float u[N], v[N];
    Coordinates(st.coordSet, in, n, u, v);
    const FastSampler& f = st.fast;
    uint16_t* b = texel.c[0];
    uint16_t* g = texel.c[1];
    uint16_t* r = texel.c[2];
    switch (f.format) {
    case PixelFormat::Argb1555:
        f.linear ? FastRunKept<PixelFormat::Argb1555, true>(f, u, v, n, keep, b, g, r)
                 : FastRunKept<PixelFormat::Argb1555, false>(f, u, v, n, keep, b, g, r);
        break;
    case PixelFormat::Argb4444:
        f.linear ? FastRunKept<PixelFormat::Argb4444, true>(f, u, v, n, keep, b, g, r)
                 : FastRunKept<PixelFormat::Argb4444, false>(f, u, v, n, keep, b, g, r);
        break;
    default:
        f.linear ? Linear565Run(f, u, v, n, b, g, r) : Point565Run(f, u, v, n, b, g, r);
        break;
    }
}

template <int Shift> void ModulateRun(Lanes& a, const Lanes& b, int n) {
    for (int k = 0; k < 3; ++k) {
        uint16_t* x = a.c[k];
        const uint16_t* y = b.c[k];
        for (int i = 0; i < n; ++i)
            x[i] = Modulate<Shift>(x[i], y[i]);
    }
}

template <int Shift> void ModulateRunBy(Lanes& a, const Color8& by, int n) {
    const uint16_t y[3] = {static_cast<uint16_t>(by.b), static_cast<uint16_t>(by.g),
                           static_cast<uint16_t>(by.r)};
    for (int k = 0; k < 3; ++k) {
        uint16_t* x = a.c[k];
        for (int i = 0; i < n; ++i)
            x[i] = Modulate<Shift>(x[i], y[k]);
    }
}

// a = min(255, a x b / 255 << shift) over a run, channel by channel.
void ModulateRun(Lanes& a, const Lanes& b, int n, int shift) {
    shift == 0   ? ModulateRun<0>(a, b, n)
    : shift == 1 ? ModulateRun<1>(a, b, n)
                 : ModulateRun<2>(a, b, n);
}

// The same by one colour, the diffuse colour of a flat or evenly lit run: no run of it is
// formed, and white, which leaves every value as it is, costs nothing.
void ModulateRunBy(Lanes& a, const Color8& by, int n, int shift) {
    if (shift == 0 && by.b == 255 && by.g == 255 && by.r == 255)
        return;
    shift == 0   ? ModulateRunBy<0>(a, by, n)
    : shift == 1 ? ModulateRunBy<1>(a, by, n)
                 : ModulateRunBy<2>(a, by, n);
}

void ModulateByDiffuse(const SpanInput& in, int n, int shift, Lanes& colour) {
    if (in.flat) {
        ModulateRunBy(colour, in.flatColor, n, shift);
        return;
    }
    if (DiffuseStep(in, 0) == 0.0f && DiffuseStep(in, 1) == 0.0f && DiffuseStep(in, 2) == 0.0f) {
        const Color8 even{Clamp255(in.color[0]), Clamp255(in.color[1]), Clamp255(in.color[2]), 255};
        ModulateRunBy(colour, even, n, shift);
        return;
    }
    Lanes diffuse;
    for (int k = 0; k < 3; ++k)
        DiffuseChannel(in, k, n, diffuse.c[k]);
    ModulateRun(colour, diffuse, n, shift);
}

// The kept pixels (keep all ones) of a plain run written over the target or multiplied into it.
template <PlainWrite W>
void WritePlain(const Lanes& colour, const uint16_t* keep, int n, uint16_t* target) {
    const uint16_t* b = colour.c[0];
    const uint16_t* g = colour.c[1];
    const uint16_t* r = colour.c[2];
    for (int i = 0; i < n; ++i) {
        const uint16_t d = target[i];
        uint16_t p;
        if constexpr (W == PlainWrite::kReplace) {
            p = static_cast<uint16_t>(((r[i] >> 3) << 11) | ((g[i] >> 2) << 5) | (b[i] >> 3));
        } else {
            constexpr int kShift = W == PlainWrite::kModulate2x ? 1 : 0;
            const uint16_t db = d & 31, dg = (d >> 5) & 63, dr = d >> 11;
            const uint16_t mb =
                Modulate<kShift>(static_cast<uint16_t>((db << 3) | (db >> 2)), b[i]);
            const uint16_t mg =
                Modulate<kShift>(static_cast<uint16_t>((dg << 2) | (dg >> 4)), g[i]);
            const uint16_t mr =
                Modulate<kShift>(static_cast<uint16_t>((dr << 3) | (dr >> 2)), r[i]);
            p = static_cast<uint16_t>(((mr >> 3) << 11) | ((mg >> 2) << 5) | (mb >> 3));
        }
        target[i] = static_cast<uint16_t>((p & keep[i]) | (d & ~keep[i]));
    }
}

// The plain paths: the colour is a texture, alone or modulated by the diffuse colour or a
// second texture, or the diffuse colour alone (an untextured figure's gouraud shading), written
// over the target or multiplied into it; alpha plays no part. The
// numbers are those of the general cascade for the same states; pixels not kept hold
// whatever the loops left in them and are never written.
template <PlainColor C, PlainWrite W>
void ShadePlain(const RasterSetup& s, const SpanInput& in, uint16_t* colorRow, uint16_t* depthRow) {
    const int n = std::clamp(in.count, 0, N);
    uint16_t* target = colorRow + in.x;
    uint16_t* zrow = depthRow != nullptr ? depthRow + in.x : nullptr;
    int32_t depth[N];
    uint16_t keep[N];
    if (RunDepth(s, in, n, zrow, depth, keep) == 0)
        return;
    if (zrow != nullptr && s.zWrite) {
        for (int i = 0; i < n; ++i)
            zrow[i] = static_cast<uint16_t>((depth[i] & keep[i]) | (zrow[i] & ~keep[i]));
    }
    const StageSetup& first = s.stages[0];
    if constexpr (C == PlainColor::kTexture && W == PlainWrite::kReplace) {
        // A 565 texel widened to 8 bits and narrowed again is itself.
        if (first.fast.format == PixelFormat::Rgb565 && !first.fast.linear) {
            float u[N], v[N];
            Coordinates(first.coordSet, in, n, u, v);
            uint16_t t[N];
            Point565Texels(first.fast, u, v, n, t);
            for (int i = 0; i < n; ++i)
                target[i] = static_cast<uint16_t>((t[i] & keep[i]) | (target[i] & ~keep[i]));
            return;
        }
    }
    Lanes colour;
    if constexpr (C == PlainColor::kDiffuse) {
        // No texture is read: the run's colour is the diffuse one, as the cascade's first
        // stage selects it.
        if (in.flat) {
            std::fill(colour.c[0], colour.c[0] + n, in.flatColor.b);
            std::fill(colour.c[1], colour.c[1] + n, in.flatColor.g);
            std::fill(colour.c[2], colour.c[2] + n, in.flatColor.r);
        } else {
            for (int k = 0; k < 3; ++k)
                DiffuseChannel(in, k, n, colour.c[k]);
        }
        WritePlain<W>(colour, keep, n, target);
        return;
    }
    SampleKept(first, in, n, keep, colour);
    if constexpr (C == PlainColor::kTextureModTexture) {
        Lanes second;
        SampleKept(s.stages[1], in, n, keep, second);
        ModulateRun(colour, second, n, s.plainShift);
    } else if constexpr (C == PlainColor::kTextureModDiffuse) {
        ModulateByDiffuse(in, n, s.plainShift, colour);
    }
    WritePlain<W>(colour, keep, n, target);
}

template <PlainColor C> SpanShader PlainShader(PlainWrite write) {
    switch (write) {
    case PlainWrite::kModulate:
        return ShadePlain<C, PlainWrite::kModulate>;
    case PlainWrite::kModulate2x:
        return ShadePlain<C, PlainWrite::kModulate2x>;
    default:
        return ShadePlain<C, PlainWrite::kReplace>;
    }
}

// Any states: each stage's operation over whole runs, then the alpha test, the blend and the
// write.
void ShadeCascade(const RasterSetup& s, const SpanInput& in, uint16_t* colorRow,
                  uint16_t* depthRow) {
    const int n = std::clamp(in.count, 0, N);
    uint16_t* target = colorRow + in.x;
    uint16_t* zrow = depthRow != nullptr ? depthRow + in.x : nullptr;
    int32_t depth[N];
    uint8_t keep[N];
    if (RunDepth(s, in, n, zrow, depth, keep) == 0)
        return;

    Channels diffuse;
    Diffuse(in, n, diffuse);

    // The cascade: two buffers for the current colour, since a stage may read it.
    Channels buffers[2], texel, factor, scratch1, scratch2;
    const Channels* current = &diffuse;
    bool factorFilled = false;
    for (int st = 0; st < s.stageCount; ++st) {
        const StageSetup& stage = s.stages[st];
        // A stage without a texture reads white from it.
        if (stage.usesTexture && stage.sampler.texture != nullptr)
            SampleRun(s, st, in, n, keep, texel);
        else
            Fill(texel, Color8{255, 255, 255, 255}, n);
        if (!factorFilled &&
            ((stage.colorArg1 | stage.colorArg2 | stage.alphaArg1 | stage.alphaArg2) &
             ta::SELECTMASK) >= ta::TFACTOR) {
            Fill(factor, s.textureFactor, n);
            factorFilled = true;
        }
        Channels& next = buffers[st & 1];
        const Channels& c1 =
            Argument(stage.colorArg1, diffuse, *current, texel, factor, n, scratch1);
        const Channels& c2 =
            Argument(stage.colorArg2, diffuse, *current, texel, factor, n, scratch2);
        for (int k = 0; k < 3; ++k)
            Operate(stage.colorOp, c1.c[k], c2.c[k], next.c[k], n);
        if (stage.alphaOp == top::DISABLE) {
            std::copy(current->c[3], current->c[3] + n, next.c[3]);
        } else {
            const Channels& a1 =
                Argument(stage.alphaArg1, diffuse, *current, texel, factor, n, scratch1);
            const Channels& a2 =
                Argument(stage.alphaArg2, diffuse, *current, texel, factor, n, scratch2);
            Operate(stage.alphaOp, a1.c[3], a2.c[3], next.c[3], n);
        }
        current = &next;
    }
    const Channels& out = *current;
    if (s.alphaTest) {
        for (int i = 0; i < n; ++i)
            keep[i] = keep[i] && Compare(s.alphaFunc, out.c[3][i], s.alphaRef);
    }

    if (zrow != nullptr && s.zWrite) {
        for (int i = 0; i < n; ++i) {
            if (keep[i])
                zrow[i] = static_cast<uint16_t>(depth[i]);
        }
    }
    if (!s.blend) {
        for (int i = 0; i < n; ++i) {
            if (keep[i])
                target[i] = static_cast<uint16_t>(((out.c[2][i] >> 3) << 11) |
                                                  ((out.c[1][i] >> 2) << 5) | (out.c[0][i] >> 3));
        }
        return;
    }
    const bool modulate = s.srcBlend == blend::ZERO && s.dstBlend == blend::SRCCOLOR;
    for (int i = 0; i < n; ++i) {
        if (!keep[i])
            continue;
        const Color8 src{out.c[0][i], out.c[1][i], out.c[2][i], out.c[3][i]};
        if (modulate) {
            const Color8 d = ExpandTexel(PixelFormat::Rgb565, target[i]);
            target[i] =
                Encode565(Color8{Mul255(d.b, src.b), Mul255(d.g, src.g), Mul255(d.r, src.r), 255});
        } else {
            WritePixel(s, target + i, src);
        }
    }
}
} // namespace

SpanShader ChooseSpanShader(const RasterSetup& s) {
    switch (s.plainColor) {
    case PlainColor::kTexture:
        return PlainShader<PlainColor::kTexture>(s.plainWrite);
    case PlainColor::kTextureModDiffuse:
        return PlainShader<PlainColor::kTextureModDiffuse>(s.plainWrite);
    case PlainColor::kTextureModTexture:
        return PlainShader<PlainColor::kTextureModTexture>(s.plainWrite);
    case PlainColor::kDiffuse:
        return PlainShader<PlainColor::kDiffuse>(s.plainWrite);
    default:
        return ShadeCascade;
    }
}

void ShadeSpan(const RasterSetup& s, const SpanInput& in, uint16_t* colorRow, uint16_t* depthRow) {
    ChooseSpanShader(s)(s, in, colorRow, depthRow);
}

void ChoosePlainPath(RasterSetup& s) {
    s.plainColor = PlainColor::kNone;
    s.plainShift = 0;
    s.plainWrite = PlainWrite::kReplace;
    if (s.alphaTest || s.stageCount < 1)
        return;
    if (s.blend) {
        if ((s.srcBlend == blend::ZERO && s.dstBlend == blend::SRCCOLOR) ||
            (s.srcBlend == blend::DESTCOLOR && s.dstBlend == blend::ZERO))
            s.plainWrite = PlainWrite::kModulate;
        else if (s.srcBlend == blend::DESTCOLOR && s.dstBlend == blend::SRCCOLOR)
            s.plainWrite = PlainWrite::kModulate2x;
        else
            return;
    }
    auto fast = [&](int stage) {
        const StageSetup& st = s.stages[stage];
        return st.usesTexture && st.sampler.texture != nullptr && st.hasFast;
    };
    auto shift = [](uint32_t op) {
        return op == top::MODULATE ? 0 : op == top::MODULATE2X ? 1 : op == top::MODULATE4X ? 2 : -1;
    };
    const StageSetup& first = s.stages[0];
    // In the first stage the current colour is the diffuse one.
    const auto diffuse = [](uint32_t arg) { return arg == ta::DIFFUSE || arg == ta::CURRENT; };
    // A texture the stage reads all the same (for its alpha) is sampled by the cascade, and a
    // texel it cannot sample drops the pixel: that stage stays with the cascade.
    const bool samples = first.usesTexture && first.sampler.texture != nullptr;
    if (s.stageCount == 1 && !samples &&
        ((first.colorOp == top::SELECTARG1 && diffuse(first.colorArg1)) ||
         (first.colorOp == top::SELECTARG2 && diffuse(first.colorArg2)))) {
        s.plainColor = PlainColor::kDiffuse;
        return;
    }
    if (!fast(0))
        return;
    if (s.stageCount == 1) {
        if ((first.colorOp == top::SELECTARG1 && first.colorArg1 == ta::TEXTURE) ||
            (first.colorOp == top::SELECTARG2 && first.colorArg2 == ta::TEXTURE)) {
            s.plainColor = PlainColor::kTexture;
            return;
        }
        if (shift(first.colorOp) >= 0 &&
            ((first.colorArg1 == ta::TEXTURE && diffuse(first.colorArg2)) ||
             (first.colorArg2 == ta::TEXTURE && diffuse(first.colorArg1)))) {
            s.plainColor = PlainColor::kTextureModDiffuse;
            s.plainShift = shift(first.colorOp);
        }
        return;
    }
    const StageSetup& second = s.stages[1];
    if (first.colorOp == top::SELECTARG1 && first.colorArg1 == ta::TEXTURE && fast(1) &&
        shift(second.colorOp) >= 0 &&
        ((second.colorArg1 == ta::TEXTURE && second.colorArg2 == ta::CURRENT) ||
         (second.colorArg2 == ta::TEXTURE && second.colorArg1 == ta::CURRENT))) {
        s.plainColor = PlainColor::kTextureModTexture;
        s.plainShift = shift(second.colorOp);
    }
}

} // namespace plat::device3d