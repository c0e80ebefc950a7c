/*
 * Draws a loaded BSP scene and its sky through the Direct3D device. Render clears the viewport,
 * walks the tree to list surfaces near-first, draws the opaque ones in that order and the
 * translucent ones in reverse, and finishes with the sky. For each surface, PrepareSurface
 * transforms, clips and projects the mesh into buffers that every scene shares, and DrawBuffers
 * sends them, so one surface must be finished before the next is prepared. Per-scene stamps
 * compared with a shared frame counter keep surfaces from being listed twice and vertices from
 * being transformed twice in a frame. AllocRenderData must have sized those stamps for the loaded
 * BSP before the walk.
 */
#include "engine/render/scene_draw.h"

#include "engine/core/debug_category.h"
#include "engine/core/fpu_control.h"
#include "engine/core/ventrix.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <memory>

namespace render {

namespace {

using namespace plat;

// Vertices are clipped here before they are projected, so the device is told to skip its own
// clipping.
constexpr std::uint32_t kDrawFlags = D3DDP_DONOTCLIP;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kLineWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kLightGrey = 0xFFB4B4B4u;
// Just short of the 1.0 that Render clears the depth buffer to, which puts the sky behind scene
// geometry but still in front of an empty buffer.
constexpr float kSkyDepth = 0.99999f;

// What every device scene shares; kept between frames.
struct SharedBuffers {
    std::vector<GRenderVertex> vertices; // the current surface's device vertices
    std::vector<GRenderVertex> clipped;  // its clipped polygons
    std::vector<std::uint16_t> indices;  // the triangles drawn
    std::vector<std::uint32_t> visible;  // the surfaces listed this frame
    std::vector<GRenderVertex> polygon;  // one polygon being clipped
    // Number of the current Render call, compared with the stamps for equality. Zero is reserved
    // for "never stamped".
    std::uint32_t frame = 0;
    // Tells which array the indices refer to: clipped when true, vertices when false.
    // PrepareSurface sets it.
    bool drawClipped = false;
};
// One set serves all scenes, built on first use. Surface contents last only until the next
// PrepareSurface call.
SharedBuffers& Buffers() {
    static SharedBuffers buffers;
    return buffers;
}

// Failures are logged by code alone, like every other caller's.
void Check(HRESULT result) {
    CheckDirectXResult(result, nullptr, 0, false);
}

bool DebugOn(int category) {
    const Ventrix* engine = GetEngine();
    return engine != nullptr && (engine->m_DebugCategories & DebugCategoryBit(category)) != 0;
}

bool IsWire(int mode) {
    return mode == kSceneWireframeNoFill || mode == kSceneWireframe;
}

// Read-back colours are 0xAABBGGRR; vertices take 0xAARRGGBB.
std::uint32_t ToVertexColor(std::uint32_t c) {
    // Swaps the red and blue bytes and forces full alpha: 0x00112233 becomes 0xFF332211.
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Overwrites the states of both stages with the block's, so clamping, filtering or coordinate
// changes for a draw must come after this call. State numbers start at 1 in Direct3D. The draws
// here call FlushStageStates before they are issued.
void UseShader(GRenderDevice& device, int shader) {
    const GShaderBlock& block = device.mShaders[shader];
    for (int stage = 0; stage < 2; ++stage)
        for (int state = 1; state < kStageStates; ++state)
            device.SetStageState(stage, state, block.states[stage][state]);
}

// Without clamping, linear filtering at the border of a light map or sky face would blend in
// texels from the opposite edge.
void Clamp(GRenderDevice& device, int stage) {
    device.SetStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device.SetStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device.SetStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}

void Filter(GRenderDevice& device, int stage, bool linear) {
    device.SetStageState(stage, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    device.SetStageState(stage, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
}

// Blending and depth writes are switched as opposites: a blended pass is laid over the picture
// without changing the depths the opaque pass stored.
void SetBlend(GRenderDevice& device, bool on, int source, int dest) {
    Check(device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, on ? 1 : 0));
    Check(device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on ? 0 : 1));
    Check(device.SetRenderState(D3DRENDERSTATE_SRCBLEND, static_cast<std::uint32_t>(source)));
    Check(device.SetRenderState(D3DRENDERSTATE_DESTBLEND, static_cast<std::uint32_t>(dest)));
}

// The factors that multiply what is drawn into what is there, by what the device offers.
void ModulateFactors(const GRenderDevice& device, bool twoX, int& source, int& dest) {
    // Destination colour plus source colour as factors gives source x dest + dest x source, twice
    // the product: 0.5 over 0.5 stays 0.5, where the plain product gives 0.25. A device lacking
    // either factor falls back to the single product even when twoX is asked for. The last two
    // choices only approximate a product, by alpha blending or by adding.
    if (twoX && device.mSrcBlendDest && device.mDestBlendSrc)
        source = D3DBLEND_DESTCOLOR, dest = D3DBLEND_SRCCOLOR;
    else if (device.mDestBlendSrc)
        source = D3DBLEND_ZERO, dest = D3DBLEND_SRCCOLOR;
    else if (device.mSrcBlendDest)
        source = D3DBLEND_DESTCOLOR, dest = D3DBLEND_ZERO;
    else if (device.mCanBlendAlpha)
        source = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    else
        source = D3DBLEND_ONE, dest = D3DBLEND_ONE;
}

// A texture as the device samples it, or a single colour (one-texel images).
struct BoundImage {
    // Shared ownership keeps the device surface alive while this binding is in use. It stays null
    // for solid images, which are drawn through vertex colours instead.
    std::shared_ptr<Surface> surface;
    bool transparent = false;
    bool mipmapped = false;
    bool solid = false;
    std::uint32_t color = kWhite; // vertex order, for solid images
    // Null means there is no image at all. It is set for solid images too, so callers test this
    // rather than surface to learn whether something was found.
    GSurface* image = nullptr;
};

// Resolves one image of a texture. For a light-map set the level is the surface index, as each
// surface has its own image there. A missing engine, texture or image gives the default result: no
// image, not solid, white.
BoundImage Bind(GTextureHandle handle, int level) {
    BoundImage out;
    Ventrix* engine = GetEngine();
    GTexture* texture = engine != nullptr ? GetTexture(*engine, handle) : nullptr;
    if (texture == nullptr)
        return out;
    GSurface* surface = texture->GetSurface(level);
    if (surface == nullptr)
        return out;
    out.image = surface;
    out.transparent = surface->IsTransparent();
    out.mipmapped = surface->GetMipLevels() > 1;
    // Solid images return before GetD3DTexture is called, so no device texture is requested for
    // them.
    if (surface->IsMemoryPixel()) {
        out.solid = true;
        out.color = ToVertexColor(surface->GetMemoryPixelColor());
        return out;
    }
    if (Surface* device = texture->GetD3DTexture(level))
        out.surface = device->shared_from_this();
    return out;
}

// The engine's own generator (the C library's range), for the debug surface colours.
std::uint32_t SurfaceDebugColor(int surface) {
    // The surface number is the seed, so a surface keeps its colour from frame to frame. Surface 0
    // yields 38, 7719 and 21238, whose low bytes 0x26, 0x27 and 0xF6 make 0xFFF62726.
    std::uint32_t seed = static_cast<std::uint32_t>(surface);
    std::uint32_t bytes[3];
    for (std::uint32_t& b : bytes) {
        seed = seed * 214013u + 2531011u;
        b = (seed >> 16) & 0x7FFF & 0xFF;
    }
    return 0xFF000000u | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
}

void SetVertexColors(std::vector<GRenderVertex>& vertices, std::uint32_t color) {
    for (GRenderVertex& v : vertices)
        v.diffuse = color;
}

// The light-map image sampled by stage 0 through the vertices' light-map coordinates.
void LightMapOnStageZero(GRenderDevice& device, std::vector<GRenderVertex>& vertices,
                         const BoundImage& light, bool linear) {
    // Call this after UseShader, which would undo the clamping and filtering. It overwrites the
    // first texture coordinates in the shared vertices, so the surface's own texture can no longer
    // be drawn from them and this must be the last pass.
    Clamp(device, 0);
    Filter(device, 0, linear);
    for (GRenderVertex& v : vertices)
        v.tu0 = v.tu1, v.tv0 = v.tv1;
    Check(device.GetDevice()->SetTexture(0, light.surface));
}

} // namespace

GHardwareScene::GHardwareScene(const char* name, const char* lightMapSet)
    : GScene(name, lightMapSet) {}

GHardwareScene::~GHardwareScene() = default;

// Drops only this scene's caches. The shared buffers and the frame counter stay, as other scenes
// use them.
void GHardwareScene::ResetRenderData() {
    GScene::ResetRenderData();
    m_MeshStamps.clear();
    m_VertexStamps.clear();
    m_Transformed.clear();
}

void GHardwareScene::AllocRenderData() {
    GScene::AllocRenderData();
    // Sized from the loaded BSP, one stamp per surface and per vertex. Render never draws with
    // frame number 0, so nothing counts as already seen.
    m_MeshStamps.assign(m_Bsp.surfaces.size(), 0);
    m_VertexStamps.assign(m_Bsp.vertices.size(), 0);
    m_Transformed.assign(m_Bsp.vertices.size(), GVector3());
    if (Ventrix* engine = GetEngine()) {
        // The version only selects a log message here; neither case stops the scene.
        if (m_Version < 0x101)
            engine->Log("Old format scene file no longer supported.");
        else if (m_Version == 0x101)
            engine->Log("Loading old format scene file.");
    }
}

// Starting capacities, not limits: the vectors still grow for larger surfaces or longer lists.
void GHardwareScene::ReserveBuffers() {
    SharedBuffers& b = Buffers();
    b.vertices.reserve(500);
    b.clipped.reserve(500);
    b.indices.reserve(300);
    b.visible.reserve(2000);
}

void GHardwareScene::TrimBuffers() {
    SharedBuffers& b = Buffers();
    const auto trim = [](auto& buffer, std::size_t size) {
        // Clearing a vector keeps its memory, so the buffer is swapped with an empty one and
        // reserved again. This shrinks a buffer that has grown and restores one that was freed.
        // The contents are lost, so it must not run between PrepareSurface and DrawBuffers.
        if (buffer.capacity() != size) {
            std::remove_reference_t<decltype(buffer)>().swap(buffer);
            buffer.reserve(size);
        }
    };
    trim(b.vertices, 500);
    trim(b.clipped, 500);
    trim(b.indices, 300);
    trim(b.visible, 2000);
}

// Gives the memory back but leaves the vectors usable; the next frame grows them again. The frame
// counter is kept, so existing stamps keep their meaning.
void GHardwareScene::FreeBuffers() {
    SharedBuffers& b = Buffers();
    std::vector<GRenderVertex>().swap(b.vertices);
    std::vector<GRenderVertex>().swap(b.clipped);
    std::vector<std::uint16_t>().swap(b.indices);
    std::vector<std::uint32_t>().swap(b.visible);
}

// The list belongs to the scene whose tree was walked last, and its indices refer to that scene's
// surfaces. It still holds surfaces of hidden models, because visibility is checked at drawing.
const std::vector<std::uint32_t>& GHardwareScene::GetVisibleSurfaces() {
    return Buffers().visible;
}

void GHardwareScene::OnTextureChanged(GTextureHandle texture) {
    Ventrix* engine = GetEngine();
    if (GTexture* t = engine != nullptr ? GetTexture(*engine, texture) : nullptr)
        t->MarkChanged();
}

void GHardwareScene::Render(int clear) {
    GRenderDevice* device = ActiveDevice();
    if (device == nullptr)
        return;
    GFpuControl fpu(0xF00, 0xC00);
    // A scene that is not loaded is loaded at its first drawing, before anything below reads the
    // BSP arrays.
    if (!m_Loaded)
        Load();
    Touch();
    SharedBuffers& buffers = Buffers();
    // A new number makes all stamps of earlier frames stale at once, without clearing the arrays.
    ++buffers.frame;
    if (buffers.frame == 0) { // a wrapped counter must not match stamps of old frames
        std::fill(m_MeshStamps.begin(), m_MeshStamps.end(), 0);
        std::fill(m_VertexStamps.begin(), m_VertexStamps.end(), 0);
        ++buffers.frame;
    }
    const GRenderContext& ctx = RenderContext();
    const int mode = ctx.settings.sceneShadeMode;
    // The viewport's depth always, its colour (black) when asked or when nothing will cover it.
    const Rect area{ctx.viewport.left, ctx.viewport.top, ctx.viewport.right, ctx.viewport.bottom};
    const bool clearColor = clear != 0 || mode == kSceneHide || mode == kSceneWireframeNoFill;
    Check(device->GetDevice()->Clear(
        &area, 1, D3DCLEAR_ZBUFFER | (clearColor ? D3DCLEAR_TARGET : 0u), kBlack, 1.0f));
    // The clear has already happened, so a hidden scene leaves a black viewport and an empty depth
    // buffer.
    if (mode == kSceneHide)
        return;
    // Without surface meshes there is nothing to walk for, but the sky is still drawn. Opaque
    // surfaces go first so that their depths are in place when the translucent ones are blended
    // over them.
    if (!m_Bsp.meshes.empty()) {
        buffers.visible.clear();
        WalkTree();
        DrawOpaque();
        DrawTranslucent();
    }
    DrawSky();
}

void GHardwareScene::WalkTree() {
    if (m_Bsp.root == kBspNone)
        return;
    // Invert works in place, so it is given a copy of the view matrix. The inverse maps the
    // camera-space origin to the eye's position in the scene, where the BSP planes are defined.
    GMatrix inverse = RenderContext().view;
    inverse.Invert();
    const GVector3 eye = inverse.TransformPoint(GVector3(0, 0, 0));
    // An explicit stack gives the near-first order of a recursive walk without recursing as
    // deep as a hostile tree is tall.
    struct Entry {
        std::uint16_t node;
        std::uint8_t kind; // 0 walk, 1 list A, 2 list B
        // The clip planes the parent's sphere still crosses, the only ones the children need
        // testing against.
        int planes;
    };
    std::vector<Entry> stack{{m_Bsp.root, 0, kClipCompute}};
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        // A node's own faces come up here once its near subtree has been dealt with.
        if (e.kind != 0) {
            const BspNode& n = m_Bsp.nodes[e.node];
            if (e.kind == 1)
                AddFaces(n.firstA, n.countA);
            else
                AddFaces(n.firstB, n.countB);
            continue;
        }
        std::uint16_t node = e.node;
        int planes = e.planes;
        // Goes down the near side and leaves the rest on the stack. For a root R with near child N
        // and far child F it pushes F, then R's faces, and continues into N, so the surfaces come
        // out as N, R, F.
        while (node != kBspNone) {
            const BspNode& n = m_Bsp.nodes[node];
            // Zero means the enclosing sphere lies inside every plane, so the whole subtree skips
            // the test. This relies on a node's sphere enclosing those of its children.
            if (planes != 0) {
                const BspSphere& s = m_Bsp.spheres[node];
                const GVector3 c = RenderContext().view.TransformPoint(s.center);
                planes = SphereClipFlags(c, s.radius, planes);
                // Nothing has been pushed for this node yet, so leaving the loop drops its faces
                // and its whole subtree.
                if (planes == kClipAllOut)
                    break;
            }
            const float d = m_Bsp.planes[n.plane].Side(eye);
            // An eye on the plane counts as behind it.
            const bool front = d > 0.001f;
            const std::uint16_t nearChild = n.child[front ? 0 : 1];
            const std::uint16_t farChild = n.child[front ? 1 : 0];
            if (farChild != kBspNone)
                stack.push_back({farChild, 0, planes});
            // Queues only the face list for the eye's side of the plane. It is pushed after the
            // far child because the stack returns the last entry first.
            stack.push_back({node, static_cast<std::uint8_t>(front ? 1 : 2), planes});
            node = nearChild;
        }
    }
}

void GHardwareScene::AddFaces(std::uint16_t first, std::uint16_t count) {
    if (first == kBspNone)
        return;
    SharedBuffers& buffers = Buffers();
    for (int i = 0; i < count; ++i) {
        const std::uint16_t surface = m_Bsp.faces[first + i].surface;
        // A surface can have faces in several nodes but is drawn as one mesh, so only its first
        // and nearest appearance counts. That also fixes its place in the back-to-front order of
        // DrawTranslucent.
        if (m_MeshStamps[surface] == buffers.frame)
            continue;
        m_MeshStamps[surface] = buffers.frame;
        buffers.visible.push_back(surface);
    }
}

// Leaves one surface projected and ready for DrawBuffers, or returns false when nothing of it is
// in view. With wireLines the triangle outlines are drawn at once, as a side effect, before the
// fill is prepared.
bool GHardwareScene::PrepareSurface(int surface, bool wireLines) {
    const GRenderContext& ctx = RenderContext();
    SharedBuffers& b = Buffers();
    const BspSurfaceMesh& mesh = m_Bsp.meshes[static_cast<std::size_t>(surface)];
    const GSceneSurface& s = m_Surfaces[static_cast<std::size_t>(surface)];
    if (mesh.indices.empty() || mesh.corners.size() < 3)
        return false;
    const GVector3 centre = ctx.view.TransformPoint(mesh.sphere.center);
    // The visible list does not carry the node's clip planes, so the surface's own, often tighter
    // sphere is tested against the full set.
    const int planes = SphereClipFlags(centre, mesh.sphere.radius, kClipCompute);
    if (planes == kClipAllOut)
        return false;
    b.vertices.resize(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        const std::uint16_t index = mesh.indices[i];
        // Neighbouring surfaces share vertices, so each position is transformed once per frame.
        // The coordinates below are rebuilt every time, because the light-map mapping differs by
        // surface.
        if (m_VertexStamps[index] != b.frame) {
            m_Transformed[index] = ctx.view.TransformPoint(m_Bsp.vertices[index]);
            m_VertexStamps[index] = b.frame;
        }
        const GVector3& p = m_Transformed[index];
        const BspTexCoord& t = m_Bsp.texCoords[index];
        GRenderVertex& v = b.vertices[i];
        v = GRenderVertex{p.x, p.y, p.z, 1.0f, kWhite, t.u, t.v, 0.0f, 0.0f};
        // Maps texture coordinates into the light-map block: u = 1.5 with offset 0.5 and scale
        // 0.25 gives 0.5, the middle of the block.
        v.tu1 = (t.u + s.uOffset) * s.uScale;
        v.tv1 = (t.v + s.vOffset) * s.vScale;
    }
    // Corners are positions in mesh.indices, and so in b.vertices, three per triangle. A remainder
    // is ignored: 7 corners make 2 triangles.
    const std::size_t triangles = mesh.corners.size() / 3;
    GRenderDevice* device = ActiveDevice();
    // The outlines must be made while b.vertices is still in camera space, as the unclipped path
    // below projects it in place.
    if (wireLines && device != nullptr) {
        UseShader(*device, kShaderDiffuse);
        device->FlushStageStates();
        for (std::size_t t = 0; t < triangles; ++t) {
            b.polygon.clear();
            for (int k = 0; k < 3; ++k)
                b.polygon.push_back(b.vertices[mesh.corners[t * 3 + k]]);
            const int n = ClipPolygon(b.polygon, 3, kClipCompute, kInterpUV);
            if (n < 3)
                continue;
            for (int k = 0; k < n; ++k) {
                ProjectVertex(b.polygon[static_cast<std::size_t>(k)]);
                // Pulls the lines slightly towards the viewer so that the fill of the same
                // triangle, drawn later, does not cover them.
                b.polygon[static_cast<std::size_t>(k)].z -= 0.0005f;
                b.polygon[static_cast<std::size_t>(k)].diffuse = kLineWhite;
            }
            b.polygon.resize(static_cast<std::size_t>(n));
            // Repeating the first point closes the outline, hence n + 1 vertices in the strip.
            b.polygon.push_back(b.polygon[0]);
            Check(device->GetDevice()->DrawPrimitive(
                D3DPT_LINESTRIP, kEngineVertexFormat, b.polygon.data(),
                static_cast<std::uint32_t>(n + 1), kDrawFlags));
        }
    }
    b.indices.clear();
    b.drawClipped = planes != 0;
    // The sphere crosses no plane, so the mesh's own triangles can be used as they are.
    if (!b.drawClipped) {
        b.indices.assign(mesh.corners.begin(), mesh.corners.begin() + triangles * 3);
        for (GRenderVertex& v : b.vertices)
            ProjectVertex(v);
        return true;
    }
    // Each straddling triangle becomes a clipped polygon, drawn as a fan of indexed triangles.
    b.clipped.clear();
    for (std::size_t t = 0; t < triangles; ++t) {
        b.polygon.clear();
        for (int k = 0; k < 3; ++k)
            b.polygon.push_back(b.vertices[mesh.corners[t * 3 + k]]);
        const int n = ClipPolygon(b.polygon, 3, planes, kInterpUV | kInterpUV2);
        // Indices are 16 bits wide, so a triangle that would take the clipped array past 65535
        // vertices is left out.
        if (n < 3 || b.clipped.size() + static_cast<std::size_t>(n) > 0xFFFF)
            continue;
        const auto base = static_cast<std::uint16_t>(b.clipped.size());
        for (int k = 0; k < n; ++k) {
            b.clipped.push_back(b.polygon[static_cast<std::size_t>(k)]);
            ProjectVertex(b.clipped.back());
        }
        // A clipped polygon of 5 points at base 10 becomes the triangles 10-11-12, 10-12-13 and
        // 10-13-14.
        for (int k = 1; k + 1 < n; ++k) {
            b.indices.push_back(base);
            b.indices.push_back(static_cast<std::uint16_t>(base + k));
            b.indices.push_back(static_cast<std::uint16_t>(base + k + 1));
        }
    }
    return !b.indices.empty();
}

void GHardwareScene::DrawBuffers() {
    GRenderDevice* device = ActiveDevice();
    SharedBuffers& b = Buffers();
    if (device == nullptr || b.indices.empty())
        return;
    device->FlushStageStates();
    std::vector<GRenderVertex>& vertices = b.drawClipped ? b.clipped : b.vertices;
    Check(device->GetDevice()->DrawIndexedPrimitive(
        D3DPT_TRIANGLELIST, kEngineVertexFormat, vertices.data(),
        static_cast<std::uint32_t>(vertices.size()), b.indices.data(),
        static_cast<std::uint32_t>(b.indices.size()), kDrawFlags));
    // Counts triangles after clipping and once per pass, so a surface drawn in two passes counts
    // twice.
    RenderContext().trianglesDrawn += static_cast<int>(b.indices.size() / 3);
}

void GHardwareScene::DrawOpaque() {
    GRenderDevice& device = *ActiveDevice();
    Check(device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW));
    for (std::uint32_t surface : Buffers().visible)
        DrawOpaqueSurface(static_cast<int>(surface));
    SetBlend(device, false, D3DBLEND_ONE, D3DBLEND_ZERO);
}

