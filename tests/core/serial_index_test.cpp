// The index of live instances by serial against a plain map doing the same: serials in a run,
// scattered and repeated, entries taken out in every order, through the table's growth.
#include "engine/core/serial_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

const void* Address(std::uint32_t n) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(n) * 16 + 16);
}

TEST(SerialIndex, AgreesWithAMapThroughRandomInsertsErasesAndLookups) {
    std::mt19937 random(11);
    GSerialIndex index;
    std::map<int, const void*> expected;
    int next = 1;
    for (int step = 0; step < 40000; ++step) {
        const std::uint32_t roll = random() % 10;
        // Mostly the next serial, as objects are made; sometimes one from anywhere, so that
        // probes wrap and cross each other.
        const int serial =
            roll < 4 ? next++
            : roll < 6 && !expected.empty()
                ? std::next(expected.begin(), static_cast<long>(random() % expected.size()))->first
                : static_cast<int>(random() % 5000) + 1;
        if (roll < 5) {
            const void* address = Address(random());
            index.Insert(serial, address);
            expected[serial] = address;
        } else if (roll < 8) {
            // The right address takes the entry out; another leaves it.
            const auto found = expected.find(serial);
            const bool right = found != expected.end() && random() % 4 != 0;
            const void* address = right ? found->second : Address(random());
            index.Erase(serial, address);
            if (right)
                expected.erase(found);
        }
        const auto found = expected.find(serial);
        ASSERT_EQ(index.Find(serial), found == expected.end() ? nullptr : found->second)
            << "step " << step << ", serial " << serial;
        ASSERT_EQ(index.Size(), expected.size()) << "step " << step;
    }
    for (const auto& [serial, address] : expected)
        ASSERT_EQ(index.Find(serial), address) << serial;
    for (const auto& [serial, address] : expected)
        index.Erase(serial, address);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(1), nullptr);
    index.Clear();
    index.Insert(7, Address(7));
    EXPECT_EQ(index.Find(7), Address(7));
    EXPECT_EQ(index.Find(0), nullptr);
}

} // namespace
