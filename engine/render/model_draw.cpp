/*
 * Draws models by transforming their vertices to view space, lighting them and handing the
 * triangles to the active device or to the software rasteriser. Control runs from a list of
 * handles or models to GModel::Draw, then to DrawMesh for visible meshes and DrawGroup for visible
 * groups. The stages pass lighting, detail level and texture through the shared render context
 * rather than through arguments, so Draw has to fill it before a mesh or group is drawn. The
 * context and the static scratch arrays are overwritten as drawing goes on, so two draws must not
 * overlap. Draw also places the world-space vertices first, because smooth normals and triangle
 * lighting read them.
 */
#include "engine/render/model_draw.h"

#include "engine/core/debug_category.h"
#include "engine/core/fpu_control.h"
#include "engine/core/geometry.h"
#include "engine/core/ventrix.h"
#include "engine/display/render_device.h"
#include "engine/display/screen_lock.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/model_ops.h"
#include "engine/render/model_shadow.h"
#include "engine/render/scratch_texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"
#include "engine/render/triangle_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

namespace {

// The two scratch arrays every group draws from.
std::vector<GRenderVertex>& VertexBuffer() {
    // Static so that the capacity survives between groups and most draws need no allocation. A
    // reference taken here sees its contents replaced by the next DrawGroup.
    static std::vector<GRenderVertex> buffer;
    return buffer;
}
std::vector<std::uint32_t>& TriangleColors() {
    static std::vector<std::uint32_t> colors;
    return colors;
}

// Ties the screen lock to a scope, so that an early return or an exception still unlocks. Copying
// is deleted because a copy would unlock a second time.
struct ScreenLockGuard {
    ScreenLockGuard() { LockScreen(); }
    ~ScreenLockGuard() { UnlockScreen(); }
    ScreenLockGuard(const ScreenLockGuard&) = delete;
    ScreenLockGuard& operator=(const ScreenLockGuard&) = delete;
};

// Works on a copy, so neither argument changes. The order matters: Product(mesh, view) takes a
// point through the mesh transform first and the view second.
GMatrix Product(const GMatrix& first, const GMatrix& then) {
    GMatrix m = first;
    m.Multiply(then);
    return m;
}

float Clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}

// An empty rectangle is left as it came. One that misses the viewport becomes the default GRect
// instead of keeping crossed edges: with a viewport of 0..640, 630..660 becomes 630..640, while
// 700..720 would give left 700 and right 640 and is reset.
void ClipToViewport(GRect& r, const GRect& viewport) {
    if (!(r.left < r.right && r.top < r.bottom))
        return;
    r.left = std::max(r.left, viewport.left);
    r.top = std::max(r.top, viewport.top);
    r.right = std::min(r.right, viewport.right);
    r.bottom = std::min(r.bottom, viewport.bottom);
    if (!(r.left < r.right && r.top < r.bottom))
        r = GRect();
}

// Empty rectangles take no part in the union, since their edges mean nothing and would stretch the
// result. An empty r is therefore replaced by other, not merged with it.
void Grow(GRect& r, const GRect& other) {
    if (!(other.left < other.right && other.top < other.bottom))
        return;
    if (!(r.left < r.right && r.top < r.bottom)) {
        r = other;
        return;
    }
    r.left = std::min(r.left, other.left);
    r.top = std::min(r.top, other.top);
    r.right = std::max(r.right, other.right);
    r.bottom = std::max(r.bottom, other.bottom);
}

} // namespace

std::uint32_t PackColor(const GVector3& c) {
    // The cast truncates, so 0.5 gives 127. Alpha is always full and x lands in the highest colour
    // byte: (1, 0.5, 0) packs to 0xFFFF7F00.
    const auto channel = [](float v) { return static_cast<std::uint32_t>(Clamp01(v) * 255.0f); };
    return 0xFF000000u | (channel(c.x) << 16) | (channel(c.y) << 8) | channel(c.z);
}

