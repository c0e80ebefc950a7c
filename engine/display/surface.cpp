// Surfaces: creation within the memory budget, locks, blits, fills, pixels and colour keys.
#include "engine/display/surface.h"

#include "engine/core/system_info.h"
#include "engine/core/ventrix.h"
#include "engine/display/blit_batch.h"
#include "engine/display/blit_fx.h"
#include "engine/display/blit_processors.h"
#include "engine/display/busy_wait.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "platform/display/display_device.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace plat;

namespace {

// Only ever counts up, and is atomic so that it can be raised and read on different threads
// without a surface's mutex.
std::atomic<unsigned> gRestoreCount{0};

Rect ToRect(const GRect& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

// The engine's display flag is enough by itself; without an engine, or with the flag clear, the
// recorded screen format decides.
bool Screen565() {
    const Ventrix* engine = GetEngine();
    if (engine && (engine->m_DisplayFlags & kDisplayScreen565))
        return true;
    return IsFormat565(GetDisplayState().mScreenFormat);
}

// Tells whether a display format was filled in with 16-bit colour; callers fall back to a fixed
// format when it was not.
bool HasFormat(const PixelFormat& format) {
    return format.bitCount == 16 && format.redMask != 0;
}

// The texture size limit of a quality level and size class (0: none).
int TextureLimit(int quality, int sizeClass) {
    // Quality 0 with size class 2 gives 128, quality 1 with class 1 also 128. The size class is
    // clamped, so 5 reads as 2, while a quality outside 0 and 1 means no limit.
    static const int kLimits[2][3] = {{64, 64, 128}, {64, 128, 256}};
    if (quality >= 2 || quality < 0)
        return 0;
    return kLimits[quality][std::clamp(sizeClass, 0, 2)];
}

} // namespace

// Stops as soon as either side reaches 1, so 256 x 64 takes six halvings and gives 7 levels. A
// side of 1 or less gives one level.
int FullMipChainLength(int width, int height) {
    int levels = 1;
    for (; width > 1 && height > 1; width /= 2, height /= 2)
        ++levels;
    return levels;
}

void NoteSurfacesRestored() {
    ++gRestoreCount;
}

unsigned GetSurfaceRestoreCount() {
    return gRestoreCount.load();
}

// Locking in address order keeps two threads that copy a to b and b to a from each waiting for the
// other. When both are the same surface the mutex is taken once, and the null mSecond tells the
// destructor to release it once.
GLockPair::GLockPair(const GSurface& a, const GSurface& b)
    : mFirst(&a.GetMutex()), mSecond(&b.GetMutex()) {
    if (mSecond < mFirst)
        std::swap(mFirst, mSecond);
    if (mFirst == mSecond)
        mSecond = nullptr;
    mFirst->lock();
    if (mSecond)
        mSecond->lock();
}

GLockPair::~GLockPair() {
    if (mSecond)
        mSecond->unlock();
    mFirst->unlock();
}

// An external surface stays out of the byte count and takes no reference on the work cache.
// kNoWorkCache is never cleared in Release, so it also serves there and in the destructor as the
// lasting mark of an external surface.
GSurface::GSurface(bool external) {
    if (external)
        mFlags = kNotCounted | kNoWorkCache;
    else
        GBlitWorkCache::AddRef();
}

GSurface::~GSurface() {
    Release();
    if (!(mFlags & kNoWorkCache))
        GBlitWorkCache::ReleaseRef();
}

void GSurface::Release() {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Locks still held are closed first, so the platform surface is unlocked before it is let go.
    // Unlock takes the same mutex again, which works because it is recursive.
    while (mLockCount > 0)
        Unlock();
    if (mSurface) {
        // Takes back exactly what Create added, two bytes a pixel: 256 x 128 is 65536. The width
        // is widened to 64 bits before the products. mWidth and mHeight must therefore not change
        // while a counted surface exists.
        if (!(mFlags & kNotCounted))
            AddSurfaceBytesInUse(-static_cast<std::int64_t>(mWidth) * mHeight * 2);
        mSurface.reset();
    }
    // An attached surface was never counted; a surface of our own made later is, unless the
    // surface is external.
    if ((mFlags & kAttached) && !(mFlags & kNoWorkCache))
        mFlags &= ~kNotCounted;
    // kTransparent is not cleared, so the wish for transparency outlives a new Create. kColorKeyed
    // is, because the key belonged to the platform surface that has gone; SetColorKey has to be
    // called again for blits to use it.
    mFlags &= ~(kMemoryPixel | kAttached | kDirect3DTexture | kColorKeyed);
    mLocked = nullptr;
}

bool GSurface::CreateOnce(int width, int height, int kind, int creationFlags, int sizeClass,
                          long& hr) {
    (void)kind;
    (void)sizeClass;
    GDisplayState& d = GetDisplayState();
    // Set before the first exit, so that a missing DirectDraw object reads as a plain failure and
    // not as lack of memory, which would start Create purging.
    hr = DDERR_GENERIC;
    if (!d.mDirectDraw)
        return false;
    SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    const GRenderDevice* device = GetRenderDevice();
    // Without a render device even a texture request becomes a plain surface in system memory.
    if ((creationFlags & kCreateTexture) && device) {
        mFlags |= kDirect3DTexture;
        desc.caps = DDSCAPS_TEXTURE;
        if ((creationFlags & kCreateMipMapped) && device->mCanMipmap) {
            desc.caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
            desc.mipMapCount = FullMipChainLength(width, height);
        }
        desc.caps2 = DDSCAPS2_TEXTUREMANAGE |
                     ((creationFlags & kCreateStatic) ? DDSCAPS2_HINTSTATIC : DDSCAPS2_HINTDYNAMIC);
    } else {
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    }
    desc.hasPixelFormat = mRequestedFormat.bitCount == 16;
    desc.format = mRequestedFormat;
    if (mRequestedStage)
        desc.textureStage = 1;
    std::shared_ptr<Surface> made;
    // Made into a local pointer, so mSurface is only set once creation has succeeded.
    hr = d.mDirectDraw->CreateSurface(desc, made);
    if (Failed(hr))
        return false;
    mSurface = std::move(made);
    return true;
}

// Turns the kind into a pixel format, settles the size, then creates the surface, purging others
// when memory runs out. The old surface is released first, so after a failure the object holds
// none.
bool GSurface::Create(int width, int height, int kind, int creationFlags, int sizeClass) {
    Release();
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mRequestedWidth = width;
    mRequestedHeight = height;
    mRequestedFormat = PixelFormat{};
    mRequestedStage = false;
    const GDisplayState& d = GetDisplayState();
    const GRenderDevice* device = GetRenderDevice();
    const bool texture = (creationFlags & kCreateTexture) != 0;

    switch (kind) {
    case kKindScreen:
        // The kind is rewritten along with the format because mKind later tells how colours turn
        // into pixels; the two must describe the same layout.
        kind = Screen565() ? kKind565 : kKindScreen;
        mRequestedFormat = Screen565() ? PixelFormat::Rgb565() : PixelFormat::Rgb555();
        break;
    case kKindTexture:
        if (!device) {
            kind = kKind565;
            mRequestedFormat = PixelFormat::Rgb565();
        } else {
            mRequestedFormat =
                HasFormat(d.mColorTextureFormat) ? d.mColorTextureFormat : PixelFormat::Rgb565();
            if (IsFormat565(mRequestedFormat))
                kind = kKind565;
        }
        break;
    case kKindAlphaTexture:
        mRequestedFormat =
            HasFormat(d.mDeepAlphaFormat) ? d.mDeepAlphaFormat : PixelFormat::Argb4444();
        break;
    case kKind1555:
        mRequestedFormat = texture && device && HasFormat(d.mShallowAlphaFormat)
                               ? d.mShallowAlphaFormat
                               : PixelFormat::Argb1555();
        break;
    case kKind4444:
        mRequestedFormat = PixelFormat::Argb4444();
        break;
    case kKindShadow:
    case kKindLightMap:
        if (!device) {
            kind = kKind565;
            mRequestedFormat = PixelFormat::Rgb565();
            break;
        }
        // Decided before kind is overwritten two statements on, since afterwards a light map can
        // no longer be told from a shadow.
        mRequestedStage = kind == kKindLightMap && device->mSeparateStageMemory;
        mRequestedFormat =
            HasFormat(d.mColorTextureFormat) ? d.mColorTextureFormat : PixelFormat::Rgb565();
        kind = IsFormat565(mRequestedFormat) ? kKind565 : kKindTexture;
        // Replaces the colour format chosen just above with an alpha one. A surface one pixel wide
        // or high keeps the colour format.
        if (device->mMustBlendAlpha && width > 1 && height > 1) {
            mRequestedFormat =
                HasFormat(d.mDeepAlphaFormat) ? d.mDeepAlphaFormat : PixelFormat::Argb4444();
            kind = kKind4444;
        }
        break;
    default:
        // Any other kind keeps 565 pixels, which is what its description reads.
        mRequestedFormat = PixelFormat::Rgb565();
        break;
    }
    mKind = kind;

    // A single pixel lives in mMemoryPixel with no platform surface, so it uses no budget and
    // Release has nothing to subtract. The pitch of 1 halves to 0 in the index sums, which puts
    // pixel 0,0 at element 0.
    if (width == 1 && height == 1) {
        mFlags |= kMemoryPixel;
        mWidth = mHeight = 1;
        mPitch = 1;
        return true;
    }
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        if (Ventrix* engine = GetEngine())
            engine->LogError("Invalid surface size %d x %d", width, height);
        return false;
    }

