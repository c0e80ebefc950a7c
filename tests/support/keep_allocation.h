#pragma once
// Tests that count allocations must keep them: an optimizing build may remove a new whose
// block is never used, or fold a null test of it. Passing the block here makes it escape.

template <class T> T* KeepAllocation(T* block) {
    asm volatile("" : : "r"(block) : "memory");
    return block;
}
