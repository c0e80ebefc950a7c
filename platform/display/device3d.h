#pragma once
// The 3D device seam: pre-transformed, lit vertices drawn into a 16-bit render target with a
// 16-bit depth buffer, under render states and two texture stages. Calls, state numbers and
// result codes are those of the 3D interface the engine was written against.
//
// Until a rasterizer is installed (SetDevice3DFactory) devices are recorders: they keep every
// state, answer validation from the driver's description and clear targets, but draw nothing.
#include "platform/display/d3d_codes.h"
#include "platform/display/display_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

class Surface;

// The vertex of kEngineVertexFormat.
struct EngineVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse; // 0xAARRGGBB
    float tu0, tv0, tu1, tv1;
};
static_assert(sizeof(EngineVertex) == 36);

// The screen extents a device accumulates over the vertices it draws (unless a draw passes
// D3DDP_DONOTUPDATEEXTENTS); the model drawing resets and reads them to learn what it covered.
struct ClipStatus3D {
    std::uint32_t flags = 0;
    std::uint32_t status = 0;
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};

struct Viewport3D {
    int x = 0, y = 0, width = 0, height = 0;
    float clipX = -1.0f, clipY = 1.0f, clipWidth = 2.0f, clipHeight = 2.0f;
    float minZ = 0.0f, maxZ = 1.0f;
};

class Device3D {
public:
    virtual ~Device3D() = default;

    virtual HRESULT GetCaps(Device3DCaps* hardware, Device3DCaps* emulation) = 0;
    virtual HRESULT EnumTextureFormats(std::vector<PixelFormat>& out) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
    virtual HRESULT GetRenderState(std::uint32_t state, std::uint32_t& value) = 0;
    virtual HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                         std::uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                         std::uint32_t& value) = 0;
    // Null unbinds. The texture's pixels, colour key and mip chain come from Surface::Memory
    // and Surface::GetAttachedSurface.
    virtual HRESULT SetTexture(std::uint32_t stage, const std::shared_ptr<Surface>& texture) = 0;
    virtual HRESULT ValidateDevice(std::uint32_t* passes) = 0;

    virtual HRESULT SetViewport(const Viewport3D& viewport) = 0;
    // Clears rectangles of the viewport: D3DCLEAR_TARGET with color (0xAARRGGBB),
    // D3DCLEAR_ZBUFFER with z (0.0 near .. 1.0 far).
    virtual HRESULT Clear(const Rect* rects, int count, std::uint32_t flags, std::uint32_t color,
                          float z) = 0;

    // Only kEngineVertexFormat is drawn; other formats answer D3DERR_INVALIDVERTEXFORMAT.
    virtual HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                  const void* vertices, std::uint32_t count,
                                  std::uint32_t flags) = 0;
    virtual HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t vertexFormat,
                                         const void* vertices, std::uint32_t vertexCount,
                                         const std::uint16_t* indices, std::uint32_t indexCount,
                                         std::uint32_t flags) = 0;

    // Devices that keep no extents answer DDERR_UNSUPPORTED.
    virtual HRESULT SetClipStatus(const ClipStatus3D& status);
    virtual HRESULT GetClipStatus(ClipStatus3D* status);
};

// What a device is made from: the driver's description, the device kind, the render target
// and its attached z-buffer (may be null).
struct Device3DTarget {
    const DisplayDriverDesc* driver = nullptr;
    DisplayGuid kind;
    std::shared_ptr<Surface> renderTarget;
    std::shared_ptr<Surface> depthBuffer;
};
using Device3DFactory = std::function<std::unique_ptr<Device3D>(const Device3DTarget&)>;

// Installs the maker of 3D devices (null: recorders again).
void SetDevice3DFactory(Device3DFactory factory);
std::unique_ptr<Device3D> MakeDevice3D(const Device3DTarget& target);

// The recorder: keeps states, answers from the driver's description.
class RecordingDevice3D : public Device3D {
public:
    struct Draw {
        std::uint32_t type;
        std::uint32_t vertexCount;
        std::uint32_t indexCount;
    };

    explicit RecordingDevice3D(const Device3DTarget& target);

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

    // ---- what was recorded ----
    // Every SetRenderState and SetTextureStageState call in order: {state, value} with
    // stage-state numbers as 1000 * (stage + 1) + type.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Calls() const { return mCalls; }
    const std::vector<Draw>& Draws() const { return mDraws; }
    const Viewport3D& CurrentViewport() const { return mViewport; }
    int ScenesEnded() const { return mScenesEnded; }
    // Makes the next SetRenderState calls fail with the result (0 stops).
    void FailRenderStates(HRESULT result) { mRenderStateFault = result; }

private:
    Device3DTarget mTarget;
    std::map<std::uint32_t, std::uint32_t> mRenderStates;
    std::uint32_t mStages[2][kTextureStageStateCount + 1] = {};
    std::shared_ptr<Surface> mTextures[2];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mCalls;
    std::vector<Draw> mDraws;
    Viewport3D mViewport;
    bool mInScene = false;
    int mScenesEnded = 0;
    HRESULT mRenderStateFault = 0;
};

} // namespace plat