    if (texture) {
        // The size made can differ from the one asked for, which mRequestedWidth and
        // mRequestedHeight keep. If the adjustment leaves 256 x 256 alone, quality 0 and size
        // class 2 still cut it to 128 x 128.
        GSize size = AdjustTextureSize(GSize(width, height));
        if (device) {
            if (const int limit = TextureLimit(GetSurfaceQualityLevel(), sizeClass)) {
                size.cx = std::min(size.cx, limit);
                size.cy = std::min(size.cy, limit);
            }
        }
        width = size.cx;
        height = size.cy;
    }

    Ventrix* engine = GetEngine();
    // Kept because the loop lowers the budget on every failed attempt; it is put back whether or
    // not a surface was made.
    const std::uint32_t budgetBefore = engine ? engine->m_SurfaceBudget : 0;
    bool lowered = false;
    long hr = DDERR_GENERIC;
    bool made = false;
    // The bound ends the loop even if each purge frees something and creation still fails. Any
    // error other than the two memory ones stops at once, as purging could not help.
    for (int attempt = 0; attempt < 64; ++attempt) {
        made = CreateOnce(width, height, kind, creationFlags, sizeClass, hr);
        if (made || (hr != DDERR_OUTOFMEMORY && hr != DDERR_OUTOFVIDEOMEMORY) || !engine)
            break;
        // Out of memory: lower the budget to 95 % of what is in use and let the purge free
        // unlocked sprites and textures, then try again.
        engine->m_SurfaceBudget =
            static_cast<std::uint32_t>(std::llround(0.95 * GetSurfaceBytesInUse()));
        lowered = true;
        if (!engine->EnforceSurfaceBudget()) {
            // What the surfaces hold, so the log shows why nothing could be given back.
            engine->LogSurfaceUsage();
            engine->Log("Unable to free up any memory");
            break;
        }
    }
    // The lowered budget served this creation only.
    if (lowered && engine)
        engine->m_SurfaceBudget = budgetBefore;
    if (!made) {
        CheckDirectXResult(static_cast<HRESULT>(hr), nullptr, 0, false);
        // CreateOnce sets this flag before it tries, so a failure has to take it back.
        mFlags &= ~kDirect3DTexture;
        return false;
    }
    // Size and pitch come from the surface itself, not from the request, so that the byte count
    // and the pixel arithmetic fit the memory really held.
    const SurfaceDesc& desc = mSurface->GetDesc();
    mWidth = desc.width;
    mHeight = desc.height;
    mPitch = desc.pitch;
    mMipLevels = desc.mipMapCount > 1 ? desc.mipMapCount : 1;
    // The new surface is counted before the comparison, so it can itself push the total over the
    // budget. A budget of 0 means no check.
    if (!(mFlags & kNotCounted)) {
        AddSurfaceBytesInUse(static_cast<std::int64_t>(mWidth) * mHeight * 2);
        if (engine && engine->m_SurfaceBudget != 0 &&
            GetSurfaceBytesInUse() > engine->m_SurfaceBudget)
            engine->PurgeSurfaces(static_cast<std::size_t>(engine->m_SurfaceBudget) * 10 / 9);
    }
    return true;
}

