#include "app/actions/stage_node_memory.h"

#include "engine/core/page_pool.h"
#include "engine/core/small_object_allocator.h"

namespace {

GSmallObjectAllocator& Nodes() {
    // Never destroyed: a node deleted at exit, after the statics made before the first node
    // are gone (a stage an owner lets go then), still finds its pages.
    static GPagePool* const pages = new GPagePool(4096, 16);
    static GSmallObjectAllocator* const nodes = new GSmallObjectAllocator(16, pages);
    return *nodes;
}

} // namespace

namespace stage_nodes {

void* Allocate(std::size_t bytes) {
    return Nodes().Alloc(bytes);
}

void Release(void* node) noexcept {
    Nodes().Free(node);
}

} // namespace stage_nodes
