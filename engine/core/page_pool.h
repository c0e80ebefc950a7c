#pragma once

#include <cstddef>
#include <vector>

// Hands out pages aligned to their own size, carved from larger chunks taken from the
// global allocator. Pages come back through FreePage and are kept for reuse; the
// chunks are released only when the pool goes.
class GPagePool {
public:
    GPagePool(int pageSize, int pagesPerChunk);
    ~GPagePool();
    GPagePool(const GPagePool&) = delete;
    GPagePool& operator=(const GPagePool&) = delete;

    void* GetPage();
    void FreePage(void* page);

    int GetPageSize() const { return m_PageSize; }
    int GetPagesPerChunk() const { return m_PagesPerChunk; }
    // Number of chunks taken from the global allocator so far.
    std::size_t GetChunkCount() const { return m_Chunks.size(); }

    // The shared pool of 4096-byte pages.
    static GPagePool& Default();

private:
    int m_PagesPerChunk;
    int m_PageSize;
    void* m_FreePages = nullptr;
    std::vector<void*> m_Chunks;
};
