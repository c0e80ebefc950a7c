/*
 * Draws a model's shadow as one textured quad on the floor. The texture is either an image of the
 * model projected along the light or, when that is not wanted or not possible, a ready-made blob.
 * For the projected kind, the groups' points are brought to world space, flattened, scaled into
 * the image and filled triangle by triangle; the quad then covers the same floor rectangle. One
 * 16-bit surface is shared by all models, so a shadow has to be drawn before the next image is
 * painted. The render context supplies the light, view and settings, and its texture slot is
 * borrowed during the draw.
 */
#include "engine/render/model_shadow.h"

#include "engine/core/geometry.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/render_context.h"
#include "engine/render/triangle_renderer.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

// Created on first use and kept for the life of the program. The pixel format must stay 16 bits
// wide, because the fill code writes the rows as 16-bit values.
std::shared_ptr<plat::Surface> ShadowSurface() {
    static std::shared_ptr<plat::Surface> surface;
    if (!surface) {
        plat::SurfaceDesc desc;
        desc.caps = plat::DDSCAPS_TEXTURE;
        desc.width = kShadowSize;
        desc.height = kShadowSize;
        desc.hasPixelFormat = true;
        desc.format = plat::PixelFormat::Rgb565();
        surface = std::make_shared<plat::Surface>(desc, nullptr, nullptr);
    }
    return surface;
}

namespace {

// Fills from x0 up to but not including x1, cut to the image; an empty or reversed span writes
// nothing.
void FillRow(const plat::SurfaceMemory& m, int y, int x0, int x1) {
    if (y < 0 || y >= m.height)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m.width);
    // The surface's own pitch: a padded image keeps its rows apart.
    auto* row = reinterpret_cast<std::uint16_t*>(m.bits + static_cast<std::ptrdiff_t>(y) * m.pitch);
    for (int x = x0; x < x1; ++x)
        row[x] = kShadowDark;
}

} // namespace

// Takes corners in image pixels and darkens the pixels whose centres lie inside. Corners may lie
// outside the image, and either winding fills the same.
void FillShadowTriangle(const float x[3], const float y[3]) {
    const plat::SurfaceMemory m = ShadowSurface()->Memory();
    if (m.bits == nullptr)
        return;
    // NaN or infinity would survive the clamps or spoil the edge arithmetic, and converting such a
    // value to int is undefined.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return;
    // The clamp keeps the later conversion to int in range. For y from 2.0 to 5.0, first is
    // ceil(1.5) = 2 and last is ceil(4.5) - 1 = 4, so rows 2, 3 and 4 with centres 2.5 to 4.5 are
    // filled.
    const float top = std::clamp(std::min({y[0], y[1], y[2]}), -1.0f, 1e6f);
    const float bottom = std::clamp(std::max({y[0], y[1], y[2]}), -1.0f, 1e6f);
    const int first = std::max(0, static_cast<int>(std::ceil(top - 0.5f)));
    const int last = std::min(m.height - 1, static_cast<int>(std::ceil(bottom - 0.5f)) - 1);
    // Rows sample at their centres; the span of a row is where its centre line lies inside
    // all three edges, so flat tops and bottoms fill like any other edge.
    for (int row = first; row <= last; ++row) {
        const float yc = static_cast<float>(row) + 0.5f;
        // Start values are reversed on purpose: a row that meets no edge keeps lo above hi and is
        // skipped.
        float lo = 1e9f, hi = -1e9f;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const float ya = y[e], yb = y[f];
            // Horizontal edges are left out, which also avoids dividing by zero; the other two
            // edges still bound the row.
            if ((yc < std::min(ya, yb)) || (yc > std::max(ya, yb)) || ya == yb)
                continue;
            const float xc = x[e] + (yc - ya) * (x[f] - x[e]) / (yb - ya);
            lo = std::min(lo, xc);
            hi = std::max(hi, xc);
        }
        if (lo <= hi) {
            // Edges far outside the image are cut to it before becoming integers.
            const float limit = static_cast<float>(m.width + 1);
            lo = std::clamp(lo, -1.0f, limit);
            hi = std::clamp(hi, -1.0f, limit);
            // The same centre rule applies across: lo = 3.2 and hi = 6.7 give ceil(2.7) = 3 and
            // ceil(6.2) = 7, so pixels 3 to 6 are written. A centre exactly on a shared upright
            // edge goes to the triangle on its right.
            FillRow(m, row, static_cast<int>(std::ceil(lo - 0.5f)),
                    static_cast<int>(std::ceil(hi - 0.5f)));
        }
    }
    RenderContext().trianglesDrawn += 1;
}

