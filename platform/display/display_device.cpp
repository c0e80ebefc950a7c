/*
 * Opens one of the backend's display drivers and makes surfaces and 3D devices through it. The
 * free functions ask the host afresh, while a DisplayDevice keeps a reference to the host and its
 * own copy of one driver description. SetCooperativeLevel has to come first: SetDisplayMode needs
 * its exclusive flag, and a primary surface takes its window. Callers own the surfaces; the device
 * keeps only their addresses, in a list shared with each surface's deleter, and through that list
 * it restores or loses them together.
 */
#include "platform/display/display_device.h"

#include "platform/display/display_host.h"
#include "platform/os/backend.h"

#include <algorithm>

namespace plat {
namespace {

DisplayHost& Host() {
    return GetBackend().Display();
}

// A null GUID matches the first driver that has none, so drivers with a GUID are reached only by
// naming it. The result points into the system's own list.
const DisplayDriverDesc* FindDriver(const DisplaySystem& system, const DisplayGuid* guid) {
    for (const DisplayDriverDesc& driver : system.drivers) {
        if (!guid && !driver.hasGuid)
            return &driver;
        if (guid && driver.hasGuid && driver.guid == *guid)
            return &driver;
    }
    return nullptr;
}

// At two bytes a pixel, 16384 x 8192 comes to exactly this limit and still passes. Pitch padding
// and smaller mip levels are not counted.
constexpr std::uint64_t kMaxSurfaceBytes = 256ull * 1024 * 1024;

// The listed surfaces, held while the caller works on them outside the list's lock; one whose
// last holder is letting it go on another thread meanwhile (waiting in its deleter) is left
// out.
template <class List> std::vector<std::shared_ptr<Surface>> Alive(List& list) {
    std::vector<std::shared_ptr<Surface>> live;
    const std::lock_guard<std::mutex> lock(list.mutex);
    live.reserve(list.surfaces.size());
    // The raw pointers can be followed here because a deleter must take this same mutex to unlist
    // a surface before freeing it. A surface with no holder left, or listed by Tracked but not yet
    // owned, gives a null lock and is skipped.
    for (Surface* surface : list.surfaces)
        if (auto held = surface->weak_from_this().lock())
            live.push_back(std::move(held));
    return live;
}

} // namespace

int ProbeDisplayVersion() {
    return Host().System().directXVersion;
}

bool HasEnumerateEx() {
    return Host().System().hasEnumerateEx;
}

// The backend is checked first, so this also answers before one is installed. A rate of zero or
// less counts as unknown.
int DisplayRefreshRate() {
    const int rate = HasBackend() ? Host().System().refreshRate : 0;
    return rate > 0 ? rate : 60;
}

// A callback that answers false ends the listing, and the result is still DD_OK. Without DirectX
// the callback is not called at all.
HRESULT EnumerateDisplayDrivers(std::uint32_t flags, const DriverCallback& callback) {
    const DisplaySystem& system = Host().System();
    if (system.directXVersion <= 0)
        return DDERR_GENERIC;
    for (std::size_t i = 0; i < system.drivers.size(); ++i) {
        const DisplayDriverDesc& driver = system.drivers[i];
        if (flags != 0) {
            const bool wanted =
                driver.attached
                    ? (flags & DDENUM_ATTACHEDSECONDARYDEVICES) != 0
                    : (flags & (DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES)) != 0;
            // The primary display is offered by every listing, as the system does.
            if (!wanted && driver.hasGuid)
                continue;
        }
        // The handle is the position plus one, so the third driver gets 3 and GetMonitorInfo reads
        // entry 2 for it. Skipped drivers still use up a number, which keeps handles the same
        // whatever the flags filter out.
        const MonitorHandle monitor = (flags != 0 && driver.hasMonitor) ? i + 1 : 0;
        if (!callback(driver.hasGuid ? &driver.guid : nullptr, driver.description.c_str(),
                      driver.name.c_str(), monitor))
            break;
    }
    return DD_OK;
}

bool GetMonitorInfo(MonitorHandle monitor, std::string& deviceName, Rect& rect) {
    const DisplaySystem& system = Host().System();
    // Zero has to be refused before the subtraction below, which would wrap. On failure neither
    // output is touched.
    if (monitor == 0 || monitor > system.drivers.size())
        return false;
    const DisplayDriverDesc& driver = system.drivers[monitor - 1];
    if (!driver.hasMonitor)
        return false;
    deviceName = driver.monitorDevice;
    rect = driver.monitorRect;
    return true;
}

// The output is emptied first, so any failure leaves it null. An unknown GUID and a driver that is
// listed but cannot be opened give different codes.
HRESULT DisplayDevice::Create(const DisplayGuid* guid, std::unique_ptr<DisplayDevice>& out) {
    out.reset();
    DisplayHost& host = Host();
    if (host.System().directXVersion <= 0)
        return DDERR_GENERIC;
    const DisplayDriverDesc* driver = FindDriver(host.System(), guid);
    if (!driver)
        return DDERR_INVALIDDIRECTDRAWGUID;
    if (driver->createFails)
        return DDERR_GENERIC;
    out.reset(new DisplayDevice(host, *driver));
    return DD_OK;
}

DisplayDevice::DisplayDevice(DisplayHost& host, const DisplayDriverDesc& driver)
    : mHost(host), mDriver(driver) {}

// The mode is restored only if this object set one. The host is held by reference and must outlive
// the device.
DisplayDevice::~DisplayDevice() {
    if (mModeSet)
        mHost.RestoreMode();
}

HRESULT DisplayDevice::GetCaps(DriverCaps* hardware, DriverCaps* emulation) const {
    if (mDriver.capsFail)
        return DDERR_GENERIC;
    if (hardware)
        *hardware = mDriver.hardware;
    if (emulation)
        *emulation = mDriver.emulation;
    return DD_OK;
}

// A queued fault returns before anything is stored, so the old flags and window stay in force.
// Giving up full screen also gives back a mode set earlier. The window is kept as a plain pointer
// for the next primary surface.
HRESULT DisplayDevice::SetCooperativeLevel(WindowState* window, std::uint32_t flags) {
    if (const HRESULT fault = mHost.Faults()->Take(DisplayFaults::kCooperativeLevel))
        return fault;
    mCooperativeFlags = flags;
    mWindow = window;
    if (!(flags & DDSCL_FULLSCREEN) && mModeSet) {
        mHost.RestoreMode();
        mModeSet = false;
    }
    return DD_OK;
}

HRESULT DisplayDevice::SetDisplayMode(int width, int height, int bitCount) {
    if (const HRESULT fault = mHost.Faults()->Take(DisplayFaults::kSetMode))
        return fault;
    if (!(mCooperativeFlags & DDSCL_EXCLUSIVE))
        return DDERR_NOEXCLUSIVEMODE;
    const DisplayModeSize wanted{width, height, bitCount};
    if (std::find(mDriver.modes.begin(), mDriver.modes.end(), wanted) == mDriver.modes.end())
        return DDERR_INVALIDMODE;
    // Only the size goes to the host, the depth having served to match the list. The flag is
    // raised on success alone, so a refused switch adds nothing for the destructor to undo.
    const HRESULT result = mHost.SetMode(width, height, true);
    if (Succeeded(result))
        mModeSet = true;
    return result;
}

HRESULT DisplayDevice::RestoreDisplayMode() {
    if (mModeSet)
        mHost.RestoreMode();
    mModeSet = false;
    return DD_OK;
}

HRESULT DisplayDevice::GetDisplayMode(SurfaceDesc& out) const {
    const DisplayModeSize mode = mHost.CurrentMode();
    out = {};
    out.width = mode.width;
    out.height = mode.height;
    // A 640-pixel row at 16 bits takes 1280 bytes; with a padding of 8 the pitch becomes 1288.
    // Callers must step rows by pitch, not by width.
    out.pitch = mode.width * (mode.bitCount / 8) + mDriver.pitchPadding;
    out.hasPixelFormat = true;
    if (mode.bitCount == 16)
        out.format = mHost.System().desktop565 ? PixelFormat::Rgb565() : PixelFormat::Rgb555();
    else
        out.format = {DDPF_RGB, static_cast<std::uint32_t>(mode.bitCount), 0xFF0000, 0xFF00, 0xFF,
                      0};
    return DD_OK;
}

HRESULT DisplayDevice::EnumDisplayModes(std::vector<DisplayModeSize>& out) const {
    out = mDriver.modes;
    return DD_OK;
}

// The caps argument is ignored and surfaces already made are not deducted, so both figures are the
// driver's total.
HRESULT DisplayDevice::GetAvailableVidMem(std::uint32_t, std::uint32_t* total,
                                          std::uint32_t* available) const {
    if (total)
        *total = mDriver.hardware.videoMemoryTotal;
    if (available)
        *available = mDriver.hardware.videoMemoryTotal;
    return DD_OK;
}

HRESULT DisplayDevice::GetDeviceIdentifier(DeviceIdentifier& out) const {
    if (!mDriver.hasInterface4)
        return DDERR_UNSUPPORTED;
    out = mDriver.identifier;
    return DD_OK;
}

// The deleter holds its own reference to the list, so a surface may be released after the device
// is gone.
std::shared_ptr<Surface> DisplayDevice::Tracked(Surface* made) {
    // Listed by address and dropped by the deleter, not watched through weak pointers: a weak
    // pointer keeps a gone surface's memory until a sweep, so a screen pushed and popped over
    // and over grew the heap between sweeps.
    std::shared_ptr<SurfaceList> list = mSurfaces;
    {
        const std::lock_guard<std::mutex> lock(list->mutex);
        list->surfaces.insert(made);
    }
    return std::shared_ptr<Surface>(made, [list](Surface* gone) {
        {
            // Unlisting comes before the delete so that Alive cannot meet a freed address. The
            // lock ends before the delete because destroying a surface can release its back buffer
            // or next mip level, whose deleter takes this same mutex.
            const std::lock_guard<std::mutex> lock(list->mutex);
            list->surfaces.erase(gone);
        }
        delete gone;
    });
}

// Back buffers and individual mip levels count as surfaces of their own.
int DisplayDevice::LiveSurfaceCount() const {
    const std::lock_guard<std::mutex> lock(mSurfaces->mutex);
    return static_cast<int>(mSurfaces->surfaces.size());
}

HRESULT DisplayDevice::CreateSurface(const SurfaceDesc& descIn, std::shared_ptr<Surface>& out) {
    out.reset();
    if (const HRESULT fault = mHost.Faults()->Take(DisplayFaults::kCreateSurface))
        return fault;
    SurfaceDesc desc = descIn;
    SurfaceDesc mode;
    GetDisplayMode(mode);
    const bool primary = (desc.caps & DDSCAPS_PRIMARYSURFACE) != 0;
    // A primary surface covers the current mode, whatever size the caller gave.
    if (primary) {
        desc.width = mode.width;
        desc.height = mode.height;
    }
    if (desc.width <= 0 || desc.height <= 0)
        return DDERR_INVALIDPARAMS;
    // A depth buffer overrides any format passed in; other surfaces fall back to the display's
    // format. The size and pitch sums below rely on the 16-bit check that follows.
    if (desc.caps & DDSCAPS_ZBUFFER)
        desc.format = PixelFormat::Depth16();
    else if (!desc.hasPixelFormat)
        desc.format = mode.format;
    desc.hasPixelFormat = true;
    if (desc.format.bitCount != 16)
        return DDERR_INVALIDPIXELFORMAT;
    // Widened before multiplying, so 65536 x 65536 gives 8589934592 bytes and is refused instead
    // of overflowing an int.
    const std::uint64_t bytes = static_cast<std::uint64_t>(desc.width) * desc.height * 2;
    if (bytes > kMaxSurfaceBytes)
        return DDERR_TOOBIGSIZE;
    desc.pitch = desc.width * 2 + mDriver.pitchPadding;
    if (desc.caps & DDSCAPS_VIDEOMEMORY)
        desc.caps |= DDSCAPS_LOCALVIDMEM;
    const auto faults = mHost.Faults();
    auto surface = Tracked(new Surface(desc, &mHost, faults));
    if (primary) {
        surface->mDesc.caps |= DDSCAPS_FRONTBUFFER;
        surface->SetClipperWindow(mWindow);
        // One back buffer is made however many were asked for. It inherits size, format and pitch,
        // but gets no host.
        if ((desc.caps & DDSCAPS_FLIP) && desc.backBufferCount > 0) {
            SurfaceDesc back = desc;
            back.caps =
                (desc.caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
            auto backBuffer = Tracked(new Surface(back, nullptr, faults));
            surface->mBackBuffer = backBuffer;
        }
    } else if ((desc.caps & DDSCAPS_MIPMAP) && desc.mipMapCount > 1) {
        std::shared_ptr<Surface> level = surface;
        SurfaceDesc next = desc;
        // Halves each side down to 1 and stops at 1 x 1 even if more levels were asked for: 8 x 2
        // with a count of 5 gives 4 x 1, 2 x 1 and 1 x 1. Each level is held by the one above it,
        // so the caller needs to keep only the top.
        for (int i = 1; i < desc.mipMapCount && (next.width > 1 || next.height > 1); ++i) {
            next.width = std::max(1, next.width / 2);
            next.height = std::max(1, next.height / 2);
            next.pitch = next.width * 2 + mDriver.pitchPadding;
            next.mipMapCount = desc.mipMapCount - i;
            auto sub = Tracked(new Surface(next, nullptr, faults));
            level->mNextMip = sub;
            level = sub;
        }
    }
    out = std::move(surface);
    return DD_OK;
}

// Works on held references outside the list's lock, so a surface released meanwhile can still
// unlist itself. Results of single restores are not reported.
HRESULT DisplayDevice::RestoreAllSurfaces() {
    for (const auto& surface : Alive(*mSurfaces))
        surface->Restore();
    return DD_OK;
}

void DisplayDevice::LoseAllSurfaces() {
    for (const auto& surface : Alive(*mSurfaces))
        surface->mLost = true;
}

HRESULT DisplayDevice::CreateDevice3D(const DisplayGuid& kind,
                                      const std::shared_ptr<Surface>& target,
                                      std::unique_ptr<Device3D>& out) {
    out.reset();
    if (!target || !(target->GetCaps() & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDPARAMS;
    // Only the HAL kind depends on the driver's 3D capability; the RGB and reference kinds are
    // accepted without it, and other kinds are refused.
    const bool hal = kind == kHalDeviceGuid;
    if (!hal && !(kind == kRgbDeviceGuid) && !(kind == kRefDeviceGuid))
        return DDERR_INVALIDPARAMS;
    if (hal && !(mDriver.hardware.caps & DDCAPS_3D))
        return DDERR_UNSUPPORTED;
    Device3DTarget made;
    // Points into this object, so the pointer is good only while this DisplayDevice lives.
    made.driver = &mDriver;
    made.kind = kind;
    made.renderTarget = target;
    // The z-buffer is looked up once, here, so it must be attached to the target beforehand. The
    // result is ignored because a target may have none.
    target->GetAttachedSurface(DDSCAPS_ZBUFFER, made.depthBuffer);
    out = MakeDevice3D(made);
    return out ? DD_OK : DDERR_GENERIC;
}

} // namespace plat
