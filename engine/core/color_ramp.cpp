/*
 * Blends the three low bytes of two colours separately and packs the results with the top byte
 * zero.
 */
#include "engine/core/color_ramp.h"

ColorRamp::ColorRamp(uint32_t startColor, uint32_t endColor, int steps) {
    for (int c = 0; c < 3; ++c) {
        Channel& ch = mChannels[c];
        ch.steps = steps;
        ch.start = static_cast<uint8_t>(startColor >> (8 * c));
        ch.end = static_cast<uint8_t>(endColor >> (8 * c));
        ch.slope =
            steps > 0 ? static_cast<float>(ch.end - ch.start) / static_cast<float>(steps) : 0.0f;
    }
}

uint8_t ColorRamp::Channel::At(int i) const {
    // A ramp of one step or none is the end colour rather than a division by zero.
    if (steps <= 1 || i >= steps - 1)
        return end;
    if (start == end || i <= 0)
        return start;
    // Multiplied before dividing, in signed ints, so a channel can also fall: 200 to 100 in 4
    // steps gives 200 + 1 * -100 / 4 = 175 at i = 1.
    return static_cast<uint8_t>(start + i * (end - start) / steps);
}

uint32_t ColorRamp::At(int i) const {
    return uint32_t{mChannels[0].At(i)} | uint32_t{mChannels[1].At(i)} << 8 |
           uint32_t{mChannels[2].At(i)} << 16;
}

uint32_t ColorRamp::Next() {
    // Past the last step this keeps answering the end colour.
    return At(mPosition++);
}
