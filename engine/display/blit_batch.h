#pragma once
// Many plain blits from one surface onto another with both held once: text draws glyph after
// glyph from one bitmap, and a lock, a lookup and a fault check per glyph cost more than the
// few pixels each glyph moves.
#include "engine/core/rect.h"
#include "engine/display/surface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>

namespace plat {
class Surface;
}

// Clips a blit of sourceRect (null: the whole source) to (x, y) against both surfaces, as
// GSurface::Blit does; false when nothing is left to draw.
inline bool ClipBlitRects(GSize destSize, GSize sourceSize, int x, int y, const GRect* sourceRect,
                          GRect& to, GRect& from) {
    from = sourceRect ? *sourceRect : GRect(0, 0, sourceSize.cx, sourceSize.cy);
    if (from.left < 0) {
        x -= from.left;
        from.left = 0;
    }
    if (from.top < 0) {
        y -= from.top;
        from.top = 0;
    }
    from.right = std::min(from.right, sourceSize.cx);
    from.bottom = std::min(from.bottom, sourceSize.cy);
    if (!from.IsValid())
        return false;
    to = GRect(x, y, x + (from.right - from.left), y + (from.bottom - from.top));
    if (to.left < 0) {
        from.left -= to.left;
        to.left = 0;
    }
    if (to.top < 0) {
        from.top -= to.top;
        to.top = 0;
    }
    if (to.right > destSize.cx) {
        from.right -= to.right - destSize.cx;
        to.right = destSize.cx;
    }
    if (to.bottom > destSize.cy) {
        from.bottom -= to.bottom - destSize.cy;
        to.bottom = destSize.cy;
    }
    return to.IsValid() && from.IsValid();
}

// What a batch keeps of the blits it stands for.
enum class GBatchKind {
    // The glyphs of a text: the rows written are told as one span when the batch ends.
    kGlyphs,
    // Copies that stand for GSurface::Blit one by one: each tells the rows it wrote as that
    // blit does, and no batch is made while the display has injected results waiting (every
    // blit takes one) or the surfaces' sizes are not their pixels' own.
    kBlits,
};

class GBlitBatch {
public:
    GBlitBatch(GSurface& dest, GSurface& source, GBatchKind kind = GBatchKind::kGlyphs);
    ~GBlitBatch();
    GBlitBatch(const GBlitBatch&) = delete;
    GBlitBatch& operator=(const GBlitBatch&) = delete;

    // False when the pixels cannot be held directly (a lost or one-pixel surface, the screen,
    // a source whose key is missing): the caller blits through GSurface::Blit instead, which
    // reports what is wrong.
    bool IsReady() const { return mReady; }
    // GSurface::Blit without an effect: clipped to both surfaces, keyed when the source is.
    void Blit(int x, int y, const GRect& sourceRect);

private:
    GLockPair mSurfaces;
    std::unique_lock<std::mutex> mFirstPixels;
    std::unique_lock<std::mutex> mSecondPixels;
    bool mReady = false;
    bool mEachBlitsRows = false;
    bool mKeyed = false;
    std::uint16_t mKey = 0;
    GSize mDestSize;
    GSize mSourceSize;
    std::uint8_t* mDestBits = nullptr;
    int mDestPitch = 0;
    const std::uint8_t* mSourceBits = nullptr;
    int mSourcePitch = 0;
    // The destination, told the rows the batch wrote when it ends.
    plat::Surface* mDest = nullptr;
    int mWrittenTop = INT_MAX;
    int mWrittenBottom = INT_MIN;
};
