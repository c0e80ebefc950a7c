#pragma once

// The software 3D device: Direct3D 6's drawing semantics for pre-transformed vertices into a
// 565 render target with a 16-bit z-buffer. Every number it takes (render states, stage states,
// primitive types, flags) is Direct3D 6's, and every result is an HRESULT of the same family, so
// the display layer's device seam forwards calls unchanged. Main thread only.
#include "platform/device3d/device_caps.h"
#include "platform/device3d/pixel_view.h"
#include "platform/display/d3d_codes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace plat::device3d {

struct RasterSetup;

class SoftDevice3D {
public:
    static constexpr uint32_t kStageCount = 2;

    // A device on a 565 target, with an optional 16-bit depth surface of at least the target's
    // size. Null (and *result set to INVALIDPARAMS) when a view is unusable.
    static std::unique_ptr<SoftDevice3D> Create(const SurfaceView& target, const SurfaceView* depth,
                                                HResult* result = nullptr);

    // Replaces the target and depth views (for instance after the owner moved the memory); the
    // viewport is clipped to the new target.
    HResult SetRenderTarget(const SurfaceView& target, const SurfaceView* depth);

    DeviceCaps GetCaps() const { return GetSoftDeviceCaps(); }

    HResult BeginScene();
    HResult EndScene();
    bool IsInScene() const { return mInScene; }

    // Any state below 256 is stored and reads back; the ones the device draws with are listed
    // in platform/display/d3d_codes.h, the rest are accepted and ignored.
    HResult SetRenderState(uint32_t state, uint32_t value);
    HResult GetRenderState(uint32_t state, uint32_t* value) const;
    HResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    HResult GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const;
    // Copies the view (not the pixels: they must stay put while the texture is set). Null
    // unsets the stage's texture.
    HResult SetTexture(uint32_t stage, const TextureView* texture);
    const TextureView* GetTexture(uint32_t stage) const;

    // OK with one pass when the stages' operations, arguments, filters, addressing and
    // textures are ones the device draws; otherwise the Direct3D code naming the first problem.
    HResult ValidateDevice(uint32_t* passes) const;

    // The viewport's rectangle scissors every draw and bounds every clear.
    HResult SetViewport(const Viewport& viewport);
    Viewport GetViewport() const { return mViewport; }

    // Clears rectangles (all of the viewport when count is 0) of the target to an 0xAARRGGBB
    // colour and/or of the z-buffer to z in 0..1 (1.0 gives 0xFFFF).
    HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z);

    // The rows of the target the draws and clears since the last call reached (top at or past
    // bottom: none).
    WrittenRows TakeWrittenRows();

    // Extents grow with every vertex drawn unless a draw passes DONOTUPDATEEXTENTS.
    HResult SetClipStatus(const ClipStatus& status);
    HResult GetClipStatus(ClipStatus* status) const;

    HResult DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count,
                          uint32_t flags);
    // Indices at or past vertexCount drop the primitives that use them.
    HResult DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t flags);

    ~SoftDevice3D();

private:
    SoftDevice3D() = default;
    void ResetStates();
    void BuildSetup(RasterSetup& setup) const;
    HResult CheckDraw(uint32_t type, uint32_t fvf, const void* vertices) const;
    void UpdateExtents(const TLVertex& v);

    SurfaceView mTarget;
    SurfaceView mDepth;
    bool mHasDepth = false;
    Viewport mViewport;
    bool mInScene = false;
    std::array<uint32_t, 256> mRenderStates{};
    std::array<std::array<uint32_t, 24>, kStageCount> mStageStates{};
    std::array<TextureView, kStageCount> mTextures{};
    std::array<bool, kStageCount> mHasTexture{};
    ClipStatus mClipStatus;
    // Widened through each draw's setup.
    mutable WrittenRows mWritten;
};

} // namespace plat::device3d
