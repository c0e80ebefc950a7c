/*
 * Creates 3D devices and implements one that records instead of rasterising. MakeDevice3D asks the
 * installed factory first and falls back to RecordingDevice3D. That device checks its arguments,
 * keeps the latest states and logs state changes and draws; clears are the exception, as they do
 * write pixels and depth through Surface::Blt. Draw calls are accepted only between BeginScene and
 * EndScene, while states, textures and clears may come at any time.
 */
#include "platform/display/device3d.h"

#include "platform/display/surface.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

// A function-local static is built on first use, so a factory can be installed even during the
// start-up of other static objects. Replacing it later takes no lock.
Device3DFactory& Factory() {
    static Device3DFactory factory;
    return factory;
}

// Clips the rectangle to the surface before filling: on a 640 x 480 surface, (-10, 0, 700, 480)
// becomes (0, 0, 640, 480). One that falls wholly outside counts as success, so Clear goes on with
// the rest.
HRESULT ClearRect(Surface& surface, const Rect& rect, std::uint16_t value) {
    Rect r = rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, surface.Width());
    r.bottom = std::min(r.bottom, surface.Height());
    if (r.IsEmpty())
        return DD_OK;
    BltFx fx;
    // The value goes into both fields because the flag chosen below decides which kind of fill
    // takes place.
    fx.fillColor = value;
    fx.fillDepth = value;
    return surface.Blt(&r, nullptr, nullptr,
                       (surface.GetCaps() & DDSCAPS_ZBUFFER) ? DDBLT_DEPTHFILL : DDBLT_COLORFILL,
                       &fx);
}

} // namespace

// Affects only later MakeDevice3D calls; an empty factory brings the recording device back.
void SetDevice3DFactory(Device3DFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<Device3D> MakeDevice3D(const Device3DTarget& target) {
    if (Factory())
        return Factory()(target);
    return std::make_unique<RecordingDevice3D>(target);
}

RecordingDevice3D::RecordingDevice3D(const Device3DTarget& target) : mTarget(target) {}

// Reports the same capabilities for hardware and emulation. Either pointer may be null, and
// without a driver the defaults are returned.
HRESULT RecordingDevice3D::GetCaps(Device3DCaps* hardware, Device3DCaps* emulation) {
    const Device3DCaps caps = mTarget.driver ? mTarget.driver->device3D : Device3DCaps{};
    if (hardware)
        *hardware = caps;
    if (emulation)
        *emulation = caps;
    return DD_OK;
}

HRESULT RecordingDevice3D::EnumTextureFormats(std::vector<PixelFormat>& out) {
    out = mTarget.driver ? mTarget.driver->textureFormats : std::vector<PixelFormat>{};
    return DD_OK;
}

// Base-class answer for devices that do not override the clip status calls.
HRESULT Device3D::SetClipStatus(const ClipStatus3D&) {
    return DDERR_UNSUPPORTED;
}

HRESULT Device3D::GetClipStatus(ClipStatus3D*) {
    return DDERR_UNSUPPORTED;
}

HRESULT RecordingDevice3D::BeginScene() {
    if (mInScene)
        return D3DERR_SCENE_IN_SCENE;
    mInScene = true;
    return DD_OK;
}

HRESULT RecordingDevice3D::EndScene() {
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    mInScene = false;
    // Counts completed scenes only; an unmatched EndScene has already returned.
    ++mScenesEnded;
    return DD_OK;
}

HRESULT RecordingDevice3D::SetRenderState(std::uint32_t state, std::uint32_t value) {
    // A non-zero fault is returned before anything is logged or stored, so the previous value
    // stays in force.
    if (mRenderStateFault)
        return mRenderStateFault;
    mCalls.emplace_back(state, value);
    mRenderStates[state] = value;
    return DD_OK;
}

HRESULT RecordingDevice3D::GetRenderState(std::uint32_t state, std::uint32_t& value) {
    const auto it = mRenderStates.find(state);
    // A state that was not set reads as 0 with DD_OK, so the caller cannot tell it from one set to
    // 0.
    value = it == mRenderStates.end() ? 0 : it->second;
    return DD_OK;
}

HRESULT RecordingDevice3D::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                                std::uint32_t value) {
    if (stage > 1 || type < 1 || type > kTextureStageStateCount)
        return DDERR_INVALIDPARAMS;
    // Stage states share the log with render states, which are entered under their bare number.
    // The offset tells them apart by stage: type 1 is 1001 on stage 0 and 2001 on stage 1.
    mCalls.emplace_back(1000 * (stage + 1) + type, value);
    mStages[stage][type] = value;
    return DD_OK;
}

