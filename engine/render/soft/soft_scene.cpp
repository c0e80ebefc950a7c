/*
 * Renders a BSP scene in software. Render transforms the vertices once, walks the tree front to
 * back and hands opaque faces to the span converter, then adds the sky, scans out, and textures
 * the resulting spans from cached, pre-lit surface images. Translucent and colour-keyed faces are
 * set aside during the walk and drawn last as triangles. A per-surface frame record links the
 * stages: the walk stores the nearest depth in it, and drawing picks the mip level from that. The
 * span converter, surface cache, walk stack and deferred list are shared by every software scene,
 * so one scene must finish before another renders.
 */
#include "engine/render/soft/soft_scene.h"

#include "engine/core/float_to_int.h"
#include "engine/core/fpu_control.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/screen_lock.h"
#include "engine/display/surface.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/scratch_texture.h"
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_scene_settings.h"
#include "engine/render/soft/soft_scene_texels.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/surface_cache.h"
#include "engine/render/soft/surface_cache_label.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"

#include <algorithm>
#include <limits>

namespace render::soft {

namespace {

constexpr int kShadeHideMode = 0;
constexpr int kShadeLightMaps = 4;
// The eye has to be at least this far in front of a plane to count as on its front side.
constexpr float kEyeSide = 0.001f;

// What every software scene shares: the deferred faces and the walk's stack.
struct SharedBuffers {
    // Face indices in the order the walk met them, refilled by each Render.
    std::vector<std::uint16_t> deferred;
    std::vector<GSoftwareScene::WalkEntry> stack;
    int capacity = GSoftwareScene::kInitialStack;
};

SharedBuffers& Buffers() {
    static SharedBuffers buffers;
    return buffers;
}

// The debug colours come from the engine's own generator, so they are the same everywhere.
int NextRandom(std::uint32_t& seed) {
    // A linear congruential step; unsigned arithmetic makes the wrap well defined, and the result
    // lies in 0..32767.
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
}

// A handle without a texture or without a top surface counts as not keyed, so its face takes the
// opaque path.
bool IsKeyedTexture(GTextureHandle handle) {
    GTexture* texture = SceneTexture(handle);
    GSurface* top = texture != nullptr ? texture->GetSurface(0) : nullptr;
    return top != nullptr && top->IsTransparent();
}

GSpanImage ImageOf(const SurfaceCacheEntry& entry) {
    // Cache images are packed without padding, so the pitch equals the width.
    return {entry.pixels, entry.width, entry.height, entry.width};
}

} // namespace

GSoftwareScene::GSoftwareScene(const char* name, const char* lightMapSet)
    : GScene(name, lightMapSet) {
    // The sky has no entry in the surface array; -1 marks its records as belonging to none.
    for (GSurfaceFrameRecord& r : mSkyRecords)
        r.surface = -1;
}

GSoftwareScene::~GSoftwareScene() {
    // The entries live in this scene's own array, so their cache memory has to be given back
    // before that array is destroyed.
    FreeAllEntries();
}

void GSoftwareScene::Install() {
    ResourceKindMakers().softwareScene = [](const char* name) -> GResource* {
        return new GSoftwareScene(name, nullptr);
    };
    InstallSurfaceCacheHooks();
    GSceneRendererHooks& renderer = SceneRendererHooks();
    // Startup builds the tables from the display state, so the screen format has to be known by
    // then.
    renderer.softwareStartup = [] {
        ReserveBuffers();
        BuildScreenColorTables();
    };
    renderer.softwareShutdown = &FreeBuffers;
    renderer.softwareTrim = &TrimBuffers;
    renderer.setSurfaceCacheBudget = &SetSurfaceCacheBudget;
    renderer.surfaceCounts = [](int* built, int* cacheUse) {
        const GSurfaceCache& cache = SurfaceCache();
        *built = cache.GetBuiltCount();
        *cacheUse = static_cast<int>(
            std::min<std::size_t>(cache.GetPublishedTotal(), std::numeric_limits<int>::max()));
    };
}

void GSoftwareScene::ReserveBuffers() {
    SpanConverter().Reserve();
    Buffers().deferred.reserve(kReserveDeferred);
}

void GSoftwareScene::TrimBuffers() {
    SpanConverter().Trim();
    std::vector<std::uint16_t>& deferred = Buffers().deferred;
    // Swapping with an empty vector really releases the storage, which clear() would not do. The
    // list's contents go with it, so this must not run between the walk and the deferred drawing.
    if (deferred.capacity() != kReserveDeferred) {
        std::vector<std::uint16_t>().swap(deferred);
        deferred.reserve(kReserveDeferred);
    }
}

void GSoftwareScene::FreeBuffers() {
    SpanConverter().Free();
    Buffers().deferred = {};
    Buffers().stack = {};
    // Resetting the capacity along with the stack lets the next WalkTree start again from the
    // initial size.
    Buffers().capacity = kInitialStack;
}

int GSoftwareScene::GetStackCapacity() {
    return Buffers().capacity;
}

const std::vector<std::uint16_t>& GSoftwareScene::GetDeferredFaces() {
    return Buffers().deferred;
}

void GSoftwareScene::FreeSurfaceEntries(int surface) {
    // Entries lie as surface x kMipLevels + level. The bound rejects surfaces beyond the array,
    // and the null test covers a scene whose render data is not allocated.
    if (mEntries == nullptr || surface < 0 ||
        static_cast<std::size_t>(surface) * kMipLevels >= mEntryCount)
        return;
    for (int l = 0; l < kMipLevels; ++l)
        SurfaceCache().Free(mEntries[static_cast<std::size_t>(surface) * kMipLevels + l]);
}

void GSoftwareScene::FreeAllEntries() {
    for (std::size_t i = 0; mEntries != nullptr && i < mEntryCount; ++i)
        SurfaceCache().Free(mEntries[i]);
}

int GSoftwareScene::Unload() {
    // Flushes the shared cache, not just this scene's entries, and only when the scene is loaded
    // and nobody holds a lock on it.
    if (m_LockCount == 0 && m_Loaded)
        FlushSurfaceCache();
    return GScene::Unload();
}

void GSoftwareScene::ResetRenderData() {
    // The entries are freed while the array and its count still describe them; resetting either
    // first would lose track of the cache memory.
    FreeAllEntries();
    mEntries.reset();
    mEntryCount = 0;
    mRecords.clear();
    mTransformed.clear();
    GScene::ResetRenderData();
}

void GSoftwareScene::AllocRenderData() {
    GScene::AllocRenderData();
    // Entries from an earlier allocation go back to the cache before mEntries is replaced below.
    FreeAllEntries();
    const std::size_t surfaces = m_Bsp.surfaces.size();
    mRecords.assign(surfaces, GSurfaceFrameRecord{});
    // Record i belongs to surface i; DrawFaceList and DrawSurfaces index by that rule.
    for (std::size_t i = 0; i < surfaces; ++i)
        mRecords[i].surface = static_cast<int>(i);
    mEntryCount = surfaces * kMipLevels;
    mEntries = std::make_unique<SurfaceCacheEntry[]>(mEntryCount);
}

void GSoftwareScene::OnTextureChanged(GTextureHandle texture) {
    // Cached images have the texture baked in, so every mip level of each surface using it is
    // dropped and rebuilt at its next drawing.
    for (std::size_t i = 0; i < m_Surfaces.size(); ++i)
        if (m_Surfaces[i].texture == texture)
            FreeSurfaceEntries(static_cast<int>(i));
}

void GSoftwareScene::OnSurfaceChanged(int surface) {
    FreeSurfaceEntries(surface);
}

const SurfaceCacheEntry& GSoftwareScene::GetCacheEntry(int surface, int level) const {
    // No bounds check: the render data must be allocated, with surface in range and level below
    // kMipLevels.
    return mEntries[static_cast<std::size_t>(surface) * kMipLevels + level];
}

void GSoftwareScene::Render(int /*options*/) {
    GFpuControl fpu(0xF00, 0xC00);
    if (!m_Loaded)
        Load();
    Touch();
    GRenderContext& c = RenderContext();
    c.model.lightColor = GVector3(1.0f, 1.0f, 1.0f);
    const GSoftSceneSettings settings = ReadSoftSceneSettings();
    mQuality = settings.surfaceQuality;
    mDebug = settings.debugFlags;
    mShadeMode = c.settings.sceneShadeMode;
    Buffers().deferred.clear();
    SurfaceCache().ResetBuiltCount();
    // Keys number the faces in the order they reach the converter, starting afresh each frame.
    mKey = 0;

    LockScreen();
    // Declared right after the lock so that each early return below also unlocks the screen.
    struct Unlock {
        ~Unlock() { UnlockScreen(); }
    } unlock;
    BindLockedScreen(c.viewport);
    const GSoftTarget& target = SoftTarget();
    if (!target.IsValid())
        return;
    GSpanConverter& converter = SpanConverter();
    converter.BeginScanFrame(target.Clip());
    // With no faces added, the converter still scans out an empty frame, then the scene is
    // skipped.
    if (mShadeMode == kShadeHideMode) {
        converter.ScanOut(target);
        return;
    }

    // The last row of the inverted view matrix is the eye's position in world space, where the BSP
    // planes are.
    GMatrix inverse = c.view;
    inverse.Invert();
    mEye = inverse.GetRow(3);
    // Clears last frame's face chains and nearest depths; a stale chain would make DrawSurfaces
    // texture a surface that is not in view.
    for (GSurfaceFrameRecord& r : mRecords)
        r.Reset();
    for (GSurfaceFrameRecord& r : mSkyRecords)
        r.Reset();
    const BspData& bsp = m_Bsp;
    // Vertices shared by several faces are transformed once here; the opaque and deferred paths
    // both index this array.
    mTransformed.resize(bsp.vertices.size());
    if (!bsp.vertices.empty())
        c.view.TransformPoints(mTransformed.data(), bsp.vertices.data(),
                               static_cast<int>(bsp.vertices.size()), sizeof(GVector3));

    // The order matters: the sky is added after the tree and so gets the higher keys, scan-out
    // needs every face added, and the deferred faces come last to draw over finished opaque pixels
    // and sky.
    WalkTree();
    DrawSky();
    converter.ScanOut(target);
    DrawSurfaces();
    DrawSkySpans();
    DrawDeferredFaces();
}

// Walks the tree with an explicit stack instead of recursion. At each node it descends into the
// eye's side at once and pushes the far child, then the node's face list. The list therefore pops
// after the near subtree and before the far one: near, own faces, far.
void GSoftwareScene::WalkTree() {
    const BspData& bsp = m_Bsp;
    if (bsp.root == kBspNone || bsp.root >= bsp.nodes.size())
        return;
    SharedBuffers& shared = Buffers();
    std::vector<WalkEntry>& stack = shared.stack;
    if (static_cast<int>(stack.size()) < shared.capacity)
        stack.resize(shared.capacity);
    const GMatrix& view = RenderContext().view;
    int count = 0;
    // 63 sets all six plane bits, so the root is tested against the whole frustum.
    stack[count++] = {WalkEntry::kWalk, bsp.root, 63};
    // Room for two more entries: the capacity grows by half when it runs short.
    const auto reserveTwo = [&]() {
        // At capacity 100, a count of 98 already grows the stack to 150. Resizing may move the
        // storage, which is why the loop works on a copy of the popped entry.
        if (count + 2 >= shared.capacity) {
            shared.capacity += shared.capacity / 2;
            stack.resize(shared.capacity);
        }
    };
    while (count > 0) {
        const WalkEntry entry = stack[--count];
        if (entry.kind != WalkEntry::kWalk) {
            const BspNode& n = bsp.nodes[entry.node];
            if (entry.kind == WalkEntry::kListA)
                DrawFaceList(n.firstA, n.countA);
            else
                DrawFaceList(n.firstB, n.countB);
            continue;
        }
        std::uint16_t node = entry.node;
        int planes = entry.planes;
        while (node != kBspNone && node < bsp.nodes.size()) {
            const BspNode& n = bsp.nodes[node];
            // The mask returned for a node's sphere passes down to its children. Once it is 0, the
            // subtree needs no more sphere tests.
            if (planes != 0 && node < bsp.spheres.size()) {
                const BspSphere& sphere = bsp.spheres[node];
                planes = SphereClipFlags(view.TransformPoint(sphere.center), sphere.radius, planes);
                // Drops this node with everything below it; entries already on the stack still get
                // their turn.
                if (planes == kClipAllOut)
                    break;
            }
            // A node with a bad plane index counts as having the eye on its plane, which takes the
            // else branch.
            const float side = n.plane < bsp.planes.size() ? bsp.planes[n.plane].Side(mEye) : 0.0f;
            reserveTwo();
            if (side > kEyeSide) {
                if (n.child[1] != kBspNone)
                    stack[count++] = {WalkEntry::kWalk, n.child[1], planes};
                // Pushed after the far child so that it pops first.
                if (n.countA > 0)
                    stack[count++] = {WalkEntry::kListA, node, planes};
                node = n.child[0];
            } else {
                if (n.child[0] != kBspNone)
                    stack[count++] = {WalkEntry::kWalk, n.child[0], planes};
                if (n.countB > 0)
                    stack[count++] = {WalkEntry::kListB, node, planes};
                node = n.child[1];
            }
        }
    }
}

// Turns a run of faces into scan faces: skip, defer, or clip, project and add. The converter gets
// its own copy of the vertices, so mClip can be reused for the next face.
void GSoftwareScene::DrawFaceList(int first, int count) {
    const BspData& bsp = m_Bsp;
    GRenderContext& c = RenderContext();
    GSpanConverter& converter = SpanConverter();
    const bool debugView = (mDebug & kSurfaceDebugViews) != 0;
    for (int f = first; f < first + count && f < static_cast<int>(bsp.faces.size()); ++f) {
        const BspFace& face = bsp.faces[f];
        if (face.surface >= m_Surfaces.size() || face.count < 3)
            continue;
        const GSceneSurface& surface = m_Surfaces[face.surface];
        // A model index beyond the visibility list counts as visible.
        if (surface.model < m_ModelVisible.size() && m_ModelVisible[surface.model] == 0)
            continue;
        const bool opaque =
            !(surface.flags & kSurfaceTranslucent) && !IsKeyedTexture(surface.texture);
        // Faces that need blending or a colour key cannot go through the span converter's opaque
        // path. Under a debug view they are drawn as opaque too, so their surfaces show up.
        if (!opaque && !debugView) {
            Buffers().deferred.push_back(static_cast<std::uint16_t>(f));
            continue;
        }
        // A face counts as the triangles of its fan, so five vertices make three.
        c.trianglesSubmitted += face.count - 2;
        const std::uint16_t* indices = bsp.vertexList.data() + face.first;
        const int flags = ComputeClipFlagsIndexed(mTransformed.data(), indices, face.count);
        if (flags == kClipAllOut)
            continue;
        // Cutting a convex polygon by a plane adds at most one vertex, so six spare places cover
        // the six planes.
        mClip.assign(static_cast<std::size_t>(face.count) + 6, GRenderVertex{});
        for (int i = 0; i < face.count; ++i) {
            GRenderVertex& v = mClip[i];
            const GVector3& p = mTransformed[indices[i]];
            const BspTexCoord& t = bsp.texCoords[bsp.texCoordList[face.first + i]];
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.tu0 = t.u;
            v.tv0 = t.v;
        }
        int n = face.count;
        if (flags != 0)
            n = ClipPolygon(mClip, n, flags, kInterpUV);
        if (n < 3)
            continue;
        c.trianglesDrawn += n - 2;
        float nearest = 2147483648.0f;
        for (int i = 0; i < n; ++i) {
            // The camera depth is read before ProjectVertex changes the vertex to screen space.
            nearest = std::min(nearest, mClip[i].z);
            ProjectVertex(mClip[i]);
        }
        GSurfaceFrameRecord& record = mRecords[face.surface];
        const std::uint32_t depth = static_cast<std::uint32_t>(std::max(TruncateToInt(nearest), 0));
        // A surface may own several faces, and the closest one decides its mip level. Depths of
        // 120.7 and 95.2 leave 95.
        record.nearestDepth = std::min(record.nearestDepth, depth);
        std::copy_n(mClip.data(), n, converter.AllocScanVertices(n));
        converter.AddScanFace(n, &record, mKey++);
    }
}

// Receives each sky quad from DrawSky in camera space, clips and projects it, and adds it as a
// scan face under its slot's record.
void GSoftwareScene::DrawSkyPolygon(int slot, GRenderVertex* vertices, int count) {
    if (slot < 0 || slot >= kSkySlots || count < 3)
        return;
    GRenderContext& c = RenderContext();
    c.trianglesSubmitted += count - 2;
    int any = 0, all = 0x0F;
    for (int i = 0; i < count; ++i) {
        // Just the low four clip bits count, so planes with higher bits neither reject nor cut the
        // sky.
        const int f = PointClipFlags(GVector3(vertices[i].x, vertices[i].y, vertices[i].z)) & 0x0F;
        any |= f;
        all &= f;
    }
    // A bit common to every vertex means the whole polygon lies outside one plane.
    if (all != 0)
        return;
    mClip.assign(vertices, vertices + count);
    mClip.resize(static_cast<std::size_t>(count) + 6);
    int n = count;
    if (any != 0)
        n = ClipPolygon(mClip, n, any, kInterpUV);
    if (n < 3)
        return;
    c.trianglesDrawn += n - 2;
    for (int i = 0; i < n; ++i) {
        GRenderVertex& v = mClip[i];
        // Guards the division against zero or negative depth. With a half width and centre of 320,
        // x / z = 0.5 lands at 480; y is subtracted because screen rows grow downwards.
        const float rhw = v.z > 1e-6f ? 1.0f / v.z : 1e6f;
        v.x = v.x * rhw * c.halfWidthF + c.centreX;
        v.y = c.centreY - v.y * rhw * c.halfHeightF;
        v.rhw = rhw;
        // Puts the sky at the far depth, whatever the cube's own size.
        v.z = static_cast<float>(kDepthFar);
    }
    GSpanConverter& converter = SpanConverter();
    std::copy_n(mClip.data(), n, converter.AllocScanVertices(n));
    converter.AddScanFace(n, &mSkyRecords[slot], mKey++);
}

int GSoftwareScene::SelectMipLevel(int surface) const {
    const GSceneSurface& s = m_Surfaces[surface];
    // Uses the nearest depth gathered in this frame's walk, so it has a meaning only after
    // WalkTree.
    return soft::SelectMipLevel(s.detailDistance, mRecords[surface].nearestDepth, s.flags,
                                mQuality);
}

// Finds the surface's image for its current mip level, trying a cached copy, then halving the next
// larger level, then a full build. Returns false when no image could be made, and the caller then
// leaves the surface out.
bool GSoftwareScene::GetCachedSurface(int surface, GSpanImage& out) {
    const GSceneSurface& s = m_Surfaces[surface];
    const int n = CacheLevel(SelectMipLevel(surface), s.blockWidth, s.blockHeight);
    // The wanted reduction may exceed the number of stored levels; the last slot then holds it,
    // while BuildSurface still gets the full shift n.
    const int index = std::min(n, kMipLevels - 1);
    GSurfaceCache& cache = SurfaceCache();
    SurfaceCacheEntry* const entries = &mEntries[static_cast<std::size_t>(surface) * kMipLevels];
    SurfaceCacheEntry& entry = entries[index];
    if (entry.IsCached()) {
        cache.Touch(entry);
        out = ImageOf(entry);
        return true;
    }
    // Level 0 has nothing larger to halve. Size labels also force a full build, since halving
    // would shrink the label and keep the larger level's text.
    if (index == 0 || !entries[index - 1].IsCached() || (mDebug & kShowSurfSizes)) {
        BuildSurface(entry, surface, index, n);
        out = ImageOf(entry);
        // BuildSurface returns without inserting the entry when allocation fails, so success is
        // read from the entry itself.
        return entry.IsCached();
    }
    // A smaller level is the larger one halved rather than lit again.
    SurfaceCacheEntry& larger = entries[index - 1];
    cache.Touch(larger);
    // An image one texel wide or high cannot be halved, so the larger one is used as it is and
    // this level stays uncached.
    if (larger.width < 2 || larger.height < 2) {
        out = ImageOf(larger);
        return true;
    }
    // A 64 x 32 image becomes 32 x 16. The larger entry is named in the call because its pixels
    // are read right afterwards.
    if (!cache.Allocate(entry, larger.width / 2, larger.height / 2, &larger))
        return false;
    const bool is565 = ReadSoftSceneSettings().screen565;
    // The pitches are in bytes, two per 16-bit texel.
    DownSample2x2(entry.pixels, GSize(entry.width, entry.height), entry.width * 2, larger.pixels,
                  larger.width * 2, is565 ? kKind565 : kKindScreen);
    cache.Insert(entry);
    out = ImageOf(entry);
    return true;
}

bool GSoftwareScene::FillSizeClass(const GFillTarget& out, GTextureHandle texture,
                                   const GColorTables& tables) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return false;
    const GSize size = GetTextureSize(*engine, texture);
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    const GSceneTexels stand(LoadTexture(*engine, GetScratchTextureName(size.cx, size.cy), true),
                             0);
    if (!stand.Image())
        return false;
    FillScaled(out, stand.Image(), tables);
    return true;
}

