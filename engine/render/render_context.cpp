/*
 * Holds the one shared render context and opens and closes frames on it, through the 3D device
 * when one is active and otherwise through the software rasterizer's hooks. The outermost
 * StartRender derives the projection, shadow light and depth scale from the camera and settings;
 * ProjectVertex and the extents functions then work from that context until the matching
 * EndRender.
 */
#include "engine/render/render_context.h"

#include "engine/core/ventrix.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"

#include <algorithm>
#include <cmath>

namespace render {

GRenderContext& RenderContext() {
    static GRenderContext context;
    return context;
}

GSoftwareRaster& SoftwareRaster() {
    static GSoftwareRaster raster;
    return raster;
}

GTextureResolver& TextureResolver() {
    static GTextureResolver resolver = nullptr;
    return resolver;
}

GRenderDevice* ActiveDevice() {
    GRenderDevice* device = GetRenderDevice();
    return RenderHooks().device3D && device != nullptr && device->GetDevice() != nullptr ? device
                                                                                         : nullptr;
}

namespace {

void SetUpContext(GRenderContext& c, const GCamera& camera, const GRect& viewport,
                  const GFrameSettings& settings) {
    // The reset below would wipe the level StartRender has just raised, and EndRender would then
    // never end the frame.
    const int level = c.renderLevel;
    c = GRenderContext{};
    c.renderLevel = level;
    for (int i = 0; i < 6; ++i)
        c.clipPlanes[i] = camera.GetClipPlane(i);
    c.nearDist = -c.clipPlanes[0].d;
    c.farDist = c.clipPlanes[1].d;
    c.viewport = viewport;
    c.halfWidth = (viewport.right - viewport.left) / 2;
    c.halfHeight = (viewport.bottom - viewport.top) / 2;
    c.halfWidthF = static_cast<float>(c.halfWidth);
    c.halfHeightF = static_cast<float>(c.halfHeight);
    c.centreX = static_cast<float>(viewport.left) + c.halfWidthF;
    c.centreY = static_cast<float>(viewport.top) + c.halfHeightF;
    c.view = camera.GetTransform();
    c.fovScale = camera.GetFovScale();
    c.aspectScale = camera.GetAspectScale();
    c.cameraHorizAngle = camera.GetHorizAngle();
    c.settings = settings;
    // The light shines from its position towards the origin: (10, 10, 10) gives about (-0.577,
    // -0.577, -0.577). A light at the origin shines straight down.
    GVector3 l = -settings.shadowLightPos;
    const float len = l.Length();
    l = len > 1e-6f ? l * (1.0f / len) : GVector3(0.0f, -1.0f, 0.0f);
    // A level light would never meet the floor, so y is kept away from zero.
    if (std::fabs(l.y) < 1e-6f)
        l.y = 1e-6f;
    c.shadowLight = l;
    const float range = c.farDist - c.nearDist;
    // Depth is A + B / z, which is 0 at the near plane and 0.99999 at the far one. With near 1 and
    // far 1000, A is about 1.00099 and B is -A.
    c.depthA = range > 1e-6f ? 0.99999f * c.farDist / range : 0.99999f;
    c.depthB = -c.depthA * c.nearDist;
    // Without a device, depth is scaled to the 16-bit range, about 65534.3 at the far plane. This
    // must come before the projection record copies both values.
    if (ActiveDevice() == nullptr) {
        c.depthA *= 65535.0f;
        c.depthB *= 65535.0f;
    }
    ViewRecord& p = c.projection;
    p.left = viewport.left;
    p.top = viewport.top;
    p.halfWidth = c.halfWidth;
    p.halfHeight = c.halfHeight;
    p.nearDist = c.nearDist;
    p.farDist = c.farDist;
    p.xScale = c.halfWidthF;
    p.yScale = c.halfHeightF;
    p.xOffset = c.centreX;
    p.yOffset = c.centreY;
    p.depthScale = c.depthA;
    p.depthOffset = c.depthB;
}

} // namespace

void StartRender(const GCamera& camera, const GRect& viewport, const GFrameSettings& settings) {
    GRenderContext& c = RenderContext();
    // A nested call only raises the level; its camera, viewport and settings are ignored.
    if (c.renderLevel++ > 0)
        return;
    SetUpContext(c, camera, viewport, settings);
    // The frame's counts start afresh with its first render level.
    c.trianglesSubmitted = 0;
    c.trianglesDrawn = 0;
    if (GRenderDevice* device = ActiveDevice()) {
        CheckDirectXResult(device->GetDevice()->BeginScene(), nullptr, 0, false);
    } else if (SoftwareRaster().beginFrame != nullptr) {
        SoftwareRaster().beginFrame();
    }
}

void StartRender(Ventrix& engine, const GFrameSettings& settings) {
    StartRender(GetCamera(engine), engine.GetViewportRect(), settings);
}

void EndRender() {
    GRenderContext& c = RenderContext();
    // A surplus call must not push the level below zero, or the next StartRender would leave it at
    // zero and later ones would miss starting a frame.
    if (c.renderLevel <= 0)
        return;
    if (--c.renderLevel > 0)
        return;
    if (GRenderDevice* device = ActiveDevice()) {
        CheckDirectXResult(device->GetDevice()->EndScene(), nullptr, 0, false);
    } else if (SoftwareRaster().endFrame != nullptr) {
        SoftwareRaster().endFrame();
    }
}

// Expects camera space with a nonzero z, and is not to be applied twice, since z is replaced by
// depth.
void ProjectVertex(GRenderVertex& v) {
    GVector4 p{v.x, v.y, v.z, 0.0f};
    ProjectPoints(RenderContext().projection, &p, 1);
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.rhw = p.w;
}

void ResetExtents() {
    GRenderContext& c = RenderContext();
    if (GRenderDevice* device = ActiveDevice()) {
        // An empty box: the first drawn vertex replaces both ends.
        plat::ClipStatus3D status;
        status.flags = plat::D3DCLIPSTATUS_EXTENTS2;
        status.minx = status.miny = 1000.0f;
        status.maxx = status.maxy = -1000.0f;
        CheckDirectXResult(device->GetDevice()->SetClipStatus(status), nullptr, 0, false);
    }
    // Minimum above maximum marks the box as empty, which ReadExtents tests for when nothing was
    // recorded.
    c.model.extents[0] = c.model.extents[1] = 32767;
    c.model.extents[2] = c.model.extents[3] = -32767;
}

GRect ReadExtents() {
    GRenderContext& c = RenderContext();
    if (GRenderDevice* device = ActiveDevice()) {
        plat::ClipStatus3D status;
        // Written as negated comparisons so that NaN extents also give an empty rectangle.
        if (device->GetDevice()->GetClipStatus(&status) < 0 || !(status.minx <= status.maxx) ||
            !(status.miny <= status.maxy))
            return GRect();
        // Bounds the values so that the rounded results fit an int.
        const auto keep = [](float& v) { v = std::clamp(v, -1e6f, 1e6f); };
        keep(status.minx);
        keep(status.maxx);
        keep(status.miny);
        keep(status.maxy);
        // The added 1 makes right and bottom exclusive: 10.2 to 19.7 becomes 10 to 21.
        return GRect(static_cast<int>(std::lround(status.minx)),
                     static_cast<int>(std::lround(status.miny)),
                     static_cast<int>(std::lround(status.maxx)) + 1,
                     static_cast<int>(std::lround(status.maxy)) + 1);
    }
    const int* e = c.model.extents;
    if (e[0] > e[2] || e[1] > e[3])
        return GRect();
    return GRect(e[0], e[1], e[2], e[3]);
}

} // namespace render
