/*
 * Formats an image's size as text, checks that the image has room for it, and plots it pixel by
 * pixel from a table of glyph bitmaps. The text is drawn twice, a dark copy and then a light one
 * over it. It writes over the finished pixels, so it has to run after the image is filled.
 */
#include "engine/render/soft/surface_cache_label.h"

#include <cstdio>
#include <cstring>

namespace render::soft {

namespace {

struct Glyph {
    char c;
    int width;
    const char* rows[7];
};

// Each row string must hold exactly as many characters as the glyph's width, because DrawText
// indexes it by column up to that width. A character added to the label text needs an entry here,
// or it is left out.
constexpr Glyph kGlyphs[] = {
    {'0', 5, {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'1', 3, {".X.", "XX.", ".X.", ".X.", ".X.", ".X.", "XXX"}},
    {'2', 5, {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
    {'3', 5, {".XXX.", "X...X", "....X", "...X.", "....X", "X...X", ".XXX."}},
    {'4', 5, {"X...X", "X...X", "X...X", "XXXXX", "....X", "....X", "....X"}},
    {'5', 5, {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
    {'6', 5, {".XXX.", "X....", "XXXX.", "X...X", "X...X", "X...X", ".XXX."}},
    {'7', 5, {"XXXXX", "....X", "...X.", "..X..", "..X..", ".X...", ".X..."}},
    {'8', 5, {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
    {'9', 5, {".XXX.", "X...X", "X...X", ".XXXX", "....X", "X...X", ".XXX."}},
    {'x', 5, {".....", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "....."}},
};

const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

// Characters without a glyph are skipped and take no space. Each pixel is checked against the
// image bounds, so text that reaches over an edge is cut off there.
void DrawText(const GFillTarget& image, const char* text, int x, int y, std::uint16_t color) {
    for (const char* p = text; *p != '\0'; ++p) {
        const Glyph* g = Find(*p);
        if (g == nullptr)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < g->width; ++col) {
                const int px = x + col, py = y + row;
                if (g->rows[row][col] == 'X' && px >= 0 && py >= 0 && px < image.width &&
                    py < image.height)
                    image.pixels[static_cast<std::ptrdiff_t>(py) * image.width + px] = color;
            }
        x += g->width + 1;
    }
}

} // namespace

bool DrawSizeLabel(const GFillTarget& image) {
    if (image.pixels == nullptr)
        return false;
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", image.width, image.height);
    const int length = static_cast<int>(std::strlen(text));
    // Six pixels a character is the widest glyph plus a gap column, so "64x32" needs a width of
    // 30. Eight rows hold the seven of a glyph and the shadow's one-pixel offset: at height 8, y
    // is 0 and the shadow ends on row 7.
    if (image.width < 6 * length || image.height < 8)
        return false;
    int glyphs = 0;
    for (const char* p = text; *p != '\0'; ++p)
        glyphs += Find(*p) != nullptr ? Find(*p)->width : 0;
    const int x = (image.width - glyphs) / 2, y = (image.height - 7) / 2;
    // The shadow goes first so that white wins where the two overlap. All bits clear or all bits
    // set is black or white whatever the channel layout, so neither value needs converting.
    DrawText(image, text, x + 1, y + 1, 0);
    DrawText(image, text, x, y, 0xFFFF);
    return true;
}

} // namespace render::soft
