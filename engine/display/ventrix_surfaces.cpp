// The screen surfaces, pixel formats, z-buffer and 3D device, the display start-up around them,
// and their release.
#include "engine/core/debug_category.h"
#include "engine/core/display_services.h"
#include "engine/core/main_window.h"
#include "engine/core/memory.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/hardware_config.h"
#include "engine/display/mouse_input.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/render_device.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/texture_services.h"
#include "engine/storage/persist_sprite_loader.h"
#include "platform/display/display_device.h"
#include "platform/display/pixel_memory.h"

#include <exception>

using namespace plat;

namespace {

// The cursor area and painting rate until the game configures its cursor.
constexpr int kDefaultCursorSize = 40;
// InitDisplay divides 1000 by this to get the cursor's period, so 30 gives 33 after integer
// division. It must never be zero.
constexpr int kDefaultCursorRate = 30;

// Sends a result to CheckDirectXResult with true as the last argument, where the display mode
// query in SetupScreenSurfaces passes false.
void Fatal(Ventrix& engine, HRESULT result) {
    CheckDirectXResult(result, nullptr, 0, true);
    (void)engine;
}

// Wraps a display surface in a sprite, adds it to the sprite table and turns the table index into
// a handle. A display without that surface gets handle 0, which RemoveScreenSprite takes as
// nothing to remove.
std::uint32_t AddScreenSprite(Ventrix& engine, const char* name,
                              const std::shared_ptr<Surface>& surface) {
    if (!surface)
        return 0;
    auto* sprite = new GSprite(name, kKindScreen);
    sprite->CreateFromSurface(surface);
    const int index = engine.m_Sprites.Add(sprite);
    return engine.m_Sprites.GetHandle(index);
}

// Takes a wrapper sprite out of the table again. The low 16 bits of a handle are the table index,
// so handle 0x00030005 leads to slot 5. The entry is deleted only if it is a GSprite flagged as
// wrapping the screen, so another kind of resource in that slot is left alone.
void RemoveScreenSprite(Ventrix& engine, std::uint32_t& handle) {
    if (!handle)
        return;
    if (GResource* entry = engine.m_Sprites.GetAt(static_cast<int>(handle & 0xFFFF)))
        if (auto* sprite = dynamic_cast<GSprite*>(entry);
            sprite && (sprite->m_Flags & GSprite::kWrapsScreen)) {
            // Locks still held on the sprite are dropped before the table deletes it.
            sprite->UnlockAll();
            engine.m_Sprites.Delete(entry);
        }
    // Cleared even when nothing was deleted, so a second call with the same variable returns at
    // once.
    handle = 0;
}

// Writes and reads back the z-buffer in the two ways the viewport repair can use.
void TestDepthSaveRestore(Ventrix& engine) {
    GDisplayState& d = GetDisplayState();
    // The three flags are cleared first, so that a result found for an earlier display cannot
    // carry over to this one.
    engine.m_DisplayFlags &= ~(kDisplayZSaveRestore | kDisplayZSaveByBlit | kDisplayZSaveByCopy);
    // The software renderer gets both ways without a probe; the tests below are for a 3D device
    // that allows access to its z-buffer.
    if (engine.m_SoftwareRenderer) {
        engine.m_DisplayFlags |= kDisplayZSaveRestore | kDisplayZSaveByBlit | kDisplayZSaveByCopy;
    } else if (GRenderDevice* device = GetRenderDevice();
               device && device->mAllowZAccess && d.mZBuffer) {
        // Each probe has its own try block and sets its flags as the last step. An exception
        // therefore leaves that way marked as unsupported, and the display start-up goes on.
        try {
            LockedRect locked;
            if (Succeeded(d.mZBuffer->Lock(nullptr, locked, DDLOCK_WAIT | DDLOCK_WRITEONLY))) {
                auto* first = static_cast<std::uint16_t*>(locked.bits);
                *first = 0x1234;
                const bool same = *first == 0x1234;
                d.mZBuffer->Unlock();
                if (same)
                    engine.m_DisplayFlags |= kDisplayZSaveRestore | kDisplayZSaveByCopy;
            }
        } catch (...) {
        }
        try {
            if (d.mSaveDepth) {
                // The probe value is a colour packed in the screen's format, because readBack
                // unpacks and repacks with that same format and the two results have to be
                // comparable.
                const auto red = static_cast<std::uint16_t>(
                    ColorToPixel((12u << 16) | (34u << 8) | 56u, d.mScreenInfo));
                // One pixel in the top left corner is enough to show whether a blit carries depth
                // values over.
                const Rect one{0, 0, 1, 1};
                LockedRect locked;
                // Stays false when the save surface cannot be locked or the blit fails, which
                // skips the way back as well.
                bool ok = false;
                if (Succeeded(d.mSaveDepth->Lock(nullptr, locked, DDLOCK_WAIT))) {
                    *static_cast<std::uint16_t*>(locked.bits) = red;
                    d.mSaveDepth->Unlock();
                    // First direction, the restore: from the save surface into the z-buffer.
                    ok = Succeeded(d.mZBuffer->Blt(&one, d.mSaveDepth.get(), &one, 0, nullptr));
                }
                // Reads the first pixel of a surface. A failed lock gives 0xFFFFFFFF, which can
                // never equal the probe value, since that has only 16 bits.
                auto readBack = [&](Surface& s) {
                    LockedRect l;
                    if (Failed(s.Lock(nullptr, l, DDLOCK_WAIT)))
                        return std::uint32_t{0xFFFFFFFF};
                    const std::uint16_t p = *static_cast<std::uint16_t*>(l.bits);
                    s.Unlock();
                    return ColorToPixel(PixelToColor(p, d.mScreenInfo), d.mScreenInfo);
                };
                if (ok && readBack(*d.mZBuffer) == red) {
                    // Second direction, the save. The save surface still holds the probe value
                    // from the first step, so it is set to zero before the blit; otherwise a blit
                    // that copied nothing would pass the comparison.
                    if (Succeeded(d.mSaveDepth->Lock(nullptr, locked, DDLOCK_WAIT))) {
                        *static_cast<std::uint16_t*>(locked.bits) = 0;
                        d.mSaveDepth->Unlock();
                        // The blit flags are set only after both directions have brought the value
                        // across, since a repair needs to save and to restore.
                        if (Succeeded(
                                d.mSaveDepth->Blt(&one, d.mZBuffer.get(), &one, 0, nullptr)) &&
                            readBack(*d.mSaveDepth) == red)
                            engine.m_DisplayFlags |= kDisplayZSaveRestore | kDisplayZSaveByBlit;
                    }
                }
            }
        } catch (...) {
        }
    }
    if (engine.m_DisplayFlags & kDisplayZSaveRestore) {
        engine.LogError("%-35s: %s", "Z-buffer save/restore supported using Blt()",
                        (engine.m_DisplayFlags & kDisplayZSaveByBlit) ? "TRUE" : "FALSE");
        engine.LogError("%-35s: %s", "Z-buffer save/restore supported using memcpy()",
                        (engine.m_DisplayFlags & kDisplayZSaveByCopy) ? "TRUE" : "FALSE");
    } else {
        engine.LogError("Z-buffer save/restore NOT supported");
    }
}

void ServiceSetUp(Ventrix& engine) {
    engine.InitDisplay();
}

// The sprite loader that SetupScreenSurfaces installed is taken out before the surfaces go, so a
// load that comes during or after the release does not reach it.
void ServiceShutDown(Ventrix& engine) {
    SetPersistSpriteLoader(nullptr);
    engine.ShutdownDisplay();
}

void ServiceFlipToGdi(Ventrix&) {
    // Our primary is memory shown by the backend: the system's message boxes can always be
    // seen above it.
}

// Ready means that the DirectDraw object, the primary and the drawing surface exist; the z-buffer
// and the 3D device are not part of the test.
bool ServiceIsReady(const Ventrix&) {
    const GDisplayState& d = GetDisplayState();
    return d.mDirectDraw && d.mPrimary && d.mScreen;
}

// Restores the surfaces that report themselves lost, or with force every one that exists. The
// result is true as soon as one Restore succeeded: a restored primary beside a failed z-buffer
// still gives true.
bool ServiceRestoreLost(Ventrix&, bool force) {
    GDisplayState& d = GetDisplayState();
    if (!d.mDirectDraw)
        return false;
    bool restored = false;
    bool attempted = false;
    for (const auto* surface : {&d.mPrimary, &d.mScreen, &d.mScreen2, &d.mZBuffer})
        if (*surface && (force || (*surface)->IsLost() == DDERR_SURFACELOST)) {
            attempted = true;
            // Restore stands left of the ||, so it runs for this surface even when an earlier one
            // has already succeeded.
            restored = Succeeded((*surface)->Restore()) || restored;
        }
    // This follows the attempt and not its success: the remaining surfaces are restored and the
    // restoration is noted even if each single Restore failed.
    if (attempted || force) {
        d.mDirectDraw->RestoreAllSurfaces();
        NoteSurfacesRestored();
    }
    return restored;
}

void ServiceShowCursor(bool show) {
    GMouse::Get().ShowCursor(show);
}

// The entries are matched by position, so their order has to follow the members of
// GDisplayServices. The table has static lifetime because InstallDisplayServices hands out its
// address.
const GDisplayServices kServices{ServiceSetUp,     ServiceShutDown,    ServiceFlipToGdi,
                                 ServiceIsReady,   ServiceRestoreLost, RestoreViewportAfterLoad,
                                 ServiceShowCursor};

} // namespace