// Takes the first method that fits: a debug view, one pass with the light as vertex colour, one
// pass with two textures, a single light colour for keyed textures, or a second blended pass.
void GHardwareScene::DrawOpaqueSurface(int index) {
    GRenderDevice& device = *ActiveDevice();
    GRenderContext& ctx = RenderContext();
    SharedBuffers& b = Buffers();
    const GSceneSurface& s = m_Surfaces[static_cast<std::size_t>(index)];
    if (!m_ModelVisible[s.model] || (s.flags & kSurfaceTranslucent))
        return;
    const int mode = ctx.settings.sceneShadeMode;
    ctx.trianglesSubmitted +=
        static_cast<int>(m_Bsp.meshes[static_cast<std::size_t>(index)].corners.size() / 3);
    // PrepareSurface must run even when there is no fill, because it draws the wire lines.
    if (!PrepareSurface(index, IsWire(mode)) || mode == kSceneWireframeNoFill)
        return;
    bool lightMapped = m_LightMaps != 0 && mode == kSceneLMaps && device.mCanBlendAtAll &&
                       !(s.flags & kSurfaceNoLightMap);
    BoundImage texture = Bind(s.texture, 0);
    if (DebugOn(kDebugShowTexSizes)) {
        // The texture stands for its memory class; light maps would hide it.
        const int bytes = texture.image != nullptr
                              ? texture.image->GetWidth() * texture.image->GetHeight() * 2
                              : 0;
        const char* name = bytes >= 131072  ? "TexMgr128K"
                           : bytes >= 65536 ? "TexMgr64K"
                           : bytes >= 32768 ? "TexMgr32K"
                                            : "TexMgrOther";
        if (Ventrix* engine = GetEngine())
            texture = Bind(LoadTexture(*engine, name, true), 0);
        lightMapped = false;
    }
    // Bound even when this surface is not light-mapped, because the light-map debug view below
    // uses it too.
    const BoundImage light = m_LightMaps != 0 ? Bind(m_LightMaps, index) : BoundImage{};
    Check(device.GetDevice()->SetTexture(0, texture.surface));
    Check(device.GetDevice()->SetTexture(1, nullptr));
    Check(device.SetRenderState(device.mForceColorKey ? D3DRENDERSTATE_COLORKEYENABLE
                                                      : D3DRENDERSTATE_ALPHATESTENABLE,
                                texture.transparent ? 1 : 0));
    SetBlend(device, false, D3DBLEND_ONE, D3DBLEND_ZERO);
    // The same choice DrawBuffers makes, so colours written here reach the vertices that are sent.
    std::vector<GRenderVertex>& vertices = b.drawClipped ? b.clipped : b.vertices;
    const bool twoX = ctx.settings.lighting2x;
    const auto usable = [&](int shader) { return device.mShaders[shader].valid; };

    if (DebugOn(kDebugShowSurfaces)) {
        SetVertexColors(vertices, SurfaceDebugColor(index));
        UseShader(device, kShaderDiffuse);
        DrawBuffers();
        return;
    }
    if (DebugOn(kDebugShowLightmaps) && m_LightMaps != 0) {
        if (light.solid) {
            SetVertexColors(vertices, light.color);
            UseShader(device, kShaderDiffuse);
        } else {
            // Point sampling keeps the single light-map texels visible.
            UseShader(device, kShaderTex);
            LightMapOnStageZero(device, vertices, light, false);
        }
        DrawBuffers();
        return;
    }
    // A one-colour light map needs no second texture: it goes into the vertices and is multiplied
    // with the texture in one pass.
    if (lightMapped && light.solid &&
        usable(twoX ? kShaderTexMod2xDiffuse : kShaderTexModDiffuse)) {
        SetVertexColors(vertices, light.color);
        UseShader(device, twoX ? kShaderTexMod2xDiffuse : kShaderTexModDiffuse);
        device.SetStageFiltering(0, texture.mipmapped);
        DrawBuffers();
        return;
    }
    if (lightMapped && !light.solid && light.surface &&
        usable(twoX ? kShaderTexMod2xTex : kShaderTexModTex)) {
        UseShader(device, twoX ? kShaderTexMod2xTex : kShaderTexModTex);
        Check(device.GetDevice()->SetTexture(1, light.surface));
        Filter(device, 1, true);
        // Stage 1 reads the second coordinate pair, the light-map mapping from PrepareSurface.
        device.SetStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        Clamp(device, 1);
        DrawBuffers();
        Check(device.GetDevice()->SetTexture(1, nullptr));
        return;
    }
    if (lightMapped && texture.transparent && light.image != nullptr) {
        // A keyed texture cannot take a second pass over its holes: one colour lights it all.
        std::uint32_t color =
            light.solid ? light.color
                        : ToVertexColor(light.image->GetPixel(light.image->GetWidth() / 2,
                                                              light.image->GetHeight() / 2));
        int shader = twoX ? kShaderTexMod2xDiffuse : kShaderTexModDiffuse;
        // Without a doubling shader the colour is doubled beforehand, each channel capped at 255:
        // 0x30 becomes 0x60 and 0x90 becomes 0xFF. Should the plain shader be missing as well, the
        // two-pass method below is used.
        if (twoX && !usable(kShaderTexMod2xDiffuse)) {
            std::uint32_t doubled = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c = color >> shift & 0xFF;
                doubled |= (c & 0x80 ? 255u : c * 2) << shift;
            }
            color = doubled;
            shader = kShaderTexModDiffuse;
        }
        if (usable(shader)) {
            SetVertexColors(vertices, color);
            UseShader(device, shader);
            DrawBuffers();
            return;
        }
    }
    // The texture alone, then the light map multiplied over it.
    SetVertexColors(vertices, kWhite);
    UseShader(device, kShaderTex);
    device.SetStageFiltering(0, texture.mipmapped);
    DrawBuffers();
    if (!lightMapped || light.image == nullptr)
        return;
    int source = D3DBLEND_ONE, dest = D3DBLEND_ONE;
    ModulateFactors(device, twoX, source, dest);
    SetBlend(device, true, source, dest);
    // The light map must cover the surface whole, so the test that cuts holes in the first pass is
    // turned off.
    Check(device.SetRenderState(
        device.mForceColorKey ? D3DRENDERSTATE_COLORKEYENABLE : D3DRENDERSTATE_ALPHATESTENABLE, 0));
    if (light.solid) {
        std::uint32_t color = light.color;
        // Here darkness is carried by alpha over black. Light 0xFFC08040 has a mean of 128, giving
        // 0x7F000000, which under source-alpha blending keeps about half of the picture.
        if (device.mMustBlendAlpha) {
            const std::uint32_t mean =
                ((color >> 16 & 0xFF) + (color >> 8 & 0xFF) + (color & 0xFF)) / 3;
            color = (255 - mean) << 24;
        }
        SetVertexColors(vertices, color);
        UseShader(device, kShaderDiffuse);
        Check(device.GetDevice()->SetTexture(0, nullptr));
    } else {
        UseShader(device, device.mMustBlendAlpha ? kShaderTexModDiffuse : kShaderTex);
        SetVertexColors(vertices, device.mMustBlendAlpha ? kBlack : kWhite);
        LightMapOnStageZero(device, vertices, light, true);
    }
    DrawBuffers();
    // Turns depth writes back on, which the next surface's wire lines need: PrepareSurface draws
    // them before that surface sets its own blending.
    SetBlend(device, false, D3DBLEND_ONE, D3DBLEND_ZERO);
}

