// Engine bitmap fonts from glyph coverage.
#include "tools/font_tools/font_layout.h"

#include "engine/display/image_writer.h"
#include "engine/storage/memory_output_stream.h"

#include <algorithm>
#include <cstdio>

namespace fonttools {
namespace {

// Both colours read the same with red and blue swapped. Ink at coverage 255 is also 0xFFFFFF, so
// only position sets a marker apart: markers stand in a row's top line or in column 0, where no
// glyph pixel is ever drawn.
constexpr std::uint32_t kMagenta = 0xFF00FF; // 0xRRGGBB here
constexpr std::uint32_t kMarker = 0xFFFFFF;

// The line feed is left out because GlyphOrder refuses it at every position, not only at the ends.
bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The glyph order as the description's "Font" value, or "" with a message when the
// description's syntax could not carry it.
bool GlyphOrder(const FontLayout& layout, std::string& order, std::string& error) {
    order.clear();
    for (const Glyph& g : layout.glyphs)
        order.push_back(static_cast<char>(g.code));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(order[i]);
        const bool blank = IsBlank(c);
        const bool comment = c == ';' || (c == '/' && i + 1 < order.size() && order[i + 1] == '/');
        if (c == '\n' || c == 0 || (blank && (i == 0 || i + 1 == order.size())) ||
            (comment && i > 0 && IsBlank(static_cast<unsigned char>(order[i - 1]))) ||
            (c == '/' && i + 1 < order.size() && order[i + 1] == '*')) {
            char text[96];
            std::snprintf(text, sizeof text, "glyph %zu (code %u) cannot stand there in the order",
                          i, c);
            error = text;
            return false;
        }
    }
    return true;
}

// Red is the low byte here, the reverse of the image's 0xRRGGBB: 0x0080FF becomes "255/128/0".
std::string ColorText(std::uint32_t bgr) {
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u/%u", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return text;
}

} // namespace

// A row may overrun its share by part of its last glyph, since the test comes before placing. Four
// glyphs of width 5 in two rows give a share of 10, so the third finds x - 1 = 10 and starts row
// 1. Widths 30, 1, 1 in three rows give one glyph each: the last moves on only because a single
// glyph remains for a single row. Widths below 1 count as 1, as in BuildFont, and the two must
// agree.
std::vector<GlyphPlace> PlaceGlyphs(const FontLayout& layout) {
    long long total = 0;
    for (const Glyph& g : layout.glyphs)
        total += std::max(1, g.width);
    const int rows = std::max(1, layout.rows);
    // Rounded up, so the shares of all rows together cover the total width.
    const long long perRow = (total + rows - 1) / rows;
    std::vector<GlyphPlace> places;
    int row = 0;
    int x = 1;
    for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
        const int remaining = static_cast<int>(layout.glyphs.size() - i);
        // Move on when the row is full, but leave every later row a glyph.
        if (x > 1 && row + 1 < rows && (x - 1 >= perRow || remaining <= rows - row - 1)) {
            ++row;
            x = 1;
        }
        places.push_back({row, x});
        x += std::max(1, layout.glyphs[i].width);
    }
    return places;
}

