/*
 * Draws a connected strip of depth-tested lines straight into the bound 16-bit target. DrawLines
 * takes each neighbouring pair of vertices, has DrawSegment plot it one pixel at a time inside the
 * target's clip rectangle, and widens the model's screen extents by both ends. The vertices must
 * already be in screen space, and a target must be bound first.
 */
#include "engine/core/fpu_control.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/triangle_raster.h"

#include <algorithm>
#include <cmath>

namespace render::soft {

namespace {

// Segment ends far off the screen are cut to a range whose walk stays short.
constexpr float kLineLimit = 16384.0f;

void DrawSegment(const GRenderVertex& a, const GRenderVertex& b, const GSoftTarget& target,
                 const GRect& clip) {
    float x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // This must come before the casts below, since converting NaN or infinity to int is undefined;
    // one bad value drops the whole segment.
    for (float f : {x0, y0, x1, y1, a.z, b.z})
        if (!std::isfinite(f))
            return;
    x0 = std::clamp(x0, -kLineLimit, kLineLimit);
    y0 = std::clamp(y0, -kLineLimit, kLineLimit);
    x1 = std::clamp(x1, -kLineLimit, kLineLimit);
    y1 = std::clamp(y1, -kLineLimit, kLineLimit);
    // The start vertex colours the whole segment; its alpha byte is masked off.
    const std::uint16_t pixel =
        static_cast<std::uint16_t>(ColorToPixel(a.diffuse & 0xFFFFFF, target.format));
    // Stepping along the longer axis leaves no gaps. From (0,0) to (4,2) x is the major axis, and
    // y comes out as 0, 1, 1, 2, 2.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    // Walk the major axis one pixel a step, from the pixel of the start to that of the end.
    const float m0 = steep ? y0 : x0, m1 = steep ? y1 : x1;
    const float n0 = steep ? x0 : y0, n1 = steep ? x1 : y1;
    const int first = static_cast<int>(std::floor(m0 + 0.5f));
    const int last = static_cast<int>(std::floor(m1 + 0.5f));
    const int dir = last >= first ? 1 : -1;
    const int steps = std::abs(last - first);
    const double span = static_cast<double>(m1) - m0;
    // A segment with almost no length on the major axis gets zero slopes instead of a division by
    // nearly zero.
    const double dn = std::fabs(span) > 1e-6 ? (n1 - n0) / span : 0.0;
    const double dz = std::fabs(span) > 1e-6 ? (static_cast<double>(b.z) - a.z) / span : 0.0;
    for (int i = 0; i <= steps; ++i) {
        const int major = first + i * dir;
        // Measured from the unrounded start, so the minor position and depth are sampled at the
        // pixel centre.
        const double along = major - static_cast<double>(m0);
        const int minor = static_cast<int>(std::floor(n0 + along * dn + 0.5));
        const int x = steep ? minor : major, y = steep ? major : minor;
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
            continue;
        const double zf = std::clamp(a.z + along * dz, 0.0, 65535.0);
        const auto z = static_cast<std::uint16_t>(zf);
        std::uint16_t& depth = target.DepthRow(y)[x];
        // A strict test: at equal depth the pixel already there stays.
        if (z < depth) {
            depth = z;
            target.ColorRow(y)[x] = pixel;
        }
    }
}

} // namespace

void DrawLines(const GRenderVertex* vertices, int count) {
    GFpuControl fpu(0xF00, 0xC00);
    const GSoftTarget& target = SoftTarget();
    if (!target.IsValid() || vertices == nullptr)
        return;
    const GRect clip = target.Clip();
    int* e = RenderContext().model.extents;
    for (int i = 0; i + 1 < count; ++i) {
        const GRenderVertex &a = vertices[i], &b = vertices[i + 1];
        DrawSegment(a, b, target, clip);
        for (const GRenderVertex* p : {&a, &b}) {
            if (!std::isfinite(p->x) || !std::isfinite(p->y))
                continue;
            // The extents grow even when the segment is clipped or hidden. The right and bottom
            // bounds are exclusive, hence the + 1.
            const int x = static_cast<int>(std::clamp(p->x, -32767.0f, 32767.0f));
            const int y = static_cast<int>(std::clamp(p->y, -32767.0f, 32767.0f));
            e[0] = std::min(e[0], x);
            e[1] = std::min(e[1], y);
            e[2] = std::max(e[2], x + 1);
            e[3] = std::max(e[3], y + 1);
        }
    }
}

} // namespace render::soft
