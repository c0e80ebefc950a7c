#pragma once
// The scene drawn through the 3D device: the BSP tree is walked front to back from the eye to
// list the visible surfaces once each, then every opaque surface's triangle mesh is drawn with
// its texture and light map in one or two passes chosen from what the device can blend,
// translucent surfaces follow far to near, and the sky box goes last, behind everything.
#include "engine/render/scene.h"

#include <cstdint>
#include <vector>

namespace render {

class GHardwareScene : public GScene {
public:
    GHardwareScene(const char* name, const char* lightMapSet);
    ~GHardwareScene() override;

    bool WantsSurfaceMeshes() const override { return true; }
    void ResetRenderData() override;
    void AllocRenderData() override;
    // Draws the scene for the open render level; `clear` also clears the colour.
    void Render(int clear) override;
    void PreloadTextures() override;
    void PreloadLightMaps() override;
    void OnTextureChanged(GTextureHandle texture) override;
    void DrawSkyPolygon(int slot, GRenderVertex* vertices, int count) override;

    // The surfaces the last frame listed, near to far, each once.
    static const std::vector<std::uint32_t>& GetVisibleSurfaces();

    // The buffers all device scenes share: reserved when the device is set up, trimmed back
    // to their reserve when a scene view goes, freed with the display.
    static void ReserveBuffers();
    static void TrimBuffers();
    static void FreeBuffers();

private:
    void WalkTree();
    void AddFaces(std::uint16_t first, std::uint16_t count);
    void DrawOpaque();
    void DrawTranslucent();
    // Transforms the surface's mesh and fills the shared vertex and index buffers (clipped
    // when the mesh sphere straddles the frustum); false when nothing of it is in view.
    bool PrepareSurface(int surface, bool wireLines);
    void DrawOpaqueSurface(int surface);
    void DrawBuffers();

    std::vector<std::uint32_t> m_MeshStamps;   // frame each surface was last listed
    std::vector<std::uint32_t> m_VertexStamps; // frame each vertex was last transformed
    std::vector<GVector3> m_Transformed;
};

} // namespace render
