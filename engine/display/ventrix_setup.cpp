// The display device set-up: driver listing, rasterizer and resolution choice, mode and window.
#include "engine/core/main_window.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/text_forms.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/hardware_config.h"
#include "engine/display/render_device.h"
#include "platform/display/display_device.h"
#include "platform/os/window.h"
#include "platform/os/window_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace plat;

// Lists the usable display drivers, picks a rasterizer, driver, resolution and window mode from
// the stored display mode, and opens the display with them. Each stage builds on the one before:
// the drivers decide the rasterizer kind, both decide the device, and the device's caps and memory
// can still change the size or turn a window into full screen. Results go into the shared display
// state, the engine's flags and the global screen size, which window placement reads afterwards.
// Requests that fail with a message are replaced by a lesser choice, mostly with a fallback flag
// set.
const DisplayGuid kSoftwareRendererGuid{
    0x4464E4AC, 0x3F9B, 0x11D3, {0x91, 0x13, 0x00, 0x60, 0x97, 0xA1, 0x8B, 0xF0}};

// Built on the first call, so code that runs during static initialisation can use it too. Callers
// get a reference to the one shared state, and a change made through it is seen by everyone.
GDisplayState& GetDisplayState() {
    static GDisplayState state;
    return state;
}

namespace {

const char kNoDirectX[] = "DirectX is either not installed or is corrupted. Please install "
                          "DirectX before running this product.";
const char kOldDirectX[] = "This product requires a minimum of DirectX version 3.0 to run. "
                           "Install DirectX before running this product.";

GGuid ToGGuid(const DisplayGuid& g) {
    GGuid out;
    out.data1 = g.data1;
    out.data2 = g.data2;
    out.data3 = g.data3;
    std::copy(std::begin(g.data4), std::end(g.data4), out.data4);
    return out;
}

// Needed because the display mode stores its rasterizer as a GGuid while the driver list is
// compared by DisplayGuid.
DisplayGuid ToDisplayGuid(const GGuid& g) {
    DisplayGuid out;
    out.data1 = g.data1;
    out.data2 = g.data2;
    out.data3 = g.data3;
    std::copy(std::begin(g.data4), std::end(g.data4), out.data4);
    return out;
}

// Skips to the first digit and reads the run of digits there, so a name ending in DISPLAY12 gives
// 12. A name without digits gives 0, which the driver search treats as "any monitor". The bound
// stops the loop once the number has six digits, which keeps it from overflowing.
int MonitorNumber(const std::string& deviceName) {
    const char* p = deviceName.c_str();
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    int number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && number < 100000; ++p)
        number = number * 10 + (*p - '0');
    return number;
}

// Adds a driver the listing offers, unless it is listed already or unusable.
void OfferDriver(const DisplayGuid* guid, const char* description, MonitorHandle monitor,
                 bool onDesktop) {
    GDisplayState& d = GetDisplayState();
    // A null GUID stands for the primary driver, so that one is matched by its flag and the others
    // by GUID. The entry added first wins, which matters when two listing passes report the same
    // driver with different desktop flags.
    for (const GDriverInfo& known : d.mDrivers)
        if ((guid && !known.isPrimary && known.guid == *guid) || (!guid && known.isPrimary))
            return;
    // The device is opened only to ask for its caps and is released when this function returns. A
    // driver that can't be opened, can't report its caps or has no hardware behind it is left out
    // of the list.
    std::unique_ptr<DisplayDevice> device;
    if (Failed(DisplayDevice::Create(guid, device)))
        return;
    DriverCaps hardware, emulation;
    if (Failed(device->GetCaps(&hardware, &emulation)) || (hardware.caps & DDCAPS_NOHARDWARE))
        return;
    GDriverInfo info;
    if (guid)
        info.guid = *guid;
    info.description = description ? description : "";
    info.has3D = (hardware.caps & DDCAPS_3D) != 0;
    info.isPrimary = guid == nullptr;
    // A secondary driver has 3D and a GUID of its own but no monitor handle, as with a 3D card
    // that isn't part of the desktop.
    info.isSecondary = info.has3D && guid != nullptr && monitor == 0;
    info.onDesktop = onDesktop;
    info.canRenderWindowed = (hardware.caps2 & DDCAPS2_CANRENDERWINDOWED) != 0;
    info.monitorHandle = monitor;
    std::string deviceName;
    // The monitor number is filled in only when a handle came with the driver and its information
    // can be read; otherwise it keeps its default.
    Rect rect;
    if (monitor && GetMonitorInfo(monitor, deviceName, rect))
        info.monitor = MonitorNumber(deviceName);
    d.mDrivers.push_back(info);
}

