// The blit work-tile cache and the blend processors.
#include "engine/display/blit_processors.h"

#include "engine/core/ventrix.h"
#include "engine/display/bitmap8.h"
#include "engine/display/surface.h"
#include "platform/display/dd_codes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Mixes 16-bit pixels in software: a weighted add of a source onto a target, optionally steered by
// an 8-bit alpha map, and a translucent colour fill. A processor is built, run and destroyed:
// construction takes locks and prepares weights or tables, Run hands blocks of the target to
// ProcessRows, and destruction lets the locks go. Targets in local video memory pass through tiles
// from a reference-counted cache; others are written under their own lock. 565 pixels take narrow
// fast paths, other formats a general one. The fill tables are shared by the process, so fills run
// one at a time.
struct WorkCache {
    std::mutex lock;
    struct Entry {
        bool inUse = false;
        std::unique_ptr<GSurface> surface;
    };
    std::vector<Entry> entries;
    GSize tileSize{64, 64};
    int references = 0;
};

// Guards only the pointer gCache; the contents have their own lock. Where both are held, this one
// is taken first.
std::mutex gCacheLifeLock;
WorkCache* gCache = nullptr;

// The pointer is used after gCacheLifeLock is let go, so a caller needs a surface reference to be
// held for the length of its call. After the last release a later call starts a new cache, with no
// tiles and the 64 by 64 tile size.
WorkCache* Cache() {
    std::lock_guard<std::mutex> guard(gCacheLifeLock);
    if (!gCache)
        gCache = new WorkCache; // released with the last surface reference
    return gCache;
}

// Decodes one channel of a pixel to 8 bits and back.
struct Channel {
    std::uint32_t mask;
    int shift;
    int loss;
    // The low bits a narrow channel lacks come back as zero: with a loss of 3, a full 5-bit
    // channel of 31 reads as 248, not 255.
    std::uint32_t Get(std::uint32_t p) const { return ((p & mask) >> shift) << loss; }
    std::uint32_t Put(std::uint32_t v) const { return ((v >> loss) << shift) & mask; }
};

// One pixel format's colour channels, looked up once per block so that the pixel loops do not ask
// for the format again.
struct Codec {
    Channel r, g, b;
    std::uint32_t alphaMask;
    explicit Codec(int kind) {
        const GFormatInfo& f = GetKindFormatInfo(kind);
        r = {f.red.mask, f.red.shift, f.red.loss};
        g = {f.green.mask, f.green.shift, f.green.loss};
        b = {f.blue.mask, f.blue.shift, f.blue.loss};
        alphaMask = f.alpha.mask;
    }
};

// The fill's shared tables.
struct FillTables {
    // Held by a fill processor from its constructor to its destructor, not just while the tables
    // are built.
    std::mutex lock;
    bool valid = false;
    std::uint32_t color = 0;
    // 256 minus the fill's opacity in 256ths: the weight of the old pixel.
    int inverse = 0;
    int kind = -1;
    bool lastReused = false;
    // Indexed by the old pixel's channel widened to 8 bits. Each entry is the mixed channel
    // already in its place in the target's pixel, so three entries are simply ORed together.
    std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
};

FillTables& Tables() {
    static FillTables tables;
    return tables;
}

// Turns an opacity into 16.16 fixed point: 1.0 gives 65536 and 0.5 gives 32768. Negative, infinite
// and NaN values give 0, and values above 256 are cut to 256.
std::int64_t Fixed(float value) {
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    return std::llround(static_cast<double>(std::min(value, 256.0f)) * 65536.0);
}

// Judges by the masks rather than the kind's number. Alpha must be absent too, because the 565
// loops write whole pixels and would lose alpha bits.
bool Is565(int kind) {
    const GFormatInfo& f = GetKindFormatInfo(kind);
    return f.red.mask == 0xF800 && f.green.mask == 0x07E0 && f.blue.mask == 0x001F &&
           f.alpha.mask == 0;
}

