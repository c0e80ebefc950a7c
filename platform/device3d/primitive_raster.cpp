#include "platform/device3d/primitive_raster.h"

#include "platform/device3d/pixel_pipeline.h"
#include "platform/device3d/span_shader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace plat::device3d {

namespace {

// Positions beyond this many pixels are not geometry a clipper let through; refusing them keeps
// every edge product inside 64-bit integers.
constexpr float kGuardBand = 1048576.0f;
constexpr int64_t kSubpixel = 256;
// Fixed-point accumulators are kept well inside 64 bits whatever the gradients.
constexpr double kAccumulatorLimit = 1099511627776.0; // 2^40

bool IsDrawable(const TLVertex& v) {
    return std::isfinite(v.z) && std::isfinite(v.rhw) && std::abs(v.x) <= kGuardBand &&
           std::abs(v.y) <= kGuardBand; // NaN fails both comparisons
}

int64_t Snap(float f) {
    return static_cast<int64_t>(std::floor(static_cast<double>(f) * kSubpixel + 0.5));
}

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { // b > 0
    return -FloorDiv(-a, b);
}

int64_t ToAccumulator(double value) {
    return static_cast<int64_t>(std::clamp(value, -kAccumulatorLimit, kAccumulatorLimit));
}

// The attributes interpolated across a primitive, in the order they are stored.
enum Attribute { kZ, kB, kG, kR, kA, kW, kU0, kV0, kU1, kV1, kAttributeCount };

// Values of every attribute at one vertex; texture coordinates are premultiplied by w so they
// interpolate linearly in screen space.
void VertexAttributes(const RasterSetup& s, const TLVertex& v, double out[kAttributeCount]) {
    const double w = s.perspective ? static_cast<double>(v.rhw) : 1.0;
    out[kZ] = v.z;
    out[kB] = v.diffuse & 0xFF;
    out[kG] = (v.diffuse >> 8) & 0xFF;
    out[kR] = (v.diffuse >> 16) & 0xFF;
    out[kA] = v.diffuse >> 24;
    out[kW] = w;
    out[kU0] = v.u0 * w;
    out[kV0] = v.v0 * w;
    out[kU1] = v.u1 * w;
    out[kV1] = v.v1 * w;
}

uint16_t* ColorRow(const RasterSetup& s, int32_t y) {
    if (s.written != nullptr)
        s.written->Add(y);
    return reinterpret_cast<uint16_t*>(s.target.bits + static_cast<ptrdiff_t>(y) * s.target.pitch);
}

uint16_t* DepthRow(const RasterSetup& s, int32_t y) {
    if (!s.hasDepth || (!s.zTest && !s.zWrite))
        return nullptr;
    return reinterpret_cast<uint16_t*>(s.depth.bits + static_cast<ptrdiff_t>(y) * s.depth.pitch);
}

struct Edge {
    int64_t px, py, dx, dy;
    int64_t threshold; // 0 on top and left edges, where a centre on the edge is inside
};

Edge MakeEdge(int64_t px, int64_t py, int64_t qx, int64_t qy) {
    Edge e{px, py, qx - px, qy - py, 1};
    if (e.dy < 0 || (e.dy == 0 && e.dx > 0))
        e.threshold = 0;
    return e;
}

// Walks the bound one edge puts on each row: floor((C(y) - threshold) / k) with k = 256 |dy|,
// where C grows by 256 dx per row, kept as quotient and remainder so rows need no division.
// Edges with dy < 0 bound the row from the left (the first pixel is minus the quotient), those
// with dy > 0 from the right, and horizontal ones take or leave whole rows.
struct EdgeWalk {
    int64_t q = 0, r = 0, k = 1, stepQ = 0, stepR = 0;
    int64_t c = 0, stepC = 0; // horizontal edges: C(y) - threshold
    int side = 0;             // -1 left bound, +1 right bound, 0 horizontal

    EdgeWalk(const Edge& e, int64_t y) {
        const int64_t num = e.dx * (y * kSubpixel - e.py) + e.dy * e.px - e.threshold;
        const int64_t delta = e.dx * kSubpixel;
        if (e.dy == 0) {
            c = num;
            stepC = delta;
            return;
        }
        side = e.dy < 0 ? -1 : 1;
        k = (e.dy < 0 ? -e.dy : e.dy) * kSubpixel;
        q = FloorDiv(num, k);
        r = num - q * k;
        stepQ = FloorDiv(delta, k);
        stepR = delta - stepQ * k;
    }
    void Clip(int64_t& lo, int64_t& hi) const {
        if (side < 0)
            lo = std::max(lo, -q);
        else if (side > 0)
            hi = std::min(hi, q);
        else if (c < 0)
            hi = lo - 1;
    }
    void Next() {
        if (side == 0) {
            c += stepC;
            return;
        }
        q += stepQ;
        r += stepR;
        if (r >= k) {
            ++q;
            r -= k;
        }
    }
};

} // namespace