bool BuildFont(const FontLayout& layout, FontFiles& files, std::string& error) {
    const int count = static_cast<int>(layout.glyphs.size());
    if (count == 0 || count > 255) {
        error = "a font holds 1 to 255 glyphs";
        return false;
    }
    if (layout.cellHeight < 4 || layout.ascent < 3 || layout.ascent >= layout.cellHeight) {
        error = "the ascent must lie between 3 and the cell height - 1";
        return false;
    }
    // With at least as many glyphs as rows, PlaceGlyphs leaves no row empty.
    if (layout.rows < 1 || layout.rows > count) {
        error = "a font has 1 row or more, and no more rows than glyphs";
        return false;
    }
    std::string order;
    if (!GlyphOrder(layout, order, error))
        return false;
    const std::vector<GlyphPlace> places = PlaceGlyphs(layout);
    // Column 0 is kept for the baseline marker, so a lone glyph of width 5 at x = 1 needs 6
    // columns.
    int width = 1;
    for (int i = 0; i < count; ++i)
        width = std::max(width, places[static_cast<std::size_t>(i)].x +
                                    std::max(1, layout.glyphs[static_cast<std::size_t>(i)].width));
    // The closing marker stands one column past the last glyph. Without this column the widest
    // row's marker would index into column 0 of the next pixel line.
    if (layout.rows > 1)
        ++width; // room for the marker closing each row
    // One marker line above each row of cells.
    const int rowHeight = layout.cellHeight + 1;
    const int height = rowHeight * layout.rows;
    std::vector<std::uint32_t> image(static_cast<std::size_t>(width) * height, kMagenta);
    auto at = [&](int x, int y) -> std::uint32_t& {
        return image[static_cast<std::size_t>(y) * width + x];
    };
    // Cell line y is drawn at image line y + 1, so this marks the last pixel line above the
    // baseline, in the first row only.
    at(0, layout.ascent) = kMarker;
    std::vector<int> rowEnd(static_cast<std::size_t>(layout.rows), 1);
    for (int i = 0; i < count; ++i) {
        const Glyph& g = layout.glyphs[static_cast<std::size_t>(i)];
        const GlyphPlace& p = places[static_cast<std::size_t>(i)];
        const int top = p.row * rowHeight;
        const int w = std::max(1, g.width);
        at(p.x, top) = kMarker;
        // Glyphs come in order, so the last write for a row leaves the right edge of its last
        // glyph.
        rowEnd[static_cast<std::size_t>(p.row)] = p.x + w;
        // The bounds test lets the outline search ask for neighbours outside the cell; without it
        // x = -1 would read the line before. Coverage that is too short counts as empty, and a
        // threshold of 0 or less still needs a coverage of 1.
        const auto inked = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= g.width || y >= layout.cellHeight)
                return false;
            const std::size_t k = static_cast<std::size_t>(y) * g.width + x;
            return k < g.coverage.size() && g.coverage[k] >= std::max(1, layout.threshold);
        };
        for (int y = 0; y < layout.cellHeight; ++y)
            for (int x = 0; x < g.width; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * g.width + x;
                if (inked(x, y)) {
                    // Repeats the coverage in all three channels, 0x80 becoming 0x808080, so ink
                    // is always grey and cannot turn into magenta.
                    at(p.x + x, top + 1 + y) = static_cast<std::uint32_t>(g.coverage[k] * 0x010101);
                    continue;
                }
                if (!layout.outline)
                    continue;
                // Any of the eight neighbours with ink makes this pixel outline. Only pixels of
                // the cell are visited, so ink touching the cell's side gets no outline beyond it.
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx)
                        edge = inked(x + dx, y + dy);
                // Black is the ramp's first entry: the background colour.
                if (edge)
                    at(p.x + x, top + 1 + y) = 0;
            }
    }
    if (layout.rows > 1)
        for (int r = 0; r < layout.rows; ++r)
            at(rowEnd[static_cast<std::size_t>(r)], r * rowHeight) = kMarker;

    GBmp24Writer writer(width, height);
    // The buffer gets the writer's largest size first and is cut to the bytes really written after
    // End.
    files.bitmap.assign(static_cast<std::size_t>(writer.GetMaxSize()), '\0');
    GMemoryOutputStream out(files.bitmap.data(), static_cast<std::int32_t>(files.bitmap.size()));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    bool ok = writer.Begin(out);
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = at(x, y);
            // The low byte goes first, which gives the blue, green, red order of a 24-bit BMP.
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(rgb);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
        ok = writer.WriteRow(out, row.data());
    }
    if (!ok || !writer.End(out)) {
        error = "the bitmap could not be written";
        return false;
    }
    files.bitmap.resize(static_cast<std::size_t>(out.Tell()));
    files.width = width;
    files.height = height;
    files.description =
        "// Bitmap font made by mkfont.\n"
        "Bitmap Name = " +
        layout.name + "\n" + "Line Count = " + std::to_string(layout.rows) + "\n" +
        "Char Extra = " + std::to_string(layout.charExtra) + "\n" +
        "Line Extra = " + std::to_string(layout.lineExtra) + "\n" + "Type = Alpha Blend\n" +
        "Foreground Color = " + ColorText(layout.foreground) + "\n" +
        "Background Color = " + ColorText(layout.background) + "\n" + "Font = " + order + "\n";
    return true;
}

} // namespace fonttools
