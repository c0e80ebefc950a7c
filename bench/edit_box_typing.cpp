// Typing into a multi-line edit box one character at a time, as the player does: every
// keystroke inserts or takes back a character, wraps the text again and places the caret. The
// time of a keystroke is measured at the start, in the middle and at the end of texts of 500 to
// 4,000 characters (the box keeps at most 4,096), with the lines a keystroke changes beside it.
// No peer: no packaged library wraps text into this box's lines.
#include "app/ui/edit_box_multi.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "bench/bench_display.h"
#include "engine/display/font_mgr.h"
#include "tools/font_tools/font_layout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The words the box is filled and typed with.
const std::string kWords = "the quick brown fox jumps over the lazy dog ";

std::string TextOf(int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length)
        text += kWords;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The lines one keystroke at `at` changed: the lines whose end is not the old end (moved on by
// the character where it lay past the caret), and the lines added or gone.
int LinesChanged(const std::vector<int>& before, const std::vector<int>& after, int at) {
    int changed = static_cast<int>(std::max(before.size(), after.size()) -
                                   std::min(before.size(), after.size()));
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        changed += after[i] != before[i] + (before[i] > at ? 1 : 0) ? 1 : 0;
    return changed;
}

// Args: the text's length, and where the caret stands in it: 0 at the start, 1 in the middle, 2
// at the end. Every iteration is one key: a character typed at the caret, then Backspace taking
// it back, so the length stays where it is measured and no timer is paused.
void TypeAt(benchmark::State& state) {
    Typing world;
    const int length = static_cast<int>(state.range(0));
    const int where = static_cast<int>(state.range(1));
    const int at = where == 0 ? 0 : where == 1 ? length / 2 : length;
    MultiLineEditBox box(GRect(0, 0, 400, 300));
    box.Show(true);
    box.SetText(TextOf(length));
    if (static_cast<int>(box.GetText().size()) != length) {
        state.SkipWithError("the box did not keep the whole text");
        return;
    }
    box.SetCaretPos(at);
    // What one keystroke changes, for the label: the character the loop types first.
    const std::vector<int> before = box.mBreakOffsets;
    box.OnChar(kWords[0], 0);
    const int changed = LinesChanged(before, box.mBreakOffsets, at);
    box.OnKeyDown(8, 0);
    int typed = 0;
    for (auto _ : state) {
        if (typed % 2 == 0)
            box.OnChar(kWords[static_cast<std::size_t>(typed / 2 % kWords.size())], 0);
        else
            box.OnKeyDown(8, 0);
        ++typed;
    }
    if (static_cast<int>(box.GetText().size()) != length + typed % 2)
        state.SkipWithError("a keystroke went astray");
    static const char* const kWhere[] = {"at the start", "in the middle", "at the end"};
    state.SetLabel(std::to_string(length) + " characters, " + kWhere[where] + ", " +
                   std::to_string(changed) + " of " + std::to_string(before.size()) +
                   " lines changed by a key");
}

// The whole session: the box filled to its cap, typed one character after another into an empty
// box.
void TypeToTheCap(benchmark::State& state) {
    Typing world;
    int typed = 0;
    for (auto _ : state) {
        MultiLineEditBox box(GRect(0, 0, 400, 300));
        box.Show(true);
        for (int i = 0; i < SingleLineEditBox::kMaxLength; ++i)
            box.OnChar(kWords[static_cast<std::size_t>(i) % kWords.size()], 0);
        typed = static_cast<int>(box.GetText().size());
        benchmark::DoNotOptimize(box.GetText().size());
    }
    state.SetLabel(std::to_string(typed) + " characters");
    state.counters["per keystroke (us)"] = benchmark::Counter(
        SingleLineEditBox::kMaxLength,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

} // namespace

BENCHMARK(TypeAt)
    ->ArgsProduct({{500, 1000, 2000, 4000}, {0, 1, 2}})
    ->ArgNames({"length", "where"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeToTheCap)->Unit(benchmark::kMillisecond);
