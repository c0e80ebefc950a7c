#pragma once

#include <cstddef>
#include <vector>

class GPagePool;

// Carves same-sized objects out of pool pages. Every page starts with a header, so the
// page of an object is found by masking its address; blocks too large for a page get a
// page-aligned block of their own with the same header.
class GSmallObjectAllocator {
public:
    struct PageHeader {
        PageHeader* mNext;
        PageHeader* mPrev;
        std::size_t mObjectSize; // 0 marks a large block
        int mLiveCount;
        void* mFreeList;
        char* mBump;  // next unused object; a large block keeps its raw address here
        char* mLimit; // last address an object may start at
    };

    // Alignment is raised to at least that of a pointer: freed objects hold a link.
    explicit GSmallObjectAllocator(int align = 16, GPagePool* pages = nullptr);
    virtual ~GSmallObjectAllocator();
    GSmallObjectAllocator(const GSmallObjectAllocator&) = delete;
    GSmallObjectAllocator& operator=(const GSmallObjectAllocator&) = delete;

    void* Alloc(std::size_t bytes);
    void Free(void* p);

    int GetAlign() const { return m_Align; }
    std::size_t GetMaxSmall() const { return m_MaxSmall; }
    // Offset of the first object in a page.
    std::size_t GetFirstObjectOffset() const;

protected:
    // The list of pages with room for objects of the given (rounded) size; null when
    // the allocator does not pool that size (the request then gets a block of its own).
    virtual PageHeader** GetSizeClass(std::size_t size);

private:
    void* AllocLarge(std::size_t size);
    void Unlink(PageHeader** head, PageHeader* page);

    int m_Align;
    GPagePool* m_Pages;
    std::size_t m_PageSize;
    std::size_t m_MaxSmall;
    std::vector<PageHeader*> m_Heads; // one per multiple of the alignment
};
