/*
 * Passes the calls of the display layer's 3D device on to a software device that draws straight
 * into surface memory. The software device knows only raw views of memory, so the surfaces
 * themselves are held here and turned into views again before a scene begins, before a clear and
 * before each draw inside a scene. After a clear or a draw, the rows the device wrote are
 * collected from it and reported to the render target. State calls are forwarded with their
 * numbers and results unchanged.
 */
#include "platform/device3d/seam/soft_device3d_seam.h"

#include "platform/display/surface.h"

namespace plat {

namespace {

namespace dev = device3d;

// Translates a display format to the software device's; false means it has no counterpart. For a
// z-buffer format, out is set before the depth is checked, so it counts only when the result is
// true.
bool ToFormat(const PixelFormat& format, dev::PixelFormat& out) {
    if (format.flags & DDPF_ZBUFFER) {
        out = dev::PixelFormat::Depth16;
        return format.bitCount == 16;
    }
    if (format == PixelFormat::Rgb565())
        out = dev::PixelFormat::Rgb565;
    else if (format == PixelFormat::Argb1555())
        out = dev::PixelFormat::Argb1555;
    else if (format == PixelFormat::Argb4444())
        out = dev::PixelFormat::Argb4444;
    else
        return false;
    return true;
}

// A render target's rows are told after each draw (NoteTargetRows); any other view's memory
// may be written anywhere.
bool ToView(Surface& surface, dev::SurfaceView& view, bool notesRows = false) {
    const SurfaceMemory memory = notesRows ? surface.MemoryNotingRows() : surface.Memory();
    view = dev::SurfaceView{memory.bits, memory.pitch, memory.width, memory.height};
    return ToFormat(memory.format, view.format) && view.IsUsable();
}

// The texture's top level and its mip chain, with the top level's source colour key.
bool ToTexture(const std::shared_ptr<Surface>& top, dev::TextureView& texture) {
    // top must not be null: both callers check it first, and it is read again after the loop.
    texture = dev::TextureView{};
    std::shared_ptr<Surface> level = top;
    // A chain longer than kMaxLevels is cut there, which also ends the walk if the attachments
    // form a ring.
    while (level && texture.levelCount < dev::TextureView::kMaxLevels) {
        // One level that cannot be viewed rejects the whole texture rather than shortening the
        // chain.
        if (!ToView(*level, texture.levels[texture.levelCount]))
            return false;
        ++texture.levelCount;
        std::shared_ptr<Surface> next;
        if (Failed(level->GetAttachedSurface(DDSCAPS_MIPMAP, next)))
            break;
        level = next;
    }
    const SurfaceMemory memory = top->Memory();
    texture.hasColorKey = memory.hasColorKey;
    // The accepted texel formats are 16 bits wide, so the low 16 bits of the key are enough.
    texture.colorKey = static_cast<std::uint16_t>(memory.colorKey);
    return texture.IsUsable();
}

Device3DCaps ToCaps(const dev::DeviceCaps& caps) {
    Device3DCaps out;
    out.flags = caps.flags;
    out.devCaps = caps.devCaps;
    out.rasterCaps = caps.triCaps.rasterCaps;
    out.srcBlendCaps = caps.triCaps.srcBlendCaps;
    out.destBlendCaps = caps.triCaps.destBlendCaps;
    out.textureCaps = caps.triCaps.textureCaps;
    out.textureFilterCaps = caps.triCaps.textureFilterCaps;
    out.fvfCaps = caps.fvfCaps;
    out.maxVertexCount = caps.maxVertexCount;
    out.minTextureWidth = static_cast<int>(caps.minTextureWidth);
    out.minTextureHeight = static_cast<int>(caps.minTextureHeight);
    out.maxTextureWidth = static_cast<int>(caps.maxTextureWidth);
    out.maxTextureHeight = static_cast<int>(caps.maxTextureHeight);
    out.maxTextureRepeat = static_cast<int>(caps.maxTextureRepeat);
    out.maxTextureAspectRatio = static_cast<int>(caps.maxTextureAspectRatio);
    out.maxAnisotropy = static_cast<int>(caps.maxAnisotropy);
    out.extentsAdjust = caps.extentsAdjust;
    out.maxTextureBlendStages = caps.maxTextureBlendStages;
    out.maxSimultaneousTextures = caps.maxSimultaneousTextures;
    return out;
}

} // namespace

// A z-buffer that cannot be viewed is left out and the device made without depth, while one that
// can be viewed but is smaller than the target makes Create fail and the result null.
std::unique_ptr<SoftDevice3DSeam> SoftDevice3DSeam::Make(const Device3DTarget& target) {
    if (!target.renderTarget)
        return nullptr;
    dev::SurfaceView color, depth;
    if (!ToView(*target.renderTarget, color, true))
        return nullptr;
    const bool hasDepth = target.depthBuffer && ToView(*target.depthBuffer, depth);
    std::unique_ptr<SoftDevice3DSeam> seam(new SoftDevice3DSeam(target));
    seam->mDevice = dev::SoftDevice3D::Create(color, hasDepth ? &depth : nullptr);
    if (!seam->mDevice)
        return nullptr;
    return seam;
}

// Fetches the memory of every surface in use again and hands it to the device. If the target has
// no usable view, the device keeps its earlier views.
HRESULT SoftDevice3DSeam::RefreshViews() {
    dev::SurfaceView color, depth;
    if (!ToView(*mTarget.renderTarget, color, true))
        return DDERR_INVALIDPIXELFORMAT;
    const bool hasDepth = mTarget.depthBuffer && ToView(*mTarget.depthBuffer, depth);
    // SetRenderTarget resets the viewport to the whole target, so the current one is saved first
    // and put back after; otherwise each draw would lose the caller's viewport.
    const dev::Viewport viewport = mDevice->GetViewport();
    HRESULT hr = mDevice->SetRenderTarget(color, hasDepth ? &depth : nullptr);
    if (Failed(hr))
        return hr;
    mDevice->SetViewport(viewport);
    for (std::uint32_t stage = 0; stage < dev::SoftDevice3D::kStageCount; ++stage) {
        dev::TextureView texture;
        // A texture that has no usable view now is unbound in the device only. mTextures still
        // holds it, so a later refresh can bind it again.
        if (mTextures[stage] && ToTexture(mTextures[stage], texture))
            mDevice->SetTexture(stage, &texture);
        else
            mDevice->SetTexture(stage, nullptr);
    }
    return DD_OK;
}

HRESULT SoftDevice3DSeam::GetCaps(Device3DCaps* hardware, Device3DCaps* emulation) {
    const Device3DCaps caps = ToCaps(mDevice->GetCaps());
    if (hardware != nullptr)
        *hardware = caps;
    if (emulation != nullptr)
        *emulation = caps;
    return DD_OK;
}

HRESULT SoftDevice3DSeam::EnumTextureFormats(std::vector<PixelFormat>& out) {
    // These are the colour formats ToFormat accepts; a format added to one belongs in the other
    // too.
    out = {PixelFormat::Rgb565(), PixelFormat::Argb1555(), PixelFormat::Argb4444()};
    return DD_OK;
}

HRESULT SoftDevice3DSeam::BeginScene() {
    const HRESULT hr = RefreshViews();
    return Failed(hr) ? hr : mDevice->BeginScene();
}

HRESULT SoftDevice3DSeam::EndScene() {
    return mDevice->EndScene();
}

HRESULT SoftDevice3DSeam::SetRenderState(std::uint32_t state, std::uint32_t value) {
    return mDevice->SetRenderState(state, value);
}

HRESULT SoftDevice3DSeam::GetRenderState(std::uint32_t state, std::uint32_t& value) {
    return mDevice->GetRenderState(state, &value);
}

HRESULT SoftDevice3DSeam::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                               std::uint32_t value) {
    return mDevice->SetTextureStageState(stage, type, value);
}

