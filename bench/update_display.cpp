// The game engine's display update with eight dirty rectangles: the interface draws them into
// the screen and the frame is presented. Beside it the peer: pixman's union of the same eight
// rectangles and a memcpy of their pixels into each of two buffers, the least a double-buffered
// display must do for them. The engine starts headless from a CORE archive of its own.
#include "app/world/game_engine.h"
#include "bench/bench_game_data.h"
#include "bench/ratio_reporter.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/rect.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"

#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kBytesPerPixel = 2;

// Eight 64 x 48 rectangles spread over a 640 x 480 screen, two of them overlapping.
std::vector<GRect> DirtyRects() {
    std::vector<GRect> rects;
    for (int i = 0; i < 8; ++i) {
        const int x = 20 + (i % 4) * 150;
        const int y = 30 + (i / 4) * 200 + (i == 5 ? -170 : 0);
        rects.emplace_back(x, y, x + 64, y + 48);
    }
    return rects;
}

void UpdateDisplay(benchmark::State& state) {
    GameData data;
    if (!data.Error().empty()) {
        state.SkipWithError(data.Error().c_str());
        return;
    }
    auto* game =
        StartHeadlessGame(true) != nullptr ? dynamic_cast<GameEngine*>(GetEngine()) : nullptr;
    if (game == nullptr) {
        state.SkipWithError("the engine did not become active");
        return;
    }
    if (GetDisplayState().mScreenSprite == 0) {
        state.SkipWithError("the display has no screen to draw into");
        return;
    }
    const std::vector<GRect> rects = DirtyRects();
    int time = 0;
    for (auto _ : state) {
        for (const GRect& r : rects)
            game->InvalidateRect(r);
        game->UpdateDisplay(time += 16, false, true);
    }
    state.SetItemsProcessed(state.iterations());
    StopHeadlessGame();
}
BENCHMARK(UpdateDisplay);

void PixmanUnionAndCopy(benchmark::State& state) {
    const std::vector<GRect> rects = DirtyRects();
    const std::size_t pitch = static_cast<std::size_t>(kScreenWidth) * kBytesPerPixel;
    std::vector<std::uint8_t> source(pitch * kScreenHeight, 0x5A);
    std::vector<std::uint8_t> buffers[2] = {std::vector<std::uint8_t>(source.size()),
                                            std::vector<std::uint8_t>(source.size())};
    for (auto _ : state) {
        pixman_region32_t dirty;
        pixman_region32_init(&dirty);
        for (const GRect& r : rects)
            pixman_region32_union_rect(&dirty, &dirty, r.left, r.top,
                                       static_cast<unsigned>(r.right - r.left),
                                       static_cast<unsigned>(r.bottom - r.top));
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&dirty, &count);
        for (std::vector<std::uint8_t>& buffer : buffers)
            for (int i = 0; i < count; ++i) {
                const pixman_box32_t& b = boxes[i];
                const std::size_t width = static_cast<std::size_t>(b.x2 - b.x1) * kBytesPerPixel;
                for (int y = b.y1; y < b.y2; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * pitch +
                                           static_cast<std::size_t>(b.x1) * kBytesPerPixel;
                    std::memcpy(buffer.data() + at, source.data() + at, width);
                }
            }
        pixman_region32_fini(&dirty);
        benchmark::DoNotOptimize(buffers[0].data());
        benchmark::DoNotOptimize(buffers[1].data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PixmanUnionAndCopy);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"UpdateDisplay", "PixmanUnionAndCopy"}});
}
