#pragma once
// The render context: what one frame of 3D drawing knows about the view (frustum planes,
// projection, viewport), the settings it draws with, and the per-model values that the model
// drawing sets up for the triangle-list renderer, the shadow code and the software rasterizer.
// Render levels nest; the outermost StartRender fills the context and begins the frame.
#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"
#include "engine/core/view.h"
#include "engine/render/mesh.h"
#include "engine/render/render_hooks.h"
#include "platform/display/device3d.h"

#include <cstdint>
#include <memory>
#include <vector>

class GRenderDevice;
class Ventrix;
namespace plat {
class Surface;
}

namespace render {

class GCamera;
class GTexture;

// The vertex every 3D path draws: camera space until projected, then screen x, y, depth, 1/z.
using GRenderVertex = plat::EngineVertex;

// Model shade modes.
enum : int {
    kShadeHide = 0,
    kShadeWireframeNoFill = 1,
    kShadeWireframe = 2,
    kShadePlain = 3,
    kShadeFlat = 4,
    kShadeDiffuse = 5,
};

// Lighting modes of the model context.
enum : int {
    kLightConstant = 0,
    kLightTimesLight = 1,
    kLightPerTriangle = 2,
    kLightPerVertex = 3,
};

// What the frame draws with; the caller (the game's viewport) copies it from the engine and
// the user's settings before the first render level.
struct GFrameSettings {
    int sceneShadeMode = 4;
    int modelShadeMode = kShadeDiffuse;
    float lodFactor = 1.0f;
    bool lighting2x = false;
    float light2xMax = 1.0f;
    GVector3 lightPos{10.0f, 10.0f, 10.0f};
    GVector3 shadowLightPos{10.0f, 10.0f, 10.0f};
    int shadowType = 0; // 0 none, 1 blob, 2 model
    GTextureHandle shadowTexture = 0;
    bool allowShadows = true;
};

// A texture as the renderer binds it: the device surface and what the stage set-up needs.
struct GRenderTexture {
    std::shared_ptr<plat::Surface> surface;
    bool transparent = false; // the top level is colour-keyed
    bool mipmapped = false;
    // The texture the surface belongs to, when known: the software rasterizer reads its levels.
    GTexture* texture = nullptr;
    explicit operator bool() const { return surface != nullptr; }
};

struct GModelContext {
    GVector3 lightDir{0.0f, -1.0f, 0.0f};
    GVector3 lightColor{0.5f, 0.5f, 0.5f};
    float lightRange = 0.3f;
    bool lighting2x = false;
    int lightingMode = kLightPerVertex;
    // Per-vertex lighting takes the groups' smooth normals (world space) instead of the file's.
    bool smoothNormals = false;
    float lodScale = 0.0f;
    float lodLevel = 0.0f;
    std::uint32_t wireColor = 0xFFB400B4u;
    GRenderTexture texture;
    GVector3 groupColor;
    // Software extents (minimum x, minimum y, maximum x, maximum y).
    int extents[4] = {32767, 32767, -32767, -32767};
};

struct GRenderContext {
    // Software target (the screen, or the shadow image while it is drawn).
    std::uint16_t* target = nullptr;
    int targetWidth = 0, targetHeight = 0, pitchBytes = 0;
    std::vector<int> rowOffsets;

    GPlane clipPlanes[6];
    float nearDist = 1.0f, farDist = 1000.0f;
    GRect viewport;
    int halfWidth = 0, halfHeight = 0;
    float halfWidthF = 0.0f, halfHeightF = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    GMatrix view;
    float fovScale = 1.0f, aspectScale = 1.0f;
    // Billboards turn about the vertical axis with the camera.
    float cameraHorizAngle = 0.0f;
    float depthA = 0.0f, depthB = 0.0f;
    // The same projection as the core's view record, which ProjectVertex projects with.
    ViewRecord projection;
    GVector3 shadowLight{0.0f, -1.0f, 0.0f};
    GFrameSettings settings;
    int renderLevel = 0;
    // Frame counters.
    int trianglesSubmitted = 0;
    int trianglesDrawn = 0;
    GModelContext model;
};

GRenderContext& RenderContext();

// The software rasterizer's entry points; null until it is installed (nothing drawn then).
struct GSoftwareRaster {
    using TriangleFn = void (*)(GRenderVertex* vertices, int vertexCount,
                                const GTriangle* triangles, int triangleCount, int clipFlags,
                                const std::uint32_t* colors);
    TriangleFn drawFlat = nullptr;
    TriangleFn drawAffine = nullptr;
    TriangleFn drawPerspective = nullptr;
    // Perspective triangles that multiply what is behind them (shadows, translucent faces).
    TriangleFn drawShadow = nullptr;
    void (*drawLines)(GRenderVertex* vertices, int count) = nullptr;
    void (*beginFrame)() = nullptr;
    void (*endFrame)() = nullptr;
};
GSoftwareRaster& SoftwareRaster();

// How a model's texture handle becomes a device texture; filled in by the texture code (no
// resolver: groups draw untextured).
using GTextureResolver = GRenderTexture (*)(GTextureHandle texture);
GTextureResolver& TextureResolver();

// The device record while a 3D device draws, else null (the software path draws).
GRenderDevice* ActiveDevice();

// Opens a render level; the first fills the context from the camera, the viewport (screen
// rectangle) and the settings and begins the frame.
void StartRender(const GCamera& camera, const GRect& viewport, const GFrameSettings& settings);
// The same with the engine's camera and viewport.
void StartRender(Ventrix& engine, const GFrameSettings& settings);
// The frame's settings as the engine holds them: shade modes, LOD factor, 2x lighting and its
// maximum from the render settings; light, shadow light, shadow type and texture from the
// engine.
GFrameSettings GetFrameSettings(const Ventrix& engine);
// Closes a level; the last ends the frame. Nothing when none is open.
void EndRender();

// Camera space to screen in place (rhw = 1/z, depth A + B rhw).
void ProjectVertex(GRenderVertex& v);

// The model-context extents: reset before a model, read back after it (device clip status
// with a 3D device, the recorded extents otherwise). Read gives an empty rectangle when
// nothing was drawn.
void ResetExtents();
GRect ReadExtents();

} // namespace render
