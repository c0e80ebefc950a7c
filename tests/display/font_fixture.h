#pragma once
// Fonts made for tests: glyphs of a known pattern, laid out by the font tool's library and
// written into the test directory as "<name>.fon" and "<name>.bmp".
#include "tests/display/surface_fixture.h"
#include "tools/font_tools/font_layout.h"

#include <string>

class FontTest : public SurfaceTest {
protected:
    // Glyph i of `chars` is 2 + i % 4 pixels wide; its ink follows (x + 2y + i) % 3 != 0.
    static fonttools::FontLayout PatternLayout(const std::string& name, const std::string& chars,
                                               int rows) {
        fonttools::FontLayout layout;
        layout.name = name;
        layout.cellHeight = 7;
        layout.ascent = 5;
        layout.rows = rows;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(chars[i]);
            g.width = 2 + static_cast<int>(i % 4);
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back((x + 2 * y + static_cast<int>(i)) % 3 ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        return layout;
    }
    static bool Ink(int glyph, int x, int y) { return (x + 2 * y + glyph) % 3 != 0; }

    // Writes the font files; `extra` lines are appended to the description.
    void WriteFont(const fonttools::FontLayout& layout, const std::string& extra = "") {
        fonttools::FontFiles files;
        std::string error;
        ASSERT_TRUE(fonttools::BuildFont(layout, files, error)) << error;
        WriteFile(layout.name + ".fon", files.description + extra);
        WriteFile(layout.name + ".bmp", files.bitmap);
    }
};