// Shares the caller's surface. A null one leaves this object empty, with the previous surface
// already released.
void GSurface::Attach(std::shared_ptr<Surface> surface) {
    Release();
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (!surface)
        return;
    mSurface = std::move(surface);
    const SurfaceDesc& desc = mSurface->GetDesc();
    mWidth = mRequestedWidth = desc.width;
    mHeight = mRequestedHeight = desc.height;
    mPitch = desc.pitch;
    // Only a starting guess from the screen, kept when the surface's own format matches none of
    // the tests that follow.
    mKind = Screen565() ? kKind565 : kKindScreen;
    // The format the surface really has decides its description.
    if (desc.format == PixelFormat::Argb1555())
        mKind = kKind1555;
    else if (desc.format == PixelFormat::Argb4444())
        mKind = kKind4444;
    else if (IsFormat565(desc.format))
        mKind = kKind565;
    // kNotCounted stops Release from subtracting bytes that were never added.
    mFlags |= kAttached | kNotCounted;
}

// Locks nest: only the first reaches the platform, later ones raise the count and get the same
// pointer. Each non-null return needs one Unlock; a null return needs none. The access mode of a
// nested call is not applied, so the first lock has to ask for enough.
std::uint16_t* GSurface::Lock(int mode) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mFlags & kMemoryPixel) {
        ++mLockCount;
        mLocked = &mMemoryPixel;
        return mLocked;
    }
    // The caller promises to report the rows it writes through NoteRowsWritten. One nested lock
    // without the promise cancels it for the whole span: a noting lock followed by a plain one
    // ends as a plain unlock.
    const bool notesRows = (mode & kLockNotesRows) != 0;
    if (mLockCount > 0) {
        ++mLockCount;
        // The surface is told of every row at the last unlock.
        mRowsUnnoted = mRowsUnnoted || !notesRows;
        return mLocked;
    }
    if (!mSurface)
        return nullptr;
    std::uint32_t flags = DDLOCK_WAIT;
    // Compared under the mask, so only a pure read or a pure write gets its hint; both bits
    // together lock without one.
    if ((mode & kLockReadWrite) == kLockRead)
        flags |= DDLOCK_READONLY;
    else if ((mode & kLockReadWrite) == kLockWrite)
        flags |= DDLOCK_WRITEONLY;
    if (notesRows)
        flags |= plat::kLockFlagNotesRows;
    // Missing system information is treated like any family other than 3.
    if (const GSystemInfo* info = GetSystemInfo(); !info || info->m_OsFamily != 3)
        flags |= DDLOCK_NOSYSLOCK;
    LockedRect locked;
    const HRESULT hr = mSurface->Lock(nullptr, locked, flags);
    if (Failed(hr) || !locked.bits) {
        // A failed lock counts nothing and gives no pixels.
        CheckDirectXResult(hr, nullptr, 0, false);
        return nullptr;
    }
    mLocked = static_cast<std::uint16_t*>(locked.bits);
    // Taken anew from every outer lock, so row offsets must be worked out after Lock, not before.
    mPitch = locked.pitch;
    mRowsUnnoted = !notesRows;
    ++mLockCount;
    return mLocked;
}