// Leaves out the primary driver, because OfferDriver never gives that entry a GUID to compare. The
// pointer leads into mDrivers and holds only until that list changes.
const GDriverInfo* FindDriverByGuid(const DisplayGuid& guid) {
    for (const GDriverInfo& info : GetDisplayState().mDrivers)
        if (!info.isPrimary && info.guid == guid)
            return &info;
    return nullptr;
}

} // namespace

void Ventrix::SetupDirectX() {
    GDisplayState& d = GetDisplayState();
    const int version = GetDirectXVersion();
    // Both sets of flags are only added to further down, so a repeated set-up must clear them or
    // it would keep the results of the last one.
    d.mFallbackFlags = 0;
    m_DisplayFlags = 0;
    LogError("===============================");
    LogError("    Beginning DirectX Setup");
    LogError("===============================");
    LogError("Detected DirectX version %d", version);
    if (version == 0)
        Error("%s\n\n%s", kNoDirectX, kOldDirectX);
    if (version < 3)
        Error("%s", kOldDirectX);

    // ---- the drivers ----
    d.mDrivers.clear();
    if (HasEnumerateEx()) {
        // Attached displays come first and are marked as part of the desktop. The pass below skips
        // what is already listed, so swapping the two would let a driver reported by both lose its
        // desktop mark.
        CheckDirectXResult(EnumerateDisplayDrivers(DDENUM_ATTACHEDSECONDARYDEVICES,
                                                   [](const DisplayGuid* g, const char* desc,
                                                      const char*, MonitorHandle m) {
                                                       OfferDriver(g, desc, m, true);
                                                       return true;
                                                   }),
                           nullptr, 0, false);
        CheckDirectXResult(
            EnumerateDisplayDrivers(
                DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES,
                [](const DisplayGuid* g, const char* desc, const char*, MonitorHandle m) {
                    OfferDriver(g, desc, m, false);
                    return true;
                }),
            nullptr, 0, false);
    } else {
        // The older listing is used without monitor handles, so here every 3D driver with a GUID
        // counts as secondary and every driver counts as part of the desktop.
        EnumerateDisplayDrivers(
            0, [](const DisplayGuid* g, const char* desc, const char*, MonitorHandle) {
                OfferDriver(g, desc, 0, true);
                return true;
            });
    }
    // Entry 0 is the software renderer and driver i of mDrivers sits at i + 1. The driver index
    // set near the end relies on this order, and the log prints the same numbers.
    d.mDriverList.clear();
    d.mDriverList.push_back({kSoftwareRendererGuid, "Software Renderer"});
    LogError("Driver list:");
    for (std::size_t i = 0; i < d.mDrivers.size(); ++i) {
        const GDriverInfo& info = d.mDrivers[i];
        d.mDriverList.push_back({info.guid, info.description});
        // The bracket has one column for each flag, with a blank where it is off: a primary
        // desktop driver with 3D shows as [3P G].
        LogError("%i: %s %d [%1s%1s%1s%1s] %s", static_cast<int>(i + 1),
                 GuidToString(ToGGuid(info.guid)).c_str(), info.monitor, info.has3D ? "3" : "",
                 info.isPrimary ? "P" : "", info.isSecondary ? "S" : "", info.onDesktop ? "G" : "",
                 info.description.c_str());
    }

    // ---- the rasterizer ----
    GDisplayMode& mode = m_DisplayMode;
    // Kept apart from the working kind, because the hardware configuration may later overrule an
    // automatic choice but not an explicit one.
    const int requestedKind = mode.mRendererKind;
    int kind = requestedKind;
    bool fullScreen = mode.mFullScreen != 0;
    // Below version 6 everything runs in software. The message and the fallback flag are kept for
    // settings that name a particular non-software rasterizer; autodetect, software and a GUID
    // change over silently.
    if (version < 6) {
        if (kind != kRasterDetect && kind != kRasterSoftware && kind != kRasterGuid) {
            ShowMessage("This product requires DirectX 6.0 or above to be installed for 3D "
                        "hardware support (detect version %d installed). The game will now run "
                        "with the software rasterizer.\n\nNote: DirectX is included on the "
                        "installation CD for this product.",
                        version);
            d.mFallbackFlags |= kFallbackRasterizer;
        }
        kind = kRasterSoftware;
    }
    // A monitor is asked for only in full screen. A window uses 0, which matches every driver.
    int monitor = fullScreen ? mode.mMonitor : 0;
    const GDriverInfo* chosen = nullptr;
    {
        // Takes the first driver on the wanted monitor as a starting choice, which the rasterizer
        // cases below may replace. A null choice stands for the primary display, so a primary
        // driver isn't stored. With monitor 0 any driver matches, so finding none means the list
        // is empty.
        const GDriverInfo* found = nullptr;
        for (const GDriverInfo& info : d.mDrivers)
            if (monitor == 0 || info.monitor == monitor) {
                found = &info;
                break;
            }
        if (found) {
            if (!found->isPrimary)
                chosen = found;
        } else if (monitor == 0) {
            Error("No DirectDraw drivers detected. Make sure DirectX is installed "
                  "properly.\n\nNote: DirectX is included on the installation CD for this "
                  "product.");
        } else {
            ShowMessage("No DirectDraw driver found for requested monitor (%d). Switching to "
                        "primary display.",
                        monitor);
            monitor = 0;
            d.mFallbackFlags |= kFallbackRasterizer;
        }
    }
    // Captures by reference, so it sees the monitor already reset to 0 if the requested one had no
    // driver. In a window the driver must also be able to render into one.
    auto usable = [&](const GDriverInfo& info) {
        return info.has3D && (fullScreen || info.canRenderWindowed) &&
               (monitor == 0 || info.monitor == monitor);
    };
    // The kind later indexes a table of names, so a value outside the known range must not get
    // past this point.
    if (kind > kRasterGuid || kind < 0) {
        ShowMessage("Unrecognized rasterizer specified. Autodetecting setup.");
        kind = kRasterDetect;
    }
    switch (kind) {
    // A secondary 3D driver is preferred to the first usable one: with a 3D primary and a separate
    // 3D card both usable, the card is picked. When neither exists, software is chosen without a
    // message or a fallback flag, since nothing specific was asked for.
    case kRasterDetect: {
        const GDriverInfo* secondary = nullptr;
        const GDriverInfo* first = nullptr;
        for (const GDriverInfo& info : d.mDrivers) {
            if (!usable(info))
                continue;
            if (!first)
                first = &info;
            if (!secondary && info.isSecondary)
                secondary = &info;
        }
        if (secondary) {
            kind = kRasterSecondary;
            chosen = secondary;
        } else if (first) {
            kind = kRasterHardware;
            if (!first->isPrimary)
                chosen = first;
        } else {
            kind = kRasterSoftware;
        }
        break;
    }
    case kRasterSoftware:
        break;
    // Takes the first usable driver in listing order. The pointer into mDrivers stays valid
    // because the list no longer changes during this set-up.
    case kRasterHardware: {
        const auto it = std::find_if(d.mDrivers.begin(), d.mDrivers.end(), usable);
        if (it != d.mDrivers.end()) {
            if (!it->isPrimary)
                chosen = &*it;
        } else {
            ShowMessage("Unable to detect a matching 3D hardware device. Switching to the "
                        "software rasterizer.");
            kind = kRasterSoftware;
            d.mFallbackFlags |= kFallbackRasterizer;
        }
        break;
    }
    case kRasterSecondary: {
        const auto it =
            std::find_if(d.mDrivers.begin(), d.mDrivers.end(),
                         [&](const GDriverInfo& i) { return usable(i) && i.isSecondary; });
        // A secondary driver has a GUID by definition and so isn't the primary, which is why it
        // can be stored without the check the other cases make.
        if (it != d.mDrivers.end()) {
            chosen = &*it;
        } else {
            ShowMessage("Unable to detect a secondary 3D hardware device. Switching to the "
                        "software rasterizer.");
            kind = kRasterSoftware;
            d.mFallbackFlags |= kFallbackRasterizer;
        }
        break;
    }
    case kRasterRgb:
    case kRasterReference:
        break;
    // The configured GUID is tried as the software renderer, then as a listed driver, and a null
    // GUID then stands for the primary one. A driver found without 3D leads to software rendering.
    // Monitor and windowed ability aren't checked here; a driver other than the primary forces
    // full screen instead.
    case kRasterGuid: {
        const DisplayGuid wanted = ToDisplayGuid(mode.mRasterizerGuid);
        if (wanted == kSoftwareRendererGuid) {
            kind = kRasterSoftware;
            break;
        }
        const GDriverInfo* found = FindDriverByGuid(wanted);
        if (!found && wanted.IsNull())
            for (const GDriverInfo& info : d.mDrivers)
                if (info.isPrimary)
                    found = &info;
        if (found) {
            kind = found->has3D ? kRasterHardware : kRasterSoftware;
            if (!found->isPrimary) {
                chosen = found;
                fullScreen = true;
            }
        } else {
            ShowMessage("Unable to find the driver that this game has been configured to use - "
                        "has the hardware configuration of this machine changed recently? "
                        "Switching to the software rasterizer.");
            kind = kRasterSoftware;
            d.mFallbackFlags |= kFallbackRasterizer;
        }
        break;
    }
    default:
        break;
    }
    if (version < 6)
        kind = kRasterSoftware;

    // ---- the driver object ----
    CheckDirectXResult(DisplayDevice::Create(chosen ? &chosen->guid : nullptr, d.mDirectDraw),
                       nullptr, 0, true);
    // A plain reference to the device the shared state owns, so mDirectDraw must not be replaced
    // while the rest of this function runs.
    DisplayDevice& dd = *d.mDirectDraw;
    GRenderDevice described;
    const bool hasInterface4 = dd.HasInterface4();
    if (hasInterface4) {
        // Without the newer interface the description keeps its defaults. The configured software
        // default applies only when autodetection was asked for and no particular driver was
        // chosen.
        LoadHardwareConfig(described, dd, 0);
        if (!chosen && requestedKind == kRasterDetect && described.mDefaultSoftware)
            kind = kRasterSoftware;
    }
    DriverCaps hardware, emulation;
    CheckDirectXResult(dd.GetCaps(&hardware, &emulation), nullptr, 0, false);
    if (hardware.fxCaps & DDFXCAPS_BLTARITHSTRETCHY)
        m_DisplayFlags |= kDisplayFilteredBlits;
    if (hardware.caps2 & DDCAPS2_CANCALIBRATEGAMMA)
        m_DisplayFlags |= kDisplayHardwareGamma;
    // A driver listed as part of the desktop counts as sharing the display even if its caps don't
    // say so. This flag steers the size limit, the window check and the memory sum below.
    if ((hardware.caps & DDCAPS_GDI) || (chosen && chosen->onDesktop))
        m_DisplayFlags |= kDisplaySharesGdi;
    LogError("%-35s: %s", "DDraw device supports filtered blits",
             (m_DisplayFlags & kDisplayFilteredBlits) ? "TRUE" : "FALSE");
    LogError("%-35s: %s", "DDraw device supports hardware gamma",
             (m_DisplayFlags & kDisplayHardwareGamma) ? "TRUE" : "FALSE");
    LogError("%-35s: %s", "DDraw device shares display hardware with GDI",
             (m_DisplayFlags & kDisplaySharesGdi) ? "TRUE" : "FALSE");

    // Indexed by the rasterizer kind, so the order must follow the kRaster values, and a new kind
    // needs its name here.
    static const char* const kNames[] = {"Software Rasterizer", "Software Rasterizer",
                                         "Hardware 3D Adapter", "Secondary 3D Adapter",
                                         "D3D RGB Rasterizer",  "D3D Reference Rasterizer",
                                         "Hardware 3D Adapter"};
    d.mRasterizerKind = kind;
    d.mRasterizerName = kNames[kind];
    LogError("Using %s", d.mRasterizerName.c_str());
    m_SoftwareRenderer = kind == kRasterSoftware;
    // The RGB and reference rasterizers go through Direct3D without counting as hardware, so
    // mDirect3D can be true while mHardware3D is false. The memory checks below depend on the
    // second.
    d.mDirect3D = kind != kRasterSoftware;
    d.mHardware3D = kind == kRasterHardware || kind == kRasterSecondary;
    m_HardwareScene = d.mDirect3D;

    // ---- the resolution ----
    int width = mode.mWidth;
    int height = mode.mHeight;
    const bool sharesGdi = (m_DisplayFlags & kDisplaySharesGdi) != 0;
    // A device apart from the desktop is held to the desktop's size. A request for 1024x768 over
    // an 800x600 desktop becomes 800x600; both sides are replaced even if only one is too large.
    if (!sharesGdi) {
        const int desktopW = GetSystemMetrics(SM_CXSCREEN);
        const int desktopH = GetSystemMetrics(SM_CYSCREEN);
        if (desktopW < width || desktopH < height) {
            ShowMessage("This product is unable to run at a higher resolution on a secondary "
                        "card (%dx%d) than the desktop's current resolution. Falling back to "
                        "%dx%d.",
                        width, height, desktopW, desktopH);
            width = desktopW;
            height = desktopH;
            d.mFallbackFlags |= kFallbackResolution;
        }
    }
    SurfaceDesc current;
    CheckDirectXResult(dd.GetDisplayMode(current), nullptr, 0, false);
    // A window that reaches the desktop's size in either direction is turned into full screen at
    // the current desktop resolution. An 800x600 window on an 800x600 desktop is such a case.
    if (sharesGdi && !fullScreen && (width >= current.width || height >= current.height)) {
        fullScreen = true;
        width = current.width;
        height = current.height;
    }
    std::vector<DisplayModeSize> modes;
    CheckDirectXResult(dd.EnumDisplayModes(modes), nullptr, 0, false);
    // Only 16-bit modes are kept, because the full-screen switch below asks for 16 bits per pixel.
    d.mModes.clear();
    for (const DisplayModeSize& m : modes)
        if (m.bitCount == 16)
            d.mModes.emplace_back(m.width, m.height);
    // Only full screen needs a listed mode; a window may have any size that passed the checks
    // above.
    if (fullScreen && std::find(d.mModes.begin(), d.mModes.end(), std::make_pair(width, height)) ==
                          d.mModes.end()) {
        ShowMessage("Requested resolution of %dx%d not supported by DirectX driver, falling "
                    "back to 640x480.",
                    width, height);
        width = 640;
        height = 480;
        d.mFallbackFlags |= kFallbackResolution;
    }
    std::uint32_t total = 0;
    CheckDirectXResult(dd.GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, &total, nullptr), nullptr, 0,
                       false);
    // Widened to 64 bits before the sums. On a shared display the bytes of the current desktop
    // picture are added to the driver's total: a pitch of 1600 over 600 lines adds 960,000.
    std::int64_t available = total;
    if (sharesGdi)
        available += static_cast<std::int64_t>(current.pitch) * current.height;
    // The limits are round millions and inclusive, so 8,000,000 bytes give class 4 and 8,000,001
    // give class 8.
    d.mVideoMemoryClass = available <= 2000000    ? 1
                          : available <= 4000000  ? 2
                          : available <= 8000000  ? 4
                          : available <= 16000000 ? 8
                                                  : 16;
    // Counts 4 bytes a pixel, enough for two 16-bit images, and 2 more with 3D hardware. For
    // 800x600 that is 1,920,000 bytes, or 2,880,000 with hardware.
    std::int64_t needed = static_cast<std::int64_t>(width) * height * 4;
    if (d.mHardware3D)
        needed += static_cast<std::int64_t>(width) * height * 2;
    // With hardware, a positive setting replaces the measured memory and a negative one is taken
    // off it: -2 turns 8,000,000 into 5,902,848. Zero leaves it alone. The memory class was worked
    // out earlier and isn't changed by this; only the software setting below replaces both.
    if (d.mHardware3D) {
        if (described.mFrameBufferMBs >= 1) {
            LogError("OVERRIDE: Forcing FrameBufferMBs to %d", described.mFrameBufferMBs);
            available = static_cast<std::int64_t>(described.mFrameBufferMBs) * 1000000;
        } else if (described.mFrameBufferMBs < 0) {
            const std::int64_t adjusted =
                available + static_cast<std::int64_t>(described.mFrameBufferMBs) * 1048576;
            LogError("OVERRIDE: Adjusting FrameBufferMBs by %d from %d to %d",
                     described.mFrameBufferMBs, static_cast<int>(available),
                     static_cast<int>(adjusted));
            available = adjusted;
        }
    } else if (described.mSWFrameBufferMBs > 0) {
        LogError("OVERRIDE: Adjusting FrameBufferMBs to %d", described.mSWFrameBufferMBs);
        d.mVideoMemoryClass = described.mSWFrameBufferMBs;
        available = static_cast<std::int64_t>(described.mSWFrameBufferMBs) * 1000000;
    }
    // Memory that is just equal to the need counts as too little. 640x480 is exempt because it is
    // itself the size to fall back on.
    if (needed >= available && !(width == 640 && height == 480)) {
        ShowMessage("Not enough frame buffer memory is available on the card to run at %dx%d, "
                    "falling back to 640x480.",
                    width, height);
        width = 640;
        height = 480;
        d.mFallbackFlags |= kFallbackResolution;
    }
    // Must be set before the window is placed, since PlaceMainWindow takes its size and its mode
    // from these globals.
    gScreenWidth = width;
    gScreenHeight = height;
    gFullScreen = fullScreen;

    // ---- driver index, cooperative level, mode and window ----
    d.mDriverIndex = 1;
    if (kind == kRasterSoftware) {
        d.mDriverIndex = 0;
    } else if (chosen) {
        for (std::size_t i = 1; i < d.mDriverList.size(); ++i)
            if (d.mDriverList[i].guid == chosen->guid)
                d.mDriverIndex = static_cast<int>(i);
    }
    const std::uint32_t threaded = hasInterface4 ? (DDSCL_MULTITHREADED | DDSCL_FPUSETUP) : 0u;
    // DirectDraw changes the display mode only for a window that holds exclusive full-screen
    // access, so the cooperative level has to come first.
    if (fullScreen) {
        LogError("Setting full screen mode %dx%d", width, height);
        CheckDirectXResult(dd.SetCooperativeLevel(m_Window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT |
                                                                DDSCL_NOWINDOWCHANGES |
                                                                DDSCL_EXCLUSIVE | threaded),
                           nullptr, 0, false);
        CheckDirectXResult(dd.SetDisplayMode(width, height, 16), nullptr, 0, false);
    } else {
        CheckDirectXResult(dd.SetCooperativeLevel(m_Window, DDSCL_NORMAL | threaded), nullptr, 0,
                           false);
    }
    // A full screen has no frame to drag or size; a window gets its frame back on a restart.
    SetWindowStyle(m_Window, fullScreen ? WS_SYSMENU
                                        : WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
    // Follows the style change because the placement measures the frame, which depends on the
    // style.
    PlaceMainWindow(*this, chosen ? chosen->monitorHandle : 0);

    if (hasInterface4) {
        DeviceIdentifier id;
        if (Succeeded(dd.GetDeviceIdentifier(id))) {
            LogError("DirectDraw Driver: %s (%s)", id.driver.c_str(), id.description.c_str());
            // Each half of the version packs two 16-bit numbers, so a high half of 0x0004000A
            // prints as 4.10.
            LogError("Driver version: %d.%02d.%02d.%04d", static_cast<int>(id.versionHigh >> 16),
                     static_cast<int>(id.versionHigh & 0xFFFF),
                     static_cast<int>(id.versionLow >> 16),
                     static_cast<int>(id.versionLow & 0xFFFF));
            LogError("Hardware Vendor: %d  Device: %d  Subsys: 0x%08X  Revision: %d",
                     static_cast<int>(id.vendorId), static_cast<int>(id.deviceId), id.subSysId,
                     static_cast<int>(id.revision));
            d.mRasterizerName += ": " + id.description;
        }
    }
    SetupScreenSurfaces(*this);
}

