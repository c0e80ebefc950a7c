#pragma once
// Plain records of the display layer: pixel formats, surface descriptions, driver and 3D device
// capabilities, the device identity and the description of a machine's display drivers.
#include "platform/display/dd_codes.h"
#include "platform/os/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// A driver or device identifier in its in-memory layout.
struct DisplayGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
    bool operator==(const DisplayGuid&) const = default;
    bool IsNull() const { return *this == DisplayGuid{}; }
};

// Well-known 3D device kinds.
extern const DisplayGuid kHalDeviceGuid;
extern const DisplayGuid kRgbDeviceGuid;
extern const DisplayGuid kRefDeviceGuid;

struct PixelFormat {
    std::uint32_t flags = 0;    // DDPF_*
    std::uint32_t bitCount = 0; // bits per pixel (depth bits for a z-buffer)
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat Rgb565() { return {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0}; }
    static PixelFormat Rgb555() { return {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0}; }
    static PixelFormat Argb1555() {
        return {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    }
    static PixelFormat Argb4444() {
        return {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    }
    static PixelFormat Depth16() { return {DDPF_ZBUFFER, 16, 0, 0, 0, 0}; }
};

// What a surface is asked to be and what it is.
struct SurfaceDesc {
    std::uint32_t caps = 0;  // DDSCAPS_*
    std::uint32_t caps2 = 0; // DDSCAPS2_*
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row; filled in by the layer
    int backBufferCount = 0;
    int mipMapCount = 0; // 0 or 1: no chain
    int textureStage = 0;
    bool hasPixelFormat = false; // false: the display's format
    PixelFormat format;
};

struct ColorKey {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// A driver's capabilities (the fields the engine reads).
struct DriverCaps {
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    std::uint32_t fxCaps = 0;
    std::uint32_t systemToVideoCaps = 0;
    std::uint32_t videoMemoryTotal = 0;
};

struct DeviceIdentifier {
    std::string driver;
    std::string description;
    std::uint32_t versionHigh = 0; // product << 16 | version
    std::uint32_t versionLow = 0;  // sub-version << 16 | build
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subSysId = 0;
    std::uint32_t revision = 0;
};

struct DisplayModeSize {
    int width = 0;
    int height = 0;
    int bitCount = 16;
    bool operator==(const DisplayModeSize&) const = default;
};

// A 3D device's capabilities (the fields the engine reads).
struct Device3DCaps {
    std::uint32_t flags = 0; // non-zero when the description is filled in
    std::uint32_t devCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t srcBlendCaps = 0;
    std::uint32_t destBlendCaps = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t textureFilterCaps = 0;
    std::uint32_t fvfCaps = 0;
    std::uint32_t maxVertexCount = 0;
    int minTextureWidth = 0, minTextureHeight = 0;
    int maxTextureWidth = 0, maxTextureHeight = 0;
    int maxTextureRepeat = 0;
    int maxTextureAspectRatio = 0;
    int maxAnisotropy = 0;
    float extentsAdjust = 0.0f;
    int maxTextureBlendStages = 0;
    int maxSimultaneousTextures = 0;
};

// One display driver of the machine, as the backend describes it.
struct DisplayDriverDesc {
    bool hasGuid = false; // the primary display driver comes without one
    DisplayGuid guid;
    std::string description;
    std::string name;
    // Found when attached devices are listed (it shares the desktop); else only by the
    // second listing of detached and non-display devices.
    bool attached = true;
    bool hasMonitor = false;
    std::string monitorDevice; // e.g. "\\\\.\\DISPLAY2": its digits give the monitor number
    Rect monitorRect;
    bool createFails = false;
    bool capsFail = false;
    bool hasInterface4 = true;
    DriverCaps hardware;
    DriverCaps emulation;
    DeviceIdentifier identifier;
    std::vector<DisplayModeSize> modes;
    // Offered when the driver has a 3D device.
    Device3DCaps device3D;
    std::vector<PixelFormat> textureFormats;
    // Texture-stage colour operations the device refuses when validating.
    std::vector<std::uint32_t> refusedColorOps;
    // Extra bytes at the end of each row of the surfaces it makes.
    int pitchPadding = 0;
};

// The machine's displays, as the backend describes them.
struct DisplaySystem {
    int directXVersion = 6;
    bool hasEnumerateEx = true;
    std::vector<DisplayDriverDesc> drivers;
    DisplayModeSize desktop{1024, 768, 16};
    bool desktop565 = true;
    int refreshRate = 60;
};

} // namespace plat
