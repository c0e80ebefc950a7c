/*
 * Draws indexed triangle lists into the 16-bit colour and depth rows of the software target. The
 * entry points check the target, choose a span mode and pass a callback to one shared loop, which
 * clips, projects and culls; the callback then turns each triangle into attribute planes and walks
 * its rows. Projection also updates the render context's counters and model extents, and the
 * vertex buffers are static, so calls must not overlap or nest. Without a texture, the textured
 * entry points fall back to flat colour or, for shadows, draw nothing.
 */
#include "engine/render/soft/triangle_raster.h"

#include "engine/core/fpu_control.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/span_drawers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render::soft {

namespace {

// A vertex after projection: screen position, depth (0..65535), 1/z and the texture
// coordinates as given.
struct PVertex {
    // Depth and m vary linearly across the screen, so a plane through three vertices gives them at
    // any pixel. The texture coordinates do not, and need multiplying by m first when perspective
    // matters.
    float x, y, depth, m, u, v;
};

// The largest depth in 16.16, so that shifting a clamped value right by 16 always fits a 16-bit
// depth.
constexpr double kDepthMax = 65535.0 * 65536.0;
// Pixel (x, y) samples the triangle at its integer coordinates, as the 3D device does, so both
// paths cover the same pixels.
constexpr double kCentre = 0.0;

PVertex Project(const GRenderVertex& in) {
    const GRenderContext& c = RenderContext();
    // A vertex at or behind the eye gets m = 0 instead of a division by zero or a mirrored
    // position, which places it at the screen centre.
    const float m = in.z > 0.0f ? 1.0f / in.z : 0.0f;
    PVertex p;
    p.m = m;
    p.x = c.centreX + m * in.x * c.halfWidthF;
    p.y = c.centreY - m * in.y * c.halfHeightF;
    p.depth = std::clamp(c.depthA + c.depthB * m, 0.0f, 65535.0f);
    p.u = in.tu0;
    p.v = in.tv0;
    // The model's screen extents grow by every projected vertex.
    int* e = RenderContext().model.extents;
    // Converting a non-finite or huge float to int is undefined, so such positions are left out or
    // clamped first. Rounding down for the minimum and up for the maximum keeps the vertex inside
    // the box.
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
        const float x = std::clamp(p.x, -32767.0f, 32767.0f);
        const float y = std::clamp(p.y, -32767.0f, 32767.0f);
        e[0] = std::min(e[0], static_cast<int>(std::floor(x)));
        e[1] = std::min(e[1], static_cast<int>(std::floor(y)));
        e[2] = std::max(e[2], static_cast<int>(std::ceil(x)));
        e[3] = std::max(e[3], static_cast<int>(std::ceil(y)));
    }
    return p;
}

// An attribute's plane over the screen: value at (x, y) = base + dx (x - x0) + dy (y - y0).
struct Plane {
    double base = 0, dx = 0, dy = 0, x0 = 0, y0 = 0;
    double At(double x, double y) const { return base + dx * (x - x0) + dy * (y - y0); }
};

