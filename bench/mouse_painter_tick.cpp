// One round of the cursor thread for a 40 x 40 cursor moving a little each round (the
// overlapping case: the union is composed off-screen and written in one copy), and one flip's
// cursor work, beside memcpy of the pixels such a round moves (the memory-bandwidth bound).
// The thread's budget is its period, 33 ms. Beside the plain cursor, the game's own: a
// three-cel strip whose tick also runs its sequence, its two timers and its fade, and paints at
// the fade's opacity.
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "bench/bench_display.h"
#include "bench/ratio_reporter.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "engine/storage/string_output_stream.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kCursor = 40;

void BM_PainterTick(benchmark::State& state) {
    BenchDisplay display;
    Ventrix& engine = *display.engine;
    GMousePainter painter;
    const std::uint32_t cursor = engine.CreateSprite("cursor", kCursor, kCursor, kKind565);
    engine.FillSprite(cursor, 0xFFFFFF, nullptr, 1.0f);
    painter.SetSprite(cursor);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(kCursor, kCursor), 0); // no thread: the benchmark is the thread
    int step = 0;
    for (auto _ : state) {
        ++step;
        mouse.OnMouseMove(GPoint(100 + (step & 15), 100 + (step >> 4 & 7)));
        mouse.Tick();
    }
    state.counters["budget ms"] = 33;
    mouse.ReleaseSurfaces();
}
BENCHMARK(BM_PainterTick);

// A strip of three 40 x 40 cels as a 24-bit BMP.
std::string StripBmp() {
    GStringOutputStream out;
    GImageFileWriter writer(3 * kCursor, kCursor, kImageBmp24, true);
    writer.Begin(out);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * kCursor * 3), 0xC0);
    for (int y = 0; y < kCursor; ++y)
        writer.WriteRow(out, row.data());
    writer.End(out);
    return out.TakeData();
}

void BM_GameCursorTick(benchmark::State& state) {
    BenchDisplay display;
    display.dir.Write("c_point.bmp", StripBmp());
    display.dir.Write("c_point.cur", "Frame Count=3\nFrame Rate=30\nAllow Fading=true\n");
    // No thread, and a fade that starts at once and lasts longer than any run.
    ConfigFile config("game.cfg");
    config.Scan("[Cursor]\nMinimum Frame Rate=0\nFade Cursor Delay=1\n"
                "Hide Cursor Time=1000000000\n");
    CursorMgr cursors;
    Cursor cursor(cursors, &config);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(kCursor, kCursor), 0);
    int step = 0;
    for (auto _ : state) {
        ++step;
        display.session.clock().Advance(1);
        mouse.OnMouseMove(GPoint(100 + (step & 15), 100 + (step >> 4 & 7)));
        mouse.Tick();
    }
    state.counters["budget ms"] = 33;
    mouse.ReleaseSurfaces();
}
BENCHMARK(BM_GameCursorTick);

void BM_PainterFlip(benchmark::State& state) {
    BenchDisplay display;
    Ventrix& engine = *display.engine;
    GMousePainter painter;
    const std::uint32_t cursor = engine.CreateSprite("cursor", kCursor, kCursor, kKind565);
    painter.SetSprite(cursor);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(kCursor, kCursor), 0);
    mouse.OnMouseMove(GPoint(200, 150));
    for (auto _ : state) {
        mouse.BeginPresent();
        mouse.EndPresent();
    }
    mouse.ReleaseSurfaces();
}
BENCHMARK(BM_PainterFlip);

// A round copies the union of two overlapping cursor rectangles (up to 2w x 2h) from the
// primary, the old background in, the new background out, the cursor in, and the union back.
void BM_MemcpyTickPixels(benchmark::State& state) {
    const std::size_t row = 2 * kCursor * 2;
    std::vector<std::uint8_t> a(row * 2 * kCursor), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());     // union in
        std::memcpy(b.data(), a.data(), a.size() / 4); // old background
        std::memcpy(a.data(), b.data(), a.size() / 4); // new background
        std::memcpy(b.data(), a.data(), a.size() / 4); // the cursor
        std::memcpy(a.data(), b.data(), a.size());     // union out
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_MemcpyTickPixels);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_PainterTick", "BM_MemcpyTickPixels"}});
}
