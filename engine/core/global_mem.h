#pragma once
// A global memory block with ownership: the clipboard wrappers hand blocks to the system
// and take them back through it.

#include "platform/os/global_memory.h"

#include <cstddef>

class GGlobalMem {
public:
    GGlobalMem() = default;
    ~GGlobalMem() { FreeIfOwned(); }
    GGlobalMem(const GGlobalMem&) = delete;
    GGlobalMem& operator=(const GGlobalMem&) = delete;

    // Allocates and owns the block; fixed unless the flags ask for a movable one.
    bool Alloc(unsigned flags, size_t bytes);
    void Free();
    void FreeIfOwned();
    // Takes a block (freeing an owned one held before).
    void Attach(plat::HGLOBAL handle, bool isFixed, bool owns);
    // Forgets the block and returns it.
    plat::HGLOBAL Detach();
    void* Lock();
    void Unlock();
    unsigned Flags() const;
    size_t Size() const;

    plat::HGLOBAL m_Handle = nullptr;
    bool m_IsFixed = false;
    bool m_Owns = false;
};