// The weighted add of one row of 565 pixels over 565 pixels, in 32-bit arithmetic the
// compiler can vectorise; the same results as the general path. Weights are at most 2.0.
template <bool Keyed, bool Mapped>
[[gnu::always_inline]] inline void
AddRow565(std::uint16_t* dst, const std::uint16_t* src, const std::uint8_t* alpha, int n,
          std::uint32_t ws0, std::uint32_t wd0, std::uint32_t k, std::uint16_t key) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t s = src[x], d = dst[x];
        std::uint32_t ws = ws0, wd = wd0;
        if constexpr (Mapped) {
            // With a map the destination weight is the complement of the source's, and wd0 is not
            // used. The subtraction is unsigned, so ws must not pass 65536; ProcessRows keeps k at
            // 65794 or less, and 255 * 65794 >> 8 is exactly 65536.
            ws = (alpha[x] * k) >> 8;
            wd = 65536 - ws;
        }
        // The sum saturates instead of wrapping: two full reds at weight 1.0 make 248 + 248 = 496,
        // cut to 255 and stored as 31.
        const std::uint32_t r =
            std::min<std::uint32_t>(((s >> 8 & 0xF8) * ws + (d >> 8 & 0xF8) * wd) >> 16, 255);
        const std::uint32_t g =
            std::min<std::uint32_t>(((s >> 3 & 0xFC) * ws + (d >> 3 & 0xFC) * wd) >> 16, 255);
        const std::uint32_t b =
            std::min<std::uint32_t>(((s << 3 & 0xF8) * ws + (d << 3 & 0xF8) * wd) >> 16, 255);
        const auto out = static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        if constexpr (Keyed)
            dst[x] = s == key ? static_cast<std::uint16_t>(d) : out;
        else
            dst[x] = out;
    }
}

// The rows of a weighted add of 565 pixels, each row's source (and alpha map) a pitch further
// on.
[[gnu::always_inline]] inline void
AddRows565Body(std::uint8_t* rows, int pitch, GSize size, const std::uint16_t* src,
               std::ptrdiff_t srcPitch, const std::uint8_t* alpha, std::ptrdiff_t alphaStride,
               std::uint32_t ws, std::uint32_t wd, std::uint32_t k, bool keyed, std::uint16_t key) {
    // The target's pitch counts bytes and srcPitch counts pixels, hence the two pointer types. The
    // keyed and mapped choice is made once a row, which leaves the pixel loop without those
    // branches.
    for (int y = 0; y < size.cy; ++y, rows += pitch, src += srcPitch) {
        auto* row = reinterpret_cast<std::uint16_t*>(rows);
        if (alpha != nullptr) {
            keyed ? AddRow565<true, true>(row, src, alpha, size.cx, ws, wd, k, key)
                  : AddRow565<false, true>(row, src, alpha, size.cx, ws, wd, k, key);
            alpha += alphaStride;
        } else {
            keyed ? AddRow565<true, false>(row, src, alpha, size.cx, ws, wd, k, key)
                  : AddRow565<false, false>(row, src, alpha, size.cx, ws, wd, k, key);
        }
    }
}

void AddRows565Default(std::uint8_t* rows, int pitch, GSize size, const std::uint16_t* src,
                       std::ptrdiff_t srcPitch, const std::uint8_t* alpha,
                       std::ptrdiff_t alphaStride, std::uint32_t ws, std::uint32_t wd,
                       std::uint32_t k, bool keyed, std::uint16_t key) {
    AddRows565Body(rows, pitch, size, src, srcPitch, alpha, alphaStride, ws, wd, k, keyed, key);
}

#if defined(__x86_64__)
// The same rows built for AVX2, whose 32-bit multiplies take eight pixels a step where SSE2 has
// to piece four together. Picked at the first call rather than by the loader: a loader-run
// chooser runs before the sanitizers' runtimes are up, and their instrumentation of it crashes.
[[gnu::target("avx2")]] void AddRows565Avx2(std::uint8_t* rows, int pitch, GSize size,
                                            const std::uint16_t* src, std::ptrdiff_t srcPitch,
                                            const std::uint8_t* alpha, std::ptrdiff_t alphaStride,
                                            std::uint32_t ws, std::uint32_t wd, std::uint32_t k,
                                            bool keyed, std::uint16_t key) {
    // The body is forced inline so that it is compiled here with AVX2 instructions; as an ordinary
    // call it would keep the base instruction set.
    AddRows565Body(rows, pitch, size, src, srcPitch, alpha, alphaStride, ws, wd, k, keyed, key);
}
#endif