// Collects one group's world points and the triangles that index them. It returns false when the
// points would exceed spaceLeft; the outputs may then be partly filled and must not be used.
bool ProjectGroupForShadow(const GMeshGroup& group, const GMatrix& toWorld,
                           std::vector<GVector3>& worldPoints, std::vector<GTriangle>& triangles,
                           int spaceLeft) {
    if (spaceLeft < group.GetVertexCount())
        return false;
    int n = group.GetGeometryCount();
    const std::vector<std::uint16_t>* map = nullptr;
    triangles = group.m_Triangles;
    // The last LOD entry is used for the shadow. When it has a vertex map, triangle corners number
    // the map's entries, so the points are produced in map order and n becomes the map's size.
    if (!group.m_Lods.empty()) {
        const GMeshLod& lod = group.m_Lods.back();
        if (!lod.vertexMap.empty()) {
            map = &lod.vertexMap;
            n = static_cast<int>(lod.vertexMap.size());
        }
        if (!lod.triangles.empty())
            triangles = lod.triangles;
    }
    if (spaceLeft < n)
        return false;
    worldPoints.clear();
    for (int i = 0; i < n; ++i) {
        // An index past the vertices is turned to vertex 0 rather than skipped, since leaving a
        // point out would shift the numbering the triangles rely on.
        int v = map != nullptr ? (*map)[static_cast<std::size_t>(i)] : i;
        if (v >= group.GetVertexCount())
            v = 0;
        const GVector3 w = toWorld.TransformPoint(group.m_Positions[static_cast<std::size_t>(v)]);
        // Keep the world point for the facing test; the shadow point follows from it.
        worldPoints.push_back(w);
    }
    // Triangles naming vertices the group does not have are dropped.
    std::erase_if(triangles,
                  [n](const GTriangle& t) { return t[0] >= n || t[1] >= n || t[2] >= n; });
    return true;
}

// The corners a and b are opposite: a takes texture corner (lo, lo) and b takes (hi, hi). Their
// order therefore decides how the image lies on the floor.
void DrawShadowQuad(const GVector3& a, const GVector3& b, float lo, float hi) {
    using namespace plat;
    GRenderContext& ctx = RenderContext();
    const GVector3 world[4] = {a, GVector3(b.x, a.y, a.z), b, GVector3(a.x, b.y, b.z)};
    const float uv[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    GRenderVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const GVector3 p = ctx.view.TransformPoint(world[i]);
        quad[i] = {p.x, p.y, p.z, 1.0f, 0xFFFFFFFFu, uv[i][0], uv[i][1], 0, 0};
    }
    // Cleared before drawing, because DrawModelShadow reads the extents afterwards for its
    // rectangle.
    ResetExtents();
    GRenderDevice* device = ActiveDevice();
    if (device == nullptr) {
        const GTriangle tris[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};
        // The quad multiplies the floor: white leaves it, the shadow darkens it.
        if (SoftwareRaster().drawShadow != nullptr)
            SoftwareRaster().drawShadow(quad, 4, tris, 2, kClipCompute, nullptr);
        return;
    }
    std::uint32_t src = 0, dst = 0;
    // The first two choices give the same product of floor and image, once by scaling the
    // destination and once by scaling the source. Which one is used depends on what the device
    // supports.
    if (device->mDestBlendSrc) {
        src = D3DBLEND_ZERO;
        dst = D3DBLEND_SRCCOLOR;
    } else if (device->mSrcBlendDest) {
        src = D3DBLEND_DESTCOLOR;
        dst = D3DBLEND_ZERO;
    } else if (device->mCanBlendAlpha) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
    } else {
        // Adding the image would lighten the floor where the shadow falls: no shadow.
        return;
    }
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // The quad leaves the depth buffer as it is, so the shadow does not hide what is drawn later
    // at the floor.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
    const std::uint32_t white = 0xFFFFFFFFu;
    const GTriangle first[1] = {{0, 1, 2, 0}};
    const GTriangle second[1] = {{0, 2, 3, 0}};
    RenderTriangles(quad, 4, first, 1, kClipCompute, &white, true);
    RenderTriangles(quad, 4, second, 1, kClipCompute, &white, true);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
}

