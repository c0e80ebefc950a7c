#pragma once
// Processor identification through CPUID; false and empty answers off x86.

#include <cstdint>
#include <string>

namespace plat {

bool HasCpuid();
// The highest standard leaf (0 without CPUID).
uint32_t GetCpuidMaxLeaf();
// Leaf 1, EDX bit 4, asked only when CPUID exists and reports leaf 1.
bool HasTimeStampCounter();
// The 12-character vendor text of leaf 0 (EBX, EDX, ECX); empty without CPUID.
std::string GetCpuVendor();

} // namespace plat