// Keeps pointers to its three vertices, not copies, so they must stay in place while it is used.
// The other methods may be called only after SetUp has returned true, since MakePlane divides by
// the area.
class Triangle {
public:
    // False for back-facing, degenerate or non-finite triangles.
    bool SetUp(const PVertex& a, const PVertex& b, const PVertex& c) {
        v[0] = &a;
        v[1] = &b;
        v[2] = &c;
        for (const PVertex* p : v)
            if (!std::isfinite(p->x) || !std::isfinite(p->y))
                return false;
        dx1 = static_cast<double>(b.x) - a.x;
        dy1 = static_cast<double>(b.y) - a.y;
        dx2 = static_cast<double>(c.x) - a.x;
        dy2 = static_cast<double>(c.y) - a.y;
        // Twice the signed area, with y growing downwards. (0,0), (4,0), (0,3) gives 4 * 3 - 0 * 0
        // = 12 and is drawn; with the last two swapped it gives -12 and is rejected. The small
        // threshold also keeps later divisions away from zero.
        area2 = dx1 * dy2 - dx2 * dy1;
        return area2 >= 0.001;
    }
    double ScreenArea() const { return area2 * 0.5; }
    Plane MakePlane(double a0, double a1, double a2) const {
        Plane p;
        p.base = a0;
        p.x0 = v[0]->x;
        p.y0 = v[0]->y;
        // Solves for the two gradients that reproduce the values at the other two vertices. For
        // (0,0), (4,0), (0,3) with values 10, 18, 16, dx is 8 * 3 / 12 = 2 and dy is 4 * 6 / 12 =
        // 2, so At(4, 0) is 18 again.
        p.dx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) / area2;
        p.dy = (dx1 * (a2 - a0) - dx2 * (a1 - a0)) / area2;
        return p;
    }
    // Calls row(y, xStart, xEnd) for every row of pixel centres inside the triangle and the
    // clip rectangle, columns [xStart, xEnd) non-empty.
    template <class RowFn> void Scan(const GRect& clip, RowFn&& row) const {
        // Only this local copy is sorted by height. The order in v must stay, because the planes
        // and the callers' attributes are matched to it.
        const PVertex* s[3] = {v[0], v[1], v[2]};
        std::sort(s, s + 3, [](const PVertex* p, const PVertex* q) { return p->y < q->y; });
        // The first pixel at or past a coordinate serves as both the start and the end of a range:
        // from 2.3 to 7.0 covers pixels 3 to 6, and pixel 7 is left to the neighbour that starts
        // there. Clamping in double before the cast keeps far-off coordinates from overflowing
        // int.
        const auto first = [](double y, int lo, int hi) {
            return static_cast<int>(std::clamp(std::ceil(y - kCentre), static_cast<double>(lo),
                                               static_cast<double>(hi)));
        };
        const int top = first(s[0]->y, clip.top, clip.bottom);
        const int bottom = first(s[2]->y, clip.top, clip.bottom);
        const auto slope = [](const PVertex* p, const PVertex* q) {
            const double dy = static_cast<double>(q->y) - p->y;
            return dy > 1e-6 ? (static_cast<double>(q->x) - p->x) / dy : 0.0;
        };
        // The edge from the top to the bottom vertex bounds every row on one side, and the other
        // two edges share the opposite side, changing over at the middle vertex. Either side can
        // be the left one, hence the min and max below.
        const double longSlope = slope(s[0], s[2]);
        const double upperSlope = slope(s[0], s[1]);
        const double lowerSlope = slope(s[1], s[2]);
        for (int y = top; y < bottom; ++y) {
            const double yc = y + kCentre;
            const double xLong = s[0]->x + (yc - s[0]->y) * longSlope;
            const double xShort = yc < s[1]->y ? s[0]->x + (yc - s[0]->y) * upperSlope
                                               : s[1]->x + (yc - s[1]->y) * lowerSlope;
            const int x0 = first(std::min(xLong, xShort), clip.left, clip.right);
            const int x1 = first(std::max(xLong, xShort), clip.left, clip.right);
            if (x0 < x1)
                row(y, x0, x1);
        }
    }

    const PVertex* v[3] = {};

private:
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0, area2 = 0;
};

// The depth of a span in 16.16: the start at the first pixel's centre and the step per pixel,
// both kept inside the depth range.
void DepthSpan(const Plane& depth, int y, int x0, int x1, std::int64_t& start, std::int64_t& step) {
    // Depth is evaluated at the first and last pixels and divided by the gaps between them: 100 to
    // 107 over 8 pixels steps by exactly 1.0. Clamping both ends keeps the pixels between in range
    // too, and a single pixel takes step 0 to avoid dividing by zero.
    const double yc = y + kCentre;
    const double a = std::clamp(depth.At(x0 + kCentre, yc) * 65536.0, 0.0, kDepthMax);
    const double b = std::clamp(depth.At(x1 - 1 + kCentre, yc) * 65536.0, 0.0, kDepthMax);
    start = static_cast<std::int64_t>(a);
    step = x1 - x0 > 1 ? static_cast<std::int64_t>((b - a) / (x1 - x0 - 1)) : 0;
}

// A texel coordinate in 16.16, wrapping modulo 65536 texels (levels wrap far sooner).
std::int64_t ToFixed(double v) {
    // The clamp comes before the cast because converting a double outside the 64-bit range is
    // undefined. Callers then keep the low 32 bits, which is where the wrapping happens.
    return static_cast<std::int64_t>(std::clamp(v * 65536.0, -4.0e18, 4.0e18));
}