HRESULT RecordingDevice3D::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                                std::uint32_t& value) {
    if (stage > 1 || type < 1 || type > kTextureStageStateCount)
        return DDERR_INVALIDPARAMS;
    value = mStages[stage][type];
    return DD_OK;
}

// Unlike the two state setters, this adds nothing to mCalls.
HRESULT RecordingDevice3D::SetTexture(std::uint32_t stage, const std::shared_ptr<Surface>& t) {
    if (stage > 1)
        return DDERR_INVALIDPARAMS;
    mTextures[stage] = t;
    return DD_OK;
}

HRESULT RecordingDevice3D::ValidateDevice(std::uint32_t* passes) {
    // Cleared first, so each failure below leaves 0 passes behind.
    if (passes)
        *passes = 0;
    const DisplayDriverDesc* driver = mTarget.driver;
    const int stages = driver ? std::max(driver->device3D.maxTextureBlendStages, 1) : 1;
    for (int stage = 0; stage < 2; ++stage) {
        const std::uint32_t op = mStages[stage][D3DTSS_COLOROP];
        // The first stage that is disabled or still 0 ends the cascade, and later stages are not
        // checked.
        if (op == D3DTOP_DISABLE || op == 0)
            break;
        // With one blend stage in the driver, an active operation on stage 1 is refused here.
        if (stage >= stages)
            return D3DERR_TOOMANYOPERATIONS;
        if (driver && std::find(driver->refusedColorOps.begin(), driver->refusedColorOps.end(),
                                op) != driver->refusedColorOps.end())
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
    }
    if (passes)
        *passes = 1;
    return DD_OK;
}

HRESULT RecordingDevice3D::SetViewport(const Viewport3D& viewport) {
    if (viewport.width <= 0 || viewport.height <= 0)
        return DDERR_INVALIDPARAMS;
    mViewport = viewport;
    return DD_OK;
}

HRESULT RecordingDevice3D::Clear(const Rect* rects, int count, std::uint32_t flags,
                                 std::uint32_t color, float z) {
    if (!rects || count <= 0)
        return DDERR_INVALIDPARAMS;
    // Maps 0..1 to 0..65535, with NaN and infinities read as the far value 1: 0.5 gives 32767.5
    // and rounds to 32768, while -0.5 is clamped to 0.
    const auto depth = static_cast<std::uint16_t>(
        std::lround(std::clamp(std::isfinite(z) ? z : 1.0f, 0.0f, 1.0f) * 65535.0f));
    for (int i = 0; i < count; ++i) {
        if ((flags & D3DCLEAR_TARGET) && mTarget.renderTarget) {
            // Swaps red and blue and drops alpha, as PixelFromColorRef is given red in the low
            // byte: 0x00FF8040 becomes 0x004080FF.
            const std::uint32_t colorRef =
                ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
            const HRESULT r = ClearRect(
                *mTarget.renderTarget, rects[i],
                static_cast<std::uint16_t>(mTarget.renderTarget->PixelFromColorRef(colorRef)));
            // Stops at the first failure; rectangles filled before it stay cleared.
            if (Failed(r))
                return r;
        }
        if ((flags & D3DCLEAR_ZBUFFER) && mTarget.depthBuffer) {
            const HRESULT r = ClearRect(*mTarget.depthBuffer, rects[i], depth);
            if (Failed(r))
                return r;
        }
    }
    return DD_OK;
}

// Arguments are checked before the scene, so a bad call outside a scene reports the argument. Null
// vertices are accepted when count is 0, and that empty draw is recorded too.
HRESULT RecordingDevice3D::DrawPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                         const void* vertices, std::uint32_t count, std::uint32_t) {
    if (vertexFormat != kEngineVertexFormat)
        return D3DERR_INVALIDVERTEXFORMAT;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (!vertices && count)
        return DDERR_INVALIDPARAMS;
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    // Only the type and counts are kept, not the vertices; the last 0 is the index count.
    mDraws.push_back({type, count, 0});
    return DD_OK;
}

HRESULT RecordingDevice3D::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                                const void* vertices, std::uint32_t vertexCount,
                                                const std::uint16_t* indices,
                                                std::uint32_t indexCount, std::uint32_t) {
    if (vertexFormat != kEngineVertexFormat)
        return D3DERR_INVALIDVERTEXFORMAT;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if ((!vertices && vertexCount) || (!indices && indexCount))
        return DDERR_INVALIDPARAMS;
    // Checks each index before anything is recorded, so a refused call leaves mDraws unchanged.
    // With 4 vertices, index 3 passes and 4 fails.
    for (std::uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return DDERR_INVALIDPARAMS;
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    mDraws.push_back({type, vertexCount, indexCount});
    return DD_OK;
}

} // namespace plat
