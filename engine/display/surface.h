#pragma once
// The engine's pixel container: one platform surface (or, for 1 x 1 images, a single pixel
// kept in memory) with its pixel format kind, transparency, colour key and lock count. Every
// sprite and texture owns one. A surface carries its own recursive lock because the mouse
// painter thread blits onto the screen surfaces while the main thread draws: operations on
// two surfaces take both locks in ascending address order (GLockPair).
#include "engine/core/rect.h"
#include "engine/display/pixel_format.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace plat {
class Surface;
}
class GImageReader;
class GImageWriter;
class GOutputStream;
struct GBlitFx;
struct GBlend;

// Pixel format kinds.
enum GSurfaceKind : int {
    kKindScreen = 0,
    kKindTexture = 1,
    kKindAlphaTexture = 2,
    kKind565 = 3,
    kKind1555 = 4,
    kKind4444 = 5,
    kKindShadow = 6,
    kKindLightMap = 7,
};

// Creation flags.
enum : int { kCreateTexture = 0x1, kCreateMipMapped = 0x2, kCreateStatic = 0x4 };

// Lock modes. A lock with kLockNotesRows tells the surface each row it writes (NoteRowsWritten)
// before its unlock; any other lock counts as a write of every row.
enum : int { kLockRead = 1, kLockWrite = 2, kLockReadWrite = 3, kLockNotesRows = 4 };

// "SCREEN", "TEXTURE", ... or "Unknown".
const char* GetFormatName(int kind);
// The description of a kind (kinds 6 and 7 and unknown kinds: 565).
const GFormatInfo& GetKindFormatInfo(int kind);
// Colours are 0xAABBGGRR (red in the low byte); channels lose their low bits.
std::uint16_t ColorToKindPixel(std::uint32_t color, int kind);
std::uint32_t KindPixelToColor(std::uint16_t pixel, int kind);
// The texture size rule of the 3D device (square, minimum, maximum, powers of two).
GSize AdjustTextureSize(GSize size);

class GSurface {
public:
    enum : std::uint32_t {
        kTransparent = 0x01,
        kColorKeyed = 0x02,
        kDirect3DTexture = 0x04,
        kMemoryPixel = 0x08,
        kNotCounted = 0x10,
        kNoWorkCache = 0x20,
        kAttached = 0x40,
    };

    // An external surface is not counted in the surface memory total and holds no reference
    // on the blit work-buffer cache.
    explicit GSurface(bool external = false);
    virtual ~GSurface();
    GSurface(const GSurface&) = delete;
    GSurface& operator=(const GSurface&) = delete;

    void Release();
    // False when no surface could be made (the failure has been reported).
    bool Create(int width, int height, int kind, int creationFlags, int sizeClass);
    void Attach(std::shared_ptr<plat::Surface> surface);

    // "<name>.bmp" (any of the image formats), else "default.bmp", else the fatal error.
    bool LoadBitmapFile(const char* name, int kind, int creationFlags, int sizeClass);
    // False, with nothing reported, when "<name>.bmp" is missing.
    bool TryLoadBitmapFile(const char* name, int kind, int creationFlags, int sizeClass);
    bool LoadImage(GImageReader& reader, const char* name, int kind, int creationFlags,
                   int sizeClass);
    bool WriteRows(GImageWriter& writer, GOutputStream& out);
    // Writer kinds are the image format codes; option 1 writes the raw magics.
    bool SaveImage(const char* fileName, int writerKind, int options);

    // The pixels, or null when the lock failed (nothing is counted then).
    std::uint16_t* Lock(int mode);
    void Unlock();
    // Rows [top, bottom) were written through a lock taken with kLockNotesRows.
    void NoteRowsWritten(int top, int bottom);
    bool CanLock(int mode);

    // Clipped to both surfaces; with a blending effect through the blit processors.
    bool Blit(GSurface& source, int x, int y, const GRect* sourceRect, const GBlitFx* fx);
    bool PlainBlit(GSurface& source, const GRect& destRect, const GRect& sourceRect);
    bool StretchBlit(GSurface& source, const GRect* destRect, const GRect* sourceRect);
    bool Fill(std::uint32_t color, const GRect* rect, const GBlend* blend);

