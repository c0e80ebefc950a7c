#pragma once
// The engine's BSP scene resource: a static, light-mapped world loaded from "<name>.scn" (an
// ini naming the BSP file and the sky box) and the ".bsp" file it names. It answers queries
// by scene model (named groups of surfaces): visibility, bounds, flags, ray tests against the
// tree and picks of the scene or its sky under a screen point. Drawing belongs to subclasses.
#include "engine/core/rect.h"
#include "engine/core/resource.h"
#include "engine/render/bsp_file.h"
#include "engine/render/render_context.h"
#include "engine/render/render_hooks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GConfigFile;

namespace render {

class GCamera;

// What scenes need of textures and the view beyond the models' seam: sizes and texels of a
// texture's top level, and the images of a multi-image light-map set. Colours are read-back
// colours, 0xAABBGGRR (red in the low byte). Unset entries mean no such texture.
struct GSceneServices {
    GTextureHandle (*loadWithFormat)(const char* name, int format, int quality) = nullptr;
    bool (*size)(GTextureHandle texture, int& width, int& height) = nullptr;
    std::uint32_t (*pixel)(GTextureHandle texture, int x, int y) = nullptr;
    bool (*isTransparent)(GTextureHandle texture) = nullptr;
    bool (*isTransparentTexel)(GTextureHandle texture, int x, int y) = nullptr;
    int (*imageCount)(GTextureHandle texture) = nullptr;
    bool (*imageSize)(GTextureHandle texture, int image, int& width, int& height) = nullptr;
    std::uint32_t (*imagePixel)(GTextureHandle texture, int image, int x, int y) = nullptr;
    // A texture of the quarter (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of a
    // sky face's texture, made under the name and owned by the scene; and its release.
    GTextureHandle (*makeQuarter)(GTextureHandle face, int quarter, const char* name) = nullptr;
    void (*destroy)(GTextureHandle texture) = nullptr;
    // The view width the light-map detail distances are measured for when the engine has no
    // camera (the camera's view width otherwise).
    int viewWidth = 640;
    // The 3D device's largest texture (0 = no limit) when a device is in use.
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
};
GSceneServices& SceneServices();

// A surface as the scene keeps it: the file's record with its texture and the light-map
// mapping refitted to whole 8-texel blocks.
struct GSceneSurface {
    GTextureHandle texture = 0;
    std::string textureName;
    float uOffset = 0.0f, vOffset = 0.0f, uScale = 1.0f, vScale = 1.0f;
    int detailDistance = 1;
    std::uint16_t model = 0; // rank in the sorted model names
    std::uint16_t flags = 0;
    std::uint16_t blockWidth = 0, blockHeight = 0;
};

// The light-map block of a surface whose texture's top level is width x height texels;
// rewrites the mapping so that (u + uOffset) x uScale runs 0..1 across the block. A scale of
// 0 or one that is not finite, or a texture without size, gives "no light map" (flag 0x08)
// with a block of the texture's size instead of a division by zero.
void RefitLightMapBlock(GSceneSurface& surface, float detail, int width, int height, int viewWidth);

// An 8-bit pick mask of a sky face: values name pickable regions ("Skybox_%d"), 0 is none.
struct GSkyMask {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width x height, rows top to bottom
};

class GScene : public GResource {
public:
    enum SkyFace { kLeft, kRight, kFront, kBack, kUp, kDown };
    static constexpr int kRayStackSize = 400;

    // A null light-map set name means the scene's own name; an empty one, no light maps.
    GScene(const char* name, const char* lightMapSet);
    ~GScene() override;

    // ---- resource ----
    void Load() override;
    int Unload() override;
    int Lock() override;
    int Unlock() override;
    const char* GetTypeName() const override { return "scene"; }
    // The light-map set name, the resource members, the models' visibility and the textures
    // of models whose surfaces share one.
    bool Persist(GPersistState& state) override;
    // Loads the scene from images in memory (tools, fuzzers); the description text may be
    // empty. Raises the file errors as Load does.
    void LoadFromMemory(const std::string& description, const std::uint8_t* bsp, std::size_t size,
                        const char* path);

    // ---- what drawing subclasses provide ----
    virtual void ResetRenderData();
    virtual void AllocRenderData() {}
    virtual void Render(int /*options*/) {}
    virtual void OnTextureChanged(GTextureHandle /*texture*/) {}
    virtual void OnSurfaceChanged(int /*surface*/) {}
    virtual void PreloadTextures() {}
    virtual void PreloadLightMaps() {}
    // Draws one camera-space sky quad of the slot (face + 6 x quarter); the vertices' x, y, z
    // and first texture coordinates are set, the rest is the renderer's.
    virtual void DrawSkyPolygon(int /*slot*/, GRenderVertex* /*vertices*/, int /*count*/) {}
    // Hands the sky box around the eye of the current render context to DrawSkyPolygon.
    void DrawSky();
    // Whether the surface meshes after the common sections are read (the device path).
    virtual bool WantsSurfaceMeshes() const { return false; }
    void Reload();

