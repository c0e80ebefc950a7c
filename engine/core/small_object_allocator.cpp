/*
 * Serves small requests from pages that each hold objects of one rounded size, and larger ones
 * from blocks of their own. Alloc takes the first page listed for the size, reusing freed objects
 * before touching fresh space. Free masks the address to reach the page header, so pool pages must
 * be aligned to the page size. A page is listed only while it has room, and goes back to the pool
 * when its last object is freed. There is no locking here.
 */
#include "engine/core/small_object_allocator.h"

#include "engine/core/page_pool.h"

#include <cstdint>
#include <new>

namespace {

// The mask works only when a is a power of two: with a = 16, 17 becomes 32 and 32 stays 32.
std::uintptr_t RoundUp(std::uintptr_t v, std::uintptr_t a) {
    return (v + a - 1) & ~(a - 1);
}
std::uintptr_t RoundDown(std::uintptr_t v, std::uintptr_t a) {
    return v & ~(a - 1);
}

} // namespace

GSmallObjectAllocator::GSmallObjectAllocator(int align, GPagePool* pages)
    : m_Align(align), m_Pages(pages != nullptr ? pages : &GPagePool::Default()) {
    // Doubling from the pointer's alignment keeps the result a power of two, as the rounding masks
    // need: a request for 24 ends at 32.
    int a = static_cast<int>(alignof(void*));
    while (a < m_Align) {
        a <<= 1;
    }
    m_Align = a;
    m_PageSize = static_cast<std::size_t>(m_Pages->GetPageSize());
    m_MaxSmall = m_PageSize - sizeof(PageHeader);
    m_Heads.assign(m_MaxSmall / static_cast<std::size_t>(m_Align) + 1, nullptr);
}

GSmallObjectAllocator::~GSmallObjectAllocator() = default;

std::size_t GSmallObjectAllocator::GetFirstObjectOffset() const {
    return RoundUp(sizeof(PageHeader), static_cast<std::uintptr_t>(m_Align));
}

GSmallObjectAllocator::PageHeader** GSmallObjectAllocator::GetSizeClass(std::size_t size) {
    const std::size_t index = size / static_cast<std::size_t>(m_Align);
    return index < m_Heads.size() ? &m_Heads[index] : nullptr;
}

void GSmallObjectAllocator::Unlink(PageHeader** head, PageHeader* page) {
    if (page->mPrev != nullptr) {
        page->mPrev->mNext = page->mNext;
    } else {
        *head = page->mNext;
    }
    if (page->mNext != nullptr) {
        page->mNext->mPrev = page->mPrev;
    }
    page->mNext = page->mPrev = nullptr;
}

void* GSmallObjectAllocator::Alloc(std::size_t bytes) {
    const auto align = static_cast<std::uintptr_t>(m_Align);
    if (bytes == 0) {
        bytes = 1;
    }
    // Without this test, rounding a huge request up could wrap round to a tiny size.
    if (bytes > SIZE_MAX - align) {
        throw std::bad_alloc();
    }
    const std::size_t size = RoundUp(bytes, align);
    PageHeader** head = size < m_MaxSmall ? GetSizeClass(size) : nullptr;
    if (head == nullptr) {
        return AllocLarge(size);
    }
    if (*head == nullptr) {
        auto* page = static_cast<PageHeader*>(m_Pages->GetPage());
        const auto base = reinterpret_cast<std::uintptr_t>(page);
        page->mNext = page->mPrev = nullptr;
        page->mObjectSize = size;
        page->mLiveCount = 0;
        page->mFreeList = nullptr;
        page->mBump = reinterpret_cast<char*>(base + GetFirstObjectOffset());
        // An object starting at the limit still ends inside the page, so Alloc compares only start
        // addresses.
        page->mLimit = reinterpret_cast<char*>(RoundDown(base + m_PageSize - size, align));
        *head = page;
    }
    PageHeader* page = *head;
    void* p;
    if (page->mFreeList != nullptr) {
        p = page->mFreeList;
        page->mFreeList = *static_cast<void**>(p);
    } else {
        p = page->mBump;
        page->mBump += size;
        // A null bump pointer means the fresh space is used up; from then on only freed objects
        // can be handed out.
        if (page->mBump > page->mLimit) {
            page->mBump = nullptr;
        }
    }
    ++page->mLiveCount;
    if (page->mFreeList == nullptr && page->mBump == nullptr) {
        Unlink(head, page);
    }
    return p;
}

void* GSmallObjectAllocator::AllocLarge(std::size_t size) {
    // One extra page leaves room to move the header up to a page boundary, wherever operator new
    // puts the block.
    const std::size_t extra = m_PageSize + GetFirstObjectOffset();
    if (size > SIZE_MAX - extra) {
        throw std::bad_alloc();
    }
    void* raw = ::operator new(size + extra);
    const auto base = RoundUp(reinterpret_cast<std::uintptr_t>(raw), m_PageSize);
    auto* header = reinterpret_cast<PageHeader*>(base);
    header->mNext = header->mPrev = nullptr;
    header->mObjectSize = 0;
    header->mLiveCount = 1;
    header->mFreeList = nullptr;
    // The aligned header usually lies past the raw address, and operator delete needs the raw one.
    header->mBump = static_cast<char*>(raw);
    header->mLimit = nullptr;
    return reinterpret_cast<void*>(base + GetFirstObjectOffset());
}

void GSmallObjectAllocator::Free(void* p) {
    if (p == nullptr) {
        return;
    }
    auto* page =
        reinterpret_cast<PageHeader*>(RoundDown(reinterpret_cast<std::uintptr_t>(p), m_PageSize));
    if (page->mObjectSize == 0) {
        ::operator delete(page->mBump);
        return;
    }
    // Must be read before the object joins the free list, which would make a full page look as if
    // it had room.
    const bool wasFull = page->mFreeList == nullptr && page->mBump == nullptr;
    *static_cast<void**>(p) = page->mFreeList;
    page->mFreeList = p;
    --page->mLiveCount;
    PageHeader** head = GetSizeClass(page->mObjectSize);
    // A full page is in no list, so it is either linked in again or, if this was its only object,
    // returned without Unlink.
    if (wasFull) {
        if (page->mLiveCount > 0) {
            page->mPrev = nullptr;
            page->mNext = *head;
            if (*head != nullptr) {
                (*head)->mPrev = page;
            }
            *head = page;
        } else {
            m_Pages->FreePage(page);
        }
    } else if (page->mLiveCount == 0) {
        Unlink(head, page);
        m_Pages->FreePage(page);
    }
}
