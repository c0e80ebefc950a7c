// A caption of 600 characters laid out across the 640-wide screen with its lines balanced
// (wrapped, then wrapped again at growing widths until no extra line appears), in
// microseconds: the layout's share of showing a spoken line. No packaged library does this
// work, so the figure stands alone; beside it, for scale and not as a peer, this program's own
// loop does the same balancing over the same font's advances cached in a table, wrapped
// greedily. Both wrap the same text at the same widths into the same lines; each reports its
// lines and the wraps its balancing took.
#include "app/screens/caption.h"
#include "bench/bench_display.h"
#include "bench/bench_font.h"
#include "bench/ratio_reporter.h"
#include "engine/display/font.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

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

// The bench font's advances (each glyph's width and the spacing after it), read once as a text
// engine caches them; the widest is the balancing step, as ours steps by its widest glyph.
struct CachedAdvances {
    int advance[128] = {};
    int widest = 1;
    explicit CachedAdvances(const Font& font) {
        for (int c = 32; c < 127; ++c) {
            advance[c] = font.GetGlyphWidth(font.GetGlyphIndex(static_cast<unsigned char>(c))) +
                         font.GetCharExtra();
            widest = std::max(widest, advance[c]);
        }
    }
};

// The same layout over the cached advances: a greedy wrap at the full width, then again at
// growing widths from the lines' mean until no extra line appears, and the lines centred.
void BM_CachedAdvanceLayout(benchmark::State& state) {
    BenchDisplay display;
    WriteFont(display);
    Font font("captionfont");
    const CachedAdvances ttf(font);
    constexpr int kWidth = 640;
    const std::string text = Line();
    std::array<int, Caption::kMaxLines> ends{}, widths{}, offsets{};
    int lines = 0;
    int wraps = 0;
    for (auto _ : state) {
        lines =
            GreedyWrap(ttf.advance, text, kWidth, ends.data(), widths.data(), Caption::kMaxLines);
        wraps = 1;
        if (lines > 1) {
            int sum = 0;
            for (int i = 0; i < lines; ++i)
                sum += widths[static_cast<std::size_t>(i)];
            for (int c = sum / lines; c < kWidth; c = std::min(kWidth, c + ttf.widest)) {
                std::array<int, Caption::kMaxLines> e{}, w{};
                const int n =
                    GreedyWrap(ttf.advance, text, c, e.data(), w.data(), Caption::kMaxLines);
                ++wraps;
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
    state.counters["wraps"] = wraps;
    // 1 when the lines end where the caption's own do.
    const Caption caption(GPoint(0, 480), kWidth, text, &font);
    state.counters["as ours"] =
        caption.mNumLines == lines &&
        std::equal(ends.begin(), ends.begin() + lines, caption.mBreakOffsets.begin());
}
BENCHMARK(BM_CachedAdvanceLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The cached-advance loop is this benchmark's own, for scale: it is not a library's work.
    return RunWithRatios(argc, argv, {},
                         {{"BM_CaptionLayout", "no packaged library balances a caption's lines "
                                               "(BM_CachedAdvanceLayout is this program's own "
                                               "loop over the same lines, for scale)"}});
}
