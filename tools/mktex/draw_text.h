#pragma once
// Words drawn into a description's picture through FreeType: the labels and questions that
// belong to a panel's picture rather than to the game's text.
#include <cstdint>
#include <string>
#include <vector>

struct TextPen {
    std::string fontFile;
    int x = 0;       // the left edge, or the middle with `centred`
    int y = 0;       // the top of the line (its ascent)
    int pixels = 12; // the font's size
    std::uint32_t rgb = 0;
    bool centred = false;
};

// Blends the text into a 24-bit BGR picture of that size by the glyphs' coverage; what falls
// outside is left out. Throws with the reason when the font cannot be read.
void DrawText(std::vector<std::uint8_t>& bgr, int width, int height, const TextPen& pen,
              const std::string& text);