void AddRows565(std::uint8_t* rows, int pitch, GSize size, const std::uint16_t* src,
                std::ptrdiff_t srcPitch, const std::uint8_t* alpha, std::ptrdiff_t alphaStride,
                std::uint32_t ws, std::uint32_t wd, std::uint32_t k, bool keyed,
                std::uint16_t key) {
#if defined(__x86_64__)
    // A function-local static, so the processor is asked once and later calls only test the flag.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        AddRows565Avx2(rows, pitch, size, src, srcPitch, alpha, alphaStride, ws, wd, k, keyed, key);
        return;
    }
#endif
    AddRows565Default(rows, pitch, size, src, srcPitch, alpha, alphaStride, ws, wd, k, keyed, key);
}

// The translucent fill of one row of 565 pixels: each channel becomes
// (colour * d + channel * (256 - d)) >> 8 on 8-bit values, narrowed again. With the channel's
// 5 or 6 bits c, its 8-bit value is c << 3 (or c << 2), so the narrowed result is
// (colour * d / 8 + c * (256 - d)) >> 8 (/ 4 for green), exactly: the dropped low bits of the
// colour's product can never carry. Every term then fits 16 bits, eight pixels to a register.
// `cr`, `cg` and `cb` are the colour's channels times d, shifted down so.
void FillRow565(std::uint16_t* row, int n, std::uint32_t cr, std::uint32_t cg, std::uint32_t cb,
                std::uint32_t inv) {
    int x = 0;
#if defined(__SSE2__)
    // The sums stay below 65536: red and blue reach at most 255 * 256 / 8 = 8160 and green 255 *
    // 256 / 4 = 16320. After the shift by 8 that is at most 31 and 63, so the results need no mask
    // before they are packed.
    const __m128i vr = _mm_set1_epi16(static_cast<short>(cr));
    const __m128i vg = _mm_set1_epi16(static_cast<short>(cg));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(cb));
    const __m128i vi = _mm_set1_epi16(static_cast<short>(inv));
    const __m128i six = _mm_set1_epi16(0x3F), five = _mm_set1_epi16(0x1F);
    for (; x + 8 <= n; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i r =
            _mm_srli_epi16(_mm_add_epi16(vr, _mm_mullo_epi16(_mm_srli_epi16(p, 11), vi)), 8);
        const __m128i g = _mm_srli_epi16(
            _mm_add_epi16(vg, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), six), vi)), 8);
        const __m128i b =
            _mm_srli_epi16(_mm_add_epi16(vb, _mm_mullo_epi16(_mm_and_si128(p, five), vi)), 8);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(row + x),
            _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b));
    }
#endif
    // Finishes the last pixels, fewer than eight, or does the whole row where SSE2 is absent. It
    // must give the same values as the vector loop, or a seam would show at the right edge.
    for (; x < n; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t r = (cr + (p >> 11) * inv) >> 8;
        const std::uint32_t g = (cg + (p >> 5 & 0x3F) * inv) >> 8;
        const std::uint32_t b = (cb + (p & 0x1F) * inv) >> 8;
        row[x] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
}

} // namespace

// ---- work cache ----

void GBlitWorkCache::AddRef() {
    WorkCache* cache = Cache();
    std::lock_guard<std::mutex> guard(cache->lock);
    ++cache->references;
}

// Unhooks the cache under both locks but deletes it after they are released: its own mutex must
// not be held when it is destroyed, and destroying tiles takes surface locks. A call when no cache
// exists does nothing.
void GBlitWorkCache::ReleaseRef() {
    WorkCache* doomed = nullptr;
    {
        std::lock_guard<std::mutex> life(gCacheLifeLock);
        if (!gCache)
            return;
        std::lock_guard<std::mutex> guard(gCache->lock);
        if (--gCache->references <= 0) {
            doomed = gCache;
            gCache = nullptr;
        }
    }
    delete doomed;
}

void GBlitWorkCache::SetTileSize(GSize size) {
    WorkCache* cache = Cache();
    std::lock_guard<std::mutex> guard(cache->lock);
    // At least one pixel each way, because the row processor divides by these sizes and steps its
    // loops by them; zero would divide by zero.
    cache->tileSize = GSize(std::max(1, size.cx), std::max(1, size.cy));
}

