#pragma once
// The text and the bitmap font the text benchmarks share: words of various lengths, and
// printable ASCII with glyphs 5 to 8 pixels wide and 14 high written in the engine's font
// format where the benchmark's display finds it.
#include "bench/bench_display.h"
#include "tools/font_tools/font_layout.h"

#include <cstddef>
#include <string>

inline std::string BenchWords(std::size_t length) {
    static const char* words[] = {"the",   "lantern", "swung", "over",    "a",     "dark",
                                  "river", "while",   "Wren",  "counted", "coins", "aloud,"};
    std::string text;
    for (int i = 0; text.size() < length; ++i) {
        text += words[(i * 7) % 12];
        text += ' ';
    }
    return text;
}

inline void WriteBenchFont(BenchDisplay& display, const std::string& name) {
    fonttools::FontLayout layout;
    layout.name = name;
    layout.cellHeight = 14;
    layout.ascent = 11;
    std::string chars = "! ";
    for (int c = 34; c < 127; ++c)
        chars += static_cast<char>(c);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        fonttools::Glyph g;
        g.code = static_cast<unsigned char>(chars[i]);
        g.width = 5 + static_cast<int>(i % 4);
        for (int y = 0; y < layout.cellHeight; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage.push_back(chars[i] != ' ' && (x + y + static_cast<int>(i)) % 3 ? 255
                                                                                          : 0);
        layout.glyphs.push_back(g);
    }
    fonttools::FontFiles files;
    std::string error;
    fonttools::BuildFont(layout, files, error);
    display.dir.Write(name + ".fon", files.description);
    display.dir.Write(name + ".bmp", files.bitmap);
}

// The text peers' wrap: greedy over a table of cached advances, as ours wraps over its glyph
// table. A word goes on the line while the line with it fits, and a line ends before the word
// that does not; each character is visited once, and the last line is a line too, as ours
// reports it. Answers the number of lines, at most `maxLines`.
inline int GreedyWrap(const int* advance, const std::string& text, int width, int* ends,
                      int* widths, int maxLines) {
    int lines = 0, lineWidth = 0, wordWidth = 0;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i <= text.size() && lines < maxLines; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c != ' ') {
            wordWidth += advance[static_cast<unsigned char>(c) & 127];
            continue;
        }
        if (lineWidth > 0 && lineWidth + wordWidth > width) {
            ends[lines] = static_cast<int>(wordStart);
            widths[lines++] = lineWidth - advance[' '];
            lineWidth = 0;
        }
        lineWidth += wordWidth + advance[' '];
        wordWidth = 0;
        wordStart = i + 1;
    }
    if (lineWidth > 0 && lines < maxLines) {
        ends[lines] = static_cast<int>(text.size());
        widths[lines++] = lineWidth - advance[' '];
    }
    return lines;
}