namespace {

// The caller treats these differently: kDrawn uses the image, kOutside draws nothing at all, and
// kTooLarge falls back to the blob. The last also covers a shadow too thin to scale.
enum class Projected { kDrawn, kOutside, kTooLarge };

// The projected shadow's image and floor rectangle.
Projected DrawProjectedImage(GModel& model, const GBox& bounds, GVector3& outMin,
                             GVector3& outMax) {
    GRenderContext& ctx = RenderContext();
    const GVector3 l = ctx.shadowLight;
    // Slopes of the light line per unit of height, so l.y must not be 0. With l = (1, -2, 0), kx
    // is 0.5 and a point at x = 0, y = 4 lands at x = 2.
    const float kx = -l.x / l.y, kz = -l.z / l.y;
    const float height = model.m_ShadowPos.y;
    auto flatten = [&](const GVector3& p) {
        return GVector3(p.x + p.y * kx, height, p.z + p.y * kz);
    };
    GBox floorBox = kEmptyBox;
    // The bits of i pick the box's eight corners. Flattening is linear, so the box around the
    // flattened corners encloses the shadow of everything within the bounds.
    for (int i = 0; i < 8; ++i)
        MergePoint(floorBox, flatten(GVector3((i & 1) ? bounds.pmax.x : bounds.pmin.x,
                                              (i & 2) ? bounds.pmax.y : bounds.pmin.y,
                                              (i & 4) ? bounds.pmax.z : bounds.pmin.z)));
    GVector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = ctx.view.TransformPoint(GVector3((i & 1) ? floorBox.pmax.x : floorBox.pmin.x,
                                                      floorBox.pmin.y,
                                                      (i & 4) ? floorBox.pmax.z : floorBox.pmin.z));
    // Tested before any group is projected or the image is touched, so a shadow out of view costs
    // little.
    if (ComputeClipFlags(corners, 8, sizeof(GVector3)) == kClipAllOut)
        return Projected::kOutside;

    struct Part {
        std::vector<GVector3> world;
        std::vector<GTriangle> triangles;
    };
    std::vector<Part> parts;
    int groups = 0, points = 0;
    const bool identity = model.m_Transform == GMatrix::kIdentity;
    for (GMesh& mesh : model.m_Meshes) {
        // Both limits run over the whole model: groups are counted across meshes, and each group
        // is offered only the point space the earlier ones left.
        if (groups + mesh.GetGroupCount() > kShadowMaxGroups)
            return Projected::kTooLarge;
        groups += mesh.GetGroupCount();
        GMatrix toWorld = mesh.m_Transform;
        if (!identity)
            toWorld.Multiply(model.m_Transform);
        for (const GMeshGroup& group : mesh.m_Groups) {
            Part part;
            if (!ProjectGroupForShadow(group, toWorld, part.world, part.triangles,
                                       kShadowMaxPoints - points))
                return Projected::kTooLarge;
            points += static_cast<int>(part.world.size());
            parts.push_back(std::move(part));
        }
    }
    // Without points these values stay reversed and the width comes out negative, which the test
    // below rejects. Its negated form also rejects NaN.
    float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
    for (const Part& part : parts)
        for (const GVector3& w : part.world) {
            const GVector3 f = flatten(w);
            minX = std::min(minX, f.x);
            maxX = std::max(maxX, f.x);
            minZ = std::min(minZ, f.z);
            maxZ = std::max(maxZ, f.z);
        }
    // A shadow without width on either axis (a flat model edge-on to the light, or no points)
    // has no image to scale to.
    if (!(maxX - minX >= 1e-3f) || !(maxZ - minZ >= 1e-3f))
        return Projected::kTooLarge;
    // Leaves a border of 2 pixels on each side: minX maps to 2 and maxX to kShadowSize - 2.
    // DrawModelShadow's texture coordinates skip the same border, so the two must change together.
    const float inner = static_cast<float>(kShadowSize - 4);
    const float sx = inner / (maxX - minX), sz = inner / (maxZ - minZ);

    plat::Surface& surface = *ShadowSurface();
    const plat::SurfaceMemory m = surface.Memory();
    // The surface still holds the previous shadow, so every pixel is set to lit first.
    for (int y = 0; y < m.height; ++y) {
        auto* row =
            reinterpret_cast<std::uint16_t*>(m.bits + static_cast<std::ptrdiff_t>(y) * m.pitch);
        std::fill(row, row + m.width, kShadowLit);
    }
    for (const Part& part : parts) {
        for (const GTriangle& t : part.triangles) {
            const GVector3 &p0 = part.world[t[0]], &p1 = part.world[t[1]], &p2 = part.world[t[2]];
            // Only the sides that face the light cast the shadow.
            if (!(DotProduct(TriangleNormal(p0, p1, p2), l) < 0.0f))
                continue;
            float x[3], y[3];
            const GVector3* p[3] = {&p0, &p1, &p2};
            for (int k = 0; k < 3; ++k) {
                const GVector3 f = flatten(*p[k]);
                x[k] = (f.x - minX) * sx + 2.0f;
                // Image rows run from the far (+z) edge, where the floor quad starts.
                y[k] = (maxZ - f.z) * sz + 2.0f;
            }
            FillShadowTriangle(x, y);
        }
    }
    // These are not a sorted box: outMin holds the largest z and outMax the smallest, since image
    // row 0 is the far edge. DrawShadowQuad depends on this order.
    outMin = GVector3(minX, height, maxZ);
    outMax = GVector3(maxX, height, minZ);
    return Projected::kDrawn;
}

} // namespace