void RasterTriangle(const RasterSetup& s, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                    uint32_t flatColor) {
    if (!IsDrawable(a) || !IsDrawable(b) || !IsDrawable(c))
        return;
    const TLVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->x);
        Y[i] = Snap(v[i]->y);
    }
    // Positive for triangles clockwise on the screen (y down): the front faces.
    const int64_t area = (Y[2] - Y[0]) * (X[1] - X[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    if ((s.cullMode == cull::CCW && area < 0) || (s.cullMode == cull::CW && area > 0))
        return;

    // Coverage: edges oriented so that the inside is positive.
    const int o1 = area > 0 ? 1 : 2, o2 = area > 0 ? 2 : 1;
    const Edge edges[3] = {MakeEdge(X[0], Y[0], X[o1], Y[o1]), MakeEdge(X[o1], Y[o1], X[o2], Y[o2]),
                           MakeEdge(X[o2], Y[o2], X[0], Y[0])};
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t rowFirst = std::max<int64_t>(CeilDiv(minY, kSubpixel), s.clipY0);
    const int64_t rowLast = std::min<int64_t>(FloorDiv(maxY, kSubpixel), s.clipY1 - 1);
    const int64_t colFirst = std::max<int64_t>(CeilDiv(minX, kSubpixel), s.clipX0);
    const int64_t colLast = std::min<int64_t>(FloorDiv(maxX, kSubpixel), s.clipX1 - 1);
    if (rowFirst > rowLast || colFirst > colLast)
        return;

    // Attribute planes from the corners in a fixed order (by y, then x), so that the same
    // triangle handed over in any rotation or winding interpolates exactly the same values.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3,
              [&](int i, int j) { return Y[i] != Y[j] ? Y[i] < Y[j] : X[i] < X[j]; });
    double attr[3][kAttributeCount];
    for (int i = 0; i < 3; ++i)
        VertexAttributes(s, *v[order[i]], attr[i]);
    const int64_t X0 = X[order[0]], Y0 = Y[order[0]];
    const int64_t ex1 = X[order[1]] - X0, ey1 = Y[order[1]] - Y0;
    const int64_t ex2 = X[order[2]] - X0, ey2 = Y[order[2]] - Y0;
    const double det = static_cast<double>(ex1 * ey2 - ex2 * ey1) / (kSubpixel * kSubpixel);
    const double fx1 = static_cast<double>(ex1) / kSubpixel,
                 fy1 = static_cast<double>(ey1) / kSubpixel;
    const double fx2 = static_cast<double>(ex2) / kSubpixel,
                 fy2 = static_cast<double>(ey2) / kSubpixel;
    const double x0 = static_cast<double>(X0) / kSubpixel, y0 = static_cast<double>(Y0) / kSubpixel;
    double ddx[kAttributeCount], ddy[kAttributeCount];
    for (int k = 0; k < kAttributeCount; ++k) {
        const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
        ddx[k] = (d1 * fy2 - d2 * fy1) / det;
        ddy[k] = (d2 * fx1 - d1 * fx2) / det;
    }
    auto at = [&](int k, double x, double y) {
        return attr[0][k] + ddx[k] * (x - x0) + ddy[k] * (y - y0);
    };

    constexpr double kDepthScale = 65535.0 * 65536.0;
    const int64_t zStep = ToAccumulator(ddx[kZ] * kDepthScale);
    int64_t colorStep[4];
    for (int k = 0; k < 4; ++k)
        colorStep[k] = ToAccumulator(ddx[kB + k] * 65536.0);

    SpanInput span;
    span.flat = s.flat;
    span.flatColor = UnpackArgb(flatColor);
    span.zStep = zStep;
    span.wStep = ddx[kW];
    span.dW[0] = static_cast<float>(ddx[kW]);
    span.dW[1] = static_cast<float>(ddy[kW]);
    for (int k = 0; k < 4; ++k)
        span.colorStep[k] = colorStep[k];
    for (int set = 0; set < 2; ++set) {
        span.uStep[set] = ddx[kU0 + 2 * set];
        span.vStep[set] = ddx[kV0 + 2 * set];
        span.dU[set][0] = static_cast<float>(ddx[kU0 + 2 * set]);
        span.dU[set][1] = static_cast<float>(ddy[kU0 + 2 * set]);
        span.dV[set][0] = static_cast<float>(ddx[kV0 + 2 * set]);
        span.dV[set][1] = static_cast<float>(ddy[kV0 + 2 * set]);
    }

    const SpanShader shade = ChooseSpanShader(s);
    EdgeWalk walks[3] = {EdgeWalk(edges[0], rowFirst), EdgeWalk(edges[1], rowFirst),
                         EdgeWalk(edges[2], rowFirst)};
    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        int64_t lo = colFirst, hi = colLast;
        for (EdgeWalk& walk : walks) {
            walk.Clip(lo, hi);
            walk.Next();
        }
        if (lo > hi)
            continue;
        uint16_t* colorRow = ColorRow(s, static_cast<int32_t>(y));
        uint16_t* depthRow = DepthRow(s, static_cast<int32_t>(y));
        const double fy = static_cast<double>(y);
        // Each run starts from the planes, so values never drift along a row.
        for (int64_t x = lo; x <= hi; x += kSpanLength) {
            const double fx = static_cast<double>(x);
            span.x = static_cast<int32_t>(x);
            span.count = static_cast<int32_t>(std::min<int64_t>(kSpanLength, hi - x + 1));
            span.z = ToAccumulator(at(kZ, fx, fy) * kDepthScale);
            for (int k = 0; k < 4; ++k)
                span.color[k] = ToAccumulator(at(kB + k, fx, fy) * 65536.0);
            span.w = at(kW, fx, fy);
            for (int set = 0; set < 2; ++set) {
                span.u[set] = at(kU0 + 2 * set, fx, fy);
                span.v[set] = at(kV0 + 2 * set, fx, fy);
            }
            shade(s, span, colorRow, depthRow);
        }
    }
}

