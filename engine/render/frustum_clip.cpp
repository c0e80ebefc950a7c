/*
 * Sorts camera-space points and spheres into bit sets naming the view sides they cross, and cuts
 * polygons at the sides named. ClipPolygon takes such a set, or has ComputeClipFlags make it, and
 * runs one cutting pass for each set bit. Distances, scale factors and clip planes come from the
 * shared render context, so that must describe the current view before these functions are called.
 */
#include "engine/render/frustum_clip.h"

#include <cmath>
#include <cstring>

namespace render {

// A point exactly on a side counts as inside. (5, 0, 3) gets kClipRight because 5 > 3; (0, 0, -1),
// behind the eye, gets all four side flags because -z is then greater than z.
int PointClipFlags(const GVector3& p) {
    const GRenderContext& c = RenderContext();
    int f = 0;
    if (p.x < -p.z)
        f |= kClipLeft;
    if (p.x > p.z)
        f |= kClipRight;
    if (p.y > p.z)
        f |= kClipTop;
    if (p.y < -p.z)
        f |= kClipBottom;
    if (p.z > c.farDist)
        f |= kClipFar;
    // Negated so that a NaN depth counts as beyond the near plane.
    if (!(p.z >= c.nearDist))
        f |= kClipNear;
    return f;
}

int ComputeClipFlags(const void* points, int count, std::size_t stride) {
    if (count <= 0 || points == nullptr)
        return kClipAllOut;
    // The AND keeps sides that all the points are beyond, the OR sides that at least one is
    // beyond. Flags 0x01 and 0x05 give 255, as both points are off the left; 0x01 and 0x02 give
    // 0x03, since the shape between them may cross the view.
    int all = 0xFF, any = 0;
    const auto* bytes = static_cast<const unsigned char*>(points);
    for (int i = 0; i < count; ++i) {
        GVector3 p;
        // Each element must begin with its x, y and z floats; copying the bytes needs no
        // particular alignment.
        std::memcpy(&p.x, bytes + static_cast<std::size_t>(i) * stride, sizeof(float) * 3);
        const int f = PointClipFlags(p);
        all &= f;
        any |= f;
    }
    return all != 0 ? kClipAllOut : any;
}

int ComputeClipFlagsIndexed(const GVector3* points, const std::uint16_t* indices, int count) {
    if (count <= 0)
        return kClipAllOut;
    int all = 0xFF, any = 0;
    for (int i = 0; i < count; ++i) {
        const int f = PointClipFlags(points[indices[i]]);
        all &= f;
        any |= f;
    }
    return all != 0 ? kClipAllOut : any;
}

// Tests the four sides but not the near and far distances. With r = 1, fovScale = 0.5 and z = 2, e
// is 2.5, so x = 3 passes (3 <= 3.5) and x = 4 fails.
bool SphereInFrustum(const GVector3& c, float r) {
    const GRenderContext& ctx = RenderContext();
    const float e = c.z + r * ctx.fovScale;
    if (e < 0.0f)
        return false;
    if (std::fabs(c.x) > e + r)
        return false;
    return std::fabs(c.y) <= e + r * ctx.aspectScale;
}

// The flags passed in name the sides still to test. A side the sphere lies wholly inside loses its
// bit, one it straddles or touches keeps it, and being wholly outside one gives kClipAllOut. A
// result of 0 means nothing needs clipping.
int SphereClipFlags(const GVector3& c, float r, int flags) {
    const GRenderContext& ctx = RenderContext();
    const float k = r * ctx.fovScale, a = r * ctx.aspectScale;
    auto side = [&](int bit, float s, float limit) {
        if (!(flags & bit))
            return true;
        if (s < -limit)
            return false;
        if (s > limit)
            flags &= ~bit;
        return true;
    };
    if (!side(kClipLeft, c.x + c.z, r + k) || !side(kClipRight, c.z - c.x, r + k) ||
        !side(kClipBottom, c.y + c.z, a + k) || !side(kClipTop, c.z - c.y, a + k))
        return kClipAllOut;
    if (flags & kClipNear) {
        if (c.z + k < ctx.nearDist)
            return kClipAllOut;
        if (c.z - k > ctx.nearDist)
            flags &= ~kClipNear;
    }
    if (flags & kClipFar) {
        if (c.z - k > ctx.farDist)
            return kClipAllOut;
        if (c.z + k < ctx.farDist)
            flags &= ~kClipFar;
    }
    return flags;
}

namespace {

// Blends the four bytes separately and drops the fraction: 10 and 20 at t = 0.25 give 12.5, stored
// as 12.
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        const float v = ca + t * (cb - ca);
        // Hostile coordinates can make t anything: keep the channel a byte.
        const auto c = v >= 0.0f && v <= 255.0f ? static_cast<std::uint32_t>(v) : 0u;
        out |= c << shift;
    }
    return out;
}

