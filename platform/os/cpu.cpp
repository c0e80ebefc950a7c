/*
 * Asks the processor about itself through the CPUID helpers of <cpuid.h>, with the architecture
 * chosen at compile time. The queries check for CPUID or the highest leaf first, since an
 * unsupported leaf gives no meaningful answer.
 */
#include "platform/os/cpu.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace plat {

bool HasCpuid() {
#if defined(__x86_64__)
    return true; // every 64-bit x86 processor has it
#elif defined(__i386__)
    // __get_cpuid_max returns 0 when the processor lacks the instruction.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

uint32_t GetCpuidMaxLeaf() {
#if defined(__x86_64__) || defined(__i386__)
    return HasCpuid() ? __get_cpuid_max(0, nullptr) : 0;
#else
    return 0;
#endif
}

bool HasTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    if (GetCpuidMaxLeaf() < 1)
        return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    return (d & (1u << 4)) != 0;
#else
    return false;
#endif
}

std::string GetCpuVendor() {
#if defined(__x86_64__) || defined(__i386__)
    if (!HasCpuid())
        return {};
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    char vendor[13];
    // Each register holds four characters, lowest byte first, so a plain copy on little-endian x86
    // keeps their order.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    return vendor;
#else
    return {};
#endif
}

} // namespace plat