// Does nothing until the window exists. On a known monitor the window goes to that monitor's
// corner with no allowance for a frame; otherwise its place comes from the window settings, or is
// 0,0 in full screen.
void PlaceMainWindow(Ventrix& engine, MonitorHandle monitor) {
    GDisplayState& d = GetDisplayState();
    if (!IsWindow(engine.m_Window))
        return;
    std::string deviceName;
    Rect monitorRect;
    // Every placement counts, in a window or not: from the program's second on, a window
    // leaves the desktop to repaint what the last display covered.
    const bool placedBefore = d.mPlacements++ > 0;
    if (monitor && GetMonitorInfo(monitor, deviceName, monitorRect)) {
        MoveWindow(engine.m_Window, monitorRect.left, monitorRect.top, gScreenWidth, gScreenHeight,
                   true);
    } else {
        // A window that reports no frame is first moved with a guessed one of 50 pixels each way,
        // then measured and placed again. The second round takes whatever it measures, so there
        // are at most two.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Rect window, client;
            GetWindowRect(engine.m_Window, &window);
            GetClientRect(engine.m_Window, &client);
            int frameW = window.Width() - client.Width();
            int frameH = window.Height() - client.Height();
            const bool retry = !gFullScreen && attempt == 0 && frameW == 0 && frameH == 0;
            if (retry)
                frameW = frameH = 50;
            // The screen size is the client area wanted, so the frame is added: 640 with a frame
            // of 8 makes an outer width of 648.
            const int outerW = gScreenWidth + frameW;
            const int outerH = gScreenHeight + frameH;
            int x = 0, y = 0;
            if (!gFullScreen) {
                int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
                int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
                int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
                int vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
                // Systems that don't know the virtual screen metrics return 0 for them, so the
                // primary screen is used instead.
                if (vw < 1 || vh < 1) {
                    vx = vy = 0;
                    vw = GetSystemMetrics(SM_CXSCREEN);
                    vh = GetSystemMetrics(SM_CYSCREEN);
                }
                // Works for one axis at a time. Centring 648 in a span of 1024 that starts at 0
                // gives 188; adding the origin keeps this right when the virtual desktop starts at
                // a negative coordinate.
                auto place = [](int wanted, int current, int origin, int span, int size) {
                    if (wanted == kWindowSystemPlace)
                        return current;
                    if (wanted == kWindowCentre)
                        return origin + (span - size) / 2;
                    return wanted;
                };
                x = place(gWindowX, window.left, vx, vw, outerW);
                y = place(gWindowY, window.top, vy, vh, outerH);
            }
            MoveWindow(engine.m_Window, x, y, outerW, outerH, true);
            if (!retry)
                break;
        }
        if (!gFullScreen && placedBefore)
            InvalidateRect(nullptr, nullptr);
    }
    // The first showing is the main window's own, once the engine listens for its activation.
    if (engine.m_Window->visible)
        ShowWindow(engine.m_Window, gFullScreen ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Comes last so that the rectangles are taken after the window has been moved and shown.
    engine.UpdateWindowRects();
}
