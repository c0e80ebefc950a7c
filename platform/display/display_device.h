#pragma once
// The display driver object: the machine's drivers are listed, one is opened, and through it
// the caps, display modes, video memory and identity are read, the cooperative level and the
// mode are set and surfaces and 3D devices are made. Results keep their numeric codes.
#include "platform/display/device3d.h"
#include "platform/display/display_types.h"
#include "platform/display/surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace plat {

class DisplayHost;

// A monitor: 0 is none; otherwise the driver's position in the description plus one.
using MonitorHandle = std::uintptr_t;

// The installed DirectX version the backend reports: 0 (none), 1, 2, 3, 5 or 6.
int ProbeDisplayVersion();
// Whether the two-pass listing with monitors exists (else one pass without monitors).
bool HasEnumerateEx();
// Lists drivers as the system does for the DDENUM_* flags: 1 lists the attached ones, 2 | 4
// the others; 0 (the old single listing) all of them without monitors. The callback answers
// whether to go on.
using DriverCallback = std::function<bool(const DisplayGuid* guid, const char* description,
                                          const char* name, MonitorHandle monitor)>;
HRESULT EnumerateDisplayDrivers(std::uint32_t flags, const DriverCallback& callback);
// The monitor's device name and its rectangle on the desktop.
bool GetMonitorInfo(MonitorHandle monitor, std::string& deviceName, Rect& rect);
// How many pictures a second the display shows (60 where the backend cannot tell).
int DisplayRefreshRate();

class DisplayDevice {
public:
    // Opens the driver with that GUID (null: the primary display driver).
    static HRESULT Create(const DisplayGuid* guid, std::unique_ptr<DisplayDevice>& out);
    ~DisplayDevice();
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;

    // Whether the newer interface (device identifier, textures with formats) exists.
    bool HasInterface4() const { return mDriver.hasInterface4; }
    const DisplayDriverDesc& Driver() const { return mDriver; }

    HRESULT GetCaps(DriverCaps* hardware, DriverCaps* emulation) const;
    HRESULT SetCooperativeLevel(WindowState* window, std::uint32_t flags);
    HRESULT SetDisplayMode(int width, int height, int bitCount);
    HRESULT RestoreDisplayMode();
    // The current mode: size, pitch and pixel format.
    HRESULT GetDisplayMode(SurfaceDesc& out) const;
    HRESULT EnumDisplayModes(std::vector<DisplayModeSize>& out) const;
    HRESULT GetAvailableVidMem(std::uint32_t caps, std::uint32_t* total,
                               std::uint32_t* available) const;
    HRESULT GetDeviceIdentifier(DeviceIdentifier& out) const;

    // Creates a surface. DDSCAPS_PRIMARYSURFACE with DDSCAPS_FLIP makes the flip chain (the
    // back buffer through GetAttachedSurface); DDSCAPS_ZBUFFER makes a 16-bit depth buffer;
    // DDSCAPS_MIPMAP with mipMapCount makes the chain of levels.
    HRESULT CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out);
    HRESULT RestoreAllSurfaces();
    // Marks every surface this object made as lost (what a mode switch by another program does).
    void LoseAllSurfaces();
    // Surfaces made through this object that still exist.
    int LiveSurfaceCount() const;

    // Makes the 3D device of that kind over the render target (with its attached z-buffer).
    HRESULT CreateDevice3D(const DisplayGuid& kind, const std::shared_ptr<Surface>& target,
                           std::unique_ptr<Device3D>& out);

private:
    DisplayDevice(DisplayHost& host, const DisplayDriverDesc& driver);
    // Owns `made` and lists it among the device's surfaces until it is destroyed.
    std::shared_ptr<Surface> Tracked(Surface* made);

    DisplayHost& mHost;
    DisplayDriverDesc mDriver;
    std::uint32_t mCooperativeFlags = 0;
    WindowState* mWindow = nullptr;
    bool mModeSet = false;
    // The surfaces alive. Each leaves the list as it is destroyed, on whichever thread lets it
    // go last, and the list outlives the device for the surfaces that outlive it.
    struct SurfaceList {
        std::mutex mutex;
        std::unordered_set<Surface*> surfaces;
    };
    std::shared_ptr<SurfaceList> mSurfaces = std::make_shared<SurfaceList>();
};

} // namespace plat
