#include "platform/display/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Every width from nothing to a few blocks, so each way a row ends (pixel by pixel, two short
// blocks, whole blocks with an overlapping last one) meets keys at its edges and inside; the
// pixels just outside the row stay as they were.
TEST(PixelRows, AKeyedRowCopiesEveryPixelButTheKeyAndNothingOutsideTheRow) {
    constexpr std::uint16_t kKey = 0xF81F;
    constexpr int kGuard = 9;
    std::mt19937 random(7);
    for (int width = 0; width <= 40; ++width) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<std::uint16_t> in(static_cast<std::size_t>(width) + 2 * kGuard);
            std::vector<std::uint16_t> out(in.size());
            for (std::size_t i = 0; i < in.size(); ++i) {
                const bool keyed = pattern == 0   ? false
                                   : pattern == 1 ? true
                                   : pattern == 2 ? (i % 3) == 0
                                                  : (random() & 1) != 0;
                in[i] = keyed ? kKey : static_cast<std::uint16_t>(random() % kKey);
                out[i] = static_cast<std::uint16_t>(random());
            }
            std::vector<std::uint16_t> expected = out;
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(kGuard + x);
                if (in[at] != kKey)
                    expected[at] = in[at];
            }
            plat::CopyKeyedRow(out.data() + kGuard, in.data() + kGuard, width, kKey);
            EXPECT_EQ(out, expected) << "width " << width << ", pattern " << pattern;
        }
    }
}

} // namespace