namespace {

// Draws the pixel (x, y) of a line or point whose attributes are t of the way from a to b,
// through the same run shading as triangles (a run of one pixel without slopes).
void LinePixel(const RasterSetup& s, int64_t x, int64_t y, const double fa[kAttributeCount],
               const double fb[kAttributeCount], double t, uint32_t flatColor) {
    if (x < s.clipX0 || x >= s.clipX1 || y < s.clipY0 || y >= s.clipY1)
        return;
    double f[kAttributeCount];
    for (int k = 0; k < kAttributeCount; ++k)
        f[k] = fa[k] + (fb[k] - fa[k]) * t;
    SpanInput in;
    in.x = static_cast<int32_t>(x);
    in.count = 1;
    in.z = ToAccumulator(f[kZ] * 65535.0 * 65536.0);
    for (int k = 0; k < 4; ++k)
        in.color[k] = ToAccumulator(f[kB + k] * 65536.0);
    in.flat = s.flat;
    in.flatColor = UnpackArgb(flatColor);
    in.w = f[kW];
    for (int set = 0; set < 2; ++set) {
        in.u[set] = f[kU0 + 2 * set];
        in.v[set] = f[kV0 + 2 * set];
    }
    ShadeSpan(s, in, ColorRow(s, static_cast<int32_t>(y)), DepthRow(s, static_cast<int32_t>(y)));
}

} // namespace

void RasterLine(const RasterSetup& s, const TLVertex& a, const TLVertex& b, bool drawLast,
                uint32_t flatColor) {
    if (!IsDrawable(a) || !IsDrawable(b))
        return;
    double fa[kAttributeCount], fb[kAttributeCount];
    VertexAttributes(s, a, fa);
    VertexAttributes(s, b, fb);
    const double ax = static_cast<double>(Snap(a.x)) / kSubpixel;
    const double ay = static_cast<double>(Snap(a.y)) / kSubpixel;
    const double dx = static_cast<double>(Snap(b.x)) / kSubpixel - ax;
    const double dy = static_cast<double>(Snap(b.y)) / kSubpixel - ay;
    const int64_t steps =
        static_cast<int64_t>(std::floor(std::max(std::abs(dx), std::abs(dy)) + 0.5));
    if (steps == 0) {
        if (drawLast) {
            LinePixel(s, static_cast<int64_t>(std::floor(ax + 0.5)),
                      static_cast<int64_t>(std::floor(ay + 0.5)), fa, fb, 0.0, flatColor);
        }
        return;
    }
    // Only the steps whose pixel can fall inside the clip rectangle are walked, so a line
    // thousands of pixels long off the target costs nothing.
    double t0 = 0.0, t1 = 1.0;
    const double bounds[4][2] = {{-dx, ax - (s.clipX0 - 1)},
                                 {dx, (s.clipX1 + 1) - ax},
                                 {-dy, ay - (s.clipY0 - 1)},
                                 {dy, (s.clipY1 + 1) - ay}};
    for (const auto& [p, q] : bounds) {
        if (p == 0.0) {
            if (q < 0.0)
                return;
            continue;
        }
        const double r = q / p;
        if (p < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return;
    const int64_t first = static_cast<int64_t>(std::floor(t0 * static_cast<double>(steps)));
    const int64_t last =
        std::min<int64_t>(static_cast<int64_t>(std::ceil(t1 * static_cast<double>(steps))),
                          drawLast ? steps : steps - 1);
    for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(steps);
        LinePixel(s, static_cast<int64_t>(std::floor(ax + dx * t + 0.5)),
                  static_cast<int64_t>(std::floor(ay + dy * t + 0.5)), fa, fb, t, flatColor);
    }
}

void RasterPoint(const RasterSetup& s, const TLVertex& a) {
    if (!IsDrawable(a))
        return;
    double fa[kAttributeCount];
    VertexAttributes(s, a, fa);
    LinePixel(s, static_cast<int64_t>(std::floor(static_cast<double>(a.x) + 0.5)),
              static_cast<int64_t>(std::floor(static_cast<double>(a.y) + 0.5)), fa, fa, 0.0,
              a.diffuse);
}

} // namespace plat::device3d