// Makes the display reachable for the engine core through the service table, and gives the
// platform layer the engine's zeroed allocation. No surface is made here.
void InstallDisplayServices() {
    SetDisplayServices(&kServices);
    plat::SetZeroedAllocate(&AllocateZeroed);
}

// Builds everything that depends on the chosen DirectDraw object, in an order the steps need:
// surfaces, their formats and row table, z-buffer, 3D device, gamma. The DirectDraw object, the
// screen size, the window and the rasterizer kind must be set before the call, as mDirectDraw is
// used without a test.
void SetupScreenSurfaces(Ventrix& engine) {
    GDisplayState& d = GetDisplayState();
    DisplayDevice& dd = *d.mDirectDraw;
    SurfaceDesc mode;
    CheckDirectXResult(dd.GetDisplayMode(mode), nullptr, 0, false);
    // The code below counts two bytes for each pixel, in the expected pitch and in the z-buffer
    // width, so no other depth can be accepted.
    if (mode.format.bitCount != 16)
        engine.Error("Sorry, this program requires support for 16-bit color mode.");
    std::uint32_t total = 0;
    dd.GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, &total, nullptr);
    engine.LogError("Card reports %d KB of video memory", static_cast<int>(total / 1024));

    SurfaceDesc desc;
    // A full screen gets a flip chain: the primary with one back buffer, and that back buffer is
    // the surface drawn on.
    if (gFullScreen) {
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        if (d.mHardware3D)
            desc.caps |= DDSCAPS_3DDEVICE;
        desc.backBufferCount = 1;
        Fatal(engine, dd.CreateSurface(desc, d.mPrimary));
        // The back buffer was made together with the primary, so it is fetched from the chain
        // instead of being created.
        Fatal(engine, d.mPrimary->GetAttachedSurface(DDSCAPS_BACKBUFFER, d.mScreen));
        engine.m_PageFlipping = 1;
    } else {
        // In a window nothing can be flipped. The primary is the desktop's, and drawing goes to a
        // separate surface of the screen size, kept in video memory for 3D hardware and in system
        // memory otherwise.
        desc.caps = DDSCAPS_PRIMARYSURFACE;
        Fatal(engine, dd.CreateSurface(desc, d.mPrimary));
        SurfaceDesc screen;
        screen.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE |
                      (d.mHardware3D ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
        screen.width = gScreenWidth;
        screen.height = gScreenHeight;
        Fatal(engine, dd.CreateSurface(screen, d.mScreen));
        // The clipper: the primary shows only inside the window.
        d.mPrimary->SetClipperWindow(engine.m_Window);
        engine.m_PageFlipping = 0;
    }
    engine.m_BackBufferCount = 1;

    // ---- pixel formats ----
    d.m565Info = GetFormatInfo(PixelFormat::Rgb565());
    d.m1555Info = GetFormatInfo(PixelFormat::Argb1555());
    d.m4444Info = GetFormatInfo(PixelFormat::Argb4444());
    // The format is read from the surface that was really made, since the display decides whether
    // 16 bits mean 565 or another layout.
    d.mScreenFormat = d.mScreen->Format();
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
    engine.LogError("Screen pixel format: %s", DescribePixelFormat(d.mScreenFormat).c_str());
    if (IsFormat565(d.mScreenFormat))
        engine.m_DisplayFlags |= kDisplayScreen565;
    // The pitch is in bytes and may be larger than the visible row: 640 pixels need 1280 bytes,
    // but a padded surface can report more. Row addresses must be built from it and not from the
    // width.
    const int pitch = d.mScreen->Pitch();
    if (engine.m_SoftwareRenderer && pitch != gScreenWidth * 2)
        engine.LogError("Note: Offscreen pitch %d, but expected %d", pitch, gScreenWidth * 2);
    // Byte offset of each row, with one entry more than there are rows. At 480 rows and a pitch of
    // 1280, entry 2 is 2560 and entry 479 is 613120; the extra entry 480 repeats 613120, so an
    // index just past the bottom still points at the last row.
    d.mRowOffsets.assign(static_cast<std::size_t>(gScreenHeight) + 1, 0);
    for (int i = 0; i < gScreenHeight; ++i)
        d.mRowOffsets[static_cast<std::size_t>(i)] = i * pitch;
    if (gScreenHeight > 0)
        d.mRowOffsets[static_cast<std::size_t>(gScreenHeight)] =
            d.mRowOffsets[static_cast<std::size_t>(gScreenHeight) - 1];

    // ---- z-buffer ----
    SurfaceDesc z;
    // The software renderer keeps depth in plain system memory. Its width is the screen's whole
    // row in 16-bit values, padding included: a pitch of 1344 gives 672 and not 640, so that a
    // depth row is as long as a screen row.
    if (engine.m_SoftwareRenderer) {
        z.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        z.width = pitch / 2;
    } else {
        // A 3D device needs a surface of the z-buffer kind, in the same sort of memory as the
        // surface it draws on.
        z.caps = DDSCAPS_ZBUFFER | (d.mHardware3D ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
        z.width = gScreenWidth;
    }
    z.height = gScreenHeight;
    Fatal(engine, dd.CreateSurface(z, d.mZBuffer));

    DriverCaps hardware;
    dd.GetCaps(&hardware, nullptr);
    // These values come from the driver and hold for a display without a 3D device. With one, the
    // hardware configuration replaces them further down.
    d.mCanStretchBlit = dd.HasInterface4() && (hardware.caps & DDCAPS_BLTSTRETCH);
    d.mAllowSysToVidBlit = dd.HasInterface4() && (hardware.systemToVideoCaps & DDCAPS_BLTSTRETCH);
    d.mAllowModelShadows = true;

    if (d.mDirect3D) {
        // The z-buffer has to be attached to the drawing surface before the device is created on
        // it, as Direct3D takes the depth surface from there. ReleaseDirectX detaches it again.
        Fatal(engine, d.mScreen->AddAttachedSurface(d.mZBuffer));
        const DisplayGuid* kind = nullptr;
        switch (d.mRasterizerKind) {
        // Both hardware kinds use the same device GUID; nothing else here tells them apart.
        case kRasterHardware:
        case kRasterSecondary:
            kind = &kHalDeviceGuid;
            break;
        case kRasterRgb:
            kind = &kRgbDeviceGuid;
            break;
        case kRasterReference:
            kind = &kRefDeviceGuid;
            break;
        default:
            engine.Error("Unrecognized rasterizer specified.");
            return;
        }
        auto record = std::make_unique<GRenderDevice>();
        GRenderDevice* device = record.get();
        // Ownership passes to the display's global record before Create runs, and the plain
        // pointer is used for the rest of the set-up.
        SetRenderDevice(std::move(record));
        device->Create(*kind, dd, d.mScreen);
        std::vector<PixelFormat> formats;
        // Without a device the list stays empty and the format choices below run on nothing; the
        // missing device is reported when the viewport is due.
        if (device->GetDevice())
            device->GetDevice()->EnumTextureFormats(formats);
        if (PickColorTextureFormat(formats, d.mColorTextureFormat) &&
            IsFormat565(d.mColorTextureFormat))
            engine.m_DisplayFlags |= kDisplayTexture565;
        PickDeepAlphaTextureFormat(formats, d.mDeepAlphaFormat);
        Build4444Table(d.m4444Table);
        PickShallowAlphaTextureFormat(formats, d.mShallowAlphaFormat);
        DeviceIdentifier id;
        dd.GetDeviceIdentifier(id);
        device->ApplyHardwareConfig(MakeDeviceIdentity(id));
        // The hardware configuration has the last word over the driver's own capability bits.
        d.mCanStretchBlit = device->mCanStretchBlit;
        d.mAllowSysToVidBlit = device->mAllowSysToVidBlit;
        // A value below 1 is a correction to the class found earlier, and a value from 1 up
        // replaces it. With a class of 8, a value of -2 gives 6, 0 leaves 8, and 16 gives 16.
        if (device->mFrameBufferMBs < 1)
            d.mVideoMemoryClass += device->mFrameBufferMBs;
        else
            d.mVideoMemoryClass = device->mFrameBufferMBs;
        d.mAllowModelShadows = device->mAllowModelShadows;
        device->ValidateShaders(dd, d.mColorTextureFormat);
        if (Device3D* d3d = device->GetDevice()) {
            Viewport3D viewport;
            viewport.width = gScreenWidth;
            viewport.height = gScreenHeight;
            const float aspect =
                static_cast<float>(gScreenHeight) / static_cast<float>(gScreenWidth);
            // The clip volume takes the shape of the screen, so both axes have the same scale. At
            // 640 by 480 the aspect is 0.75: the top lies at 0.75 and the height is 1.5, which
            // reaches down to -0.75.
            viewport.clipY = aspect;
            viewport.clipHeight = 2.0f * aspect;
            Fatal(engine, d3d->SetViewport(viewport));
            // Set only once the viewport has been accepted, and before the scene renderer's
            // start-up hook runs.
            d.mHasViewport3D = true;
            if (auto startup = SceneRendererHooks().hardwareStartup)
                startup();
        } else {
            engine.Error("DirectX call failure: no 3D device");
        }
    } else {
        // Without Direct3D there are no device formats to choose from: textures count as 565, and
        // the software renderer's hook takes the place of the hardware one.
        engine.m_DisplayFlags |= kDisplayTexture565;
        if (auto startup = SceneRendererHooks().softwareStartup)
            startup();
    }
    // A window shares the desktop's ramp with every other program: only a full screen owns it.
    // (A window's ramp taken for a 3D device darkened every frame of it at the default gamma.)
    if (gFullScreen && (hardware.caps2 & DDCAPS2_PRIMARYGAMMA) &&
        !(engine.m_DebugCategories & DebugCategoryBit(kDebugDisableGammaHW))) {
        // Reading the ramp once shows whether the primary really offers gamma control. Only then
        // is it kept, as a second reference to the primary that ReleaseDirectX has to drop too.
        GammaRamp probe;
        if (d.mPrimary->GetGammaRamp(probe) == DD_OK)
            d.mGammaControl = d.mPrimary;
    }
    if (GRenderDevice* device = GetRenderDevice())
        device->mGammaSupport = d.mGammaControl != nullptr;
    // A load that meets a picture missing from the sprite table reads it from its file.
    SetPersistSpriteLoader([](const char* name) -> std::uint32_t {
        // The lambda captures nothing, so the engine is looked up when a load asks for the
        // picture. The answer is 0 when no engine or no ready display exists.
        Ventrix* running = GetEngine();
        // Only a display that is up can hold a picture: an engine without one reads none.
        return running != nullptr && running->IsDisplayReady() ? running->TryLoadSprite(name, 0)
                                                               : 0u;
    });
    d.mDrivers.clear();
}

// Brings the display up in dependent steps: DirectDraw and the surfaces, the view and camera, the
// save surfaces, the wrapper sprites, the depth test, and the mouse last. ShutdownDisplay undoes
// this.
void Ventrix::InitDisplay() {
    GDisplayState& d = GetDisplayState();
    d.mShuttingDown = false;
    m_PauseCookie = std::make_unique<GPauseCookie>();
    SetupDirectX();
    NoteSurfacesRestored();
    d.mViewSize = GSize(gScreenWidth, gScreenHeight);
    m_ViewportOrigin = GPoint(0, 0);
    // The camera is optional. RecreateDisplay allows for a set-up that made none.
    if (auto make = EngineCameraClass().make) {
        m_Camera.reset(make());
        m_Camera->SetViewSize(d.mViewSize.cx, d.mViewSize.cy, d.mViewValues[0], d.mViewValues[1],
                              d.mViewValues[2]);
    }
    // This must come before TestDepthSaveRestore, which tries its blits against mSaveDepth and
    // skips them when that is empty.
    CreateSaveSurfaces();
    d.mPrimarySprite = AddScreenSprite(*this, "(PrimarySprite)", d.mPrimary);
    d.mScreenSprite = AddScreenSprite(*this, "(ScreenSprite)", d.mScreen);
    d.mScreen2Sprite = AddScreenSprite(*this, "(Screen2Sprite)", d.mScreen2);
    d.mZBufferSprite = AddScreenSprite(*this, "(ZBufferSprite)", d.mZBuffer);
    // The screen is black as it is made (surface pixels come zeroed) and the depth is cleared
    // by every 3D frame before it draws: clearing either here would only fault in its pages
    // before the first frame, which is most often the title's and covers the screen anyway.
    TestDepthSaveRestore(*this);
    InstallMouseInput(*this);
    // The cursor thread runs with the display; the game's cursor sets its own area and period.
    GMouse::Get().CreateSurfaces(GSize(kDefaultCursorSize, kDefaultCursorSize),
                                 1000 / kDefaultCursorRate);
    LogError("Ventrix initialization complete");
}

// Makes the two system memory surfaces, depth and colour, that hold a copy of the viewport. It can
// be called again: the old pair is dropped first, and without a display both stay empty.
void Ventrix::CreateSaveSurfaces() {
    GDisplayState& d = GetDisplayState();
    d.mSaveColor.reset();
    d.mSaveDepth.reset();
    if (!d.mDirectDraw || !d.mScreen)
        return;
    const GSize view = GetViewportRect().GetSize();
    SurfaceDesc depth;
    // The depth copy is of the same kind as the z-buffer itself, a true z-buffer under Direct3D
    // and a plain surface otherwise, so that the two can be blitted to each other.
    depth.caps = (d.mDirect3D ? DDSCAPS_ZBUFFER : DDSCAPS_OFFSCREENPLAIN) | DDSCAPS_SYSTEMMEMORY;
    depth.width = view.cx;
    depth.height = view.cy;
    Fatal(*this, d.mDirectDraw->CreateSurface(depth, d.mSaveDepth));
    SurfaceDesc color;
    color.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    color.width = view.cx;
    color.height = view.cy;
    // The screen's format is asked for by name, so saved colour needs no conversion on its way out
    // or back.
    color.hasPixelFormat = true;
    color.format = d.mScreen->Format();
    Fatal(*this, d.mDirectDraw->CreateSurface(color, d.mSaveColor));
}

// Lets go of the DirectX objects with the dependent ones first: the gamma reference and save
// surfaces, the 3D device, the z-buffer, the drawing surfaces, the primary, and the DirectDraw
// object at the end. Empty members are passed over, so a display that is only partly built can be
// released as well.
void Ventrix::ReleaseDirectX() {
    GDisplayState& d = GetDisplayState();
    d.mGammaControl.reset();
    d.mSaveColor.reset();
    d.mSaveDepth.reset();
    d.mHasViewport3D = false;
    SetRenderDevice(nullptr);
    if (d.mScreen && d.mZBuffer)
        d.mScreen->DeleteAttachedSurface(d.mZBuffer.get());
    d.mZBuffer.reset();
    d.mScreen2.reset();
    d.mScreen.reset();
    // The window goes back to normal sharing while the DirectDraw object still exists to be asked.
    if (d.mDirectDraw)
        d.mDirectDraw->SetCooperativeLevel(m_Window, DDSCL_NORMAL);
    d.mPrimary.reset();
    d.mDirectDraw.reset();
    // The lock count and the pixel pointers refer to surfaces that are gone now, so the next
    // display has to start without them.
    d.mScreenLockCount = 0;
    d.mScreenBits = nullptr;
    d.mDepthBits = nullptr;
}

void Ventrix::ShutdownDisplay() {
    GDisplayState& d = GetDisplayState();
    // The cursor thread draws on the surfaces that go now.
    GMouse::Get().ReleaseSurfaces();
    RemoveMouseInput(*this);
    m_PauseCookie.reset();
    // The sprites wrap the screen surfaces and go before them. Passing the addresses of the
    // handles lets each one be set to zero in the display state.
    for (std::uint32_t* handle :
         {&d.mScreenSprite, &d.mScreen2Sprite, &d.mPrimarySprite, &d.mZBufferSprite})
        RemoveScreenSprite(*this, *handle);
    // Morphs and running animations hold device state of the display that goes now.
    DeleteMorphsAndStopAnimations();
    d.mShuttingDown = true;
    m_Camera.reset();
    // The choice mirrors the start-up hook in SetupScreenSurfaces, and the hook runs before
    // ReleaseDirectX so that the renderer can still use the device.
    if (d.mDirectDraw) {
        const GSceneRendererHooks& hooks = SceneRendererHooks();
        if (auto shutdown = d.mDirect3D ? hooks.hardwareShutdown : hooks.softwareShutdown)
            shutdown();
    }
    d.mRowOffsets.clear();
    m_Morphs.Clear();
    // Slots of the table can be empty, hence the test. The animations themselves stay; only their
    // locks are given up.
    for (int i = 0; i < m_Animations.GetCount(); ++i)
        if (GResource* animation = m_Animations.GetAt(i))
            animation->UnlockAll();
    ReleaseDirectX();
}

void Ventrix::RecreateDisplay() {
    // The camera outlives the device: a save names it as a core object, and the game holds it
    // too, so the same camera takes the new display's view.
    std::unique_ptr<GEngineCamera> camera = std::move(m_Camera);
    // Taken down and built through the same entries as the start and the exit: a display built
    // here that the exit's shut-down does not know would keep its surfaces in the display state
    // past the backend's host.
    ShutDownDisplay();
    // The shut-down left this set, and the set-up that follows must not take itself for part of an
    // exit.
    GetDisplayState().mShuttingDown = false;
    // Stays false until the textures and sprites have been loaded again, so the engine does not
    // count as ready between the two displays.
    m_Ready = false;
    SetUpDisplay();
    if (camera) {
        // The new display's size with the camera's own planes and field of view.
        int width = 0, height = 0;
        float values[3] = {};
        // Only the three view values are wanted from the old camera. If it had 640 by 480 and the
        // new display has 800 by 600, it ends up with 800 by 600 and its own values.
        camera->GetViewSize(nullptr, nullptr, &values[0], &values[1], &values[2]);
        if (m_Camera) {
            m_Camera->GetViewSize(&width, &height, nullptr, nullptr, nullptr);
        } else {
            // The set-up made no camera of its own: the view takes the new screen's size, or
            // a display rebuilt at another size would keep drawing at the old one.
            width = gScreenWidth;
            height = gScreenHeight;
        }
        // This destroys the camera the set-up made, after its size has been read, and keeps the
        // object that others already point to.
        m_Camera = std::move(camera);
        if (width > 0 && height > 0)
            m_Camera->SetViewSize(width, height, values[0], values[1], values[2]);
    }
    // Pictures on the old device are gone: textures are reloaded through their hook, if there is
    // one, and then the sprites.
    if (auto reload = TextureServices().reloadAll)
        reload();
    ReloadSprites();
    m_Ready = true;
}