// Kept between calls to reuse its memory. Resizing can move the vertices, so no Triangle may
// outlive the contents it was set up from.
std::vector<PVertex>& ProjectedScratch() {
    static std::vector<PVertex> scratch;
    return scratch;
}
std::vector<GRenderVertex>& ClipScratch() {
    static std::vector<GRenderVertex> scratch;
    return scratch;
}

// Projects (and, with clip flags, clips) every triangle and hands each resulting front-facing
// triangle to draw(triangle, colour); counts submitted and drawn triangles.
template <class DrawFn>
void ForEachTriangle(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                     int triangleCount, int clipFlags, const std::uint32_t* colors, DrawFn&& draw) {
    GRenderContext& ctx = RenderContext();
    if (vertices == nullptr || triangles == nullptr || triangleCount <= 0 || vertexCount <= 0)
        return;
    // Counts the whole list before bad indexes, clipping or culling drop anything. One clipped
    // triangle can yield several drawn ones, so trianglesDrawn can exceed this count.
    ctx.trianglesSubmitted += triangleCount;
    // Each triangle has a single colour: its own entry in colors or, without that array, the
    // diffuse colour of its first vertex.
    const auto colorOf = [&](int t, int first) {
        return colors != nullptr ? colors[t] : vertices[first].diffuse;
    };
    const auto drawOne = [&](const PVertex& a, const PVertex& b, const PVertex& c,
                             std::uint32_t color) {
        Triangle tri;
        if (!tri.SetUp(a, b, c))
            return;
        ++ctx.trianglesDrawn;
        draw(tri, color);
    };
    std::vector<PVertex>& projected = ProjectedScratch();
    // With nothing to clip, each vertex is projected once and shared by the triangles that use it.
    // Vertices that no triangle refers to are projected as well, and so widen the model extents.
    if (clipFlags == 0) {
        projected.resize(static_cast<std::size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
            projected[static_cast<std::size_t>(i)] = Project(vertices[i]);
        for (int t = 0; t < triangleCount; ++t) {
            const GTriangle& tr = triangles[t];
            if (tr[0] >= vertexCount || tr[1] >= vertexCount || tr[2] >= vertexCount)
                continue;
            drawOne(projected[tr[0]], projected[tr[1]], projected[tr[2]], colorOf(t, tr[0]));
        }
        return;
    }
    std::vector<GRenderVertex>& polygon = ClipScratch();
    for (int t = 0; t < triangleCount; ++t) {
        const GTriangle& tr = triangles[t];
        if (tr[0] >= vertexCount || tr[1] >= vertexCount || tr[2] >= vertexCount)
            continue;
        // Clipping works on copies of the unprojected vertices, before the division by z, and the
        // extents then grow only by what survives.
        polygon.assign({vertices[tr[0]], vertices[tr[1]], vertices[tr[2]]});
        const int n = ClipPolygon(polygon, 3, clipFlags, kInterpUV);
        if (n < 3)
            continue;
        projected.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            projected[static_cast<std::size_t>(i)] = Project(polygon[static_cast<std::size_t>(i)]);
        // Taken from the original first vertex, because clipping can put another one at the front
        // of the polygon.
        const std::uint32_t color = colorOf(t, tr[0]);
        // A clipped triangle stays convex, so a fan from its first vertex covers it: five vertices
        // give (0,1,2), (0,2,3) and (0,3,4).
        for (int i = 1; i + 1 < n; ++i)
            drawOne(projected[0], projected[static_cast<std::size_t>(i)],
                    projected[static_cast<std::size_t>(i) + 1], color);
    }
}

bool Is565(const GFormatInfo& f) {
    return f.red.mask == 0xF800 && f.green.mask == 0x07E0 && f.blue.mask == 0x001F;
}

// Texels the tables cannot read as they are: a foreign layout, or screen-format texels on a
// screen that is not 5-6-5.
bool NeedsConvert(const GSoftTexture& texture) {
    return texture.layout == GTexelLayout::kOther ||
           (texture.layout == GTexelLayout::kScreen && !Is565(texture.format));
}

// Measured in texture coordinates, where an area of 1 is the whole texture once. The absolute
// value is needed because a mirrored mapping gives a negative area.
float TextureArea(const Triangle& tri) {
    const PVertex &a = *tri.v[0], &b = *tri.v[1], &c = *tri.v[2];
    return std::fabs((b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v)) * 0.5f;
}

// The constants of a level for the spans.
SpanTexture LevelSpans(const GSoftTexture& texture, int level) {
    const GSoftLevel& l = texture.levels[level];
    // The result points into the texture and the shared colour tables, so both must outlive it.
    // The colour key and light rows are not set here; the drawing functions add them as their mode
    // needs.
    SpanTexture tx;
    tx.texels = l.texels;
    tx.pitch = l.pitch;
    tx.widthMask = WrapMask(l.width);
    tx.heightMask = WrapMask(l.height);
    tx.format = &texture.format;
    const GColorTables& tables = ColorTables();
    tx.shadeKey = tables.shadeKey;
    tx.shadow = tables.shadow.data();
    const GFormatInfo& s = tables.format;
    const GChannelInfo* ch[3] = {&s.red, &s.green, &s.blue};
    // A loss of 3 leaves the channel's shift unchanged, and a smaller loss raises it: shift 5 with
    // loss 2 gives 6. The result is held at zero because a negative shift count is undefined.
    for (int i = 0; i < 3; ++i)
        tx.pixelShift[i] = std::max(ch[i]->shift - ch[i]->loss + 3, 0);
    return tx;
}

void DrawPerspectiveTriangle(const Triangle& tri, const GSoftTexture& texture, SpanMode mode,
                             std::uint32_t color, const GSoftTarget& target, const GRect& clip) {
    const int level =
        SelectTriangleLevel(texture, static_cast<float>(tri.ScreenArea()), TextureArea(tri));
    const GSoftLevel& l = texture.levels[level];
    SpanTexture tx = LevelSpans(texture, level);
    const bool convert = NeedsConvert(texture);
    const PVertex &a = *tri.v[0], &b = *tri.v[1], &c = *tri.v[2];
    const double w = l.width, h = l.height;
    const Plane depth = tri.MakePlane(a.depth, b.depth, c.depth);
    const Plane m = tri.MakePlane(a.m, b.m, c.m);
    // u / z is linear across the screen while u is not, so u and v are scaled to texels of the
    // chosen level and multiplied by m here. Dividing by the interpolated m at a pixel brings the
    // true position back.
    const Plane um = tri.MakePlane(a.u * w * a.m, b.u * w * b.m, c.u * w * c.m);
    const Plane vm = tri.MakePlane(a.v * h * a.m, b.v * h * b.m, c.v * h * c.m);
    // Written once for all span kinds: WithSpanKind passes a type whose Draw does the pixels, so
    // the mode is settled before the row loop instead of at each pixel.
    const auto rows = [&](auto kind) {
        using Kind = decltype(kind);
        tri.Scan(clip, [&](int y, int x0, int x1) {
            std::uint16_t* pixels = target.ColorRow(y);
            std::uint16_t* depths = target.DepthRow(y);
            std::int64_t d, dd;
            DepthSpan(depth, y, x0, x1, d, dd);
            const double yc = y + kCentre;
            // Texel positions come from one division every 8 pixels (at the next group's first
            // pixel, or the row's last); between them they step.
            const auto fixedAt = [](double mz, double uz, double vz, std::int64_t& s,
                                    std::int64_t& t) {
                // The lower limit avoids a division by zero where the interpolated 1/z reaches
                // zero, as it can with vertices that have m = 0.
                const double r = 1.0 / std::max(mz, 1e-12);
                s = ToFixed(uz * r);
                t = ToFixed(vz * r);
            };
            double mz = m.At(x0 + kCentre, yc), uz = um.At(x0 + kCentre, yc),
                   vz = vm.At(x0 + kCentre, yc);
            std::int64_t s, t;
            fixedAt(mz, uz, vz, s, t);
            for (int x = x0; x < x1;) {
                const int n = std::min(8, x1 - x);
                // k is the distance to the next exact position. A row of 20 takes groups of 8, 8
                // and 4 with k = 8, 8 and 3; a final full group of 8 uses 7, so nothing is
                // evaluated beyond the row's last pixel.
                const int k = x + 8 < x1 ? 8 : n - 1;
                std::int64_t s2 = s, t2 = t;
                mz += k * m.dx;
                uz += k * um.dx;
                vz += k * vm.dx;
                // With one pixel left there is nowhere to step to, so the end stays equal to the
                // start and the division is saved.
                if (k > 0)
                    fixedAt(mz, uz, vz, s2, t2);
                const std::int64_t steps = k > 0 ? k : 1;
                auto su = static_cast<std::uint32_t>(s), tu = static_cast<std::uint32_t>(t);
                // This loop does not advance d itself, so Draw must carry it on to the next group.
                // Negative texel steps work as unsigned values because the additions wrap modulo
                // 2^32.
                Kind::Draw(tx, pixels + x, depths + x, n, d, dd, su,
                           static_cast<std::uint32_t>((s2 - s) / steps), tu,
                           static_cast<std::uint32_t>((t2 - t) / steps));
                x += n;
                s = s2;
                t = t2;
            }
        });
    };
    // Shadows ignore the colour key. Plain spans pass no conversion even where NeedsConvert would
    // ask for it, because their texels are already in the screen format and are not lit; the
    // triangle's colour matters only to kModulate.
    switch (mode) {
    case SpanMode::kShadow:
        WithSpanKind<SpanMode::kShadow>(false, convert, rows);
        break;
    case SpanMode::kPlain:
        tx.key = ColorTables().ScreenMagenta();
        WithSpanKind<SpanMode::kPlain>(texture.keyed, false, rows);
        break;
    case SpanMode::kModulate:
        tx.rows = ColorTables().RowsForColor(color);
        WithSpanKind<SpanMode::kModulate>(texture.keyed, convert, rows);
        break;
    }
}

// Texture coordinates are interpolated directly on the screen, without dividing by depth, so one
// Draw call covers a whole row. That is cheaper than the perspective path but bends the texture on
// triangles that span much depth.
void DrawAffineTriangle(const Triangle& tri, const GSoftTexture& texture, std::uint32_t color,
                        const GSoftTarget& target, const GRect& clip) {
    const int level =
        SelectTriangleLevel(texture, static_cast<float>(tri.ScreenArea()), TextureArea(tri));
    const GSoftLevel& l = texture.levels[level];
    SpanTexture tx = LevelSpans(texture, level);
    tx.rows = ColorTables().RowsForColor(color);
    const bool convert = NeedsConvert(texture);
    const PVertex &a = *tri.v[0], &b = *tri.v[1], &c = *tri.v[2];
    const double w = l.width, h = l.height;
    const Plane depth = tri.MakePlane(a.depth, b.depth, c.depth);
    // u and v in texels, each in its own 16.16 word: any level size draws.
    const Plane u = tri.MakePlane(a.u * w, b.u * w, c.u * w);
    const Plane v = tri.MakePlane(a.v * h, b.v * h, c.v * h);
    // The plane's x gradient is the same on every row, so the steps are computed once. The start
    // is taken from the plane again for each row, which keeps rounding from building up down the
    // triangle.
    const auto du = static_cast<std::uint32_t>(ToFixed(u.dx));
    const auto dv = static_cast<std::uint32_t>(ToFixed(v.dx));
    WithSpanKind<SpanMode::kModulate>(texture.keyed, convert, [&](auto kind) {
        using Kind = decltype(kind);
        tri.Scan(clip, [&](int y, int x0, int x1) {
            std::int64_t d, dd;
            DepthSpan(depth, y, x0, x1, d, dd);
            const double xc = x0 + kCentre, yc = y + kCentre;
            auto s = static_cast<std::uint32_t>(ToFixed(u.At(xc, yc)));
            auto t = static_cast<std::uint32_t>(ToFixed(v.At(xc, yc)));
            Kind::Draw(tx, target.ColorRow(y) + x0, target.DepthRow(y) + x0, x1 - x0, d, dd, s, du,
                       t, dv);
        });
    });
}

} // namespace

