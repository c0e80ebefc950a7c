/*
 * Draws triangle lists, lines and boxes given in camera space. RenderTriangles sets the render
 * states from the shared render context and passes slices of the list to DrawBatch, which drops
 * back faces, clips when asked, projects copies of the vertices and draws the fill before the wire
 * lines. DrawTriangleEdges and DrawBox3D go through DrawLine3D, which can fall back to the
 * software raster when there is no device. Device drawing belongs between BeginFrame3D and
 * EndFrame3D. MorphLodVertices stands apart: it changes the caller's vertices in place, so it has
 * to run before they are drawn.
 */
#include "engine/render/triangle_renderer.h"

#include "engine/core/fpu_control.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "engine/render/frustum_clip.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

using namespace plat;

// Direct3D is told not to clip, so whatever can leave the view must come with clip flags that make
// ClipPolygon cut it first.
constexpr std::uint32_t kDrawFlags = D3DDP_DONOTCLIP;

// Failures are logged by code alone, like every other caller's.
void Check(HRESULT result) {
    CheckDirectXResult(result, nullptr, 0, false);
}

// Copies a shader block into both texture stages, from state 1 because Direct3D numbers its stage
// states from there. Callers follow it with FlushStageStates before they draw.
void ApplyShader(GRenderDevice& device, int shader) {
    const GShaderBlock& block = device.mShaders[shader];
    for (int stage = 0; stage < 2; ++stage)
        for (int state = 1; state < kStageStates; ++state)
            device.SetStageState(stage, state, block.states[stage][state]);
}

bool IsWire(int mode) {
    return mode == kShadeWireframeNoFill || mode == kShadeWireframe;
}

// The plane through the three camera-space corners has the eye in front.
bool FacesEye(const GRenderVertex& a, const GRenderVertex& b, const GRenderVertex& c) {
    const GVector3 p0(a.x, a.y, a.z), p1(b.x, b.y, b.z), p2(c.x, c.y, c.z);
    GVector3 n = CrossProduct(p1 - p0, p2 - p0);
    const float len = n.Length();
    // A triangle without area has no usable normal and counts as facing away. Written as a negated
    // test, it also turns away a NaN length.
    if (!(len > 1e-12f))
        return false;
    n = n * (1.0f / len);
    // The eye is the origin, so this is its signed distance from the plane. Corners (0,0,10),
    // (0,1,10), (1,0,10) give the normal (0,0,-1) and a distance of 10, which faces the eye;
    // swapping the last two gives -10. The small limit also drops planes seen edge-on.
    return -DotProduct(n, p0) >= 0.001f;
}

void SetStates(GRenderDevice& device, bool overlay, bool& zeroColors) {
    const GRenderContext& ctx = RenderContext();
    const int mode = ctx.settings.modelShadeMode;
    // The overlay branch sets no blend factors, so those already in force apply; the other branch
    // sets them to plain replacement.
    if (overlay) {
        Check(device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, IsWire(mode) ? 0 : 1));
        Check(device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0));
    } else {
        Check(device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0));
        Check(device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1));
        Check(device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE));
        Check(device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO));
    }
    const GRenderTexture& texture = ctx.model.texture;
    zeroColors = false;
    if (texture) {
        int shader = ctx.model.lighting2x ? kShaderTexMod2xDiffuse : kShaderTexModDiffuse;
        // Such a device gets the plain modulate shader for overlays, and zeroColors makes
        // DrawBatch write 0 into the diffuse colour of every fill vertex.
        if (overlay && device.mMustBlendAlpha) {
            shader = kShaderTexModDiffuse;
            zeroColors = true;
        }
        ApplyShader(device, shader);
        Check(device.GetDevice()->SetTexture(0, texture.surface));
        device.SetStageFiltering(0, texture.mipmapped);
        // Transparent texels are dropped by colour key on devices that force it and by alpha test
        // on the others; just one of the two states is touched.
        Check(device.SetRenderState(device.mForceColorKey ? D3DRENDERSTATE_COLORKEYENABLE
                                                          : D3DRENDERSTATE_ALPHATESTENABLE,
                                    texture.transparent ? 1 : 0));
    } else {
        ApplyShader(device, kShaderDiffuse);
        Check(device.GetDevice()->SetTexture(0, nullptr));
    }
    device.FlushStageStates();
}

