/*
 * Hands out zeroed pixel memory through one replaceable function pointer, which starts at operator
 * new plus memset, so allocation works with nothing installed and passing null brings that default
 * back.
 */
#include "platform/display/pixel_memory.h"

#include <atomic>
#include <cstring>

namespace plat {
namespace {

void* ZeroedByOperatorNew(std::size_t n) {
    void* p = ::operator new(n);
    std::memset(p, 0, n);
    return p;
}

constinit std::atomic<ZeroedAllocateFn> gZeroedAllocate{&ZeroedByOperatorNew};

} // namespace

void SetZeroedAllocate(ZeroedAllocateFn fn) {
    gZeroedAllocate.store(fn ? fn : &ZeroedByOperatorNew);
}

void* AllocateZeroedPixels(std::size_t n) {
    return gZeroedAllocate.load(std::memory_order_relaxed)(n);
}

} // namespace plat
