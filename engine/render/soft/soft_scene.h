#pragma once
// The scene drawn by the program's own rasterizer when no 3D device is in use. The BSP tree is
// walked front to back from the eye; every visible face is clipped, projected and handed to
// the span scan converter with a rising key, so nearer faces hide farther ones without a depth
// test. After the walk and the sky box the converter turns the faces into spans; each surface
// with spans is fetched from the surface cache once (at a mip level chosen from its nearest
// depth) and its spans copied with perspective correction. Faces that cannot hide anything
// (colour-keyed textures, translucent surfaces) are kept aside and drawn last through the
// triangle rasterizer.
#include "engine/render/render_context.h"
#include "engine/render/scene.h"
#include "engine/render/soft/span_converter.h"
#include "engine/render/soft/surface_cache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace render::soft {

struct GColorTables;
struct GFillTarget;

class GSoftwareScene : public GScene {
public:
    static constexpr int kSkySlots = 24;
    static constexpr int kMipLevels = 4;
    static constexpr int kInitialStack = 400;
    static constexpr int kReserveDeferred = 500;

    // One entry of the tree walk's explicit stack.
    struct WalkEntry {
        enum : std::uint16_t { kWalk = 0, kListA = 1, kListB = 2 };
        std::uint16_t kind = kWalk;
        std::uint16_t node = 0;
        int planes = 0; // frustum planes still cutting
    };

    GSoftwareScene(const char* name, const char* lightMapSet);
    ~GSoftwareScene() override;

    int Unload() override;
    void ResetRenderData() override;
    void AllocRenderData() override;
    // Draws the scene into the bound software target with the render context's view.
    void Render(int options) override;
    void OnTextureChanged(GTextureHandle texture) override;
    void OnSurfaceChanged(int surface) override;
    // A sky quad in camera space (slot = face + 6 x quarter), drawn behind everything.
    void DrawSkyPolygon(int slot, GRenderVertex* vertices, int count) override;

    // The mip level of a surface this frame (its nearest depth, detail distance and flags).
    int SelectMipLevel(int surface) const;
    // Makes the surface's cached image current, building it when needed; false when it
    // could not be made this frame.
    bool GetCachedSurface(int surface, GSpanImage& out);
    // The cache entry of a surface and level (tests and statistics).
    const SurfaceCacheEntry& GetCacheEntry(int surface, int level) const;
    const GSurfaceFrameRecord& GetFrameRecord(int surface) const { return mRecords[surface]; }

    // Rasterizer buffer operations shared by every software scene: the converter's pools and
    // the deferred-face list.
    static void ReserveBuffers();
    static void TrimBuffers();
    static void FreeBuffers();
    // The capacity of the walk's stack (kept between frames).
    static int GetStackCapacity();
    // Faces deferred this frame, nearest first.
    static const std::vector<std::uint16_t>& GetDeferredFaces();
    // Makes the engine's scenes drawn without a 3D device software scenes, and the render
    // settings flush the surface cache.
    static void Install();

private:
    void WalkTree();
    void DrawFaceList(int first, int count);
    void DrawSurfaces();
    void DrawSkySpans();
    void DrawDeferredFaces();
    void BuildSurface(SurfaceCacheEntry& entry, int surface, int level, int shift);
    void FreeSurfaceEntries(int surface);
    void FreeAllEntries();
    std::uint32_t LightColorOf(int surface);
    // The size-class texture of the texture, scaled over the image; false without one.
    static bool FillSizeClass(const GFillTarget& out, GTextureHandle texture,
                              const GColorTables& tables);

    std::vector<GSurfaceFrameRecord> mRecords;
    std::unique_ptr<SurfaceCacheEntry[]> mEntries; // kMipLevels per surface
    std::size_t mEntryCount = 0;
    std::array<GSurfaceFrameRecord, kSkySlots> mSkyRecords;
    std::vector<GVector3> mTransformed;
    std::vector<GRenderVertex> mClip;
    GVector3 mEye;
    std::uint32_t mKey = 0;
    int mQuality = 1;
    int mShadeMode = 4;
    unsigned mDebug = 0;
};

} // namespace render::soft
