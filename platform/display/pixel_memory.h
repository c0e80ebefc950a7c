#pragma once
// Surface pixels start black. The program's allocator can hand out zeroed memory without
// writing it where the heap grows fresh from the system, so a large surface costs no page
// faults until something draws on it; the allocation is installed once, before the first
// surface is made.
#include <cstddef>
#include <new>

namespace plat {

// Returns n zero bytes that operator delete frees; throws or ends the program as operator new.
using ZeroedAllocateFn = void* (*)(std::size_t n);
void SetZeroedAllocate(ZeroedAllocateFn fn);
void* AllocateZeroedPixels(std::size_t n);

// A vector allocator whose memory is zero on arrival and whose elements are left as they are
// when default-made.
template <class T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateZeroedPixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <class U> bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

} // namespace plat