// An Unlock without a lock is ignored. The pointer from Lock is good until the count returns to 0.
void GSurface::Unlock() {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mLockCount <= 0)
        return;
    if (--mLockCount == 0) {
        if (mSurface && !(mFlags & kMemoryPixel))
            mSurface->Unlock(mRowsUnnoted ? 0u : plat::kLockFlagNotesRows);
        mRowsUnnoted = false;
        mLocked = nullptr;
    }
}

void GSurface::NoteRowsWritten(int top, int bottom) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mSurface && !(mFlags & kMemoryPixel))
        mSurface->NoteRowsWritten(top, bottom);
}

// Tries a lock and gives it straight back. A surface already locked, or a memory pixel, needs no
// trial because a further Lock would succeed. The mutex is recursive, so Lock and Unlock can be
// called while it is held here.
bool GSurface::CanLock(int mode) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if ((mFlags & kMemoryPixel) || mLockCount > 0)
        return true;
    // The trial lock writes nothing.
    if (!Lock(mode | kLockNotesRows))
        return false;
    Unlock();
    return true;
}

// Runs the attempt until it is done, refused or fails for good. A refusal returns false without a
// report; a busy result is tried again until the wait gives up, and then it is reported like any
// other error. The attempt must take its locks inside itself, or the other thread could not finish
// between tries.
template <typename Try> bool GSurface::RetryWhileBusy(Try attempt) {
    GBusyWait wait;
    for (;;) {
        const std::int32_t hr = attempt();
        if (hr == kBlitDone)
            return true;
        if (hr == kBlitRefused)
            return false;
        // The try has let both surfaces go, so the other thread can finish with them.
        if (!IsBusyResult(hr) || !wait.Next()) {
            CheckDirectXResult(hr, nullptr, 0, false);
            return false;
        }
    }
}

