/*
 * Keeps surface images on a circular list around mSentinel, most recently used first, and frees
 * from the back to stay within a byte budget. An entry gets its pixels from Allocate, is linked
 * and counted by Insert, and moves to the front with Touch. Freeing releases the pixels but not
 * the entry itself. Separate functions choose the mip level.
 */
#include "engine/render/soft/surface_cache.h"

#include "engine/render/render_settings.h"

#include <algorithm>
#include <cstdlib>

namespace render::soft {

namespace {

// Pixels are released with std::free, so an allocator used in place of this one must return memory
// that std::free accepts.
std::uint16_t* HeapAllocate(std::size_t texels) {
    return static_cast<std::uint16_t*>(std::malloc(texels * sizeof(std::uint16_t)));
}

std::size_t BytesOf(const SurfaceCacheEntry& entry) {
    return static_cast<std::size_t>(entry.width) * entry.height * sizeof(std::uint16_t);
}

} // namespace

GSurfaceCache::GSurfaceCache() {
    mSentinel.next = mSentinel.prev = &mSentinel;
}

GSurfaceCache& SurfaceCache() {
    static GSurfaceCache cache;
    return cache;
}

void SetSurfaceCacheBudget(std::size_t bytes) {
    SurfaceCache().SetBudget(bytes);
}

void FreeSurfaceCache() {
    SurfaceCache().FreeAll();
}

void FlushSurfaceCache() {
    SurfaceCache().FreeAll();
}

void GSurfaceCache::Unlink(SurfaceCacheEntry& entry) {
    if (entry.next != nullptr) {
        entry.prev->next = entry.next;
        entry.next->prev = entry.prev;
    }
    entry.next = entry.prev = nullptr;
}

void GSurfaceCache::PushFront(SurfaceCacheEntry& entry) {
    entry.next = mSentinel.next;
    entry.prev = &mSentinel;
    mSentinel.next->prev = &entry;
    mSentinel.next = &entry;
}

bool GSurfaceCache::Allocate(SurfaceCacheEntry& entry, int width, int height,
                             const SurfaceCacheEntry* keep) {
    // The old pixels go first, even if the allocation then fails. The new ones are neither linked
    // nor counted until Insert.
    Free(entry);
    const int w = std::clamp(width, 1, 0xFFFF), h = std::clamp(height, 1, 0xFFFF);
    const std::size_t texels = static_cast<std::size_t>(w) * h;
    AllocFn allocate = mAllocate != nullptr ? mAllocate : HeapAllocate;
    for (;;) {
        entry.pixels = allocate(texels);
        if (entry.pixels != nullptr)
            break;
        SurfaceCacheEntry* victim = Back();
        // keep is passed over for its more recent neighbour; if it is the last entry left, the
        // call gives up.
        if (victim == keep && victim != nullptr)
            victim = victim->prev != &mSentinel ? victim->prev : nullptr;
        if (victim == nullptr)
            return false;
        Free(*victim);
    }
    entry.width = static_cast<std::uint16_t>(w);
    entry.height = static_cast<std::uint16_t>(h);
    return true;
}

void GSurfaceCache::EvictToBudget() {
    while (mTotal > mBudget) {
        SurfaceCacheEntry* victim = Back();
        if (victim == nullptr)
            break;
        Free(*victim);
    }
}

void GSurfaceCache::Insert(SurfaceCacheEntry& entry) {
    // Linked entries must have pixels: Free ignores an entry without them, and the eviction loops
    // would then spin on it.
    if (entry.pixels == nullptr)
        return;
    mTotal += BytesOf(entry);
    // Evicting before linking keeps the new entry from being its own victim. One larger than the
    // whole budget empties the list and is still kept.
    EvictToBudget();
    PushFront(entry);
    mPublished = mTotal;
    ++mBuilt;
}

void GSurfaceCache::Touch(SurfaceCacheEntry& entry) {
    if (entry.next == nullptr)
        return;
    Unlink(entry);
    PushFront(entry);
}

void GSurfaceCache::Free(SurfaceCacheEntry& entry) {
    if (entry.pixels == nullptr)
        return;
    std::free(entry.pixels);
    entry.pixels = nullptr;
    // Only entries that were counted (in the list) are taken off the total.
    if (entry.next != nullptr)
        mTotal -= std::min(mTotal, BytesOf(entry));
    // Unlinking comes after the subtraction, because a non-null next is what marks an entry as
    // counted.
    Unlink(entry);
    entry.width = entry.height = 0;
    mPublished = mTotal;
}

void GSurfaceCache::SetBudget(std::size_t bytes) {
    mBudget = bytes;
    EvictToBudget();
    mPublished = mTotal;
}

void GSurfaceCache::FreeAll() {
    while (SurfaceCacheEntry* entry = Back())
        Free(*entry);
    mTotal = 0;
    mPublished = 0;
}

void InstallSurfaceCacheHooks() {
    GRenderSettingsHooks& hooks = GetRenderSettings().mHooks;
    hooks.flushSurfaceCache = FlushSurfaceCache;
    hooks.freeSurfaceCache = FreeSurfaceCache;
}

int SelectMipLevel(int detailDistance, std::uint32_t nearestDepth, std::uint16_t flags,
                   int quality) {
    const std::uint64_t b = static_cast<std::uint64_t>(std::max(detailDistance, 1));
    const std::uint64_t z = nearestDepth;
    // With b = 256, depths 255, 256, 512 and 1024 give levels 0, 1, 2 and 3. The 64-bit type keeps
    // 4 * b from wrapping.
    int level = z < b ? 0 : z < 2 * b ? 1 : z < 4 * b ? 2 : 3;
    const bool keep = (flags & 0x01) != 0, low = (flags & 0x02) != 0;
    // Quality can only raise the level, and low wins over keep: at quality 1, level 0 becomes 2
    // for low, 0 for keep and 1 otherwise.
    switch (quality) {
    case 0:
        level = low ? std::max(level, 3) : keep ? level : std::max(level, 2);
        break;
    case 1:
        level = low ? std::max(level, 2) : keep ? level : std::max(level, 1);
        break;
    case 2:
        level = low ? std::max(level, 1) : level;
        break;
    default:
        break;
    }
    return level;
}

int CacheLevel(int level, int blockWidth, int blockHeight) {
    std::uint64_t texels = static_cast<std::uint64_t>(std::max(blockWidth, 1)) *
                           static_cast<std::uint64_t>(std::max(blockHeight, 1));
    int k = 0;
    while (texels > GSurfaceCache::kMaxTexels) {
        // Each level halves both sides, so the count falls to a quarter: 512 x 256 goes 131072,
        // 32768, 8192.
        texels >>= 2;
        ++k;
    }
    return std::max(level, k);
}

} // namespace render::soft
