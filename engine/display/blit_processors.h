#pragma once
// Software blits that mix a source with the destination: the weighted add of a GBlitFx and
// the translucent colour fill. A processor works on the locked target directly, or, when the
// target lies in video memory, block by block through system-memory work tiles copied in and
// out with plain blits.
#include "engine/core/rect.h"
#include "engine/display/blit_fx.h"

#include <cstdint>

class GSurface;
class GBitmap8;

// The shared pool of work tiles, one per process, kept alive by the surfaces that may blend.
class GBlitWorkCache {
public:
    static void AddRef();
    static void ReleaseRef();
    static void SetTileSize(GSize size);
    static GSize GetTileSize();
    // A free tile of that kind, made when none is free; null when none can be made.
    static GSurface* Acquire(int kind);
    static void Release(GSurface* tile);
    // Tiles held by the cache, in use or not.
    static int GetCachedCount();
};

// Holds one tile for its life.
class GBlitWorkTile {
public:
    explicit GBlitWorkTile(int kind) : mTile(GBlitWorkCache::Acquire(kind)) {}
    ~GBlitWorkTile() {
        if (mTile)
            GBlitWorkCache::Release(mTile);
    }
    GBlitWorkTile(const GBlitWorkTile&) = delete;
    GBlitWorkTile& operator=(const GBlitWorkTile&) = delete;
    GSurface* Get() const { return mTile; }

private:
    GSurface* mTile;
};

class GRowBlitProcessor {
public:
    GRowBlitProcessor(GSurface& target, const GRect& rect);
    virtual ~GRowBlitProcessor();
    GRowBlitProcessor(const GRowBlitProcessor&) = delete;
    GRowBlitProcessor& operator=(const GRowBlitProcessor&) = delete;

    // False when a surface could not be locked or a tile copy failed.
    bool Run();
    bool IsTiled() const { return mTiled; }
    int GetTilesPerRow() const { return mTilesPerRow; }
    int GetTileCount() const { return mTileCount; }
    // The blocks processed, in order (offsets within the rectangle and sizes), for checks.
    int GetBlockCount() const { return mBlocks; }
    GRect GetLastBlock() const { return mLastBlock; }

protected:
    // One block: its pixels (pitch in bytes), size and offset within the target rectangle.
    virtual void ProcessRows(std::uint16_t* pixels, int pitch, GSize size, GPoint offset) = 0;
    // False when the processor could not take what it needs.
    virtual bool IsReady() const { return true; }

    GSurface& mTarget;
    GRect mRect;

private:
    bool mTiled = false;
    int mTilesPerRow = 0;
    int mTileCount = 0;
    GBlitWorkTile* mTiles[3] = {};
    int mBlocks = 0;
    GRect mLastBlock;
};

class GAddBlitProcessor : public GRowBlitProcessor {
public:
    GAddBlitProcessor(GSurface& dest, GSurface& source, const GRect& destRect,
                      const GRect& sourceRect, const GBlitFx& fx);
    ~GAddBlitProcessor() override;

protected:
    void ProcessRows(std::uint16_t* pixels, int pitch, GSize size, GPoint offset) override;
    bool IsReady() const override { return mSourcePixels != nullptr; }

private:
    GSurface& mSource;
    GRect mSourceRect;
    const std::uint16_t* mSourcePixels = nullptr;
    int mSourcePitch = 0; // in pixels
    bool mKeyed = false;
    std::uint16_t mKey = 0;
    std::int64_t mSrcWeight = 0;
    std::int64_t mDstWeight = 0;
    std::int64_t mAlphaScale = 0;
    GBitmap8* mAlpha = nullptr;
    const std::uint8_t* mAlphaPixels = nullptr;
    int mAlphaStride = 0;
    int mAlphaWidth = 0;
    int mAlphaHeight = 0;
};

class GFillBlitProcessor : public GRowBlitProcessor {
public:
    GFillBlitProcessor(GSurface& target, const GRect& rect, std::uint32_t color,
                       const GBlend& blend);
    ~GFillBlitProcessor() override;
    // Whether the last fill reused the tables of the one before (for checks).
    static bool LastReusedTables();

protected:
    void ProcessRows(std::uint16_t* pixels, int pitch, GSize size, GPoint offset) override;
};