void DrawBatch(GRenderDevice& device, const GRenderVertex* vertices, int vertexCount,
               const GTriangle* triangles, int triangleCount, int clipFlags,
               const std::uint32_t* colors, bool zeroColors) {
    GRenderContext& ctx = RenderContext();
    Device3D& d3d = *device.GetDevice();
    const int mode = ctx.settings.modelShadeMode;
    // The scratch vectors keep their memory between calls, so drawing does not allocate for each
    // triangle. Their contents mean nothing from one call to the next.
    thread_local std::vector<GRenderVertex> projected;
    thread_local std::vector<std::uint16_t> indices;
    thread_local std::vector<GRenderVertex> poly;
    auto valid = [&](const GTriangle& t) {
        return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
    };
    if (mode != kShadeWireframeNoFill) {
        // Without clipping or triangle colours the vertices can be shared: each is projected once
        // and the batch goes out in one indexed call. A colour per triangle rules this out, since
        // a shared vertex holds only one diffuse value.
        if (clipFlags == 0 && colors == nullptr) {
            projected.assign(vertices, vertices + vertexCount);
            for (GRenderVertex& v : projected) {
                ProjectVertex(v);
                if (zeroColors)
                    v.diffuse = 0;
            }
            indices.clear();
            for (int i = 0; i < triangleCount; ++i) {
                const GTriangle& t = triangles[i];
                if (!valid(t))
                    continue;
                const GRenderVertex &a = projected[t[0]], &b = projected[t[1]],
                                    &c = projected[t[2]];
                // Back faces are found here from the projected corners, as twice the signed screen
                // area. Corners (0,0), (10,0), (0,10) give 100 and are kept; with the last two
                // swapped the result is -100 and the triangle is dropped.
                if ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x) >= 0.001f) {
                    indices.push_back(t[0]);
                    indices.push_back(t[1]);
                    indices.push_back(t[2]);
                }
            }
            if (!indices.empty()) {
                Check(d3d.DrawIndexedPrimitive(
                    D3DPT_TRIANGLELIST, kEngineVertexFormat, projected.data(),
                    static_cast<std::uint32_t>(vertexCount), indices.data(),
                    static_cast<std::uint32_t>(indices.size()), kDrawFlags));
                ctx.trianglesDrawn += static_cast<int>(indices.size() / 3);
            }
        } else {
            for (int i = 0; i < triangleCount; ++i) {
                const GTriangle& t = triangles[i];
                if (!valid(t))
                    continue;
                poly.assign({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
                // Set before clipping, so that corners made by the clipper get the triangle's
                // colour through kInterpColor.
                if (colors != nullptr)
                    for (GRenderVertex& v : poly)
                        v.diffuse = colors[i];
                // Tested on the three original corners, because clipping may change their number
                // and projection overwrites their camera-space position.
                if (!FacesEye(poly[0], poly[1], poly[2]))
                    continue;
                int n = 3;
                if (clipFlags != 0)
                    n = ClipPolygon(poly, n, clipFlags, kInterpUV | kInterpColor);
                if (n < 3)
                    continue;
                // A fan of n corners holds n - 2 triangles: one whose tip is cut off has 4 corners
                // and counts as 2. The total can therefore exceed the number submitted.
                ctx.trianglesDrawn += n - 2;
                for (int k = 0; k < n; ++k) {
                    ProjectVertex(poly[static_cast<std::size_t>(k)]);
                    if (zeroColors)
                        poly[static_cast<std::size_t>(k)].diffuse = 0;
                }
                Check(d3d.DrawPrimitive(D3DPT_TRIANGLEFAN, kEngineVertexFormat, poly.data(),
                                        static_cast<std::uint32_t>(n), kDrawFlags));
            }
        }
    }
    if (!IsWire(mode))
        return;
    // The wire lines take their colour from the vertices alone, so the textured stage setup is
    // replaced first.
    ApplyShader(device, kShaderDiffuse);
    device.FlushStageStates();
    for (int i = 0; i < triangleCount; ++i) {
        const GTriangle& t = triangles[i];
        if (!valid(t) || !FacesEye(vertices[t[0]], vertices[t[1]], vertices[t[2]]))
            continue;
        for (int k = 0; k < 3; ++k) {
            // Corner k is joined to the one before it, giving the edges 0-2, 1-0 and 2-1.
            const int prev = k == 0 ? 2 : k - 1;
            poly.assign({vertices[t[k]], vertices[t[prev]]});
            for (GRenderVertex& v : poly)
                v.diffuse = ctx.model.wireColor;
            int n = 2;
            if (clipFlags != 0)
                n = ClipPolygon(poly, n, clipFlags, kInterpUV);
            if (n < 2)
                continue;
            for (int m = 0; m < 2; ++m) {
                ProjectVertex(poly[static_cast<std::size_t>(m)]);
                // Moves the projected line slightly nearer, so that the fill at the same depth
                // does not hide it. This has to follow ProjectVertex, as the offset is in
                // projected depth.
                poly[static_cast<std::size_t>(m)].z -= 1.0f / 512.0f;
            }
            Check(d3d.DrawPrimitive(D3DPT_LINESTRIP, kEngineVertexFormat, poly.data(), 2,
                                    kDrawFlags));
        }
    }
}

} // namespace

void RenderTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                     int triangleCount, int clipFlags, const std::uint32_t* colors, bool overlay) {
    GRenderDevice* device = ActiveDevice();
    // An empty list, or one whose clip flags say that it is wholly outside, returns before any
    // state or counter changes.
    if (device == nullptr || vertices == nullptr || triangles == nullptr || triangleCount <= 0 ||
        vertexCount <= 0 || clipFlags == kClipAllOut)
        return;
    GFpuControl fpu(0xF00, 0xC00);
    GRenderContext& ctx = RenderContext();
    ctx.trianglesSubmitted += triangleCount;
    bool zeroColors = false;
    SetStates(*device, overlay, zeroColors);
    // Long lists go in batches so that no call passes the device's limits.
    for (int first = 0; first < triangleCount; first += kMaxTrianglesPerCall) {
        // 12000 triangles go out as 5000, 5000 and 2000. The colours advance by the same first, so
        // that colors[i] in DrawBatch still belongs to triangles[i]; the vertex array stays whole
        // because the indices refer to all of it.
        const int count = std::min(kMaxTrianglesPerCall, triangleCount - first);
        DrawBatch(*device, vertices, vertexCount, triangles + first, count, clipFlags,
                  colors != nullptr ? colors + first : nullptr, zeroColors);
    }
}

void BeginFrame3D() {
    if (GRenderDevice* device = ActiveDevice())
        Check(device->GetDevice()->BeginScene());
}

void EndFrame3D() {
    if (GRenderDevice* device = ActiveDevice())
        Check(device->GetDevice()->EndScene());
}

void DrawLine3D(const GVector3& a, const GVector3& b, std::uint32_t color) {
    std::vector<GRenderVertex> line(2);
    line[0] = {a.x, a.y, a.z, 1.0f, color, 0, 0, 0, 0};
    line[1] = {b.x, b.y, b.z, 1.0f, color, 0, 0, 0, 0};
    // Fewer than two points left means that the whole line lies outside the view.
    if (ClipPolygon(line, 2, kClipCompute, kInterpUV) < 2)
        return;
    for (int i = 0; i < 2; ++i) {
        ProjectVertex(line[static_cast<std::size_t>(i)]);
        // The clip was asked to interpolate without kInterpColor, so the colour is written again
        // in case an end point was replaced.
        line[static_cast<std::size_t>(i)].diffuse = color;
    }
    // Only the stage states are set here; blending, depth writes and the bound texture stay as the
    // last drawing left them.
    if (GRenderDevice* device = ActiveDevice()) {
        ApplyShader(*device, kShaderDiffuse);
        device->FlushStageStates();
        Check(device->GetDevice()->DrawPrimitive(D3DPT_LINESTRIP, kEngineVertexFormat, line.data(),
                                                 2, kDrawFlags));
    } else if (SoftwareRaster().drawLines != nullptr) {
        SoftwareRaster().drawLines(line.data(), 2);
    }
}

