// The game engine's display update with eight dirty rectangles: the interface draws them into
// the screen from a background picture that covers it, the cursor is painted in, the two
// buffers are flipped and the cursor taken out again. Each buffer keeps its own dirty region,
// so a frame draws the rectangles once, into the buffer it shows. Beside it the peer doing the
// same: pixman's union of the same eight rectangles, a memcpy of their pixels from the picture
// into the back buffer, a 32 x 32 keyed cursor painted over what it saved, the buffers swapped
// and the saved pixels put back. The engine starts headless from a CORE archive of its own.
#include "app/world/game/game_engine.h"
#include "bench/bench_game_data.h"
#include "bench/ratio_reporter.h"
#include "engine/core/control.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/parent_control.h"
#include "engine/core/rect.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/surface.h"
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
    // A picture over the whole screen at the back of the top layer, so the dirty rectangles are
    // drawn from it.
    ParentControl* layer = UIHooks().GetCurrentLayer();
    if (layer == nullptr) {
        state.SkipWithError("the game shows no layer");
        StopHeadlessGame();
        return;
    }
    const std::uint32_t picture =
        game->CreateSprite("background", kScreenWidth, kScreenHeight, kKind565);
    game->FillSprite(picture, 0x5A5A5A, nullptr, 1.0f);
    game->LockSprite(picture);
    SpriteControl background(GPoint(0, 0), picture);
    background.Show(true);
    layer->AddChildBack(&background);
    const std::vector<GRect> rects = DirtyRects();
    int time = 0;
    for (auto _ : state) {
        for (const GRect& r : rects)
            game->InvalidateRect(r);
        game->UpdateDisplay(time += 16, false, true);
    }
    state.SetItemsProcessed(state.iterations());
    layer->RemoveChild(&background);
    StopHeadlessGame();
}
BENCHMARK(UpdateDisplay);

void PixmanUnionAndCopy(benchmark::State& state) {
    constexpr int kCursor = 32;
    const std::vector<GRect> rects = DirtyRects();
    const std::size_t pitch = static_cast<std::size_t>(kScreenWidth) * kBytesPerPixel;
    std::vector<std::uint8_t> picture(pitch * kScreenHeight, 0x5A);
    std::vector<std::uint8_t> buffers[2] = {std::vector<std::uint8_t>(picture.size()),
                                            std::vector<std::uint8_t>(picture.size())};
    std::vector<std::uint16_t> cursor(kCursor * kCursor), saved(kCursor * kCursor);
    for (std::size_t i = 0; i < cursor.size(); ++i)
        cursor[i] = i % 3 != 0 ? 0xFFFF : 0; // 0: the key
    const int cursorX = 320, cursorY = 240;
    int back = 0;
    for (auto _ : state) {
        pixman_region32_t dirty;
        pixman_region32_init(&dirty);
        for (const GRect& r : rects)
            pixman_region32_union_rect(&dirty, &dirty, r.left, r.top,
                                       static_cast<unsigned>(r.right - r.left),
                                       static_cast<unsigned>(r.bottom - r.top));
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&dirty, &count);
        std::uint8_t* buffer = buffers[back].data();
        for (int i = 0; i < count; ++i) {
            const pixman_box32_t& b = boxes[i];
            const std::size_t width = static_cast<std::size_t>(b.x2 - b.x1) * kBytesPerPixel;
            for (int y = b.y1; y < b.y2; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * pitch +
                                       static_cast<std::size_t>(b.x1) * kBytesPerPixel;
                std::memcpy(buffer + at, picture.data() + at, width);
            }
        }
        pixman_region32_fini(&dirty);
        auto* pixels = reinterpret_cast<std::uint16_t*>(buffer);
        for (int y = 0; y < kCursor; ++y) {
            std::uint16_t* row = pixels + (cursorY + y) * kScreenWidth + cursorX;
            std::memcpy(&saved[static_cast<std::size_t>(y) * kCursor], row, kCursor * 2);
            for (int x = 0; x < kCursor; ++x)
                if (const std::uint16_t c = cursor[static_cast<std::size_t>(y) * kCursor + x])
                    row[x] = c;
        }
        benchmark::DoNotOptimize(buffer);
        back ^= 1; // the flip
        for (int y = 0; y < kCursor; ++y)
            std::memcpy(pixels + (cursorY + y) * kScreenWidth + cursorX,
                        &saved[static_cast<std::size_t>(y) * kCursor], kCursor * 2);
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
