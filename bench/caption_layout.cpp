// A caption of 600 characters laid out across the 640-wide screen with its lines balanced
// (wrapped, then wrapped again at growing widths until no extra line appears), in
// microseconds, beside SDL2_ttf's wrapped render of the same text (which wraps once and
// draws): the layout's share of showing a spoken line.
#include "app/screens/caption.h"
#include "bench/bench_display.h"
#include "bench/bench_font.h"
#include "bench/ratio_reporter.h"
#include "engine/display/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace {

constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Line() {
    std::string text = BenchWords(600);
    text.resize(600);
    return text;
}

// Printable ASCII, glyphs 5 to 8 pixels wide and 14 high, as the font benchmark's.
void WriteFont(BenchDisplay& display) {
    WriteBenchFont(display, "captionfont");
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