HRESULT SoftDevice3DSeam::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                               std::uint32_t& value) {
    return mDevice->GetTextureStageState(stage, type, &value);
}

HRESULT SoftDevice3DSeam::SetTexture(std::uint32_t stage, const std::shared_ptr<Surface>& texture) {
    // The stage indexes mTextures below, so it is checked here before the device gets to check it.
    if (stage >= dev::SoftDevice3D::kStageCount)
        return DDERR_INVALIDPARAMS;
    if (!texture) {
        mTextures[stage].reset();
        return mDevice->SetTexture(stage, nullptr);
    }
    dev::TextureView view;
    if (!ToTexture(texture, view))
        return D3DERR_WRONGTEXTUREFORMAT;
    const HRESULT hr = mDevice->SetTexture(stage, &view);
    // Remembered only once the device has taken it, so that RefreshViews binds the same textures
    // as the device holds.
    if (Succeeded(hr))
        mTextures[stage] = texture;
    return hr;
}

HRESULT SoftDevice3DSeam::ValidateDevice(std::uint32_t* passes) {
    return mDevice->ValidateDevice(passes);
}

HRESULT SoftDevice3DSeam::SetViewport(const Viewport3D& viewport) {
    if (viewport.width <= 0 || viewport.height <= 0)
        return DDERR_INVALIDPARAMS;
    return mDevice->SetViewport(
        dev::Viewport{viewport.x, viewport.y, viewport.width, viewport.height});
}

