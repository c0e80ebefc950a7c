/*
 * Scales between world units and cells, flipping rows so that world y = 0 falls on row h - 1, and
 * clamps positions outside the area to its border.
 */
#include "engine/core/grid_map.h"

#include "engine/core/float_to_int.h"

#include <algorithm>

namespace {
bool SizesValid(int w, int h, float sx, float sy) {
    return w > 0 && h > 0 && sx > 0.0f && sy > 0.0f;
}
} // namespace

bool WorldToGrid(int& column, int& row, int w, int h, float sx, float sy, float x, float y) {
    column = 0;
    row = 0;
    if (!SizesValid(w, h, sx, sy))
        return false;
    // Adding 0.5 picks the nearest column for positive x: with w = 10 and sx = 100, x = 26 becomes
    // 3.1 and then 3.
    int c = TruncateToInt(static_cast<float>(w) / sx * x + 0.5f);
    int r = TruncateToInt(static_cast<float>(h) / sy * y + 0.5f);
    column = std::clamp(c, 0, w - 1);
    // h - r - 1 computed in 64 bits: r saturates for wild input.
    long long flipped = static_cast<long long>(h) - r - 1;
    row = static_cast<int>(std::clamp<long long>(flipped, 0, h - 1));
    return true;
}

bool GridToWorld(float& x, float& y, int w, int h, float sx, float sy, int column, int row) {
    x = 0.0f;
    y = 0.0f;
    if (!SizesValid(w, h, sx, sy))
        return false;
    float wx = sx / static_cast<float>(w) * static_cast<float>(column);
    float wy = static_cast<float>(h - row - 1) * (sy / static_cast<float>(h));
    // The inner max keeps the upper bound from dropping below 0 for sizes under 1, which
    // std::clamp does not allow.
    x = std::clamp(wx, 0.0f, std::max(0.0f, sx - 1.0f));
    y = std::clamp(wy, 0.0f, std::max(0.0f, sy - 1.0f));
    return true;
}