std::uint32_t LitColor(const GVector3& groupColor, const GVector3& lightColor, float range,
                       const GVector3& normal, const GVector3& lightDir) {
    // lightDir points from the light to the surface, hence the minus sign. Faces turned away all
    // get d = 0, so the term f runs from -range to +range. With light 0.6 and range 0.3 a face
    // towards the light gets 0.9, one with d = 0.5 gets 0.6 and one turned away gets 0.3, each
    // times the group colour.
    const float d = std::max(0.0f, -DotProduct(normal, lightDir));
    const float f = (2.0f * d - 1.0f) * range;
    return PackColor(GVector3(groupColor.x * (lightColor.x + f), groupColor.y * (lightColor.y + f),
                              groupColor.z * (lightColor.z + f)));
}

float ComputeLodLevel(float nearestDepth, float lodScale) {
    // Written as negated comparisons so that NaN also ends at level 0.
    if (!(lodScale > 0.0f) || !(nearestDepth > 0.0f))
        return 0.0f;
    // Each doubling of the depth adds one level: with lodScale 100 a depth of 50 gives 0, 100
    // gives 1 and 400 gives 3. Nearer depths would go negative and are held at 0.
    const float level = std::log2(nearestDepth / lodScale) + 1.0f;
    return level > 0.0f && std::isfinite(level) ? level : 0.0f;
}

int BoxClipFlags(const GBox& box, const GMatrix& toView, GVector3 out[8]) {
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the maximum on x, y and z, so i = 5 is max x, min y, max
        // z. The view-space corners stay in out, where Draw reads their depths.
        const GVector3 p((i & 1) ? box.pmax.x : box.pmin.x, (i & 2) ? box.pmax.y : box.pmin.y,
                         (i & 4) ? box.pmax.z : box.pmin.z);
        out[i] = toView.TransformPoint(p);
    }
    return ComputeClipFlags(out, 8, sizeof(GVector3));
}

// With the debug view ShowTexSizes a textured group shows the texture of its size class.
GTextureHandle SizeClassStandIn(GTextureHandle texture) {
    Ventrix* engine = GetEngine();
    // The texture passes through unchanged when there is no engine, when the debug view is off or
    // when its size is not positive.
    if (engine == nullptr ||
        (engine->m_DebugCategories & DebugCategoryBit(kDebugShowTexSizes)) == 0)
        return texture;
    const GSize size = GetTextureSize(*engine, texture);
    if (size.cx <= 0 || size.cy <= 0)
        return texture;
    return LoadTexture(*engine, GetScratchTextureName(size.cx, size.cy), true);
}