// Allocates the entry, fills it by the first matching mode (missing texture, debug views, plain,
// light-mapped), and inserts it into the cache when the pixels are complete.
void GSoftwareScene::BuildSurface(SurfaceCacheEntry& entry, int surface, int level, int shift) {
    const GSceneSurface& s = m_Surfaces[surface];
    GSurfaceCache& cache = SurfaceCache();
    // The floor of 1 keeps thin surfaces alive: a 64 x 8 block at shift 4 becomes 4 x 1, not 4 x
    // 0.
    if (!cache.Allocate(entry, std::max(s.blockWidth >> shift, 1),
                        std::max(s.blockHeight >> shift, 1)))
        return;
    const GFillTarget out{entry.pixels, entry.width, entry.height};
    const GColorTables& tables = ColorTables();
    GSceneTexels texels(s.texture, shift);
    GTextureWindow window;
    window.texture = texels.Image();
    // The texture may supply a different level than asked for; the window makes up the rest. Shift
    // 3 from level 2 leaves 1.
    window.shift = shift - texels.Level();
    // Turns the surface's offset into texels of the chosen level: -0.25 on a width of 64 gives 16.
    window.originX = TruncateToInt(static_cast<float>(window.texture.width) * -s.uOffset);
    window.originY = TruncateToInt(static_cast<float>(window.texture.height) * -s.vOffset);
    const bool lightMaps = m_LightMaps != 0;
    if (!window.texture) {
        Fill16(entry.pixels, 0, static_cast<std::size_t>(entry.width) * entry.height);
    } else if ((mDebug & kShowTexSizes) && FillSizeClass(out, s.texture, tables)) {
        // The texture stands for its memory class.
    } else if (lightMaps && (mDebug & kShowLightmaps)) {
        GLightMapTexels map(m_LightMaps, surface);
        // A solid light map has a colour but needs an image here, so a single pixel is stretched
        // over the surface.
        std::uint16_t solid = ColorToKindPixel(map.SolidColor(), kKind565);
        FillScaled(out, map.IsSolid() ? GTexelImage{&solid, 1, 1, 1} : map.Image(), tables);
    } else if (mDebug & kShowSurfaces) {
        // Seeding from surface and level gives the same colour at each rebuild and a new one when
        // the level changes. Surface 5 at level 1 matches surface 6 at level 0.
        std::uint32_t seed = static_cast<std::uint32_t>(surface + level);
        const std::uint32_t blue = NextRandom(seed) & 0xFF, green = NextRandom(seed) & 0xFF,
                            red = NextRandom(seed) & 0xFF;
        FillSolid(out, window, tables, red | green << 8 | blue << 16);
    } else if (!lightMaps || mShadeMode != kShadeLightMaps || (s.flags & kSurfaceNoLightMap)) {
        FillPlain(out, window, tables);
    } else {
        GLightMapTexels map(m_LightMaps, surface);
        if (map.IsSolid())
            FillSolid(out, window, tables, map.SolidColor());
        else
            FillLightMapped(out, window, tables, map.Image());
    }
    // Drawn over the finished pixels, so it works with each of the fills above.
    if (mDebug & kShowSurfSizes)
        DrawSizeLabel(out);
    cache.Insert(entry);
}

