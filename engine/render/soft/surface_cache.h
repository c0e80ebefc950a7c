#pragma once
// The surface cache of the software scene: each scene surface with visible spans is drawn from
// a cached image in the screen format holding its texture already lit by its light map, at
// one of four mip levels. Images are built on demand, kept between frames within one memory
// budget and evicted least recently used first. Pixels come from the process heap directly,
// outside the engine's counted allocator; an allocation that fails evicts and retries.
#include <cstddef>
#include <cstdint>

namespace render::soft {

struct SurfaceCacheEntry {
    SurfaceCacheEntry* next = nullptr; // LRU links (null when not cached)
    SurfaceCacheEntry* prev = nullptr;
    std::uint16_t* pixels = nullptr; // width x height, rows packed
    std::uint16_t width = 0, height = 0;

    SurfaceCacheEntry() = default;
    SurfaceCacheEntry(const SurfaceCacheEntry&) = delete;
    SurfaceCacheEntry& operator=(const SurfaceCacheEntry&) = delete;
    bool IsCached() const { return pixels != nullptr; }
};

class GSurfaceCache {
public:
    static constexpr std::size_t kDefaultBudget = 0x800000;
    // No cached image holds more texels than this.
    static constexpr std::size_t kMaxTexels = 0x40000;
    using AllocFn = std::uint16_t* (*)(std::size_t texels);

    GSurfaceCache();
    GSurfaceCache(const GSurfaceCache&) = delete;
    GSurfaceCache& operator=(const GSurfaceCache&) = delete;

    // Gives the entry pixels for width x height (each at least 1). When the heap refuses, the
    // least recently used entries (never `keep`) are evicted one by one and the allocation
    // retried; false when nothing is left to evict (the surface is skipped this frame).
    bool Allocate(SurfaceCacheEntry& entry, int width, int height,
                  const SurfaceCacheEntry* keep = nullptr);
    // Counts a newly filled entry, evicts down to the budget from the back (the entry is not in
    // the list yet), puts it at the front and counts a build.
    void Insert(SurfaceCacheEntry& entry);
    // Moves a cached entry to the front (most recently used).
    void Touch(SurfaceCacheEntry& entry);
    // Frees the pixels, takes the bytes off the total and unlinks; nothing for an empty entry.
    void Free(SurfaceCacheEntry& entry);
    void SetBudget(std::size_t bytes);
    void FreeAll();

    std::size_t GetBudget() const { return mBudget; }
    std::size_t GetTotal() const { return mTotal; }
    // The total as the engine's statistics show it.
    std::size_t GetPublishedTotal() const { return mPublished; }
    int GetBuiltCount() const { return mBuilt; }
    void ResetBuiltCount() { mBuilt = 0; }
    // The least recently used entry (null when empty).
    SurfaceCacheEntry* Back() const {
        return mSentinel.prev != &mSentinel ? mSentinel.prev : nullptr;
    }
    // Tests replace the heap to make allocations fail; null restores it.
    void SetAllocator(AllocFn allocate) { mAllocate = allocate; }

private:
    void Unlink(SurfaceCacheEntry& entry);
    void PushFront(SurfaceCacheEntry& entry);
    void EvictToBudget();

    SurfaceCacheEntry mSentinel;
    std::size_t mTotal = 0;
    std::size_t mBudget = kDefaultBudget;
    std::size_t mPublished = 0;
    int mBuilt = 0;
    AllocFn mAllocate = nullptr;
};

// The process's cache (one renderer per process).
GSurfaceCache& SurfaceCache();
void SetSurfaceCacheBudget(std::size_t bytes);
// Evicts every entry.
void FreeSurfaceCache();
// The same; what changes of gamma, shade mode, texture quality and debug views call so that
// the next frame rebuilds every surface.
void FlushSurfaceCache();

// Makes the render settings flush and free this cache when gamma, the scene shade mode or the
// surface quality change, so the next frame rebuilds every surface with them.
void InstallSurfaceCacheHooks();

// The mip level of a surface from its detail distance and its nearest depth this frame,
// adjusted by the surface quality (0..2) and the surface's keep-detail (0x01) and low-detail
// (0x02) flags.
int SelectMipLevel(int detailDistance, std::uint32_t nearestDepth, std::uint16_t flags,
                   int quality);
// The level an image is cached at: at least `level`, and deep enough that the block's
// texels shifted down by two per level fit the texel cap.
int CacheLevel(int level, int blockWidth, int blockHeight);

} // namespace render::soft