void DrawGroup(GMeshGroup& group, const GMatrix& meshToView, int clipFlags) {
    GRenderContext& ctx = RenderContext();
    GModelContext& mc = ctx.model;
    std::vector<GRenderVertex>& buffer = VertexBuffer();
    std::vector<std::uint32_t>& colors = TriangleColors();

    int n = group.GetGeometryCount();
    const GTriangle* triangles = group.m_Triangles.data();
    int triangleCount = group.GetTriangleCount();
    const std::vector<std::uint16_t>* map = nullptr;
    if (!group.m_Lods.empty()) {
        // The level is clamped before the cast because converting an out-of-range float to int is
        // undefined. It is then cut to the last entry: level 2.7 in a group with two entries uses
        // entry 1.
        const int k = std::min(static_cast<int>(group.m_Lods.size()) - 1,
                               static_cast<int>(std::clamp(mc.lodLevel, 0.0f, 65535.0f)));
        const GMeshLod& lod = group.m_Lods[static_cast<std::size_t>(std::max(k, 0))];
        // The map and the triangle list are replaced independently. An entry lacking one of them
        // keeps the group's full set for that part.
        if (!lod.vertexMap.empty()) {
            map = &lod.vertexMap;
            n = static_cast<int>(lod.vertexMap.size());
        }
        if (!lod.triangles.empty()) {
            triangles = lod.triangles.data();
            triangleCount = static_cast<int>(lod.triangles.size());
        }
    }
    if (n <= 0 || triangleCount <= 0)
        return;
    buffer.resize(static_cast<std::size_t>(n));
    colors.resize(static_cast<std::size_t>(triangleCount));
    const int vertexCount = group.GetVertexCount();
    // Map entries past the group's vertices (a damaged record) fall back to vertex 0.
    auto source = [&](int i) {
        const int v = map != nullptr ? (*map)[static_cast<std::size_t>(i)] : i;
        return v < vertexCount ? v : 0;
    };
    for (int i = 0; i < n; ++i) {
        const int v = source(i);
        const GVector3 p =
            meshToView.TransformPoint(group.m_Positions[static_cast<std::size_t>(v)]);
        GRenderVertex& out = buffer[static_cast<std::size_t>(i)];
        out = {p.x, p.y, p.z, 1.0f, 0xFFFFFFFFu, 0, 0, 0, 0};
        if (static_cast<std::size_t>(v) < group.m_UVs.size()) {
            out.tu0 = group.m_UVs[static_cast<std::size_t>(v)][0];
            out.tv0 = group.m_UVs[static_cast<std::size_t>(v)][1];
        }
    }
    // The low byte of m_Color becomes x, but PackColor writes x to bits 16 to 23, so the outer two
    // bytes swap places on the way: 0x000000FF comes out as 0xFFFF0000.
    mc.groupColor = GVector3(static_cast<float>(group.m_Color & 0xFF) / 255.0f,
                             static_cast<float>((group.m_Color >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((group.m_Color >> 16) & 0xFF) / 255.0f);
    const std::vector<GVector3>& normals =
        mc.smoothNormals ? group.m_SmoothNormals : group.m_Normals;
    int mode = mc.lightingMode;
    // Vertex lighting indexes one normal per vertex, so a group without enough of them, or not
    // flagged as lit, is lit per triangle. Only the local mode changes; the next group starts
    // again from the context's mode.
    if (mode == kLightPerVertex &&
        (!(group.m_Flags & kGroupLit) || normals.size() < static_cast<std::size_t>(vertexCount)))
        mode = kLightPerTriangle;
    // Used by the two modes with one colour for the whole group: with lighting2x on, a full 1.0
    // packs as 127 instead of 255. The other two modes do without it, since Draw has already
    // halved their range.
    const float half = mc.lighting2x ? 0.5f : 1.0f;
    switch (mode) {
    case kLightPerVertex:
        for (int i = 0; i < n; ++i)
            buffer[static_cast<std::size_t>(i)].diffuse =
                LitColor(mc.groupColor, mc.lightColor, mc.lightRange,
                         normals[static_cast<std::size_t>(source(i))], mc.lightDir);
        break;
    case kLightPerTriangle: {
        const bool world = group.m_Transformed.size() >= static_cast<std::size_t>(vertexCount);
        const std::vector<GVector3>& pos = world ? group.m_Transformed : group.m_Positions;
        for (int t = 0; t < triangleCount; ++t) {
            GVector3 corner[3];
            for (int k = 0; k < 3; ++k) {
                // Triangle corners index the n drawn vertices, not the group's own, so each passes
                // through source() to reach a position. An index past n falls back to 0 and stays
                // inside the arrays.
                const int idx = triangles[t][k] < n ? triangles[t][k] : 0;
                corner[k] = pos[static_cast<std::size_t>(source(idx))];
            }
            colors[static_cast<std::size_t>(t)] =
                LitColor(mc.groupColor, mc.lightColor, mc.lightRange,
                         TriangleNormal(corner[0], corner[1], corner[2]), mc.lightDir);
        }
        break;
    }
    case kLightTimesLight:
        std::fill(colors.begin(), colors.end(),
                  PackColor(GVector3(mc.groupColor.x * mc.lightColor.x * half,
                                     mc.groupColor.y * mc.lightColor.y * half,
                                     mc.groupColor.z * mc.lightColor.z * half)));
        break;
    default:
        std::fill(colors.begin(), colors.end(), PackColor(mc.groupColor * half));
        break;
    }
    const GTextureResolver resolve = TextureResolver();
    // Set before either renderer runs, since neither gets the texture as an argument. An
    // untextured group, a zero handle or no resolver leaves it empty, which selects the flat fill
    // below.
    mc.texture = group.IsTextured() && group.m_Texture != 0 && resolve != nullptr
                     ? resolve(SizeClassStandIn(group.m_Texture))
                     : GRenderTexture{};
    // In vertex mode the colours sit in the vertices and the triangle array still holds leftovers
    // from earlier groups, so null is passed instead.
    const std::uint32_t* triangleColors = mode == kLightPerVertex ? nullptr : colors.data();
    if (ActiveDevice() != nullptr) {
        RenderTriangles(buffer.data(), n, triangles, triangleCount, clipFlags, triangleColors,
                        false);
        return;
    }
    const GSoftwareRaster& raster = SoftwareRaster();
    const int shade = RenderContext().settings.modelShadeMode;
    if (shade != kShadeWireframeNoFill) {
        // The software fill always takes triangle colours. That holds because Draw chooses vertex
        // lighting only when a device is active. A rasteriser function that is not set skips the
        // fill.
        GSoftwareRaster::TriangleFn draw = !mc.texture ? raster.drawFlat
                                           : (group.m_Flags & kGroupLargeTriangles)
                                               ? raster.drawPerspective
                                               : raster.drawAffine;
        if (draw != nullptr)
            draw(buffer.data(), n, triangles, triangleCount, clipFlags, colors.data());
    }
    // The wireframe modes draw the edges over (or instead of) the fill, as the device does.
    if (shade == kShadeWireframeNoFill || shade == kShadeWireframe)
        DrawTriangleEdges(buffer.data(), n, triangles, triangleCount, mc.wireColor);
}

void DrawMesh(GModel& model, GMesh& mesh, const GMatrix* modelTransform, const GMatrix& view) {
    GModelContext& mc = RenderContext().model;
    // The view given by Draw already includes the model's own transform, so this product goes from
    // mesh space straight to view space.
    const GMatrix m = Product(mesh.m_Transform, view);
    GVector3 corners[8];
    if (IsEmptyBox(mesh.m_Bounds))
        return;
    const int clipFlags = BoxClipFlags(mesh.m_Bounds, m, corners);
    if (clipFlags == kClipAllOut)
        return;
    // Kept because the light direction may be turned into this mesh's space below, while the next
    // mesh needs the world one again. The early returns above come before any change to it.
    const GVector3 worldLight = mc.lightDir;
    if (mc.lightingMode == kLightPerVertex && mc.smoothNormals) {
        // Smooth normals are world space: the light direction stays as it is.
        model.UpdateSmoothNormals(mesh);
    } else if (mc.lightingMode == kLightPerVertex) {
        // Turning the light once into mesh space replaces turning every normal into world space. A
        // null modelTransform stands for identity. The translation row is cleared because a
        // direction must not be moved.
        GMatrix inverse = modelTransform != nullptr ? Product(mesh.m_Transform, *modelTransform)
                                                    : mesh.m_Transform;
        inverse.Invert();
        inverse.SetRow(3, GVector3());
        GVector3 local = inverse.TransformDirection(worldLight);
        // A scaled mesh would scale the light term with it: keep the direction unit length.
        const float len = local.Length();
        if (len > 1e-6f)
            local = local * (1.0f / len);
        mc.lightDir = local;
    }
    for (GMeshGroup& group : mesh.m_Groups)
        if (group.m_Flags & kGroupVisible)
            DrawGroup(group, m, clipFlags);
    mc.lightDir = worldLight;
    // The context outlives the display: it must not keep the last group's surface alive.
    mc.texture = GRenderTexture{};
}

// Fills the model context, culls by the bounds, places the vertices in world space, draws the
// meshes and then the shadow. When rect is given it receives the screen area covered.
void GModel::Draw(GRect* rect) {
    GFpuControl fpu(0xF00, 0xC00);
    GRenderContext& ctx = RenderContext();
    GModelContext& mc = ctx.model;
    GBox bounds = GetBounds(); // loads the model and stamps its use
    const bool device = ActiveDevice() != nullptr;
    mc.lodScale = ctx.settings.lodFactor * m_LodDistance;
    mc.lightColor = m_LightColor;
    mc.wireColor = 0xFFB400B4u;
    mc.lightRange = m_AmbientRange;
    // Without a device the smaller of the two ranges applies.
    if (!device && m_SWAmbientRange < mc.lightRange)
        mc.lightRange = m_SWAmbientRange;
    mc.lighting2x = false;
    if (ctx.settings.lighting2x) {
        const GRenderDevice* record = device ? ActiveDevice() : nullptr;
        // With lighting2x in effect the range is halved and the light capped, leaving room for a
        // later doubling. A device lacking that shader gets the light doubled here instead, and
        // whatever passes 1 is cut in PackColor: 0.7 becomes 1.4 and saturates on a white group.
        if (!device || record->mShaders[kShaderTexMod2xDiffuse].valid) {
            mc.lighting2x = true;
            mc.lightRange *= 0.5f;
            const float cap = ctx.settings.light2xMax;
            mc.lightColor = GVector3(std::min(mc.lightColor.x, cap), std::min(mc.lightColor.y, cap),
                                     std::min(mc.lightColor.z, cap));
        } else {
            mc.lightColor = mc.lightColor * 2.0f;
        }
    }
    ResetExtents();
    m_ChangeFlags &= ~2u;
    mc.smoothNormals =
        (m_Flags & kModelSmoothNormals) &&
        (ctx.settings.modelShadeMode == kShadeFlat || ctx.settings.modelShadeMode == kShadeDiffuse);
    switch (ctx.settings.modelShadeMode) {
    case kShadeHide:
        // This return leaves *rect untouched, so a caller has to clear it first, as
        // RenderModelList does.
        return;
    case kShadeFlat:
        mc.lightingMode = kLightPerTriangle;
        break;
    case kShadeDiffuse:
        // Only a device gets vertex lighting. A billboard on a device takes one colour for the
        // whole group; without a device it is lit per triangle like other models.
        mc.lightingMode = device
                              ? ((m_Flags & kModelBillboard) ? kLightTimesLight : kLightPerVertex)
                              : kLightPerTriangle;
        break;
    default:
        mc.lightingMode = kLightConstant;
        break;
    }
    if (m_Flags & kModelBillboard) {
        // Has to come before m_Transform and the bounds are used below, or the model would be
        // culled and placed by its previous turn.
        UpdateBillboard(ctx.cameraHorizAngle);
        bounds = GetBounds(); // the turn moved them
    }
    const bool identity = m_Transform == GMatrix::kIdentity;
    const GMatrix v = identity ? ctx.view : Product(m_Transform, ctx.view);
    GVector3 corners[8];
    // The bounds are already in world space, so they are tested with the plain view. Using v would
    // apply the model transform twice.
    if (IsEmptyBox(bounds) || BoxClipFlags(bounds, ctx.view, corners) == kClipAllOut) {
        ResetExtents();
        if (rect != nullptr)
            *rect = GRect();
        return;
    }
    // One direction, from the light to the centre of the bounds, serves the whole model. If the
    // two coincide there is nothing to normalise and the light shines straight down.
    GVector3 light = bounds.GetCenter() - ctx.settings.lightPos;
    const float len = light.Length();
    mc.lightDir = len > 1e-6f ? light * (1.0f / len) : GVector3(0.0f, -1.0f, 0.0f);
    // The nearest corner sets a single detail level for all meshes. Raising it to nearDist keeps
    // the depth usable when the box reaches behind the camera.
    float nearest = corners[0].z;
    for (const GVector3& c : corners)
        nearest = std::min(nearest, c.z);
    mc.lodLevel = ComputeLodLevel(std::max(nearest, ctx.nearDist), mc.lodScale);
    // Smooth normals average faces of every mesh, hidden ones too: all are placed first.
    for (GMesh& mesh : m_Meshes) {
        if (!(mesh.m_MeshFlags & kMeshVisible) && !mc.smoothNormals)
            continue;
        const GMatrix toWorld =
            identity ? mesh.m_Transform : Product(mesh.m_Transform, m_Transform);
        for (GMeshGroup& group : mesh.m_Groups) {
            group.m_Transformed.resize(group.m_Positions.size());
            for (std::size_t i = 0; i < group.m_Positions.size(); ++i)
                group.m_Transformed[i] = toWorld.TransformPoint(group.m_Positions[i]);
        }
    }
    // Needs the world positions from the loop above and must precede DrawMesh, which updates the
    // smooth normals.
    if (mc.smoothNormals)
        UpdateFaceNormals();
    for (GMesh& mesh : m_Meshes)
        if (mesh.m_MeshFlags & kMeshVisible)
            DrawMesh(*this, mesh, identity ? nullptr : &m_Transform, v);
    // Read before the shadow is drawn; the shadow reports its own rectangle, which is then merged
    // in.
    GRect covered = ReadExtents();
    if ((m_Flags & kModelShadow) && ctx.settings.shadowType != 0) {
        GRect shadowRect;
        DrawModelShadow(*this, &shadowRect);
        Grow(covered, shadowRect);
    }
    if (rect != nullptr) {
        *rect = covered;
        // Adds a margin around what was drawn: 10..20 becomes 9..22. An empty result stays empty
        // instead of growing into a small false area.
        if (covered.left < covered.right && covered.top < covered.bottom) {
            rect->left -= 1;
            rect->top -= 1;
            rect->right += 2;
            rect->bottom += 2;
        }
    }
}

void RenderModelList(GModel* const* models, int count, GRect* rects) {
    // From the first models drawn on, a restore of lost surfaces sets the gamma again.
    if (Ventrix* engine = GetEngine())
        engine->m_GammaActive = true;
    if (count <= 0)
        return;
    const GRenderContext& ctx = RenderContext();
    // One lock covers the whole list and is released when the function ends.
    ScreenLockGuard lock;
    for (int i = 0; i < count; ++i) {
        GModel* model = models[i];
        if (rects == nullptr) {
            if (model != nullptr && model->IsVisible())
                model->Draw(nullptr);
            continue;
        }
        // Cleared before the visibility test, so a null or hidden model reports an empty area
        // instead of an old one.
        rects[i] = GRect();
        if (model == nullptr || !model->IsVisible())
            continue;
        model->Draw(&rects[i]);
        // Draw's margin can reach past the viewport, so the clip has to follow it.
        ClipToViewport(rects[i], ctx.viewport);
    }
}

void RenderModels(Ventrix& engine, const GModelHandle* handles, int count, GRect* rects) {
    std::vector<GModel*> models;
    // A negative count would turn into a huge size here, so it is raised to 0.
    models.reserve(static_cast<std::size_t>(std::max(count, 0)));
    // Each handle adds one entry, null or not, so that rects[i] still belongs to handles[i].
    for (int i = 0; i < count; ++i)
        models.push_back(GetModel(engine, handles[i]));
    RenderModelList(models.data(), count, rects);
}

} // namespace render
