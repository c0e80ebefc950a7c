// Typing into a multi-line edit box one character at a time, as the player does: every
// keystroke inserts, wraps the text again and places the caret. The time of a keystroke is
// measured at several text lengths up to 5,000 characters.
#include "app/ui/edit_box_multi.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "bench/bench_display.h"
#include "engine/display/font_mgr.h"
#include "tools/font_tools/font_layout.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The printable characters, the blank among them: a font's glyph row may not start or end blank.
std::vector<int> GlyphOrder() {
    std::vector<int> order;
    for (int c = 33; c < 127; ++c) {
        order.push_back(c);
        if (c == 'a')
            order.push_back(' ');
    }
    return order;
}

// A display, the interface and a default font of 6 x 14 glyphs.
struct Typing {
    Typing() : app(nullptr, nullptr) {
        fonttools::FontLayout layout;
        layout.name = FontMgr::kDefaultFont;
        layout.cellHeight = 14;
        layout.ascent = 11;
        for (int c : GlyphOrder()) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 6;
            // Ink with a clear column on the right, as real glyphs have.
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(x + 1 < g.width ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles out;
        std::string error;
        if (!fonttools::BuildFont(layout, out, error))
            throw std::runtime_error(error);
        const std::string base = display.dir.Path() + "/" + layout.name;
        std::ofstream(base + ".fon", std::ios::binary) << out.description;
        std::ofstream(base + ".bmp", std::ios::binary) << out.bitmap;
        app.BuildInterface();
    }
    BenchDisplay display;
    FontMgr fonts;
    App app;
};

// Arg: the text's length before the measured keystrokes.
void TypeAt(benchmark::State& state) {
    Typing world;
    const int length = static_cast<int>(state.range(0));
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    std::string start;
    while (static_cast<int>(start.size()) < length)
        start += words;
    start.resize(static_cast<std::size_t>(length));
    MultiLineEditBox box(GRect(0, 0, 400, 300));
    box.Show(true);
    box.SetText(start);
    box.SetCaretPos(length);
    int typed = 0;
    for (auto _ : state) {
        box.OnChar(words[static_cast<std::size_t>(typed % words.size())], 0);
        ++typed;
        // Keep the length where it was measured: take the character back unmeasured.
        state.PauseTiming();
        box.OnKeyDown(8, 0);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(length) + " characters");
}

// The whole session: 5,000 characters typed one after another into an empty box.
void TypeFiveThousand(benchmark::State& state) {
    Typing world;
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    for (auto _ : state) {
        MultiLineEditBox box(GRect(0, 0, 400, 300));
        box.Show(true);
        for (int i = 0; i < 5000; ++i)
            box.OnChar(words[static_cast<std::size_t>(i) % words.size()], 0);
        benchmark::DoNotOptimize(box.GetText().size());
    }
    state.counters["per keystroke (us)"] = benchmark::Counter(
        5000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

} // namespace

BENCHMARK(TypeAt)->Arg(500)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeFiveThousand)->Unit(benchmark::kMillisecond);