void GSoftwareScene::DrawSurfaces() {
    const GSoftTarget& target = SoftTarget();
    for (std::size_t i = 0; i < mRecords.size(); ++i) {
        const GSurfaceFrameRecord& record = mRecords[i];
        // No face of this surface reached the converter this frame, so no image is looked up or
        // built for it.
        if (record.faceHead == -1)
            continue;
        GSpanImage image;
        if (!GetCachedSurface(static_cast<int>(i), image))
            continue;
        const GSceneSurface& s = m_Surfaces[i];
        SpanConverter().DrawSurfaceSpans(target, record, image,
                                         {s.uOffset, s.vOffset, s.uScale, s.vScale});
    }
}

void GSoftwareScene::DrawSkySpans() {
    const GSoftTarget& target = SoftTarget();
    for (int slot = 0; slot < kSkySlots; ++slot) {
        const GSurfaceFrameRecord& record = mSkyRecords[slot];
        if (record.faceHead == -1)
            continue;
        // Quality 0 asks for level 2, quality 1 for level 1, and 2 or more for the full-size
        // texture.
        GSceneTexels texels(GetSkyTexture(slot), std::max(2 - mQuality, 0));
        const GTexelImage& t = texels.Image();
        if (!t)
            continue;
        SpanConverter().DrawSurfaceSpans(target, record, {t.texels, t.width, t.height, t.pitch},
                                         GSpanMapping{});
    }
}

