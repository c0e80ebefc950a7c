#pragma once
// Boundary-map cells drawn from text pictures, failing the test on a bad picture.
#include "tools/boundary_map/boundary_bmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline constexpr float kNoHeading = 2147483648.0f;

inline BoundaryCells DrawCells(const std::vector<std::string>& rows) {
    BoundaryCells map;
    std::string error;
    EXPECT_TRUE(DrawBoundaryCells(rows, map, error)) << error;
    return map;
}