void DrawTriangleEdges(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                       int triangleCount, std::uint32_t color) {
    for (int i = 0; i < triangleCount; ++i) {
        const GTriangle& t = triangles[i];
        // The index test comes first because FacesEye reads all three vertices.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount ||
            !FacesEye(vertices[t[0]], vertices[t[1]], vertices[t[2]]))
            continue;
        for (int k = 0; k < 3; ++k) {
            // The remainder closes the loop: the edges are 0-1, 1-2 and 2-0. An edge shared by two
            // facing triangles is drawn twice.
            const GRenderVertex &a = vertices[t[k]], &b = vertices[t[(k + 1) % 3]];
            DrawLine3D(GVector3(a.x, a.y, a.z), GVector3(b.x, b.y, b.z), color);
        }
    }
}

void DrawBox3D(const GVector3 corners[8], std::uint32_t color) {
    // Corners 0 to 3 go round one face and 4 to 7 round the opposite one, with corner i + 4 joined
    // to corner i. Corners given in another order would draw diagonals in place of edges.
    static const int kEdges[12][2] = {{0, 3}, {3, 2}, {2, 1}, {1, 0}, {4, 7}, {7, 6},
                                      {6, 5}, {5, 4}, {4, 0}, {5, 1}, {7, 3}, {6, 2}};
    for (const auto& e : kEdges)
        DrawLine3D(corners[e[0]], corners[e[1]], color);
}

void MorphLodVertices(const GMeshLod& lod, GRenderVertex* vertices, int vertexCount, float t,
                      int flags) {
    for (std::uint32_t pair : lod.collapses) {
        // The low half is the removed vertex and the high half the kept one: 0x00030007 moves
        // vertex 7 towards vertex 3. Pairs are applied in list order, so a kept vertex that an
        // earlier pair has moved is read at its new place.
        const int r = static_cast<int>(pair & 0xFFFF), k = static_cast<int>(pair >> 16);
        if (r >= vertexCount || k >= vertexCount)
            continue;
        GRenderVertex& vr = vertices[r];
        const GRenderVertex& vk = vertices[k];
        // t = 0 leaves the removed vertex where it is and t = 1 puts it on the kept one. The
        // result is stored in place, so a second call starts from the moved position.
        vr.x += t * (vk.x - vr.x);
        vr.y += t * (vk.y - vr.y);
        vr.z += t * (vk.z - vr.z);
        if (flags & 0x01) {
            vr.tu0 += t * (vk.tu0 - vr.tu0);
            vr.tv0 += t * (vk.tv0 - vr.tv0);
        }
        if (flags & 0x02) {
            std::uint32_t c = 0;
            // Each byte is blended by itself so that no channel carries into the next: 100 towards
            // 200 with t = 0.25 gives 125. Fractions are cut off, and a t from 0 to 1 keeps the
            // value within a byte.
            for (int s = 0; s < 32; s += 8) {
                const float a = static_cast<float>((vr.diffuse >> s) & 0xFF);
                const float b = static_cast<float>((vk.diffuse >> s) & 0xFF);
                const float v = a + t * (b - a);
                c |= (v >= 0.0f && v <= 255.0f ? static_cast<std::uint32_t>(v) : 0u) << s;
            }
            vr.diffuse = c;
        }
    }
}

} // namespace render
