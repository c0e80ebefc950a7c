#pragma once
// The memory of a stage's smallest and most numerous objects: the noun-verb-case index's nodes
// and the noun objects. Every stage makes a few thousand of them and its teardown deletes them
// all together; from the program's allocator each was an allocation and a free, some fifth of a
// build's time. They are carved from chunks kept for the next stage instead (a few hundred
// kilobytes, held from the first stage on). Main thread only, as every object with a runtime
// class is.

#include <cstddef>

namespace stage_nodes {

void* Allocate(std::size_t bytes);
// `bytes` as allocated.
void Release(void* node, std::size_t bytes) noexcept;

} // namespace stage_nodes
