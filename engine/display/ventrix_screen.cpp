// The engine's operations on the whole screen: presenting, filling, the viewport with its
// clear, save and restore, the screen lock, and text on sprites.
#include "engine/core/main_window.h"
#include "engine/core/region.h"
#include "engine/core/render_services.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/busy_wait.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/render_device.h"
#include "engine/display/screen_lock.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/surface.h"
#include "engine/display/surface_dc.h"
#include "engine/storage/engine_persist.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace plat;

namespace {

constexpr int kBusyRetries = 99999;

// Retries while the surface is busy (and, when asked, while the call is unsupported); other
// failures are reported.
template <class Call> HRESULT RetryBusy(Call&& call, bool retryUnsupported = false) {
    HRESULT result = DD_OK;
    for (int attempt = 0; attempt < kBusyRetries; ++attempt) {
        result = call();
        if (!IsBusyResult(result) && !(retryUnsupported && result == DDERR_UNSUPPORTED))
            break;
        std::this_thread::yield();
    }
    return CheckDirectXResult(result, nullptr, 0, false);
}

Rect ToRect(const GRect& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

GRect ClipTo(const GRect& r, const Surface& s) {
    GRect out;
    out.IntersectOrEmpty(r, GRect(0, 0, s.Width(), s.Height()));
    return out;
}

HRESULT FillRect(Surface& surface, const GRect& rect, std::uint32_t value, std::uint32_t mode) {
    const GRect clipped = ClipTo(rect, surface);
    if (!clipped.IsValid())
        return DD_OK;
    const Rect r = ToRect(clipped);
    BltFx fx;
    fx.fillColor = value;
    fx.fillDepth = value;
    return RetryBusy(
        [&] { return surface.Blt(&r, nullptr, nullptr, mode | DDBLT_WAIT | DDBLT_ASYNC, &fx); });
}

// Copies the rows of `from` that lie in the source to (dx, dy) on, through locked memory;
// rows that would land outside the destination are left out, and nothing is copied when a
// row would not fit across it.
void CopyDepthRect(Surface& dst, int dx, int dy, Surface& src, const GRect& from) {
    const int width = std::min(from.right, src.Width()) - from.left;
    const int first = std::max(from.top, from.top - dy);
    const int end = std::min({from.bottom, src.Height(), dst.Height() - dy + from.top});
    if (width <= 0 || end <= first || dx < 0 || dx + width > dst.Width())
        return;
    const GRect to(dx, dy + first - from.top, dx + width, dy + end - from.top);
    CopySurfaceRect(dst, src, to, GPoint(from.left, first));
}

HRESULT BlitRect(Surface& dst, const GRect& to, Surface& src, const GRect& from) {
    const Rect t = ToRect(to), f = ToRect(from);
    return RetryBusy([&] { return dst.Blt(&t, &src, &f, DDBLT_WAIT | DDBLT_ASYNC, nullptr); });
}

// The engine surface of a screen sprite: its lock is the one sprite blits, drawing contexts and
// the cursor thread take on that surface. Null while the display has no such sprite.
GSurface* ScreenSurface(Ventrix& engine, std::uint32_t sprite) {
    return sprite != 0 ? FindSpriteGSurface(engine, sprite) : nullptr;
}

// Holds a screen surface's lock for the length of an operation on its pixels.
class ScreenSurfaceLock {
public:
    ScreenSurfaceLock(Ventrix& engine, std::uint32_t sprite) {
        if (GSurface* surface = ScreenSurface(engine, sprite))
            mLock = std::unique_lock<std::recursive_mutex>(surface->GetMutex());
    }

private:
    std::unique_lock<std::recursive_mutex> mLock;
};

// The rows the rasterizer drew while the screen was locked.
GScreenRows gLockedScreenRows;

// What a window's last copy of the screen onto the primary left: from then on, the primary
// holds the screen's rows where it was copied, until a row of either is written again.
struct WindowCopy {
    const Surface* screen = nullptr;
    const Surface* primary = nullptr;
    GRect to;
    bool valid = false;
    std::vector<std::uint8_t> screenRows;
    std::vector<std::uint8_t> primaryRows;
};
WindowCopy gWindowCopy;

// The screen's rows that may differ from the primary's under them (one flag a screen row), or
// null when every row may: a window copies only those, instead of comparing the whole frame.
const std::uint8_t* RowsToCopy(Surface& screen, Surface& primary, const GRect& to) {
    WindowCopy& c = gWindowCopy;
    screen.TakeRowsWrittenSinceCopy(c.screenRows);
    primary.TakeRowsWrittenSinceCopy(c.primaryRows);
    if (!c.valid || c.screen != &screen || c.primary != &primary || !(c.to == to))
        return nullptr;
    // What others wrote on the primary (the cursor thread) is put right from the screen.
    const int rows = static_cast<int>(c.screenRows.size());
    for (int y = std::max(0, -to.top); y < rows; ++y) {
        const int at = to.top + y;
        if (at >= static_cast<int>(c.primaryRows.size()))
            break;
        c.screenRows[static_cast<std::size_t>(y)] |= c.primaryRows[static_cast<std::size_t>(at)];
    }
    return c.screenRows.data();
}

// After the copy: its own writes on the primary are forgotten; a copy that failed leaves the
// next one to look at every row.
void CopiedRows(Surface& screen, Surface& primary, const GRect& to, bool copied) {
    WindowCopy& c = gWindowCopy;
    primary.TakeRowsWrittenSinceCopy(c.primaryRows);
    c.screen = &screen;
    c.primary = &primary;
    c.to = to;
    c.valid = copied;
}

} // namespace

void LockScreen() {
    Ventrix* engine = GetEngine();
    GDisplayState& d = GetDisplayState();
    if (!engine || !engine->m_SoftwareRenderer || !d.mScreen)
        return;
    if (d.mScreenLockCount++ > 0)
        return;
    LockedRect screen, depth;
    // The rasterizer's rows are told at the unlock: a window's copy of the screen looks at
    // those alone.
    gLockedScreenRows = GScreenRows();
    if (Succeeded(d.mScreen->Lock(nullptr, screen, DDLOCK_WAIT | kLockFlagNotesRows)))
        d.mScreenBits = screen.bits;
    if (d.mZBuffer && Succeeded(d.mZBuffer->Lock(nullptr, depth, DDLOCK_WAIT)))
        d.mDepthBits = depth.bits;
}

void UnlockScreen() {
    GDisplayState& d = GetDisplayState();
    if (d.mScreenLockCount <= 0)
        return;
    if (--d.mScreenLockCount > 0)
        return;
    // Only what was locked is unlocked: a failed lock published nothing.
    if (d.mScreenBits && d.mScreen) {
        if (gLockedScreenRows.top < gLockedScreenRows.bottom)
            d.mScreen->NoteRowsWritten(gLockedScreenRows.top, gLockedScreenRows.bottom);
        d.mScreen->Unlock(kLockFlagNotesRows);
    }
    if (d.mDepthBits && d.mZBuffer)
        d.mZBuffer->Unlock();
    d.mScreenBits = nullptr;
    d.mDepthBits = nullptr;
}

void* GetLockedScreenBits() {
    return GetDisplayState().mScreenBits;
}

void* GetLockedDepthBits() {
    return GetDisplayState().mDepthBits;
}

GScreenRows* GetLockedScreenRows() {
    return GetDisplayState().mScreenBits != nullptr ? &gLockedScreenRows : nullptr;
}

void NoteScreenWrittenWhole() {
    GDisplayState& d = GetDisplayState();
    if (d.mScreen)
        d.mScreen->NoteRowsWritten(0, d.mScreen->Height());
}

void Ventrix::Present() {
    GDisplayState& d = GetDisplayState();
    if (!m_Ready || m_Inactive != 0 || !d.mPrimary || !d.mScreen)
        return;
    RestoreLostSurfaces(false);
    GRect dst = m_MouseRect;
    dst.Offset(m_ClientOrigin.x, m_ClientOrigin.y);
    if (!dst.IsValid())
        return;
    // The cursor is painted into the drawing surface for the flip and taken out again after.
    GMouse& mouse = GMouse::Get();
    // The cursor's paint lock before the surfaces' locks, in the order the cursor thread takes
    // them; held until the cursor is out of the frame again.
    std::lock_guard<std::recursive_mutex> cursorPaint(mouse.GetPaintLock());
    mouse.BeginPresent();
    // Both surfaces stay locked until the cursor is out of the frame again: the cursor thread
    // and drawing contexts on the primary wait meanwhile.
    std::optional<GLockPair> surfaces;
    GSurface* screenSurface = ScreenSurface(*this, d.mScreenSprite);
    GSurface* primarySurface = ScreenSurface(*this, d.mPrimarySprite);
    if (screenSurface != nullptr && primarySurface != nullptr)
        surfaces.emplace(*screenSurface, *primarySurface);
    struct EndPresent {
        GMouse& mouse;
        ~EndPresent() { mouse.EndPresent(); }
    } endPresent{mouse};
    Surface& primary = *d.mPrimary;
    if (!gFullScreen) {
        const Rect to = ToRect(dst);
        Surface& screen = *d.mScreen;
        BltFx fx;
        fx.changedRows = RowsToCopy(screen, primary, dst);
        // The copy's own answer: a lost surface counts as no failure to report, but nothing
        // was copied.
        HRESULT copied = DD_OK;
        RetryBusy(
            [&] {
                return copied = primary.Blt(&to, &screen, nullptr, DDBLT_WAIT | DDBLT_ASYNC, &fx);
            },
            true);
        CopiedRows(screen, primary, dst, copied == DD_OK);
        return;
    }
    gWindowCopy.valid = false;
    if (m_PageFlipping) {
        const std::uint32_t flags =
            (m_DebugCategories & 0x400) ? std::uint32_t{DDFLIP_NOVSYNC} : 0u;
        RetryBusy([&] { return primary.Flip(nullptr, flags); });
    } else {
        RetryBusy([&] {
            return primary.BltFast(dst.left, dst.top, d.mScreen.get(), nullptr, DDBLTFAST_WAIT);
        });
    }
}

void Ventrix::FillScreenRects(std::uint32_t color, const GRect* rects, int count) {
    GDisplayState& d = GetDisplayState();
    if (!d.mScreen)
        return;
    const std::uint32_t pixel = ColorToPixel(color, d.mScreenInfo);
    const ScreenSurfaceLock lock(*this, d.mScreenSprite);
    auto fill = [&](const GRect& r) {
        HRESULT result = FillRect(*d.mScreen, r, pixel, DDBLT_COLORFILL);
        if (result == DDERR_SURFACELOST || d.mScreen->IsLost() == DDERR_SURFACELOST) {
            RestoreLostSurfaces(false);
            FillRect(*d.mScreen, r, pixel, DDBLT_COLORFILL);
        }
    };
    if (!rects) {
        fill(GRect(0, 0, d.mScreen->Width(), d.mScreen->Height()));
        return;
    }
    for (int i = 0; i < count; ++i) {
        GRect clipped;
        if (clipped.Intersect(rects[i], m_MouseRect))
            fill(clipped);
    }
}

int Ventrix::GetScreenBufferCount() const {
    if (!m_PageFlipping)
        return 1;
    return m_BackBufferCount + ((m_DisplayFlags & 0x8) ? 0 : 1);
}

GRect Ventrix::GetViewportRect() const {
    GSize size = GetDisplayState().mViewSize;
    if (m_Camera)
        m_Camera->GetViewSize(&size.cx, &size.cy, nullptr, nullptr, nullptr);
    return GRect(m_ViewportOrigin, size);
}

void Ventrix::SetViewportRect(const GRect& rect, float a, float b, float c, bool rebuild) {
    GDisplayState& d = GetDisplayState();
    if (rect.left < m_MouseRect.left || rect.top < m_MouseRect.top ||
        rect.right > m_MouseRect.right || rect.bottom > m_MouseRect.bottom ||
        rect.right < rect.left || rect.bottom < rect.top)
        Error("Viewport rectangle is outside screen boundaries.");
    const GSize previous = GetViewportRect().GetSize();
    d.mViewSize = rect.GetSize();
    d.mViewValues[0] = a;
    d.mViewValues[1] = b;
    d.mViewValues[2] = c;
    if (m_Camera)
        m_Camera->SetViewSize(d.mViewSize.cx, d.mViewSize.cy, a, b, c);
    m_ViewportOrigin = GPoint(rect.left, rect.top);
    if (rebuild && !(previous == GetViewportRect().GetSize()))
        CreateSaveSurfaces();
}

void RestoreViewportAfterLoad(Ventrix& engine) {
    GDisplayState& d = GetDisplayState();
    const GRect viewport =
        ClipViewportToScreen(engine.m_ViewportOrigin, engine.GetViewportRect().GetSize());
    // A viewport that lies wholly off this screen (a save from a larger one) keeps the present
    // size at the top-left: a view of no pixels would leave nothing to render or save.
    if (viewport.right <= viewport.left || viewport.bottom <= viewport.top) {
        engine.m_ViewportOrigin = GPoint(0, 0);
        return;
    }
    // These entries are installed once for the whole program, but an engine whose display was
    // never set up (or was shut down) has no screen to set a viewport in: it keeps the origin
    // inside the screen, as an engine without a display does.
    if (!d.mScreen) {
        engine.m_ViewportOrigin = GPoint(viewport.left, viewport.top);
        return;
    }
    float values[3] = {d.mViewValues[0], d.mViewValues[1], d.mViewValues[2]};
    if (engine.m_Camera)
        engine.m_Camera->GetViewSize(nullptr, nullptr, &values[0], &values[1], &values[2]);
    engine.SetViewportRect(viewport, values[0], values[1], values[2], true);
}

void Ventrix::ClearViewport(std::uint32_t color, bool clearColor, bool clearDepth) {
    GDisplayState& d = GetDisplayState();
    const GRect viewport = GetViewportRect();
    if (clearColor && d.mScreen) {
        const ScreenSurfaceLock lock(*this, d.mScreenSprite);
        FillRect(*d.mScreen, viewport, ColorToPixel(color, d.mScreenInfo), DDBLT_COLORFILL);
    }
    if (!clearDepth || !d.mZBuffer)
        return;
    const ScreenSurfaceLock lock(*this, d.mZBufferSprite);
    GRenderDevice* device = GetRenderDevice();
    if (d.mHasViewport3D && device && device->GetDevice()) {
        const GRect clipped = ClipTo(viewport, *d.mZBuffer);
        if (clipped.IsValid()) {
            const Rect r = ToRect(clipped);
            CheckDirectXResult(device->GetDevice()->Clear(&r, 1, D3DCLEAR_ZBUFFER, 0, 1.0f),
                               nullptr, 0, false);
        }
        return;
    }
    FillRect(*d.mZBuffer, viewport, 0xFFFF, m_HardwareScene ? DDBLT_DEPTHFILL : DDBLT_COLORFILL);
}

void Ventrix::SaveViewport() {
    GDisplayState& d = GetDisplayState();
    const GRect viewport = GetViewportRect();
    const GRect whole(GPoint(0, 0), viewport.GetSize());
    if (d.mScreen && d.mSaveColor) {
        const ScreenSurfaceLock lock(*this, d.mScreenSprite);
        BlitRect(*d.mSaveColor, whole, *d.mScreen, viewport);
    }
    if (!d.mZBuffer || !d.mSaveDepth)
        return;
    const ScreenSurfaceLock lock(*this, d.mZBufferSprite);
    if (m_DisplayFlags & kDisplayZSaveByBlit)
        BlitRect(*d.mSaveDepth, whole, *d.mZBuffer, viewport);
    else if (m_DisplayFlags & kDisplayZSaveByCopy)
        CopyDepthRect(*d.mSaveDepth, 0, 0, *d.mZBuffer, viewport);
}

namespace {

template <class Restore>
void RestoreRegion(const GRegion& region, const GRect& viewport, Restore&& restore) {
    for (int i = 0; i < region.GetCount(); ++i) {
        GRect clipped;
        if (!clipped.Intersect(region[i], viewport))
            continue;
        GRect from = clipped;
        from.Offset(-viewport.left, -viewport.top);
        restore(clipped, from);
    }
}

} // namespace

void Ventrix::RestoreViewportRects(const GRegion& region) {
    GDisplayState& d = GetDisplayState();
    if (!d.mScreen || !d.mSaveColor)
        return;
    const ScreenSurfaceLock lock(*this, d.mScreenSprite);
    RestoreRegion(region, GetViewportRect(), [&](const GRect& to, const GRect& from) {
        BlitRect(*d.mScreen, to, *d.mSaveColor, from);
    });
}

void Ventrix::RestoreDepthRects(const GRegion& region) {
    GDisplayState& d = GetDisplayState();
    if (!d.mZBuffer || !d.mSaveDepth)
        return;
    const ScreenSurfaceLock lock(*this, d.mZBufferSprite);
    RestoreRegion(region, GetViewportRect(), [&](const GRect& to, const GRect& from) {
        if (m_DisplayFlags & kDisplayZSaveByBlit)
            BlitRect(*d.mZBuffer, to, *d.mSaveDepth, from);
        else if (m_DisplayFlags & kDisplayZSaveByCopy)
            CopyDepthRect(*d.mZBuffer, to.left, to.top, *d.mSaveDepth, from);
    });
}

void Ventrix::SetShadowType(int type, std::uint32_t texture) {
    m_ShadowType = type;
    m_ShadowTex = texture;
    if (type == kShadowBlobby && texture == 0)
        m_ShadowType = kShadowNone;
    OnRenderStateChanged();
}

void Ventrix::SetListener(const GVector3& position, float heading, float verticalAngle) {
    if (m_SoundMgr != nullptr)
        m_SoundMgr->SetListener(position, heading, verticalAngle);
}

GRect Ventrix::DrawSpriteText(std::uint32_t sprite, const char* text, GPoint point,
                              std::uint32_t textColor, std::uint32_t backColor) {
    const std::string_view shown = text ? text : "";
    const TextSize size = Surface::MeasureText(shown);
    // Through a drawing context, which keeps the cursor thread off the primary meanwhile and
    // never writes into pixels someone holds locked.
    if (GSurface* surface = FindSpriteGSurface(*this, sprite)) {
        GSurfaceDC dc(*surface);
        dc.SetTextColor(textColor);
        if (backColor == 0xFF00FF)
            dc.SetBkTransparent(true);
        else
            dc.SetBkColor(backColor);
        dc.TextOut(point.x, point.y, shown);
    }
    return GRect(point.x, point.y, point.x + size.width, point.y + size.height);
}

GRect Ventrix::DrawFrameRate() {
    if (!gFullScreen)
        return UpdateFrameRateText();
    const std::string text = SampleFrameRate();
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    if (screen == 0)
        return GRect::kEmpty;
    return DrawSpriteText(screen, text.c_str(), GPoint(0, 0), 0xFFFFFF, 0xFF00FF);
}
