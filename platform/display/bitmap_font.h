#pragma once
// The built-in text font: fixed cells of 6 x 10 pixels over printable ASCII; other bytes show
// as "?".
#include <cstdint>

namespace plat {

constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 10;

// Row bits of the glyph (bit 4 is the leftmost of 5 columns) for row 0..9 of the cell.
std::uint8_t FontGlyphRow(unsigned char c, int row);

} // namespace plat
