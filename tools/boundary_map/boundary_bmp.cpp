/*
 * Turns rows of text characters into a grid of one-byte cell indices, and serialises grids or RGB
 * pixels as uncompressed BMP images held in a string. DrawBoundaryCells fills the grid row by row,
 * top row first, and both boundary writers read it in that order. The 8-bit writer stores the
 * indices themselves, while the 24-bit one first reduces them to two colours. Both depths share
 * one header builder, whose row size must match the padding the writers append.
 */
#include "tools/boundary_map/boundary_bmp.h"

namespace {

// Low byte first, as BMP requires whatever the host's byte order; bits above the sixteenth are
// dropped.
void Put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string Headers(int width, int height, int bits, bool topDown, std::uint32_t paletteBytes) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits need 15 bytes, and (120 +
    // 31) / 32 * 4 gives 16.
    const std::uint32_t stride = static_cast<std::uint32_t>((bits * width + 31) / 32 * 4);
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    const std::uint32_t size = offset + stride * static_cast<std::uint32_t>(height);
    std::string out = "BM";
    Put32(out, size);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored top first; the sizes still use the positive one.
    Put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 0); // no compression
    Put32(out, stride * static_cast<std::uint32_t>(height));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, bits == 8 ? 256 : 0);
    Put32(out, 0);
    return out;
}

} // namespace

bool DrawBoundaryCells(const std::vector<std::string>& rows, BoundaryCells& out,
                       std::string& error) {
    // Clears earlier cells, since the loop only appends. After a failure the cells read so far
    // remain, so use the result only on true. No rows at all gives a valid 0 by 0 grid.
    out = {};
    out.height = static_cast<int>(rows.size());
    out.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    for (std::size_t line = 0; line < rows.size(); ++line) {
        if (static_cast<int>(rows[line].size()) != out.width) {
            error = "row " + std::to_string(line + 1) + " is not " + std::to_string(out.width) +
                    " cells wide";
            return false;
        }
        for (char c : rows[line]) {
            if (c == '.') {
                out.cells.push_back(0);
            } else if (c >= '1' && c <= '6') {
                out.cells.push_back(static_cast<std::uint8_t>(c - '0'));
            } else if (c == '~') {
                out.cells.push_back(7);
            } else if (c == '#') {
                out.cells.push_back(255);
            } else if (c >= 'A' && c <= 'Z') {
                // 'A' becomes 128 and 'Z' 153, clear of the digits and of 255.
                out.cells.push_back(static_cast<std::uint8_t>(128 + (c - 'A')));
            } else {
                error = "row " + std::to_string(line + 1) + ": unknown cell '" + std::string(1, c) +
                        "'";
                return false;
            }
        }
    }
    return true;
}

std::string WriteBoundaryBmp8(const BoundaryCells& map, bool topDown) {
    std::string out = Headers(map.width, map.height, 8, topDown, 256 * 4);
    for (int i = 0; i < 256; ++i) {
        // Deliberately not a map of the indices' meaning: readers must use the indices only.
        const auto grey = static_cast<char>(255 - i);
        out.append({grey, grey, grey, 0});
    }
    const int stride = (8 * map.width + 31) / 32 * 4;
    for (int r = 0; r < map.height; ++r) {
        // Bottom-up files start with the last grid row: with height 3, r = 0 picks row 2.
        const int row = topDown ? r : map.height - 1 - r;
        const auto* cells =
            map.cells.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width);
        out.append(reinterpret_cast<const char*>(cells), static_cast<std::size_t>(map.width));
        out.append(static_cast<std::size_t>(stride - map.width), '\0');
    }
    return out;
}

std::string WriteBmp24(const std::vector<std::uint32_t>& rgb, int width, int height) {
    std::string out = Headers(width, height, 24, false, 0);
    const int stride = (24 * width + 31) / 32 * 4;
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p =
                rgb[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
            // Pixels are 0xRRGGBB, but BMP stores blue first.
            out.push_back(static_cast<char>(p & 0xFF));
            out.push_back(static_cast<char>((p >> 8) & 0xFF));
            out.push_back(static_cast<char>((p >> 16) & 0xFF));
        }
        out.append(static_cast<std::size_t>(stride - 3 * width), '\0');
    }
    return out;
}

// Every nonzero cell gets the same colour, so the different indices can't be told apart in this
// image.
std::string WriteBoundaryBmp24(const BoundaryCells& map, std::uint32_t blockedRgb) {
    std::vector<std::uint32_t> rgb;
    rgb.reserve(map.cells.size());
    for (std::uint8_t cell : map.cells) {
        rgb.push_back(cell == 0 ? 0xFFFFFFu : blockedRgb);
    }
    return WriteBmp24(rgb, map.width, map.height);
}
