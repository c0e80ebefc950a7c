/*
 * Checks that the processor queries agree with each other: without cpuid they report nothing, and
 * with it at least leaf 1 and a twelve-character vendor name.
 */
#include "platform/os/cpu.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuTest, IdentificationIsConsistent) {
    if (!plat::HasCpuid()) {
        EXPECT_EQ(plat::GetCpuidMaxLeaf(), 0u);
        EXPECT_FALSE(plat::HasTimeStampCounter());
        EXPECT_TRUE(plat::GetCpuVendor().empty());
        return;
    }
    EXPECT_GE(plat::GetCpuidMaxLeaf(), 1u);
    EXPECT_EQ(plat::GetCpuVendor().size(), 12u);
#if defined(__x86_64__)
    EXPECT_TRUE(plat::HasTimeStampCounter()) << "every 64-bit x86 processor counts cycles";
#endif
}

} // namespace