GSize GBlitWorkCache::GetTileSize() {
    WorkCache* cache = Cache();
    std::lock_guard<std::mutex> guard(cache->lock);
    return cache->tileSize;
}

// Blits call these holding surface locks, so the cache's lock is taken after surface locks
// and never held while a tile surface is made or destroyed (which takes surface locks).
GSurface* GBlitWorkCache::Acquire(int kind) {
    WorkCache* cache = Cache();
    GSize size;
    {
        // This scope ends before the surface is made, which keeps the lock order described above.
        // Two threads that both find no free tile each make one, and both are kept.
        std::lock_guard<std::mutex> guard(cache->lock);
        for (auto& entry : cache->entries)
            if (!entry.inUse && entry.surface->GetKind() == kind) {
                entry.inUse = true;
                return entry.surface.get();
            }
        size = cache->tileSize;
    }
    auto surface = std::make_unique<GSurface>(true);
    if (!surface->Create(size.cx, size.cy, kind, 0, 2))
        return nullptr;
    // Taken before the move below empties the smart pointer. It stays valid when the vector grows,
    // since only the owning pointers move, not the surface.
    GSurface* tile = surface.get();
    std::lock_guard<std::mutex> guard(cache->lock);
    cache->entries.push_back({true, std::move(surface)});
    return tile;
}

void GBlitWorkCache::Release(GSurface* tile) {
    WorkCache* cache = Cache();
    // Declared before the guard so that it is destroyed after it: the dropped surfaces die once
    // the cache's lock is free.
    std::vector<std::unique_ptr<GSurface>> doomed;
    std::lock_guard<std::mutex> guard(cache->lock);
    for (auto& entry : cache->entries)
        if (entry.surface.get() == tile)
            entry.inUse = false;
    // Trims free tiles from the front until six entries are left. With eight entries, three of
    // them free, two go and the third stays. Tiles in use are passed over, so the cache can remain
    // larger, and the tile just released may be among those dropped.
    for (auto it = cache->entries.begin();
         cache->entries.size() >= 7 && it != cache->entries.end();) {
        if (it->inUse) {
            ++it;
            continue;
        }
        doomed.push_back(std::move(it->surface));
        it = cache->entries.erase(it);
    }
}

int GBlitWorkCache::GetCachedCount() {
    WorkCache* cache = Cache();
    std::lock_guard<std::mutex> guard(cache->lock);
    return static_cast<int>(cache->entries.size());
}

// ---- row processor ----

GRowBlitProcessor::GRowBlitProcessor(GSurface& target, const GRect& rect)
    : mTarget(target), mRect(rect) {
    // Other targets are mixed in place and need no tiles.
    if (!(target.GetCaps() & plat::DDSCAPS_LOCALVIDMEM))
        return;
    mTiled = true;
    const GSize tile = GBlitWorkCache::GetTileSize();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Rounds up so that a partial tile counts: a 200 by 100 rectangle with 64 by 64 tiles needs 4
    // across and 2 down, 8 blocks.
    mTilesPerRow = (width + tile.cx - 1) / tile.cx;
    mTileCount = mTilesPerRow * ((height + tile.cy - 1) / tile.cy);
    // With fewer than three blocks only that many tiles are taken; Run's index % 3 then never
    // reaches the empty slots.
    for (int i = 0; i < 3 && i < mTileCount; ++i)
        mTiles[i] = new GBlitWorkTile(target.GetKind());
}

GRowBlitProcessor::~GRowBlitProcessor() {
    for (GBlitWorkTile* tile : mTiles)
        delete tile;
}