// Tries the projected image unless the model asks for a blob or the settings have shadowType 1,
// then draws one quad. The rectangle is cleared first, so an early return hands back an empty one.
void DrawModelShadow(GModel& model, GRect* rect) {
    if (rect != nullptr)
        *rect = GRect();
    GRenderContext& ctx = RenderContext();
    if (!ctx.settings.allowShadows)
        return;
    const GBox bounds = model.GetBounds();
    if (IsEmptyBox(bounds))
        return;
    GModelContext& mc = ctx.model;
    // The slot belongs to whoever is drawing the model; it is restored after the quad.
    const GRenderTexture saved = mc.texture;
    GVector3 a, b;
    float lo = 0.0f, hi = 1.0f;
    Projected projected = Projected::kTooLarge;
    if (!(model.m_Flags & kModelBlobShadow) && ctx.settings.shadowType != 1) {
        projected = DrawProjectedImage(model, bounds, a, b);
        if (projected == Projected::kOutside)
            return;
    }
    if (projected == Projected::kDrawn) {
        mc.texture = GRenderTexture{ShadowSurface(), false, false};
        lo = 2.0f / kShadowSize;
        hi = 1.0f - 2.0f / kShadowSize;
    } else {
        // The blob, also for a model too large for the projected image.
        const float hx = (bounds.pmax.x - bounds.pmin.x) / 2.0f;
        const float hz = (bounds.pmax.z - bounds.pmin.z) / 2.0f;
        const GVector3& s = model.m_ShadowPos;
        a = GVector3(s.x - hx, s.y, s.z + hz);
        b = GVector3(s.x + hx, s.y, s.z - hz);
        // The model's own shadow texture comes before the one from the settings; with neither, or
        // without a resolver, the quad gets an empty texture.
        const GTextureHandle handle =
            model.m_ShadowTexture != 0 ? model.m_ShadowTexture : ctx.settings.shadowTexture;
        const GTextureResolver resolve = TextureResolver();
        mc.texture = handle != 0 && resolve != nullptr ? resolve(handle) : GRenderTexture{};
    }
    DrawShadowQuad(a, b, lo, hi);
    mc.texture = saved;
    if (rect != nullptr)
        *rect = ReadExtents();
}

} // namespace render