    // ---- scene models ----
    int FindModel(const char* name);
    bool HasModel(const char* name) { return FindModel(name) >= 0; }
    bool IsModelVisible(const char* name);
    int SetModelVisible(const char* name, bool visible);
    void SetAllModelsVisible(bool visible);
    void SetModelSurfaceFlags(const char* name, std::uint16_t bits, bool set);
    // Every surface of the model gets the texture; with transferLocks, a locked scene moves
    // one lock from the old texture to the new.
    void SetModelTexture(const char* name, GTextureHandle texture, bool transferLocks);
    bool ForEachModel(bool (*callback)(const char* name, bool visible, void* user), void* user);
    // Minimum and maximum over the faces of the model (all faces for an unknown name).
    void GetModelBounds(const char* name, GVector3& outMin, GVector3& outMax);
    int GetModelCount();
    const char* GetModelName(int index);

    // ---- light maps and sky ----
    void SetLightMap(const char* setName);
    const std::string& GetLightMapName() const { return m_LMapName; }
    GTextureHandle GetLightMaps() const { return m_LightMaps; }
    // A texture held and locked with the scene: "<name>.bmp" when that file exists.
    void SetAuxTexture(const char* name);
    GTextureHandle GetAuxTexture() const { return m_AuxTexture; }
    void SetSkyFace(int face, const char* baseName);
    void ClearSky();
    // Loads "<name>.bmp" as the face's pick mask when it exists.
    void LoadSkyMask(int face, const std::string& name);
    void SetSkyMask(int face, GSkyMask mask);
    const std::string& GetSkyName(int face) const { return m_SkyNames[face]; }
    // The texture of a sky slot (face + 6 x quarter; the quarters only when split), 0 for none.
    GTextureHandle GetSkyTexture(int slot) const;
    bool IsSkySplit() const { return m_SkySplit; }
    float GetAzimuth() const { return m_Azimuth; }
    // Whether sky faces of 512 x 512 must be split into quads for the device's limits.
    static bool SkyNeedsQuads();

    // ---- ray test and picking ----
    // The first face of a visible model (of the filter model, when given) along start..end,
    // honouring transparent texels. Outputs are optional.
    bool RayTest(const GVector3& start, const GVector3& end, char* outModel, int bufferSize,
                 GVector3* outHit, const char* filterModel, std::uint32_t* outTexel,
                 std::uint32_t* outLight, char* outTexture);
    // The scene under a screen point of the viewport seen by the camera, else its sky.
    bool Pick(const GCamera& camera, const GRect& viewport, GPoint point, char* outModel,
              char* outTexture, int bufferSize, GVector3* outHit);
    bool PickSky(const GVector3& direction, char* outModel, int bufferSize, std::uint32_t* outTexel,
                 char* outTexture);
    bool HitFace(const GVector3& point, int face, const BspPlane& plane, std::uint32_t* outTexel,
                 std::uint32_t* outLight, int bufferSize, char* outTexture);

    // ---- the loaded arrays (valid while loaded) ----
    const BspData& GetBsp() const { return m_Bsp; }
    const std::vector<GSceneSurface>& GetSurfaces() const { return m_Surfaces; }
    std::uint32_t GetVersion() const { return m_Version; }

protected:
    void ReadScene(GConfigFile& description, const std::uint8_t* bsp, std::size_t size,
                   const char* path);
    void LoadSurfaces();
    void LoadLightMapSet(const std::string& setName);
    void LockResources(bool lock);
    std::uint32_t SampleLightMap(int surface, float u, float v) const;

    std::string m_LMapName;
    std::vector<std::uint8_t> m_ModelVisible;
    std::vector<std::string> m_ModelNames;
    GTextureHandle m_LightMaps = 0;
    GTextureHandle m_AuxTexture = 0;
    std::array<std::string, 6> m_SkyNames;
    std::array<GTextureHandle, 6> m_SkyTextures{};
    // The quarters of split faces (face + 6 x quarter), made and owned by the scene.
    std::array<GTextureHandle, 24> m_SkyQuads{};
    std::array<GSkyMask, 6> m_SkyMasks;
    bool m_SkySplit = false;
    float m_Azimuth = 0.0f;
    BspData m_Bsp;
    std::vector<GSceneSurface> m_Surfaces;
    std::uint32_t m_Version = 0;
    std::unique_ptr<GConfigFile> m_Description;
};

} // namespace render