bool GSurface::Blit(GSurface& source, int x, int y, const GRect* sourceRect, const GBlitFx* fx) {
    // One lock pair per try covers the clip and the copy: a screen of controls is hundreds of
    // small copies, and a second pair per copy cost as much as the pixels it moved.
    return RetryWhileBusy([&]() -> std::int32_t {
        GLockPair pair(*this, source);
        GRect to, from;
        // A copy clipped away entirely counts as done, so drawing off the target's edge is not an
        // error.
        if (!ClipBlitRects(GetSize(), source.GetSize(), x, y, sourceRect, to, from))
            return kBlitDone;
        // The effect needs processor access to both surfaces; otherwise the copy goes on below
        // without it.
        if (fx && fx->mFunction != kBlitNone && CanLock(kLockReadWrite) &&
            source.CanLock(kLockRead)) {
            GAddBlitProcessor processor(*this, source, to, from, *fx);
            return processor.Run() ? kBlitDone : kBlitRefused;
        }
        return TryPlainBlit(source, to, from);
    });
}

// Takes the rectangles as they are; unlike Blit it does not clip them.
bool GSurface::PlainBlit(GSurface& source, const GRect& destRect, const GRect& sourceRect) {
    return RetryWhileBusy([&]() -> std::int32_t {
        GLockPair pair(*this, source);
        return TryPlainBlit(source, destRect, sourceRect);
    });
}

