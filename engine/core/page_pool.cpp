#include "engine/core/page_pool.h"

#include <cstdint>
#include <new>
#include <stdexcept>

GPagePool::GPagePool(int pageSize, int pagesPerChunk)
    : m_PagesPerChunk(pagesPerChunk < 1 ? 1 : pagesPerChunk), m_PageSize(pageSize) {
    // Page addresses are found by masking, so a page size that is not a power of two
    // (or cannot hold the free-list link) would corrupt every lookup.
    if (m_PageSize < static_cast<int>(sizeof(void*)) || (m_PageSize & (m_PageSize - 1)) != 0) {
        throw std::invalid_argument("GPagePool: page size must be a power of two");
    }
}

GPagePool::~GPagePool() {
    for (void* chunk : m_Chunks) {
        ::operator delete(chunk);
    }
}

void* GPagePool::GetPage() {
    if (m_FreePages == nullptr) {
        const std::size_t pageSize = static_cast<std::size_t>(m_PageSize);
        const std::size_t bytes = pageSize * static_cast<std::size_t>(m_PagesPerChunk);
        void* chunk = ::operator new(bytes);
        m_Chunks.push_back(chunk);
        const auto raw = reinterpret_cast<std::uintptr_t>(chunk);
        const std::uintptr_t first = (raw + pageSize - 1) & ~(pageSize - 1);
        const int pages = first == raw ? m_PagesPerChunk : m_PagesPerChunk - 1;
        // Pushed in ascending order, so the highest page is handed out first.
        for (int i = 0; i < pages; ++i) {
            FreePage(reinterpret_cast<void*>(first + pageSize * static_cast<std::size_t>(i)));
        }
        if (m_FreePages == nullptr) {
            throw std::bad_alloc();
        }
    }
    void* page = m_FreePages;
    m_FreePages = *static_cast<void**>(page);
    return page;
}

void GPagePool::FreePage(void* page) {
    if (page == nullptr) {
        return;
    }
    *static_cast<void**>(page) = m_FreePages;
    m_FreePages = page;
}

GPagePool& GPagePool::Default() {
    static GPagePool pool(4096, 32);
    return pool;
}
