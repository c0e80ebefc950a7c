#pragma once
// The device record: what the 3D device can do (measured, then corrected by the hardware
// description files), six validated texture-stage set-ups ("shaders"), the device itself, a
// render-state cache and the current, pending and default texture-stage states.
#include "platform/display/d3d_codes.h"
#include "platform/display/device3d.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class DisplayDevice;
class Surface;
} // namespace plat

constexpr int kShaderCount = 6;
constexpr int kStageStates = plat::kTextureStageStateCount + 1; // index 1..23

enum GShader : int {
    kShaderDiffuse = 0,
    kShaderTex,
    kShaderTexModDiffuse,
    kShaderTexMod2xDiffuse,
    kShaderTexModTex,
    kShaderTexMod2xTex,
};

struct GShaderBlock {
    bool valid = false;
    int states[2][kStageStates] = {};
};

class GRenderDevice {
public:
    // The fresh record: all zero except default gamma 1.0 and "can blend at all".
    GRenderDevice();
    ~GRenderDevice();
    GRenderDevice(const GRenderDevice&) = delete;
    GRenderDevice& operator=(const GRenderDevice&) = delete;

    // Makes the device of that kind over the drawing surface, reads and logs its caps, copies
    // the engine's values and sets the initial render states.
    void Create(const plat::DisplayGuid& deviceGuid, plat::DisplayDevice& display,
                const std::shared_ptr<plat::Surface>& drawingSurface);
    // Uses an existing device (tests, and devices made elsewhere).
    void Attach(std::unique_ptr<plat::Device3D> device);
    void ApplyHardwareConfig(const struct GDeviceIdentity& identity);
    // Validates the six shaders with two 16 x 16 textures of the colour texture format.
    void ValidateShaders(plat::DisplayDevice& display, const plat::PixelFormat& textureFormat);

    // Sends the state unless the cache holds that value; only a success is cached.
    std::int32_t SetRenderState(std::uint32_t state, std::uint32_t value);
    std::int32_t SetStageState(int stage, int state, int value);
    void ResetStageStates();
    void FlushStageStates();
    void SetStageDefault(int stage, int state, int value);
    void SetStageFiltering(int stage, bool on);
    void LogStageStates(bool all);

    static const char* GetShaderName(int shader);
    static const char* GetStageStateName(int state);

    plat::Device3D* GetDevice() const { return mDevice.get(); }

    // ---- capabilities (hardware description keys in comments) ----
    bool mSquareTexturesOnly = false; // SquareTexturesOnly
    bool mSrcBlendDest = false;       // SrcBlendDest
    bool mDestBlendSrc = false;       // DestBlendSrc
    bool mCanBlendColor = false;      // CanBlendColor
    bool mCanBlendAlpha = false;      // CanBlendAlpha
    bool mMustBlendAlpha = false;     // MustBlendAlpha
    std::uint32_t mBlendStages = 0;   // BlendStages
    bool mSeparateStageMemory = false;
    bool mCanMipmap = false;
    std::uint32_t mCoordCount = 0;
    int mMaxSizeX = 0, mMaxSizeY = 0;
    int mMinSizeX = 0, mMinSizeY = 0;
    float mMipLodBias = 0.0f;
    float mExtentsAdjust = 0.0f;
    bool mTrilinearFilter = false;
    int mMaxAnisotropy = 0;
    bool mAllowZAccess = false;
    bool mAllowTripleBuffering = false;
    float mDefaultGamma = 1.0f;
    // The display carries a gamma to what the device draws (a ramp it may set).
    bool mGammaSupport = false;
    bool mDefaultSoftware = false;
    bool mCanBlendAtAll = true;
    bool mForceColorKey = false;
    GShaderBlock mShaders[kShaderCount];
    bool mCanStretchBlit = false;
    bool mAllowSysToVidBlit = false;
    int mFrameBufferMBs = 0;
    int mSWFrameBufferMBs = 0;
    bool mDefaultIncRendering = false;
    bool mAllowModelShadows = false;

    // ---- states ----
    std::vector<int> mRenderStateCache;
    int mCurrent[2][kStageStates];
    int mPending[2][kStageStates];
    int mDefault[2][kStageStates];

private:
    void InitStageStates();
    void ReadCaps();

    std::unique_ptr<plat::Device3D> mDevice;
};

// The one device record while a 3D device is in use, else null.
GRenderDevice* GetRenderDevice();
void SetRenderDevice(std::unique_ptr<GRenderDevice> device);