bool GRowBlitProcessor::Run() {
    // Constructors cannot report failure, so a source that could not be locked is noticed here,
    // before the target is touched.
    if (!IsReady())
        return false;
    if (!mTiled) {
        // Only the rectangle's rows are written: the screen's copy to a window looks at no other.
        std::uint16_t* pixels = mTarget.Lock(kLockReadWrite | kLockNotesRows);
        if (!pixels)
            return false;
        const int pitch = mTarget.GetPitch();
        // The row step is in bytes and the column step in pixels, so the left edge is added only
        // after the cast back to 16-bit pixels.
        auto* first =
            reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                             static_cast<std::ptrdiff_t>(mRect.top) * pitch) +
            mRect.left;
        ProcessRows(first, pitch, mRect.GetSize(), GPoint(0, 0));
        // Told while the lock is still held, to go with kLockNotesRows above.
        mTarget.NoteRowsWritten(mRect.top, mRect.bottom);
        mBlocks = 1;
        mLastBlock = GRect(0, 0, mRect.right - mRect.left, mRect.bottom - mRect.top);
        mTarget.Unlock();
        return true;
    }
    // Blocks left to right, then top to bottom, through the tiles in rotation: each block
    // is copied into a tile, processed there and copied back.
    const GSize tile = GBlitWorkCache::GetTileSize();
    const GSize size = mRect.GetSize();
    bool ok = true;
    int index = 0;
    for (int oy = 0; oy < size.cy && ok; oy += tile.cy) {
        for (int ox = 0; ox < size.cx && ok; ox += tile.cx, ++index) {
            GSurface* work = mTiles[index % 3] ? mTiles[index % 3]->Get() : nullptr;
            // Blocks already copied back stay changed, so a false answer can leave the rectangle
            // partly blended.
            if (!work)
                return false;
            // The last column and row are cut to what is left: at ox = 192 in a width of 200, the
            // block is 8 wide.
            const GSize block(std::min(tile.cx, size.cx - ox), std::min(tile.cy, size.cy - oy));
            const GRect inTarget(mRect.left + ox, mRect.top + oy, mRect.left + ox + block.cx,
                                 mRect.top + oy + block.cy);
            const GRect inTile(0, 0, block.cx, block.cy);
            // The copy in is needed even though the block is rewritten, because the mix reads the
            // old destination pixels.
            ok = work->PlainBlit(mTarget, inTile, inTarget);
            if (!ok)
                break;
            std::uint16_t* pixels = work->Lock(kLockReadWrite);
            if (!pixels)
                return false;
            ProcessRows(pixels, work->GetPitch(), block, GPoint(ox, oy));
            // The tile is unlocked before it becomes the source of the copy back.
            work->Unlock();
            ok = mTarget.PlainBlit(*work, inTarget, inTile);
            ++mBlocks;
            mLastBlock = GRect(ox, oy, ox + block.cx, oy + block.cy);
        }
    }
    return ok;
}

// ---- weighted add ----

GAddBlitProcessor::GAddBlitProcessor(GSurface& dest, GSurface& source, const GRect& destRect,
                                     const GRect& sourceRect, const GBlitFx& fx)
    : GRowBlitProcessor(dest, destRect), mSource(source), mSourceRect(sourceRect) {
    // Stays locked until the destructor, as ProcessRows uses this pointer for every block. Null
    // makes IsReady false.
    mSourcePixels = source.Lock(kLockRead);
    mSourcePitch = source.GetPitch() / 2;
    mKeyed = source.IsTransparent() && (source.GetFlags() & GSurface::kColorKeyed);
    mKey = source.GetKeyPixel();
    const std::int64_t src = Fixed(fx.mSrcOpacity);
    mSrcWeight = src;
    mDstWeight = Fixed(fx.mDstOpacity);
    // With no engine or no such bitmap, mAlpha stays null and the two constant weights are used.
    if (fx.mAlphaChannel != 0)
        if (Ventrix* engine = GetEngine())
            if ((mAlpha = engine->GetBitmap8(fx.mAlphaChannel)) != nullptr) {
                mAlphaPixels = mAlpha->LockPixels();
                if (!mAlphaPixels) {
                    mAlpha->Unlock();
                    // Cleared so that the destructor does not unlock it again and the rows blend
                    // without a map.
                    mAlpha = nullptr;
                } else {
                    mAlphaStride = mAlpha->GetStride();
                    mAlphaWidth = mAlpha->GetWidth();
                    mAlphaHeight = mAlpha->GetHeight();
                    // Stretches the scale by about 256/255 so that a map value of 255 means full
                    // weight after the shift by 8. Opacity 1.0 gives 65794, and 255 * 65794 >> 8 =
                    // 65536; a value of 128 gives 32897.
                    mAlphaScale = std::llround(static_cast<double>(src) * 1.0039216 + 0.5);
                }
            }
}

