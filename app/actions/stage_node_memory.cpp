#include "app/actions/stage_node_memory.h"

#include <new>
#include <sanitizer/asan_interface.h>
#include <vector>

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kChunk = 32 * 1024;

// A list of free blocks of one size, taken in the order they were given back: a teardown gives
// a class's objects back in address order, and the next stage's, made in that order again, go
// in right after each other in the class's address map.
struct FreeList {
    void* head = nullptr;
    void* tail = nullptr;
};

struct Pool {
    FreeList free[kLargest / kStep + 1];
    char* bump = nullptr;
    char* limit = nullptr;
    std::vector<void*> chunks;
};

Pool& Nodes() {
    // Never destroyed: a node deleted at exit, after the statics made before the first node
    // are gone (a stage an owner lets go then), still finds its list.
    static Pool* const pool = new Pool;
    return *pool;
}

// Under the address checker a free block is poisoned whole, so that a use of a deleted node is
// still reported as the program's allocator would report it; the list's link in its first word
// is unpoisoned only while it is read or written. (Elsewhere these do nothing.)
void* ReadLink(void* block) {
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(void*));
    void* next = *static_cast<void**>(block);
    ASAN_POISON_MEMORY_REGION(block, sizeof(void*));
    return next;
}

void WriteLink(void* block, void* next) {
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(void*));
    *static_cast<void**>(block) = next;
    ASAN_POISON_MEMORY_REGION(block, sizeof(void*));
}

std::size_t Rounded(std::size_t bytes) {
    return bytes <= kStep ? kStep : (bytes + kStep - 1) / kStep * kStep;
}

} // namespace

namespace stage_nodes {

void* Allocate(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    if (size > kLargest)
        return ::operator new(bytes);
    Pool& pool = Nodes();
    FreeList& list = pool.free[size / kStep];
    if (void* block = list.head) {
        list.head = ReadLink(block);
        if (list.head == nullptr)
            list.tail = nullptr;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    if (static_cast<std::size_t>(pool.limit - pool.bump) < size) {
        pool.chunks.reserve(pool.chunks.size() + 1);
        pool.bump = static_cast<char*>(::operator new(kChunk));
        pool.limit = pool.bump + kChunk;
        pool.chunks.push_back(pool.bump);
    }
    void* block = pool.bump;
    pool.bump += size;
    return block;
}

void Release(void* node, std::size_t bytes) noexcept {
    if (node == nullptr)
        return;
    const std::size_t size = Rounded(bytes);
    if (size > kLargest) {
        ::operator delete(node);
        return;
    }
    FreeList& list = Nodes().free[size / kStep];
    ASAN_POISON_MEMORY_REGION(node, size);
    WriteLink(node, nullptr);
    if (list.tail != nullptr)
        WriteLink(list.tail, node);
    else
        list.head = node;
    list.tail = node;
}

} // namespace stage_nodes