int SelectTriangleLevel(const GSoftTexture& texture, float screenArea, float textureArea) {
    if (texture.levelCount <= 1)
        return 0;
    const GSoftLevel& top = texture.levels[0];
    // Estimates how many texels the triangle covers, reduced by 0.7 to favour sharper levels. Each
    // level down has a quarter of the texels: 256 x 256 with a texture area of 0.5 starts near
    // 22938, and a screen area of 2000 is reached at about 1434, level 2. The last level ends the
    // search.
    float e = static_cast<float>(top.width) * static_cast<float>(top.height) * 0.7f * textureArea;
    int level = 0;
    while (e > screenArea && level < texture.levelCount - 1) {
        ++level;
        e *= 0.25f;
    }
    return level;
}

void DrawFlatTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                       int triangleCount, int clipFlags, const std::uint32_t* colors) {
    GFpuControl fpu(0xF00, 0xC00);
    const GSoftTarget& target = SoftTarget();
    if (!target.IsValid())
        return;
    const GRect clip = target.Clip();
    const GColorTables& tables = ColorTables();
    ForEachTriangle(vertices, vertexCount, triangles, triangleCount, clipFlags, colors,
                    [&](const Triangle& tri, std::uint32_t color) {
                        const std::uint16_t flat = tables.FlatColor(color);
                        const Plane depth =
                            tri.MakePlane(tri.v[0]->depth, tri.v[1]->depth, tri.v[2]->depth);
                        tri.Scan(clip, [&](int y, int x0, int x1) {
                            std::uint16_t* pixels = target.ColorRow(y);
                            std::uint16_t* depths = target.DepthRow(y);
                            std::int64_t d, dd;
                            DepthSpan(depth, y, x0, x1, d, dd);
                            for (int x = x0; x < x1; ++x, d += dd) {
                                const auto z = static_cast<std::uint16_t>(d >> 16);
                                // Only a strictly nearer pixel is drawn, so at equal depth the one
                                // drawn first stays and the order of the triangles matters.
                                if (z < depths[x]) {
                                    depths[x] = z;
                                    pixels[x] = flat;
                                }
                            }
                        });
                    });
}

