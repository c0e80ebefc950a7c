#pragma once
// A 16-bit surface in memory with the semantics the engine's drawing code expects of a
// hardware surface: locks with a pitch, rectangle blits (copy, stretch, source colour key,
// colour and depth fills), fast copies, a flip chain, colour keys, gamma ramps on the primary,
// text from a built-in font, and loss and restoration.
//
// The pixels are plain memory: Memory() hands a view of them (bits, pitch, size, format,
// colour key) to code that draws directly, such as a 3D rasterizer.
#include "platform/display/display_types.h"
#include "platform/display/pixel_memory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace plat {

class DisplayHost;
struct DisplayFaults;

struct BltFx {
    std::uint32_t fillColor = 0; // DDBLT_COLORFILL: a pixel in the surface's format
    std::uint32_t fillDepth = 0; // DDBLT_DEPTHFILL
    // A same-size copy onto a primary: one flag a source row, 0 where the primary is known to
    // hold that row already (it is passed over), else null.
    const std::uint8_t* changedRows = nullptr;
};

// A lock flag of our own (no DirectDraw flag has this bit): whoever locks with it tells the
// surface each row it writes (Surface::NoteRowsWritten) and unlocks with it too, so neither
// the lock nor its unlock counts every row as written.
inline constexpr std::uint32_t kLockFlagNotesRows = 0x80000000u;

struct LockedRect {
    void* bits = nullptr;
    int pitch = 0;
};

struct GammaRamp {
    std::array<std::uint16_t, 256> red{};
    std::array<std::uint16_t, 256> green{};
    std::array<std::uint16_t, 256> blue{};
    static GammaRamp Identity();
    bool IsIdentity() const;
};

// A view of a surface's pixels for code that draws into them directly.
struct SurfaceMemory {
    std::uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat format;
    bool hasColorKey = false;
    std::uint32_t colorKey = 0;
};

struct TextSize {
    int width = 0;
    int height = 0;
};

class Surface : public std::enable_shared_from_this<Surface> {
public:
    // Made by DisplayDevice::CreateSurface; public for make_shared.
    Surface(const SurfaceDesc& desc, DisplayHost* host, std::shared_ptr<DisplayFaults> faults);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    const SurfaceDesc& GetDesc() const { return mDesc; }
    std::uint32_t GetCaps() const { return mDesc.caps; }
    int Width() const { return mDesc.width; }
    int Height() const { return mDesc.height; }
    int Pitch() const { return mDesc.pitch; }
    const PixelFormat& Format() const { return mDesc.format; }
    bool IsPrimary() const { return (mDesc.caps & DDSCAPS_PRIMARYSURFACE) != 0; }

    // The whole surface; rect must be null or the whole surface. A lost surface answers
    // DDERR_SURFACELOST and counts no lock.
    HRESULT Lock(const Rect* rect, LockedRect& out, std::uint32_t flags);
    // With kLockFlagNotesRows when the lock was taken with it.
    HRESULT Unlock(std::uint32_t flags = 0);
    int LockCount() const { return mLockCount.load(); }