void GHardwareScene::DrawTranslucent() {
    GRenderDevice& device = *ActiveDevice();
    const GRenderContext& ctx = RenderContext();
    const int mode = ctx.settings.sceneShadeMode;
    int source = D3DBLEND_ONE, dest = D3DBLEND_ONE;
    // Translucent surfaces get the plain product even when doubled lighting is set.
    ModulateFactors(device, false, source, dest);
    Check(device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW));
    SetBlend(device, true, source, dest);
    // The bias lets a translucent surface win over an opaque one lying in the same plane.
    Check(device.SetRenderState(D3DRENDERSTATE_ZBIAS, 2));
    const std::vector<std::uint32_t>& visible = Buffers().visible;
    // The list is near-first, so reading it backwards blends far surfaces before nearer ones.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        const int index = static_cast<int>(*it);
        const GSceneSurface& s = m_Surfaces[static_cast<std::size_t>(index)];
        if (!m_ModelVisible[s.model] || !(s.flags & kSurfaceTranslucent))
            continue;
        // No lines are asked for here; wire modes draw them below from the same indices, after the
        // fill.
        if (!PrepareSurface(index, false))
            continue;
        std::vector<GRenderVertex>& vertices =
            Buffers().drawClipped ? Buffers().clipped : Buffers().vertices;
        const BoundImage texture = Bind(s.texture, 0);
        if (mode != kSceneWireframeNoFill) {
            SetVertexColors(vertices, kWhite);
            UseShader(device, kShaderTex);
            device.SetStageFiltering(0, texture.mipmapped && !DebugOn(kDebugNoMipMap));
            Check(device.GetDevice()->SetTexture(0, texture.surface));
            DrawBuffers();
        }
        if (IsWire(mode)) {
            SetVertexColors(vertices, kLightGrey);
            UseShader(device, kShaderDiffuse);
            device.FlushStageStates();
            const std::vector<std::uint16_t>& indices = Buffers().indices;
            // The triangle indices are read as one continuous strip, so lines also join each
            // triangle to the next.
            Check(device.GetDevice()->DrawIndexedPrimitive(
                D3DPT_LINESTRIP, kEngineVertexFormat, vertices.data(),
                static_cast<std::uint32_t>(vertices.size()), indices.data(),
                static_cast<std::uint32_t>(indices.size()), kDrawFlags));
        }
    }
    Check(device.SetRenderState(D3DRENDERSTATE_ZBIAS, 0));
    SetBlend(device, false, D3DBLEND_ONE, D3DBLEND_ZERO);
    // Culling stays off for the sky, which Render draws next.
    Check(device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
}

