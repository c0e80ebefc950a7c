#pragma once
// The loaded segments of a module in memory, read from its ELF headers, for describing code
// addresses in crash journals.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

struct ImageSegment {
    uintptr_t start; // address in memory
    size_t fileSize; // bytes backed by the file
    uint32_t flags;  // 1 execute, 2 write, 4 read
};

// The address of the program's own ELF header in memory.
const void* ProgramImageBase();
// The address of the ELF header of the module that holds `address`; null when none does.
const void* ModuleImageBase(const void* address);
// The loadable segments of the module whose ELF header is at `base`, in header order. False
// when `base` does not hold a 64-bit ELF header.
bool ReadImageSegments(const void* base, std::vector<ImageSegment>& segments);

} // namespace plat
