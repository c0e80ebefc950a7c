#pragma once
// The reduction peers of the thumbnail and face benchmarks: a plain 2 x 2 box filter of 565
// pixels, each channel of a target pixel the rounded mean of its block's four.
#include <cstddef>
#include <cstdint>

// Pitches in pixels.
inline void BoxHalf565(std::uint16_t* out, int outPitch, const std::uint16_t* in, int inPitch,
                       int width, int height) {
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* top = in + static_cast<std::ptrdiff_t>(2 * y) * inPitch;
        const std::uint16_t* bottom = top + inPitch;
        std::uint16_t* row = out + static_cast<std::ptrdiff_t>(y) * outPitch;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x],
                                d = bottom[2 * x + 1];
            const std::uint32_t r = ((a >> 11) + (b >> 11) + (c >> 11) + (d >> 11) + 2) >> 2;
            const std::uint32_t g =
                ((a >> 5 & 63) + (b >> 5 & 63) + (c >> 5 & 63) + (d >> 5 & 63) + 2) >> 2;
            const std::uint32_t l = ((a & 31) + (b & 31) + (c & 31) + (d & 31) + 2) >> 2;
            row[x] = static_cast<std::uint16_t>(r << 11 | g << 5 | l);
        }
    }
}
