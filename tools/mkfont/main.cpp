// mkfont: renders a TrueType font into an engine bitmap font (NAME.fon and NAME.bmp).
//
//   mkfont [options] FONT.ttf PIXELS NAME OUTPUT_DIR
//     --rows N        rows of glyphs in the bitmap (default 1)
//     --char-extra N  pixels added after every glyph (default 0)
//     --line-extra N  pixels added between lines (default 0)
//     --color R/G/B   ink colour of the ramp (default 255/255/255)
//     --background R/G/B
//                     the colour the ramp starts from: the ground the text is drawn on, so
//                     that the glyphs' soft edges fade into it (default 0/0/0)
//     --ascii         printable ASCII only (default: also Latin-1 from 0xA1)
//     --outline       ring each glyph's ink with the background colour (captions over any
//                     ground)
//
// Character codes are Latin-1. FreeType is used here only; the engine reads the result.

#include "tools/font_tools/font_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Usage(const char* message) {
    std::fprintf(stderr,
                 "mkfont: %s\nusage: mkfont [--rows N] [--char-extra N] [--line-extra N] "
                 "[--color R/G/B] [--background R/G/B] [--ascii] [--outline] FONT.ttf PIXELS NAME "
                 "OUTPUT_DIR\n",
                 message);
    return 2;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// The glyph order: '!' first and the blank second, so no blank starts or ends the list or
// stands before a comment mark.
std::vector<unsigned> Codes(bool asciiOnly) {
    std::vector<unsigned> codes{'!', ' '};
    for (unsigned c = '"'; c <= '~'; ++c)
        codes.push_back(c);
    if (!asciiOnly)
        for (unsigned c = 0xA1; c <= 0xFF; ++c)
            if (c != 0xAD) // the soft hyphen has no ink
                codes.push_back(c);
    return codes;
}

} // namespace

int main(int argc, char** argv) {
    fonttools::FontLayout layout;
    bool asciiOnly = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](int& out) {
            if (i + 1 >= argc)
                return false;
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < -1000 || v > 1000)
                return false;
            out = static_cast<int>(v);
            return true;
        };
        if (arg == "--rows") {
            if (!number(layout.rows))
                return Usage("--rows takes a number");
        } else if (arg == "--char-extra") {
            if (!number(layout.charExtra))
                return Usage("--char-extra takes a number");
        } else if (arg == "--line-extra") {
            if (!number(layout.lineExtra))
                return Usage("--line-extra takes a number");
        } else if (arg == "--color" || arg == "--background") {
            unsigned r = 0, g = 0, b = 0;
            if (i + 1 >= argc || std::sscanf(argv[++i], "%u/%u/%u", &r, &g, &b) != 3 || r > 255 ||
                g > 255 || b > 255)
                return Usage((arg + " takes R/G/B").c_str());
            (arg == "--color" ? layout.foreground : layout.background) = r | (g << 8) | (b << 16);
        } else if (arg == "--ascii") {
            asciiOnly = true;
        } else if (arg == "--outline") {
            layout.outline = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 4)
        return Usage("four arguments expected");
    const int pixels = std::atoi(positional[1].c_str());
    if (pixels < 6 || pixels > 200)
        return Usage("PIXELS must be 6 to 200");
    layout.name = positional[2];

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, positional[0].c_str(), 0, &face)) {
        std::fprintf(stderr, "mkfont: cannot open %s\n", positional[0].c_str());
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    layout.ascent = std::max(3, ascender);
    layout.cellHeight = layout.ascent + std::max(1, descender);
    for (unsigned code : Codes(asciiOnly)) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        fonttools::Glyph glyph;
        glyph.code = static_cast<unsigned char>(code);
        glyph.width = std::max(1, static_cast<int>((slot->advance.x + 32) >> 6));
        glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * layout.cellHeight, 0);
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = slot->bitmap_left + static_cast<int>(col);
                const int y = layout.ascent - slot->bitmap_top + static_cast<int>(row);
                if (x < 0 || x >= glyph.width || y < 0 || y >= layout.cellHeight)
                    continue;
                const std::uint8_t c =
                    bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                auto& cell = glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x];
                cell = std::max(cell, c);
            }
        layout.glyphs.push_back(std::move(glyph));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    fonttools::FontFiles files;
    std::string error;
    if (!fonttools::BuildFont(layout, files, error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path dir = positional[3];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteFile(dir / (layout.name + ".fon"), files.description) ||
        !WriteFile(dir / (layout.name + ".bmp"), files.bitmap)) {
        std::fprintf(stderr, "mkfont: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
