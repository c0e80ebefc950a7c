#pragma once
// The display's engine-wide state: the display driver object and the screen surfaces, the
// driver and mode lists, the choices the set-up made and the pixel formats. One exists for
// the program; the set-up fills it and ReleaseDirectX empties it.
#include "engine/core/rect.h"
#include "engine/display/pixel_format.h"
#include "platform/display/display_device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Fall-back flags.
enum : unsigned { kFallbackRasterizer = 0x1, kFallbackResolution = 0x2 };

// Feature bits of Ventrix::m_DisplayFlags.
enum : unsigned {
    kDisplayZSaveRestore = 0x001,
    kDisplayZSaveByBlit = 0x002,
    kDisplayZSaveByCopy = 0x004,
    kDisplayScreen565 = 0x010,
    kDisplayTexture565 = 0x020,
    kDisplayFilteredBlits = 0x040,
    kDisplayHardwareGamma = 0x080,
    kDisplaySharesGdi = 0x100,
};

// Rasterizer kinds of the display settings.
enum : int {
    kRasterDetect = 0,
    kRasterSoftware = 1,
    kRasterHardware = 2,
    kRasterSecondary = 3,
    kRasterRgb = 4,
    kRasterReference = 5,
    kRasterGuid = 6,
};

// One display driver found by the listing.
struct GDriverInfo {
    plat::DisplayGuid guid;
    std::string description;
    bool has3D = false;
    bool isPrimary = false;
    bool isSecondary = false;
    bool onDesktop = false;
    bool canRenderWindowed = false;
    int monitor = 0;
    plat::MonitorHandle monitorHandle = 0;
};

struct GDriverListEntry {
    plat::DisplayGuid guid;
    std::string name;
};

// The software rasterizer's driver identifier {4464E4AC-3F9B-11D3-9113-006097A18BF0}.
extern const plat::DisplayGuid kSoftwareRendererGuid;

struct GDisplayState {
    // ---- objects ----
    std::unique_ptr<plat::DisplayDevice> mDirectDraw;
    std::shared_ptr<plat::Surface> mPrimary;
    std::shared_ptr<plat::Surface> mScreen;
    std::shared_ptr<plat::Surface> mScreen2;
    std::shared_ptr<plat::Surface> mZBuffer;
    std::shared_ptr<plat::Surface> mSaveColor;
    std::shared_ptr<plat::Surface> mSaveDepth;
    // The primary's gamma ramp, when the display lets the program set it; null otherwise.
    std::shared_ptr<plat::Surface> mGammaControl;
    bool mHasViewport3D = false;

    // ---- choices ----
    std::vector<GDriverInfo> mDrivers; // the listing's temporary list
    std::vector<GDriverListEntry> mDriverList;
    int mDriverIndex = -1;
    std::vector<std::pair<int, int>> mModes;
    std::string mRasterizerName;
    int mRasterizerKind = kRasterSoftware;
    bool mDirect3D = false;
    bool mHardware3D = false;
    unsigned mFallbackFlags = 0;
    int mVideoMemoryClass = 1;
    bool mCanStretchBlit = false;
    bool mAllowSysToVidBlit = false;
    bool mAllowModelShadows = true;
    int mPlacements = 0; // window placements so far
    bool mShuttingDown = false;

    // ---- screen sprites (handles in the engine's sprite table) ----
    std::uint32_t mScreenSprite = 0;
    std::uint32_t mScreen2Sprite = 0;
    std::uint32_t mPrimarySprite = 0;
    std::uint32_t mZBufferSprite = 0;

    // ---- pixel formats ----
    plat::PixelFormat mScreenFormat;
    plat::PixelFormat mColorTextureFormat;
    plat::PixelFormat mDeepAlphaFormat;
    plat::PixelFormat mShallowAlphaFormat;
    GFormatInfo mScreenInfo;
    GFormatInfo m565Info;
    GFormatInfo m1555Info;
    GFormatInfo m4444Info;
    std::vector<std::uint16_t> m4444Table;
    std::vector<int> mRowOffsets;

    // ---- the view size, kept for a camera set later and handed to the one in place ----
    GSize mViewSize{640, 480};
    float mViewValues[3] = {};

    // ---- screen lock for the software rasterizer ----
    int mScreenLockCount = 0;
    void* mScreenBits = nullptr;
    void* mDepthBits = nullptr;
};

GDisplayState& GetDisplayState();
