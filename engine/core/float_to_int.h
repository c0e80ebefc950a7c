#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Float to int conversion toward zero, as the engine's drawing code has always converted.
// NaN becomes 0 and values beyond the int range saturate, where a bare cast is undefined.
inline int32_t TruncateToInt(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
