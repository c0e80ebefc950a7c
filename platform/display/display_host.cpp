/*
 * Holds the display mode, a queue of injected failures and the hand-over of pictures to the
 * showing thread, and describes a default primary driver. MemoryDisplayHost builds on this without
 * a screen: it counts frames, can pace them to a refresh rate, and remembers the last surface
 * shown. That surface's pixels are copied only when somebody reads them or the surface goes away.
 */
#include "platform/display/display_host.h"

#include "platform/display/d3d_codes.h"
#include "platform/display/surface.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat {

const DisplayGuid kHalDeviceGuid{
    0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
const DisplayGuid kRgbDeviceGuid{
    0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const DisplayGuid kRefDeviceGuid{
    0x50936643, 0x13E9, 0x11D1, {0x89, 0xAA, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};

// Results queue separately for each kind and are handed out in the order pushed, one per Take. A
// pushed DD_OK lets one call through, so DD_OK followed by DDERR_GENERIC fails the second call.
void DisplayFaults::Push(Kind kind, HRESULT result) {
    std::lock_guard<std::mutex> guard(mLock);
    mQueues[kind].push_back(result);
    ++mPending;
}

HRESULT DisplayFaults::Take(Kind kind) {
    // The count covers all kinds and is read without the lock, which keeps the usual case of no
    // queued faults cheap. A non-zero count says nothing about this kind, hence the second check
    // under the lock.
    if (mPending.load() == 0)
        return DD_OK;
    std::lock_guard<std::mutex> guard(mLock);
    if (mQueues[kind].empty())
        return DD_OK;
    const HRESULT result = mQueues[kind].front();
    mQueues[kind].pop_front();
    --mPending;
    return result;
}

void DisplayFaults::Clear() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& queue : mQueues)
        queue.clear();
    mPending = 0;
}

DisplayHost::DisplayHost() : mFaults(std::make_shared<DisplayFaults>()) {}
DisplayHost::~DisplayHost() = default;

// On other threads this does nothing and the surface stays pending. The exchange claims the
// pointer, so one posting is presented once.
void DisplayHost::ShowPending() {
    if (!OnShowingThread())
        return;
    if (Surface* primary = mPendingShow.exchange(nullptr))
        primary->Present();
}

// The depth is recorded as 16 bits whatever the caller matched against.
HRESULT DisplayHost::SetMode(int width, int height, bool fullScreen) {
    mMode = {width, height, 16};
    mModeSet = fullScreen;
    return DD_OK;
}

void DisplayHost::RestoreMode() {
    mModeSet = false;
}

// Having no GUID makes this the driver that DisplayDevice::Create opens for a null GUID.
DisplayDriverDesc MakePrimaryDriver(int desktopWidth, int desktopHeight) {
    DisplayDriverDesc driver;
    driver.hasGuid = false;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    driver.attached = true;
    driver.hasMonitor = true;
    driver.monitorDevice = "\\\\.\\DISPLAY1";
    driver.monitorRect = {0, 0, desktopWidth, desktopHeight};
    driver.hardware.caps = DDCAPS_3D | DDCAPS_GDI | DDCAPS_BLTSTRETCH;
    driver.hardware.caps2 = DDCAPS2_CANRENDERWINDOWED | DDCAPS2_PRIMARYGAMMA;
    driver.hardware.fxCaps = DDFXCAPS_BLTARITHSTRETCHY;
    driver.hardware.systemToVideoCaps = DDCAPS_BLTSTRETCH;
    driver.hardware.videoMemoryTotal = 64u * 1024u * 1024u;
    // Copied whole, so hardware values must be filled in above this line to reach the emulation
    // caps too.
    driver.emulation = driver.hardware;
    driver.identifier.driver = "tq5sw.drv";
    driver.identifier.description = "tq5 software 3D device";
    driver.identifier.versionHigh = (6u << 16) | 1u;
    driver.identifier.versionLow = (0u << 16) | 1u;
    driver.identifier.vendorId = 0x7135;
    driver.identifier.deviceId = 1;
    static const DisplayModeSize kSizes[] = {{640, 480, 16},  {800, 600, 16},   {1024, 768, 16},
                                             {1280, 720, 16}, {1280, 1024, 16}, {1920, 1080, 16}};
    for (const DisplayModeSize& size : kSizes)
        if (size.width <= desktopWidth && size.height <= desktopHeight)
            driver.modes.push_back(size);
    // The desktop's own size is added unless already listed. A 1366 x 768 desktop keeps the sizes
    // up to 1280 x 720 that fit and gains 1366 x 768; a 1024 x 768 one gains nothing.
    if (std::find(driver.modes.begin(), driver.modes.end(),
                  DisplayModeSize{desktopWidth, desktopHeight, 16}) == driver.modes.end())
        driver.modes.push_back({desktopWidth, desktopHeight, 16});
    Device3DCaps& d3d = driver.device3D;
    d3d.flags = 0x7FF;
    d3d.devCaps = D3DDEVCAPS_TEXTURENONLOCALVIDMEM;
    d3d.rasterCaps = 0;
    d3d.srcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA |
                       D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_SRCCOLOR;
    d3d.destBlendCaps = d3d.srcBlendCaps;
    d3d.textureCaps = 0;
    d3d.textureFilterCaps = D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;
    d3d.fvfCaps = 2;
    d3d.maxVertexCount = 65535;
    d3d.minTextureWidth = d3d.minTextureHeight = 1;
    d3d.maxTextureWidth = d3d.maxTextureHeight = 1024;
    d3d.maxTextureRepeat = 2048;
    d3d.maxTextureAspectRatio = 1024;
    d3d.maxTextureBlendStages = 2;
    d3d.maxSimultaneousTextures = 2;
    // All three are 16-bit formats, the only depth CreateSurface accepts.
    driver.textureFormats = {PixelFormat::Rgb565(), PixelFormat::Argb1555(),
                             PixelFormat::Argb4444()};
    return driver;
}

MemoryDisplayHost::MemoryDisplayHost() {
    mSystem.drivers.push_back(MakePrimaryDriver(mSystem.desktop.width, mSystem.desktop.height));
    // Text that is not a number reads as 0, which leaves pacing off.
    if (const char* hertz = std::getenv("TQ5_HEADLESS_HZ"))
        SetRealTimeRefresh(std::atoi(hertz));
}

void MemoryDisplayHost::SetRealTimeRefresh(int hertz) {
    // 60 Hz gives 16666 microseconds. The cap of 1000 Hz keeps the period at 1000 or more, as a
    // period of 0 means no waiting.
    mPeriodUs = hertz > 0 ? 1000000u / static_cast<std::uint64_t>(std::min(hertz, 1000)) : 0;
    mBeating = false;
}

void MemoryDisplayHost::WaitForRefresh() {
    ++mRefreshWaits;
    if (mPeriodUs == 0)
        return;
    const std::uint32_t tick = TimeGetTime();
    if (!mBeating) {
        mBeating = true;
        mElapsedMs = 0;
        mNextRefreshUs = 0;
    } else {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        mElapsedMs += static_cast<std::uint32_t>(tick - mLastTick);
    }
    mLastTick = tick;
    const std::uint64_t nowUs = mElapsedMs * 1000u;
    // A frame that came a whole period late starts the beat again from now, as a screen's
    // next refresh would, rather than rushing to catch up.
    if (mNextRefreshUs + mPeriodUs < nowUs)
        mNextRefreshUs = nowUs;
    // At 60 Hz the first call aims at 16666 and sleeps 17 ms. Waking at 17000, the next aims at
    // 33332 and again sleeps 17; the third, at 34000, aims at 49998 and sleeps 16.
    mNextRefreshUs += mPeriodUs;
    if (mNextRefreshUs > nowUs) {
        // Whole milliseconds, rounded up: the beat itself keeps the fraction, so the rate
        // holds on average.
        const auto waitMs = static_cast<std::uint32_t>((mNextRefreshUs - nowUs + 999u) / 1000u);
        Sleep(waitMs);
        // The clock is read again because a sleep may overrun, and the overrun must shorten the
        // next wait.
        const std::uint32_t after = TimeGetTime();
        mElapsedMs += static_cast<std::uint32_t>(after - mLastTick);
        mLastTick = after;
    }
}

// Only the address is kept, so showing costs no copy. The surface must be reported to
// OnSurfaceGone while its pixels still exist.
void MemoryDisplayHost::Show(Surface& primary) {
    ++mShownFrames;
    mShown = &primary;
    mLastPitch = primary.ReadMemory().pitch;
}

void MemoryDisplayHost::CopyShown() const {
    // Emptying the pointer makes later reads reuse the kept copy until the next Show.
    Surface* primary = mShown.exchange(nullptr);
    if (primary == nullptr)
        return;
    const SurfaceMemory view = primary->ReadMemory();
    // Whole rows are copied, padding included, so readers must step by the pitch saved in Show.
    mLastShown.assign(view.bits, view.bits + static_cast<std::size_t>(view.pitch) * view.height);
}

// The pixel lock is held during the copy. The returned reference is to the host's own buffer,
// which a later copy overwrites.
const std::vector<std::uint8_t>& MemoryDisplayHost::LastShown() const {
    if (Surface* primary = mShown.load()) {
        std::lock_guard<std::mutex> guard(primary->PixelLock());
        CopyShown();
    }
    return mLastShown;
}

// Saves the last picture before its memory goes, so LastShown can still answer. Other surfaces are
// ignored.
void MemoryDisplayHost::OnSurfaceGone(const Surface& surface) {
    if (&surface == mShown.load())
        CopyShown();
}

} // namespace plat