GAddBlitProcessor::~GAddBlitProcessor() {
    if (mSourcePixels)
        mSource.Unlock();
    if (mAlpha)
        mAlpha->Unlock();
}

void GAddBlitProcessor::ProcessRows(std::uint16_t* pixels, int pitch, GSize size, GPoint offset) {
    const int left = mSourceRect.left + offset.x;
    // The fast path reads the map without bounds checks, so the whole block must lie inside it.
    // The map is addressed in source coordinates, the same as the source pixels.
    const bool mapCovers =
        !mAlpha || (left >= 0 && left + size.cx <= mAlphaWidth && mSourceRect.top + offset.y >= 0 &&
                    mSourceRect.top + offset.y + size.cy <= mAlphaHeight);
    // The limits are opacity 2.0 for the constant weights and 1.0 for a mapped source. They keep
    // the 32-bit sums from overflowing and the mapped destination weight from going below zero.
    if (Is565(mSource.GetKind()) && Is565(mTarget.GetKind()) && mapCovers && mSrcWeight <= 131072 &&
        mDstWeight <= 131072 && mAlphaScale <= 65794) {
        const int sy = mSourceRect.top + offset.y;
        AddRows565(
            reinterpret_cast<std::uint8_t*>(pixels), pitch, size,
            mSourcePixels + static_cast<std::ptrdiff_t>(sy) * mSourcePitch + left, mSourcePitch,
            mAlpha ? mAlphaPixels + static_cast<std::ptrdiff_t>(sy) * mAlphaStride + left : nullptr,
            mAlphaStride, static_cast<std::uint32_t>(mSrcWeight),
            static_cast<std::uint32_t>(mDstWeight), static_cast<std::uint32_t>(mAlphaScale), mKeyed,
            mKey);
        return;
    }
    // The source is read with its own format, the destination with its own.
    const Codec in(mSource.GetKind());
    const Codec out(mTarget.GetKind());
    for (int y = 0; y < size.cy; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        const int sy = mSourceRect.top + offset.y + y;
        // Only the source rectangle's left and top are used, so the caller must see that the
        // target's size fits inside the source from there.
        const std::uint16_t* src = mSourcePixels + static_cast<std::ptrdiff_t>(sy) * mSourcePitch +
                                   mSourceRect.left + offset.x;
        const std::uint8_t* alpha = nullptr;
        if (mAlpha && sy >= 0 && sy < mAlphaHeight)
            alpha = mAlphaPixels + static_cast<std::ptrdiff_t>(sy) * mAlphaStride;
        for (int x = 0; x < size.cx; ++x) {
            const std::uint16_t s = src[x];
            // The key is compared with the raw source pixel, before any decoding; the destination
            // pixel is left alone.
            if (mKeyed && s == mKey)
                continue;
            std::int64_t ws = mSrcWeight, wd = mDstWeight;
            if (mAlpha) {
                const int ax = mSourceRect.left + offset.x + x;
                // Outside the map alpha counts as 0, which gives ws = 0 and wd = 65536 and so
                // keeps the destination colour.
                const std::int64_t a = (alpha && ax >= 0 && ax < mAlphaWidth) ? alpha[ax] : 0;
                ws = (a * mAlphaScale) >> 8;
                wd = 65536 - ws;
            }
            const std::uint32_t d = row[x];
            auto mix = [&](const Channel& ci, const Channel& co) {
                // Signed 64-bit, because a mapped opacity above 1.0 can make wd negative. At
                // opacity 2.0 and alpha 255, ws is 131072 and wd is -65536: source 200 over 100
                // gives 300, clamped to 255.
                const std::int64_t v = (static_cast<std::int64_t>(ci.Get(s)) * ws +
                                        static_cast<std::int64_t>(co.Get(d)) * wd) >>
                                       16;
                return co.Put(static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)));
            };
            row[x] = static_cast<std::uint16_t>(mix(in.r, out.r) | mix(in.g, out.g) |
                                                mix(in.b, out.b) | (d & out.alphaMask));
        }
    }
}