void DrawPerspectiveTriangles(const GRenderVertex* vertices, int vertexCount,
                              const GTriangle* triangles, int triangleCount, int clipFlags,
                              const std::uint32_t* colors, const GSoftTexture& texture,
                              bool shadow) {
    GFpuControl fpu(0xF00, 0xC00);
    const GSoftTarget& target = SoftTarget();
    if (!target.IsValid())
        return;
    if (!texture) {
        // Nothing to multiply by: an untextured shadow leaves the picture as it is.
        if (!shadow)
            DrawFlatTriangles(vertices, vertexCount, triangles, triangleCount, clipFlags, colors);
        return;
    }
    const GRect clip = target.Clip();
    // A shadow takes precedence over the texture's layout. Textures in the screen layout are then
    // drawn plain, so the triangle colours have no effect on them here.
    const SpanMode mode = shadow                                    ? SpanMode::kShadow
                          : texture.layout == GTexelLayout::kScreen ? SpanMode::kPlain
                                                                    : SpanMode::kModulate;
    ForEachTriangle(vertices, vertexCount, triangles, triangleCount, clipFlags, colors,
                    [&](const Triangle& tri, std::uint32_t color) {
                        DrawPerspectiveTriangle(tri, texture, mode, color, target, clip);
                    });
}

void DrawAffineTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                         int triangleCount, int clipFlags, const std::uint32_t* colors,
                         const GSoftTexture& texture) {
    GFpuControl fpu(0xF00, 0xC00);
    const GSoftTarget& target = SoftTarget();
    if (!target.IsValid())
        return;
    if (!texture) {
        DrawFlatTriangles(vertices, vertexCount, triangles, triangleCount, clipFlags, colors);
        return;
    }
    const GRect clip = target.Clip();
    // Every layout goes through the colour tables on this path, so unlike the perspective one it
    // lights screen-format textures as well.
    ForEachTriangle(vertices, vertexCount, triangles, triangleCount, clipFlags, colors,
                    [&](const Triangle& tri, std::uint32_t color) {
                        DrawAffineTriangle(tri, texture, color, target, clip);
                    });
}

void DrawPerspectiveTriangles(const GRenderVertex* vertices, int vertexCount,
                              const GTriangle* triangles, int triangleCount, int clipFlags,
                              const std::uint32_t* colors, bool shadow) {
    // A named local, so the texture stays locked until drawing has finished; the reference from
    // Get must not be kept after that.
    const GSoftTextureLock lock(RenderContext().model.texture);
    DrawPerspectiveTriangles(vertices, vertexCount, triangles, triangleCount, clipFlags, colors,
                             lock.Get(), shadow);
}

void DrawAffineTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                         int triangleCount, int clipFlags, const std::uint32_t* colors) {
    const GSoftTextureLock lock(RenderContext().model.texture);
    DrawAffineTriangles(vertices, vertexCount, triangles, triangleCount, clipFlags, colors,
                        lock.Get());
}

} // namespace render::soft
