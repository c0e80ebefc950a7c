#pragma once
// Boundary-map pictures drawn from text, for fixtures, seeds and the demo's data.
//
// One character per cell, one line per row, top row first:
//   '.' 0 (free)   '1'..'6' graded costs   '~' 7 (expensive)   '#' 255 (blocked)
//   'A'..'Z' the numbered regions 128..153
#include <cstdint>
#include <string>
#include <vector>

struct BoundaryCells {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> cells; // row 0 first
};

// False, with a message naming the line, when a row's length differs or a character is unknown.
bool DrawBoundaryCells(const std::vector<std::string>& rows, BoundaryCells& out,
                       std::string& error);

// An 8-bit BMP whose pixel indices are the cells (a grey-ramp palette, which readers ignore).
// Rows are written bottom-up unless topDown is set.
std::string WriteBoundaryBmp8(const BoundaryCells& map, bool topDown = false);

// A 24-bit BMP: free cells (0) pure white, every other cell the given colour.
std::string WriteBoundaryBmp24(const BoundaryCells& map, std::uint32_t blockedRgb = 0);
// A 24-bit BMP from packed 0xRRGGBB pixels, row 0 first.
std::string WriteBmp24(const std::vector<std::uint32_t>& rgb, int width, int height);