    void SetTransparent(bool on);
    void SetTextureFlag(bool on);
    void SetColorKey(std::uint32_t color);
    std::uint32_t GetColorKey() const;
    std::uint32_t GetCaps() const;
    std::uint32_t GetPixel(int x, int y);
    std::uint32_t GetMemoryPixelColor() const;
    bool IsTransparentAt(int x, int y);

    bool IsTransparent() const { return (mFlags & kTransparent) != 0; }
    bool IsMemoryPixel() const { return (mFlags & kMemoryPixel) != 0; }
    bool IsCreated() const { return IsMemoryPixel() || mSurface != nullptr; }
    std::uint32_t GetFlags() const { return mFlags; }
    int GetKind() const { return mKind; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    GSize GetSize() const { return GSize(mWidth, mHeight); }
    GSize GetRequestedSize() const { return GSize(mRequestedWidth, mRequestedHeight); }
    int GetPitch() const { return mPitch; }
    int GetMipLevels() const { return mMipLevels; }
    std::uint16_t GetKeyPixel() const { return mKeyPixel; }
    std::uint16_t* GetLockedPixels() const { return mLocked; }
    int GetLockCount() const { return mLockCount; }
    plat::Surface* GetPlatformSurface() const { return mSurface.get(); }
    std::recursive_mutex& GetMutex() const { return mMutex; }

private:
    // One try of a blit under both surfaces' locks, which the caller holds: kBlitDone,
    // kBlitRefused (nothing to report), or the failed result.
    static constexpr std::int32_t kBlitDone = 0;
    static constexpr std::int32_t kBlitRefused = 1;
    std::int32_t TryPlainBlit(GSurface& source, const GRect& destRect, const GRect& sourceRect);
    std::int32_t TryStretchBlit(GSurface& source, const GRect& to, const GRect& from);
    // Runs the try again while a surface is busy, waiting with neither surface held; reports
    // any other failure. True when a try was done.
    template <typename Try> bool RetryWhileBusy(Try attempt);
    bool LoadFile(const char* name, int kind, int creationFlags, int sizeClass, bool fallback);
    bool CreateOnce(int width, int height, int kind, int creationFlags, int sizeClass, long& hr);

    std::uint32_t mFlags = 0;
    int mKind = kKindScreen;
    std::uint16_t mKeyPixel = 0;
    std::uint16_t mMemoryPixel = 0xFFFF;
    mutable std::recursive_mutex mMutex;
    std::shared_ptr<plat::Surface> mSurface;
    std::uint16_t* mLocked = nullptr;
    int mLockCount = 0;
    // Whether a lock since the first one of this locking counts as a write of every row.
    bool mRowsUnnoted = false;
    int mWidth = 0;
    int mHeight = 0;
    int mRequestedWidth = 0;
    int mRequestedHeight = 0;
    int mPitch = 0;
    int mMipLevels = 1;
    plat::PixelFormat mRequestedFormat;
    bool mRequestedStage = false;
};

// Both surfaces' locks in ascending address order (one lock when they are the same).
class GLockPair {
public:
    GLockPair(const GSurface& a, const GSurface& b);
    ~GLockPair();
    GLockPair(const GLockPair&) = delete;
    GLockPair& operator=(const GLockPair&) = delete;

private:
    std::recursive_mutex* mFirst;
    std::recursive_mutex* mSecond;
};

// The levels of a mip-mapped texture of that size: each halves both sides of the one above, so
// the chain ends when the shorter side reaches 1 and every level is a 2 x 2 reduction.
int FullMipChainLength(int width, int height);

// Counts the times the display's surfaces were restored after a loss or made anew with the
// display: pixels drawn before then are gone, so owners of drawn surfaces compare counts.
void NoteSurfacesRestored();
unsigned GetSurfaceRestoreCount();

// The surface quality level of the render settings (0, 1 or 2; 2 sets no texture limit),
// which limits texture sizes per size class when a 3D device is in use.
void SetSurfaceQualityLevel(int level);
int GetSurfaceQualityLevel();