// Expects the caller to hold both mutexes. Returns kBlitDone, kBlitRefused or the platform's own
// error, which RetryWhileBusy needs to tell a busy surface from a real failure.
std::int32_t GSurface::TryPlainBlit(GSurface& source, const GRect& destRect,
                                    const GRect& sourceRect) {
    // The platform cannot copy to or from a pixel it does not know, so one pixel is moved by hand,
    // from the top left of one rectangle to the top left of the other.
    if (IsMemoryPixel() || source.IsMemoryPixel()) {
        std::uint16_t* out = Lock(kLockWrite);
        const std::uint16_t* in = source.Lock(kLockRead);
        bool ok = false;
        if (out && in && destRect.IsValid() && sourceRect.IsValid()) {
            const std::uint16_t p =
                in[static_cast<std::size_t>(sourceRect.top) * (source.mPitch / 2) +
                   sourceRect.left];
            // Does by hand what DDBLT_KEYSRC does in the platform copy: a pixel equal to the key
            // leaves the target as it was, and that still counts as done.
            const bool skip =
                source.IsTransparent() && (source.mFlags & kColorKeyed) && p == source.mKeyPixel;
            if (!skip)
                out[static_cast<std::size_t>(destRect.top) * (mPitch / 2) + destRect.left] = p;
            ok = true;
        }
        // Only a lock that gave pixels was counted, so only that one is undone.
        if (in)
            source.Unlock();
        if (out)
            Unlock();
        return ok ? kBlitDone : kBlitRefused;
    }
    if (!mSurface || !source.mSurface)
        return kBlitRefused;
    std::uint32_t flags = DDBLT_WAIT | DDBLT_ASYNC;
    // Both flags are needed: a keyed copy from a surface that has no key set fails in DirectDraw.
    if (source.IsTransparent() && (source.mFlags & kColorKeyed))
        flags |= DDBLT_KEYSRC;
    const Rect to = ToRect(destRect), from = ToRect(sourceRect);
    const HRESULT hr = mSurface->Blt(&to, source.mSurface.get(), &from, flags, nullptr);
    return Succeeded(hr) ? kBlitDone : hr;
}

bool GSurface::StretchBlit(GSurface& source, const GRect* destRect, const GRect* sourceRect) {
    const GRect to = destRect ? *destRect : GRect(0, 0, mWidth, mHeight);
    const GRect from = sourceRect ? *sourceRect : GRect(0, 0, source.mWidth, source.mHeight);
    // Equal sizes need no scaling: 0,0,32,32 to 10,10,42,42 is a plain copy. A null rectangle
    // stands for the whole surface.
    if (to.GetSize() == from.GetSize())
        return PlainBlit(source, to, from);
    return RetryWhileBusy([&] { return TryStretchBlit(source, to, from); });
}

std::int32_t GSurface::TryStretchBlit(GSurface& source, const GRect& to, const GRect& from) {
    GLockPair pair(*this, source);
    if (IsMemoryPixel() || source.IsMemoryPixel()) {
        if (source.IsMemoryPixel()) {
            // One pixel stretched over the rectangle is a fill.
            GRect clipped;
            // The loop writes straight into memory, so the rectangle must be cut to the surface
            // first. Nothing left to fill counts as done.
            if (!clipped.Intersect(to, GRect(0, 0, mWidth, mHeight)))
                return kBlitDone;
            std::uint16_t* out = Lock(kLockWrite);
            if (!out)
                return kBlitRefused;
            for (int y = clipped.top; y < clipped.bottom; ++y)
                for (int x = clipped.left; x < clipped.right; ++x)
                    out[static_cast<std::size_t>(y) * (mPitch / 2) + x] = source.mMemoryPixel;
            Unlock();
            return kBlitDone;
        }
        // The target is the single pixel here. Both rectangles shrink to 1 x 1, so it takes the
        // source's top left pixel and not an average.
        return TryPlainBlit(source, GRect(to.left, to.top, to.left + 1, to.top + 1),
                            GRect(from.left, from.top, from.left + 1, from.top + 1));
    }
    // Rectangles of different sizes stretch in the same platform blit.
    return TryPlainBlit(source, to, from);
}