// ---- translucent fill ----

GFillBlitProcessor::GFillBlitProcessor(GSurface& target, const GRect& rect, std::uint32_t color,
                                       const GBlend& blend)
    : GRowBlitProcessor(target, rect) {
    FillTables& t = Tables();
    // Released only by the destructor, also when the constructor returns early below. The mutex is
    // not recursive, so a thread must destroy one fill processor before it makes another.
    t.lock.lock();
    // NaN is caught first, since clamp would pass it on and converting it to int is undefined.
    const float opacity =
        std::isfinite(blend.mOpacity) ? std::clamp(blend.mOpacity, 0.0f, 1.0f) : 0.0f;
    // Runs from 0 to 256, not 255, so that opacity 1.0 replaces the old colour entirely and 0
    // leaves it as it was.
    const int d = static_cast<int>(opacity * 256.0f);
    const int kind = target.GetKind();
    // The kind is part of the match because the entries are packed for one pixel layout.
    t.lastReused = t.valid && t.color == color && t.inverse == 256 - d && t.kind == kind;
    if (t.lastReused)
        return;
    const GFormatInfo& f = GetKindFormatInfo(kind);
    const Channel r{f.red.mask, f.red.shift, f.red.loss};
    const Channel g{f.green.mask, f.green.shift, f.green.loss};
    const Channel b{f.blue.mask, f.blue.shift, f.blue.loss};
    // Red is the lowest byte of the colour: 0x00FF8040 is red 0x40, green 0x80, blue 0xFF.
    const int cr = static_cast<int>(color & 0xFF), cg = static_cast<int>((color >> 8) & 0xFF),
              cb = static_cast<int>((color >> 16) & 0xFF);
    for (int i = 0; i < 256; ++i) {
        // For example colour 200 over 100 at d = 128: (200 * 128 + 100 * 128) >> 8 = 150.
        t.red[i] = static_cast<std::uint16_t>(
            r.Put(static_cast<std::uint32_t>((cr * d + i * (256 - d)) >> 8)));
        t.green[i] = static_cast<std::uint16_t>(
            g.Put(static_cast<std::uint32_t>((cg * d + i * (256 - d)) >> 8)));
        t.blue[i] = static_cast<std::uint16_t>(
            b.Put(static_cast<std::uint32_t>((cb * d + i * (256 - d)) >> 8)));
    }
    t.valid = true;
    t.color = color;
    t.inverse = 256 - d;
    t.kind = kind;
}

GFillBlitProcessor::~GFillBlitProcessor() {
    Tables().lock.unlock();
}

bool GFillBlitProcessor::LastReusedTables() {
    return Tables().lastReused;
}

void GFillBlitProcessor::ProcessRows(std::uint16_t* pixels, int pitch, GSize size, GPoint) {
    // Read without locking, as this processor has held the lock since its construction.
    const FillTables& t = Tables();
    if (Is565(mTarget.GetKind())) {
        // The tables' formula, computed in line on the narrow channels.
        const std::uint32_t d = 256 - static_cast<std::uint32_t>(t.inverse);
        // Colour 200 at d = 128 gives cr = 3200. Over a 5-bit red of 12 the row code gets (3200 +
        // 12 * 128) >> 8 = 18, and the table gives the same: 148 >> 3 = 18.
        const std::uint32_t cr = ((t.color & 0xFF) * d) >> 3,
                            cg = (((t.color >> 8) & 0xFF) * d) >> 2,
                            cb = (((t.color >> 16) & 0xFF) * d) >> 3, inv = 256 - d;
        for (int y = 0; y < size.cy; ++y)
            FillRow565(reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch),
                       size.cx, cr, cg, cb, inv);
        return;
    }
    const Codec c(mTarget.GetKind());
    for (int y = 0; y < size.cy; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < size.cx; ++x) {
            const std::uint32_t p = row[x];
            // The alpha bits stay: a translucent fill must not make pixels transparent.
            row[x] = static_cast<std::uint16_t>(t.red[c.r.Get(p)] | t.green[c.g.Get(p)] |
                                                t.blue[c.b.Get(p)] | (p & c.alphaMask));
        }
    }
}