    // Null rectangles mean the whole surface. Sizes that differ stretch (nearest pixel).
    HRESULT Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                const BltFx* fx);
    HRESULT BltFast(int x, int y, Surface* src, const Rect* srcRect, std::uint32_t flags);
    // On the primary of a flip chain: exchanges the pixels of the primary and its back buffer
    // and shows the result; without DDFLIP_NOVSYNC it waits for the display's refresh.
    HRESULT Flip(Surface* target, std::uint32_t flags);

    HRESULT SetColorKey(std::uint32_t flags, const ColorKey* key);
    HRESULT GetColorKey(std::uint32_t flags, ColorKey& out) const;

    HRESULT IsLost() const;
    HRESULT Restore();
    // What the system does on a mode change or a lost device (the headless backend's faults).
    void MarkLost();

    // The back buffer (DDSCAPS_BACKBUFFER), the next mip level (DDSCAPS_MIPMAP) or the
    // attached z-buffer (DDSCAPS_ZBUFFER).
    HRESULT GetAttachedSurface(std::uint32_t caps, std::shared_ptr<Surface>& out);
    HRESULT AddAttachedSurface(const std::shared_ptr<Surface>& surface);
    HRESULT DeleteAttachedSurface(Surface* surface);

    // On the primary only.
    HRESULT SetGammaRamp(const GammaRamp& ramp);
    HRESULT GetGammaRamp(GammaRamp& out) const;
    const GammaRamp* ActiveGamma() const { return mGammaSet ? &mGamma : nullptr; }
    // Binds the primary of a windowed display to the window it shows in (the clipper).
    void SetClipperWindow(WindowState* window) { mClipperWindow = window; }
    WindowState* ClipperWindow() const { return mClipperWindow; }

    // Text through the built-in bitmap font. Colours are 0x00BBGGRR; an opaque background
    // fills the text's cell rectangle. Answers the size covered.
    HRESULT DrawText(int x, int y, std::string_view text, std::uint32_t textColor,
                     std::uint32_t backColor, bool opaque, TextSize* covered);
    static TextSize MeasureText(std::string_view text);

    // The pixels for direct drawing; no lock is counted (callers keep their own lock).
    SurfaceMemory Memory();
    // The same pixels for reading: unlike Memory, they count as no write.
    SurfaceMemory ReadMemory();
    // The same pixels for a writer that tells the surface each row it writes.
    SurfaceMemory MemoryNotingRows() { return ReadMemory(); }
    // Rows [top, bottom) were written through a lock or memory taken with the promise to tell;
    // takes the pixel lock.
    void NoteRowsWritten(int top, int bottom);
    // The same by a writer that holds the pixel lock.
    void NoteRowsWrittenLocked(int top, int bottom);
    // The rows written since the last call, as [top, bottom) (empty: none): the whole surface
    // after a write whose rows are not known (a lock, the memory handed out, a flip) or while
    // the surface is locked. A same-size copy onto a primary writes, and counts, only the rows
    // it changes. Called with the pixel lock held, as a show holds it.
    struct RowSpan {
        int top = 0;
        int bottom = 0;
    };
    RowSpan TakeWrittenRows();
    // The same for a copy from this surface onto another (a window's frame onto its primary),
    // kept apart from the display's: one flag a row in `rows` (resized to the height), 1 where
    // the row was written since the last call. Every row on the first call, after a write
    // whose rows are not known, or while the surface is locked. Takes the pixel lock.
    void TakeRowsWrittenSinceCopy(std::vector<std::uint8_t>& rows);
    // Serialises presentation with writers of the pixels from other threads.
    std::mutex& PixelLock() { return mPixelLock; }
    // Whether the backend has results waiting to be injected into calls (every blit takes
    // one): a writer that stands for blits without making them leaves the pixels to them then.
    bool FaultsQueued() const;

    // Converts 0x00BBGGRR to a pixel of this surface's format.
    std::uint32_t PixelFromColorRef(std::uint32_t color) const;

private:
    HRESULT TakeFault(int which) const;
    bool ValidRect(const Rect& r) const;
    void Present();
    // With the pixel lock held.
    void NoteWritten(int top, int bottom);
    // A write whose rows are not known: every row counts as written, for every reader.
    void NoteAllWritten();

    SurfaceDesc mDesc;
    DisplayHost* mHost;
    std::shared_ptr<DisplayFaults> mFaults;
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> mPixels;
    // Read by a show on the main thread while another thread may lock the surface.
    std::atomic<int> mLockCount{0};
    // The rows written since they were last taken (under the pixel lock), and whether a write
    // of unknown rows came since (from any thread): a new surface counts as written whole.
    RowSpan mWritten;
    std::atomic<bool> mAllWritten{true};
    // The rows written since a copy from this surface last took them, one flag a row (under
    // the pixel lock; empty until the first take), and the same flag of a write of unknown rows.
    std::vector<std::uint8_t> mCopyRows;
    std::atomic<bool> mCopyAllWritten{true};
    // Read by the cursor thread's blits while the main thread loses and restores surfaces.
    std::atomic<bool> mLost{false};
    bool mHasKey = false;
    ColorKey mKey;
    bool mGammaSet = false;
    GammaRamp mGamma;
    WindowState* mClipperWindow = nullptr;
    std::shared_ptr<Surface> mBackBuffer;
    std::shared_ptr<Surface> mNextMip;
    std::shared_ptr<Surface> mZBuffer;
    std::mutex mPixelLock;

    friend class DisplayDevice;
    friend class DisplayHost; // shows a primary a pump step asked for
};

} // namespace plat
