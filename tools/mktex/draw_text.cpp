/*
 * Blends one line of text into a BGR picture with FreeType. DrawText opens the font for that
 * single call, measures the line first if it is to be centred, then renders the glyphs one by one
 * and moves the pen by each advance. Text is taken byte by byte, each byte being a character code,
 * and kerning is not applied. Errors leave as exceptions, before a pixel is changed.
 */
#include "tools/mktex/draw_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace {

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Face(const std::string& file, int pixels) {
        if (FT_Init_FreeType(&library) != 0)
            throw std::runtime_error("FreeType did not start");
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0)
            throw std::runtime_error("cannot read the font " + file);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    }
    ~Face() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    // A copy would free the same FreeType handles a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// The pen's advance over the whole text, in pixels, kerning aside.
int Advance(FT_Face face, const std::string& text) {
    // Advances are in 1/64 pixel, hence the shift at the end. A character that does not load adds
    // nothing, just as DrawText skips it.
    long total = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            total += face->glyph->advance.x;
    return static_cast<int>(total >> 6);
}

} // namespace

void DrawText(std::vector<std::uint8_t>& bgr, int width, int height, const TextPen& pen,
              const std::string& text) {
    if (pen.fontFile.empty())
        throw std::runtime_error("words need a font (--font FILE)");
    Face font(pen.fontFile, pen.pixels);
    FT_Face face = font.face;
    int x = pen.centred ? pen.x - Advance(face, text) / 2 : pen.x;
    const int baseline = pen.y + static_cast<int>(face->size->metrics.ascender >> 6);
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int px = x + glyph->bitmap_left + static_cast<int>(col);
                // bitmap_top counts upwards from the baseline while rows count down: with the
                // baseline at 28 and a top of 12, the glyph starts at row 16.
                const int py = baseline - glyph->bitmap_top + static_cast<int>(row);
                const int cover = bitmap.buffer[row * bitmap.pitch + col];
                if (cover == 0 || px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                std::uint8_t* p = &bgr[(static_cast<std::size_t>(py) * width + px) * 3];
                for (int k = 0; k < 3; ++k) {
                    const int ink = static_cast<int>((pen.rgb >> (8 * k)) & 0xFF);
                    // Coverage weighs ink against ground: 100 under ink 200 at coverage 51 gives
                    // (100 * 204 + 200 * 51) / 255 = 120.
                    p[k] = static_cast<std::uint8_t>((p[k] * (255 - cover) + ink * cover) / 255);
                }
            }
        x += static_cast<int>(glyph->advance.x >> 6);
    }
}