// At least one rectangle is required. The device would take a count of zero as the whole viewport,
// and that case is not let through.
HRESULT SoftDevice3DSeam::Clear(const Rect* rects, int count, std::uint32_t flags,
                                std::uint32_t color, float z) {
    if (rects == nullptr || count <= 0)
        return DDERR_INVALIDPARAMS;
    // A clear is allowed outside a scene, so the views are refreshed unconditionally, unlike in
    // the draw calls.
    const HRESULT hr = RefreshViews();
    if (Failed(hr))
        return hr;
    std::vector<dev::Rect> converted;
    converted.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        converted.push_back(
            dev::Rect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    const HRESULT cleared =
        mDevice->Clear(static_cast<std::uint32_t>(count), converted.data(), flags, color, z);
    NoteTargetRows();
    return cleared;
}

// Taking the rows also resets the device's count, so a range is reported once. The range is a
// single span: clearing rows 10 to 19 and 100 to 109 in one call reports the rows between them as
// well.
void SoftDevice3DSeam::NoteTargetRows() {
    const dev::WrittenRows rows = mDevice->TakeWrittenRows();
    // Nothing is reported when no colour row was touched, as after a z-buffer clear or a refused
    // draw.
    if (rows.top < rows.bottom)
        mTarget.renderTarget->NoteRowsWritten(rows.top, rows.bottom);
}

HRESULT SoftDevice3DSeam::DrawPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                        const void* vertices, std::uint32_t count,
                                        std::uint32_t flags) {
    // Outside a scene the device refuses the draw before it touches any memory, so fresh views are
    // not needed.
    if (mDevice->IsInScene()) {
        const HRESULT hr = RefreshViews();
        if (Failed(hr))
            return hr;
    }
    const HRESULT drawn = mDevice->DrawPrimitive(type, vertexFormat, vertices, count, flags);
    NoteTargetRows();
    return drawn;
}

HRESULT SoftDevice3DSeam::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                               const void* vertices, std::uint32_t vertexCount,
                                               const std::uint16_t* indices,
                                               std::uint32_t indexCount, std::uint32_t flags) {
    if (mDevice->IsInScene()) {
        const HRESULT hr = RefreshViews();
        if (Failed(hr))
            return hr;
    }
    const HRESULT drawn = mDevice->DrawIndexedPrimitive(type, vertexFormat, vertices, vertexCount,
                                                        indices, indexCount, flags);
    NoteTargetRows();
    return drawn;
}

HRESULT SoftDevice3DSeam::SetClipStatus(const dev::ClipStatus& status) {
    return mDevice->SetClipStatus(status);
}

HRESULT SoftDevice3DSeam::GetClipStatus(dev::ClipStatus* status) {
    return mDevice->GetClipStatus(status);
}

HRESULT SoftDevice3DSeam::SetClipStatus(const ClipStatus3D& status) {
    dev::ClipStatus own;
    own.flags = status.flags;
    own.status = status.status;
    own.minx = status.minx;
    own.maxx = status.maxx;
    own.miny = status.miny;
    own.maxy = status.maxy;
    own.minz = status.minz;
    own.maxz = status.maxz;
    return mDevice->SetClipStatus(own);
}

HRESULT SoftDevice3DSeam::GetClipStatus(ClipStatus3D* status) {
    dev::ClipStatus own;
    const HRESULT result = mDevice->GetClipStatus(&own);
    // The device fills a local record, so a null status just skips the copy. The values are listed
    // in the field order of ClipStatus3D.
    if (status != nullptr && result >= 0)
        *status = {own.flags, own.status, own.minx, own.maxx,
                   own.miny,  own.maxy,   own.minz, own.maxz};
    return result;
}

void InstallSoftDevice3D() {
    SetDevice3DFactory([](const Device3DTarget& target) -> std::unique_ptr<Device3D> {
        return SoftDevice3DSeam::Make(target);
    });
}

Device3DTarget MakeMemoryTarget(int width, int height) {
    // Both surfaces take their size from the same arguments, so the z-buffer covers the target, as
    // SetRenderTarget requires.
    const auto make = [&](const PixelFormat& format, std::uint32_t caps) {
        SurfaceDesc desc;
        desc.caps = caps;
        desc.width = width;
        desc.height = height;
        desc.hasPixelFormat = true;
        desc.format = format;
        return std::make_shared<Surface>(desc, nullptr, nullptr);
    };
    Device3DTarget target;
    target.renderTarget = make(PixelFormat::Rgb565(), DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN);
    target.depthBuffer = make(PixelFormat::Depth16(), DDSCAPS_ZBUFFER);
    target.renderTarget->AddAttachedSurface(target.depthBuffer);
    return target;
}

} // namespace plat
