// A caption of 600 characters laid out across the 640-wide screen with its lines balanced
// (wrapped, then wrapped again at growing widths until no extra line appears), in
// microseconds, beside the same balancing over DejaVu Sans's advances cached from SDL2_ttf,
// wrapped greedily as the font benchmark's peer wraps: the layout's share of showing a spoken
// line.
#include "app/screens/caption.h"
#include "bench/bench_display.h"
#include "bench/bench_font.h"
#include "bench/ratio_reporter.h"
#include "engine/display/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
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

// DejaVu Sans's advances at 12 points, read once through SDL2_ttf, as a text engine caches
// them; the widest is the balancing step, as ours steps by its widest glyph.
struct TtfAdvances {
    int advance[128] = {};
    int widest = 1;
    bool ok = false;
    TtfAdvances() {
        if (TTF_Init() != 0)
            return;
        if (TTF_Font* font = TTF_OpenFont(kTtf, 12)) {
            for (int c = 32; c < 127; ++c) {
                int minx, maxx, miny, maxy;
                TTF_GlyphMetrics(font, static_cast<Uint16>(c), &minx, &maxx, &miny, &maxy,
                                 &advance[c]);
                widest = std::max(widest, advance[c]);
            }
            TTF_CloseFont(font);
            ok = true;
        }
        TTF_Quit();
    }
};

// The same layout over the TrueType advances: a greedy wrap at the full width, then again at
// growing widths from the lines' mean until no extra line appears, and the lines centred.
void BM_TtfAdvanceLayout(benchmark::State& state) {
    const TtfAdvances ttf;
    if (!ttf.ok) {
        state.SkipWithError("no TrueType font");
        return;
    }
    constexpr int kWidth = 640;
    const std::string text = Line();
    std::array<int, Caption::kMaxLines> ends{}, widths{}, offsets{};
    int lines = 0;
    for (auto _ : state) {
        lines =
            GreedyWrap(ttf.advance, text, kWidth, ends.data(), widths.data(), Caption::kMaxLines);
        if (lines > 1) {
            int sum = 0;
            for (int i = 0; i < lines; ++i)
                sum += widths[static_cast<std::size_t>(i)];
            for (int c = sum / lines; c < kWidth; c = std::min(kWidth, c + ttf.widest)) {
                std::array<int, Caption::kMaxLines> e{}, w{};
                const int n =
                    GreedyWrap(ttf.advance, text, c, e.data(), w.data(), Caption::kMaxLines);
                if (n <= lines) {
                    ends = e;
                    widths = w;
                    lines = n;
                    break;
                }
            }
        }
        for (int i = 0; i < lines; ++i)
            offsets[static_cast<std::size_t>(i)] =
                kWidth / 2 - widths[static_cast<std::size_t>(i)] / 2;
        benchmark::DoNotOptimize(offsets.data());
        benchmark::DoNotOptimize(ends.data());
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_TtfAdvanceLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_CaptionLayout", "BM_TtfAdvanceLayout"}});
}
