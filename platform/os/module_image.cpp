/*
 * Finds where a loaded module starts by asking the dynamic linker which one holds an address, then
 * reads the ELF program headers straight from memory at that base. ProgramImageBase passes its own
 * address for this.
 */
#include "platform/os/module_image.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace plat {

const void* ProgramImageBase() {
    return ModuleImageBase(reinterpret_cast<const void*>(&ProgramImageBase));
}

const void* ModuleImageBase(const void* address) {
    Dl_info info;
    if (!address || ::dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

bool ReadImageSegments(const void* base, std::vector<ImageSegment>& segments) {
    // Cleared before the checks, so a failed call leaves no old segments behind.
    segments.clear();
    if (!base)
        return false;
    Elf64_Ehdr header;
    std::memcpy(&header, base, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(base);
    // The load bias: where the segment that starts the file lies against its link address.
    uintptr_t bias = reinterpret_cast<uintptr_t>(base);
    // The first pass settles the bias, which the second needs for every address it stores. A
    // module linked at 0x400000 and loaded there has bias 0; one linked at 0 has its base as the
    // bias.
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr ph;
            std::memcpy(&ph, bytes + header.e_phoff + i * sizeof ph, sizeof ph);
            if (ph.p_type != PT_LOAD)
                continue;
            if (pass == 0) {
                if (ph.p_offset == 0) {
                    bias = reinterpret_cast<uintptr_t>(base) - ph.p_vaddr;
                    break;
                }
                continue;
            }
            uint32_t flags = ((ph.p_flags & PF_X) ? 1u : 0u) | ((ph.p_flags & PF_W) ? 2u : 0u) |
                             ((ph.p_flags & PF_R) ? 4u : 0u);
            segments.push_back({bias + ph.p_vaddr, ph.p_filesz, flags});
        }
    return true;
}

} // namespace plat
