#pragma once
// Lays glyph coverage out as an engine bitmap font: the glyph bitmap (24-bit BMP with a marker
// line per row, the baseline marked in column 0, magenta where nothing is drawn) and its ".fon"
// description. The glyphs' grey levels are kept so the font can be recoloured with a ramp.
#include <cstdint>
#include <string>
#include <vector>

namespace fonttools {

struct Glyph {
    unsigned char code = 0;
    int width = 0; // advance in pixels, at least 1
    // width x cell height coverage values, 0 (nothing) to 255 (ink), top row first.
    std::vector<std::uint8_t> coverage;
};

struct FontLayout {
    std::string name;
    int cellHeight = 0; // glyph height in pixels
    int ascent = 0;     // pixel rows above the baseline, 3 to cellHeight - 1
    int rows = 1;       // rows of glyphs in the bitmap
    int charExtra = 0;
    int lineExtra = 0;
    // Coverage below this is left transparent.
    int threshold = 32;
    // Whether the pixels round each glyph's ink (inside its cell) take the ramp's first entry,
    // the background colour: an edge that keeps pale text readable over pale ground.
    bool outline = false;
    std::uint32_t foreground = 0xFFFFFF; // 0xBBGGRR
    std::uint32_t background = 0x000000;
    std::vector<Glyph> glyphs;
};

struct FontFiles {
    std::string description; // the ".fon" text
    std::string bitmap;      // the ".bmp" bytes
    int width = 0;
    int height = 0;
};

// False with a message when the layout cannot be expressed: no glyphs, more than 255, an ascent
// outside 3..cellHeight-1, or a glyph order the description cannot hold (a blank first or last,
// a blank before ';' or "//", a line feed).
bool BuildFont(const FontLayout& layout, FontFiles& files, std::string& error);

struct GlyphPlace {
    int row = 0;
    int x = 0; // left column of the glyph in the bitmap
};

// Where each glyph goes: rows hold the glyphs in order, each row starting at column 1, split so
// the rows are about equally wide.
std::vector<GlyphPlace> PlaceGlyphs(const FontLayout& layout);

} // namespace fonttools