// Starts as a copy of p, so whatever interp does not select keeps p's value.
GRenderVertex Intersect(const GRenderVertex& p, const GRenderVertex& q, float t, int interp) {
    GRenderVertex v = p;
    v.x = p.x + t * (q.x - p.x);
    v.y = p.y + t * (q.y - p.y);
    v.z = p.z + t * (q.z - p.z);
    if (interp & kInterpUV) {
        v.tu0 = p.tu0 + t * (q.tu0 - p.tu0);
        v.tv0 = p.tv0 + t * (q.tv0 - p.tv0);
    }
    if (interp & kInterpUV2) {
        v.tu1 = p.tu1 + t * (q.tu1 - p.tu1);
        v.tv1 = p.tv1 + t * (q.tv1 - p.tv1);
    }
    if (interp & kInterpColor)
        v.diffuse = LerpColor(p.diffuse, q.diffuse, t);
    return v;
}

float PlaneSide(const GPlane& plane, const GRenderVertex& v) {
    return plane.n.x * v.x + plane.n.y * v.y + plane.n.z * v.z + plane.d;
}

} // namespace

// The vector may stay longer than the polygon, so callers must go by the returned count. Growing
// it can also move the array, which ends pointers into it.
int ClipPolygon(std::vector<GRenderVertex>& vertices, int count, int flags, int interp) {
    if (count <= 0 || static_cast<std::size_t>(count) > vertices.size())
        return 0;
    if (flags == kClipCompute)
        flags = ComputeClipFlags(vertices.data(), count, sizeof(GRenderVertex));
    if (flags == 0)
        return count;
    if (flags == kClipAllOut)
        return 0;
    static const int kOrder[6][2] = {{kClipLeft, 2},   {kClipRight, 3}, {kClipTop, 4},
                                     {kClipBottom, 5}, {kClipNear, 0},  {kClipFar, 1}};
    const GRenderContext& ctx = RenderContext();
    // Each pass adds at most one vertex; the scratch grows with the polygon instead of
    // assuming a fixed maximum.
    thread_local std::vector<GRenderVertex> out;
    // Each pass walks the closed outline, keeping inside vertices and adding a point where an edge
    // crosses the plane. Output goes to the scratch because p and q are still being read from the
    // array.
    for (const auto& [bit, planeIndex] : kOrder) {
        if (!(flags & bit))
            continue;
        const GPlane& plane = ctx.clipPlanes[planeIndex];
        out.clear();
        for (int i = 0; i < count; ++i) {
            const GRenderVertex& p = vertices[static_cast<std::size_t>(i)];
            const GRenderVertex& q = vertices[static_cast<std::size_t>((i + 1) % count)];
            const float sp = PlaneSide(plane, p), sq = PlaneSide(plane, q);
            const bool pin = sp >= 0.0f, qin = sq >= 0.0f;
            if (pin)
                out.push_back(p);
            if (pin != qin) {
                // The two distances lie on different sides of zero, so the divisor is not zero: sp
                // = -1 and sq = 3 give t = 0.25.
                const float t = -sp / (sq - sp);
                out.push_back(Intersect(p, q, t, interp));
            }
        }
        count = static_cast<int>(out.size());
        if (count < 2)
            return 0;
        if (vertices.size() < out.size())
            vertices.resize(out.size());
        std::copy(out.begin(), out.end(), vertices.begin());
    }
    return count;
}

} // namespace render