void GHardwareScene::DrawSkyPolygon(int slot, GRenderVertex* vertices, int count) {
    GRenderDevice* device = ActiveDevice();
    if (device == nullptr || vertices == nullptr || count < 3)
        return;
    GRenderContext& ctx = RenderContext();
    SharedBuffers& b = Buffers();
    ctx.trianglesSubmitted += count - 2;
    // Works on a copy, since clipping and projection change the vertices and the caller's must
    // stay as they were.
    b.polygon.assign(vertices, vertices + count);
    // Only the sides clip: the box is drawn at the far depth whatever its distance.
    const int n = ClipPolygon(b.polygon, count, 0x0F, kInterpUV);
    if (n < 3)
        return;
    ctx.trianglesDrawn += n - 2;
    b.polygon.resize(static_cast<std::size_t>(n));
    const BoundImage texture = Bind(GetSkyTexture(slot), 0);
    if (texture.surface) {
        UseShader(*device, kShaderTex);
        Check(device->GetDevice()->SetTexture(0, texture.surface));
    } else {
        // With stage 0 disabled the polygon takes the vertices' white instead of a texture.
        device->SetStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    Clamp(*device, 0);
    device->FlushStageStates();
    for (GRenderVertex& v : b.polygon) {
        ProjectVertex(v);
        // Must follow ProjectVertex, which would otherwise replace the fixed depth with the real
        // one.
        v.z = kSkyDepth;
        v.diffuse = kWhite;
    }
    const int mode = ctx.settings.sceneShadeMode;
    if (mode != kSceneWireframeNoFill)
        Check(device->GetDevice()->DrawPrimitive(D3DPT_TRIANGLEFAN, kEngineVertexFormat,
                                                 b.polygon.data(), static_cast<std::uint32_t>(n),
                                                 kDrawFlags));
    if (IsWire(mode)) {
        UseShader(*device, kShaderDiffuse);
        device->FlushStageStates();
        Check(device->GetDevice()->DrawPrimitive(D3DPT_LINESTRIP, kEngineVertexFormat,
                                                 b.polygon.data(), static_cast<std::uint32_t>(n),
                                                 kDrawFlags));
    }
}

void GHardwareScene::PreloadTextures() {
    if (!m_Loaded)
        Load();
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    // The device copies are made inside a frame, as drawing makes them. (Our device keeps its
    // textures in memory: there are no managed textures to evict first.)
    StartRender(*engine, GetFrameSettings(*engine));
    for (const GSceneSurface& s : m_Surfaces)
        if (GTexture* t = GetTexture(*engine, s.texture))
            t->GetD3DTexture(0);
    // Six faces times four quarters. Slots without a texture give 0 and are skipped by the null
    // check.
    for (int slot = 0; slot < 24; ++slot)
        if (GTexture* t = GetTexture(*engine, GetSkyTexture(slot)))
            t->GetD3DTexture(0);
    // The frame is closed first because PreloadLightMaps opens one of its own.
    EndRender();
    PreloadLightMaps();
}

void GHardwareScene::PreloadLightMaps() {
    Ventrix* engine = GetEngine();
    GTexture* maps = engine != nullptr ? GetTexture(*engine, m_LightMaps) : nullptr;
    if (maps == nullptr)
        return;
    StartRender(*engine, GetFrameSettings(*engine));
    // A light-map set holds one image per surface. One-colour images are skipped, as they are
    // drawn through vertex colours and need no device texture.
    for (int i = 0; i < maps->GetLevelCount(); ++i)
        if (GSurface* image = maps->GetSurface(i); image != nullptr && !image->IsMemoryPixel())
            maps->GetD3DTexture(i);
    EndRender();
}

} // namespace render