// A null rectangle fills the whole surface, and an area outside it succeeds without drawing.
bool GSurface::Fill(std::uint32_t color, const GRect* rect, const GBlend* blend) {
    GRect area;
    if (!area.Intersect(rect ? *rect : GRect(0, 0, mWidth, mHeight), GRect(0, 0, mWidth, mHeight)))
        return true;
    // Opacity is compared with a small tolerance: 1 goes on to the faster opaque fill, 0 returns
    // true without touching a pixel, and 0.5 reads and mixes each pixel in the processor.
    if (blend && blend->mFunction != kFillNone && std::fabs(blend->mOpacity - 1.0f) >= 0.000001f &&
        CanLock(kLockReadWrite)) {
        if (std::fabs(blend->mOpacity) < 0.000001f)
            return true;
        GFillBlitProcessor processor(*this, area, color, *blend);
        return processor.Run();
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // The platform fill takes a raw pixel and not a colour, so the colour is converted to this
    // surface's layout first.
    const std::uint16_t pixel = ColorToKindPixel(color, mKind);
    if (IsMemoryPixel()) {
        mMemoryPixel = pixel;
        return true;
    }
    if (!mSurface)
        return false;
    BltFx fx;
    fx.fillColor = pixel;
    const Rect r = ToRect(area);
    const HRESULT hr =
        mSurface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT | DDBLT_ASYNC, &fx);
    if (Failed(hr)) {
        CheckDirectXResult(hr, nullptr, 0, false);
        return false;
    }
    return true;
}

// Records only the wish. A copy skips pixels once SetColorKey has also succeeded on the platform
// surface.
void GSurface::SetTransparent(bool on) {
    if (on)
        mFlags |= kTransparent;
    else
        mFlags &= ~kTransparent;
}

void GSurface::SetTextureFlag(bool on) {
    if (on)
        mFlags |= kDirect3DTexture;
    else
        mFlags &= ~kDirect3DTexture;
}

// Does nothing for 1555, whose pixels carry their own alpha bit; IsTransparentAt reads that bit
// instead.
void GSurface::SetColorKey(std::uint32_t color) {
    if (mKind == kKind1555)
        return;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Stored before the early return, so GetColorKey answers even when there is no platform
    // surface to take the key.
    mKeyPixel = ColorToKindPixel(color, mKind);
    if (IsMemoryPixel() || !mSurface)
        return;
    // Low and high ends are the same, so the key range is exactly one pixel value.
    const ColorKey key{mKeyPixel, mKeyPixel};
    const HRESULT hr = mSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    if (Failed(hr))
        CheckDirectXResult(hr, nullptr, 0, false);
    else
        mFlags |= kColorKeyed;
}

// The colour comes back through its 16-bit form, so the low bits given to SetColorKey can be lost.
std::uint32_t GSurface::GetColorKey() const {
    return KindPixelToColor(mKeyPixel, mKind);
}

std::uint32_t GSurface::GetMemoryPixelColor() const {
    return KindPixelToColor(mMemoryPixel, mKind);
}

std::uint32_t GSurface::GetCaps() const {
    if (IsMemoryPixel())
        return DDSCAPS_SYSTEMMEMORY;
    return mSurface ? mSurface->GetCaps() : 0;
}

// Gives 0 outside the surface and when the lock fails, which a caller cannot tell from a pixel
// whose colour is 0.
std::uint32_t GSurface::GetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::uint16_t* pixels = Lock(kLockRead);
    if (!pixels)
        return 0;
    // The pitch is in bytes and the pixels are two bytes wide: with a pitch of 128, pixel 3,2 is
    // element 2 * 64 + 3 = 131.
    const std::uint16_t p = pixels[static_cast<std::size_t>(y) * (mPitch / 2) + x];
    Unlock();
    return KindPixelToColor(p, mKind);
}

// The order of the tests decides the odd cases: a point outside is transparent even on an opaque
// surface, an opaque surface is never locked, and a transparent one that cannot be locked counts
// as transparent.
bool GSurface::IsTransparentAt(int x, int y) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return true;
    if (!IsTransparent())
        return false;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::uint16_t* pixels = Lock(kLockRead);
    if (!pixels)
        return true;
    const std::uint16_t p = pixels[static_cast<std::size_t>(y) * (mPitch / 2) + x];
    Unlock();
    if (mFlags & kColorKeyed)
        return p == mKeyPixel;
    // Without a key the alpha bits decide: in 4444, 0x0FFF is transparent and 0x1FFF is not,
    // however faint.
    return (p & GetKindFormatInfo(mKind).alpha.mask) == 0;
}
