#include "engine/display/blit_batch.h"

#include "platform/display/pixel_rows.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>

GBlitBatch::GBlitBatch(GSurface& dest, GSurface& source, GBatchKind kind)
    : mSurfaces(dest, source), mEachBlitsRows(kind == GBatchKind::kBlits) {
    plat::Surface* out = dest.GetPlatformSurface();
    plat::Surface* in = source.GetPlatformSurface();
    // The screen shows what is blitted onto it, so it takes its blits one by one.
    if (!out || !in || out == in || dest.IsMemoryPixel() || source.IsMemoryPixel() ||
        out->IsPrimary() || plat::Failed(out->IsLost()) || plat::Failed(in->IsLost()))
        return;
    // The blits clip to the engine's sizes and the platform checks its own.
    if (mEachBlitsRows && (out->FaultsQueued() || in->FaultsQueued() ||
                           dest.GetWidth() != out->Width() || dest.GetHeight() != out->Height() ||
                           source.GetWidth() != in->Width() || source.GetHeight() != in->Height()))
        return;
    // The rows written are told once the batch ends: a window's copy of the screen looks at
    // those alone.
    const plat::SurfaceMemory to = out->MemoryNotingRows();
    const plat::SurfaceMemory from = in->ReadMemory();
    mKeyed = source.IsTransparent() && (source.GetFlags() & GSurface::kColorKeyed);
    if (mKeyed && !from.hasColorKey)
        return;
    mKey = static_cast<std::uint16_t>(from.colorKey);
    // The pixel locks in the platform's own order, as its blits take them.
    std::mutex* a = &out->PixelLock();
    std::mutex* b = &in->PixelLock();
    if (b < a)
        std::swap(a, b);
    mFirstPixels = std::unique_lock<std::mutex>(*a);
    mSecondPixels = std::unique_lock<std::mutex>(*b);
    mDestSize = GSize(dest.GetWidth(), dest.GetHeight());
    mSourceSize = GSize(source.GetWidth(), source.GetHeight());
    mDestBits = to.bits;
    mDestPitch = to.pitch;
    mSourceBits = from.bits;
    mSourcePitch = from.pitch;
    mReady = mDestBits && mSourceBits;
    if (mReady)
        mDest = out;
}

GBlitBatch::~GBlitBatch() {
    // Told while the pixels are still held.
    if (mDest != nullptr && mWrittenTop < mWrittenBottom)
        mDest->NoteRowsWrittenLocked(mWrittenTop, mWrittenBottom);
}

void GBlitBatch::Blit(int x, int y, const GRect& sourceRect) {
    GRect to, from;
    if (!mReady || !ClipBlitRects(mDestSize, mSourceSize, x, y, &sourceRect, to, from))
        return;
    const int width = to.right - to.left;
    const int rows = to.bottom - to.top;
    if (mEachBlitsRows) {
        mDest->NoteRowsWrittenLocked(to.top, to.bottom);
    } else {
        mWrittenTop = std::min(mWrittenTop, to.top);
        mWrittenBottom = std::max(mWrittenBottom, to.bottom);
    }
    std::uint8_t* out =
        mDestBits + static_cast<std::ptrdiff_t>(to.top) * mDestPitch + std::ptrdiff_t{to.left} * 2;
    const std::uint8_t* in = mSourceBits + static_cast<std::ptrdiff_t>(from.top) * mSourcePitch +
                             std::ptrdiff_t{from.left} * 2;
    if (!mKeyed) {
        for (int row = 0; row < rows; ++row, out += mDestPitch, in += mSourcePitch)
            std::memcpy(out, in, static_cast<std::size_t>(width) * 2);
        return;
    }
    for (int row = 0; row < rows; ++row, out += mDestPitch, in += mSourcePitch)
        plat::CopyKeyedRow(reinterpret_cast<std::uint16_t*>(out),
                           reinterpret_cast<const std::uint16_t*>(in), width, mKey);
}