// Gives a deferred face one light colour, taken from the middle of its light map, or white when
// light maps are not in use.
std::uint32_t GSoftwareScene::LightColorOf(int surface) {
    if (m_LightMaps == 0 || mShadeMode != kShadeLightMaps)
        return 0xFFFFFFFFu;
    GLightMapTexels map(m_LightMaps, surface);
    const GTexelImage& image = map.Image();
    const std::uint32_t abgr = map.Pixel(image.width / 2, image.height / 2);
    // Swaps red and blue for the triangle drawers and makes the colour opaque: 0x332211 becomes
    // 0xFF112233.
    return 0xFF000000u | (abgr & 0xFF) << 16 | (abgr & 0xFF00) | (abgr >> 16 & 0xFF);
}

// Rebuilds each deferred face from the transformed vertices. It needs no checks on surface index
// or vertex count, because DrawFaceList made them before deferring the face.
void GSoftwareScene::DrawDeferredFaces() {
    const BspData& bsp = m_Bsp;
    std::vector<GRenderVertex> vertices;
    std::vector<GTriangle> triangles;
    std::vector<std::uint32_t> colors;
    for (std::uint16_t f : Buffers().deferred) {
        const BspFace& face = bsp.faces[f];
        const GSceneSurface& s = m_Surfaces[face.surface];
        GTexture* texture = SceneTexture(s.texture);
        if (texture == nullptr)
            continue;
        vertices.assign(face.count, GRenderVertex{});
        for (int i = 0; i < face.count; ++i) {
            const GVector3& p = mTransformed[bsp.vertexList[face.first + i]];
            const BspTexCoord& t = bsp.texCoords[bsp.texCoordList[face.first + i]];
            vertices[i].x = p.x;
            vertices[i].y = p.y;
            vertices[i].z = p.z;
            vertices[i].tu0 = t.u;
            vertices[i].tv0 = t.v;
        }
        triangles.assign(face.count - 2, GTriangle{});
        // Splits the face into a fan around its first vertex; five vertices give 0-1-2, 0-2-3 and
        // 0-3-4.
        for (int i = 0; i + 2 < face.count; ++i)
            triangles[i] = {0, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2),
                            0};
        colors.assign(triangles.size(), LightColorOf(face.surface));
        GRenderTexture bound;
        bound.texture = texture;
        bound.transparent = IsKeyedTexture(s.texture);
        // Holds the texture's pixels until the end of this pass of the loop, which covers the draw
        // call below.
        const GSoftTextureLock lock(bound);
        if (!lock.Get())
            continue;
        // The vertices are still unclipped camera-space points, so kClipCompute has the drawer
        // work out the clip flags itself.
        DrawPerspectiveTriangles(vertices.data(), face.count, triangles.data(),
                                 static_cast<int>(triangles.size()), kClipCompute, colors.data(),
                                 lock.Get(), (s.flags & kSurfaceTranslucent) != 0);
    }
}

} // namespace render::soft
