#pragma once

// The software 3D device behind the display layer's 3D device seam: a thin forwarding layer
// (the numbers of states, operations and results are the same on both sides) that turns the
// display's surfaces into memory views. InstallSoftDevice3D makes every 3D device the display
// layer creates a software device instead of a recorder.
#include "platform/device3d/soft_device3d.h"
#include "platform/display/device3d.h"

#include <memory>

namespace plat {

class SoftDevice3DSeam : public Device3D {
public:
    // Null when the render target is not 565 or the z-buffer is smaller than the target.
    static std::unique_ptr<SoftDevice3DSeam> Make(const Device3DTarget& target);

    HRESULT GetCaps(Device3DCaps* hardware, Device3DCaps* emulation) override;
    HRESULT EnumTextureFormats(std::vector<PixelFormat>& out) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) override;
    HRESULT GetRenderState(std::uint32_t state, std::uint32_t& value) override;
    HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t value) override;
    HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t& value) override;
    HRESULT SetTexture(std::uint32_t stage, const std::shared_ptr<Surface>& texture) override;
    HRESULT ValidateDevice(std::uint32_t* passes) override;
    HRESULT SetViewport(const Viewport3D& viewport) override;
    HRESULT Clear(const Rect* rects, int count, std::uint32_t flags, std::uint32_t color,
                  float z) override;
    HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t vertexFormat, const void* vertices,
                          std::uint32_t count, std::uint32_t flags) override;
    HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                 const void* vertices, std::uint32_t vertexCount,
                                 const std::uint16_t* indices, std::uint32_t indexCount,
                                 std::uint32_t flags) override;

    HRESULT SetClipStatus(const ClipStatus3D& status) override;
    HRESULT GetClipStatus(ClipStatus3D* status) override;
    // The same in the software device's own record.
    HRESULT SetClipStatus(const device3d::ClipStatus& status);
    HRESULT GetClipStatus(device3d::ClipStatus* status);

    device3d::SoftDevice3D& Device() { return *mDevice; }

private:
    explicit SoftDevice3DSeam(const Device3DTarget& target) : mTarget(target) {}
    // Takes fresh views of the target, the z-buffer and the bound textures: a restored
    // surface may have new memory.
    HRESULT RefreshViews();
    // Tells the target the rows the device's draws and clears wrote since the last time.
    void NoteTargetRows();

    Device3DTarget mTarget;
    std::unique_ptr<device3d::SoftDevice3D> mDevice;
    std::shared_ptr<Surface> mTextures[device3d::SoftDevice3D::kStageCount];
};

// Installs SoftDevice3DSeam::Make as the display layer's maker of 3D devices.
void InstallSoftDevice3D();

// A 565 render target of that size in memory with a 16-bit z-buffer attached (benchmarks,
// fuzzers and tests that draw without a display).
Device3DTarget MakeMemoryTarget(int width, int height);

} // namespace plat
