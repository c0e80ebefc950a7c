// A caption of 600 characters laid out across the 640-wide screen with its lines balanced
// (wrapped, then wrapped again at growing widths until no extra line appears), in
// microseconds, beside SDL2_ttf's wrapped render of the same text (which wraps once and
// draws): the layout's share of showing a spoken line.
#include "app/screens/caption.h"
#include "bench/bench_display.h"
#include "bench/ratio_reporter.h"
#include "engine/display/font.h"
#include "tools/font_tools/font_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace {

constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Line() {
    static const char* words[] = {"the",   "lantern", "swung", "over",    "a",     "dark",
                                  "river", "while",   "Wren",  "counted", "coins", "aloud,"};
    std::string text;
    for (int i = 0; text.size() < 600; ++i) {
        text += words[(i * 7) % 12];
        text += ' ';
    }
    text.resize(600);
    return text;
}

// Printable ASCII, glyphs 5 to 8 pixels wide and 14 high, as the font benchmark's.
void WriteFont(BenchDisplay& display) {
    fonttools::FontLayout layout;
    layout.name = "captionfont";
    layout.cellHeight = 14;
    layout.ascent = 11;
    std::string chars = "! ";
    for (int c = 34; c < 127; ++c)
        chars += static_cast<char>(c);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        fonttools::Glyph g;
        g.code = static_cast<unsigned char>(chars[i]);
        g.width = 5 + static_cast<int>(i % 4);
        g.coverage.assign(static_cast<std::size_t>(g.width * layout.cellHeight),
                          chars[i] != ' ' ? 255 : 0);
        layout.glyphs.push_back(g);
    }
    fonttools::FontFiles files;
    std::string error;
    fonttools::BuildFont(layout, files, error);
    display.dir.Write("captionfont.fon", files.description);
    display.dir.Write("captionfont.bmp", files.bitmap);
}

void BM_CaptionLayout(benchmark::State& state) {
    BenchDisplay display;
    WriteFont(display);
    Font font("captionfont");
    const std::string text = Line();
    Caption caption(GPoint(0, 480), 640, text, &font);
    for (auto _ : state) {
        caption.Layout();
        benchmark::DoNotOptimize(caption.mNumLines);
    }
    state.counters["lines"] = caption.mNumLines;
}
BENCHMARK(BM_CaptionLayout)->Unit(benchmark::kMicrosecond);

void BM_TtfWrappedCaption(benchmark::State& state) {
    if (TTF_Init() != 0) {
        state.SkipWithError("no SDL_ttf");
        return;
    }
    TTF_Font* font = TTF_OpenFont(kTtf, 12);
    if (font == nullptr) {
        state.SkipWithError("no TrueType font");
        TTF_Quit();
        return;
    }
    const std::string text = Line();
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        SDL_Surface* s = TTF_RenderUTF8_Solid_Wrapped(font, text.c_str(), white, 640);
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
    }
    TTF_CloseFont(font);
    TTF_Quit();
}
BENCHMARK(BM_TtfWrappedCaption)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_CaptionLayout", "BM_TtfWrappedCaption"}});
}
