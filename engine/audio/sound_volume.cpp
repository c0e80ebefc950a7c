/*
 * Converts volumes with millibels as the hub: loudness and percent reach each other by way of
 * them, so both directions share the same floor and rounding.
 */
#include "engine/audio/sound_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>

int TruncateClamped(double value, int nanValue) {
    if (std::isnan(value))
        return nanValue;
    value = std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                       static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(value);
}

int PercentToMillibels(float level) {
    if (level > 100.0f)
        return 0;
    if (!(level >= 1.0f)) // below 1, and NaN
        return -10000;
    // Level 50 gives -602.06 + 0.5 = -601.56, which truncates to -601.
    return TruncateClamped(std::log10(static_cast<double>(level) * 0.01) * 2000.0 + 0.5);
}

float MillibelsToPercent(int millibels) {
    if (millibels == 0)
        return 100.0f;
    // 2000 millibels are a factor of ten: -2000 gives 10 percent.
    return static_cast<float>(100.0 * std::pow(10.0, millibels * 0.0005));
}

int LoudnessToMillibels(float loudness) {
    if (loudness > 100.0f)
        loudness = 100.0f;
    if (!(loudness > 0.0f))
        return -10000;
    // Loudness 50 gives 0.5 - 2000 = -1999.5, truncated to -1999; loudness 100 gives 0.5,
    // truncated to 0.
    return TruncateClamped(0.5 - (100.0 - loudness) * 40.0);
}

float MillibelsToLoudness(int millibels) {
    millibels = std::clamp(millibels, -10000, 0);
    return static_cast<float>((millibels + 4000) * 0.025);
}

float LoudnessToPercent(float loudness) {
    return MillibelsToPercent(LoudnessToMillibels(loudness));
}

float PercentToLoudness(float level) {
    return MillibelsToLoudness(PercentToMillibels(level));
}
