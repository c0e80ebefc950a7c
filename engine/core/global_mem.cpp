/*
 * Wraps the plat:: global memory calls with an ownership flag, so that replacing or destroying the
 * wrapper releases a block it owns and leaves a borrowed one alone.
 */
#include "engine/core/global_mem.h"

bool GGlobalMem::Alloc(unsigned flags, size_t bytes) {
    FreeIfOwned();
    m_Handle = plat::GlobalAlloc(flags, bytes);
    m_IsFixed = (flags & plat::GMEM_MOVEABLE) == 0;
    m_Owns = m_Handle != nullptr;
    return m_Handle != nullptr;
}

void GGlobalMem::Free() {
    // GlobalFree gives null on success and the handle itself on failure, in which case the block
    // stays held with its ownership unchanged.
    m_Handle = plat::GlobalFree(m_Handle);
    if (m_Handle == nullptr)
        m_Owns = false;
}

void GGlobalMem::FreeIfOwned() {
    if (m_Owns && m_Handle != nullptr)
        Free();
}

void GGlobalMem::Attach(plat::HGLOBAL handle, bool isFixed, bool owns) {
    FreeIfOwned();
    m_Handle = handle;
    m_IsFixed = isFixed;
    m_Owns = owns;
}

plat::HGLOBAL GGlobalMem::Detach() {
    plat::HGLOBAL handle = m_Handle;
    m_Handle = nullptr;
    // From here on the caller must release the block.
    m_Owns = false;
    return handle;
}

void* GGlobalMem::Lock() {
    return plat::GlobalLock(m_Handle);
}

void GGlobalMem::Unlock() {
    plat::GlobalUnlock(m_Handle);
}

unsigned GGlobalMem::Flags() const {
    return plat::GlobalFlags(m_Handle) & 0xFF;
}

size_t GGlobalMem::Size() const {
    return plat::GlobalSize(m_Handle);
}
