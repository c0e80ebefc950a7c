// One step of the message pump with no message waiting and a game that does nothing in its
// frame, on the headless backend; beside it the floor: one empty poll of the message queue.
// The engine starts from a CORE archive of its own, made by the packing tool in a temporary
// directory that is the current directory and the settings' home while it runs.
#include "app/world/game/game_engine.h"
#include "bench/bench_game_data.h"
#include "bench/ratio_reporter.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void PumpEmptyFrame(benchmark::State& state) {
    GameData data;
    if (!data.Error().empty()) {
        state.SkipWithError(data.Error().c_str());
        return;
    }
    plat::HWND window = StartHeadlessGame(false);
    if (window == nullptr) {
        state.SkipWithError("the engine did not become active");
        return;
    }
    int code = 0;
    for (auto _ : state)
        PumpStep(window, code);
    state.SetItemsProcessed(state.iterations());
    StopHeadlessGame();
}
BENCHMARK(PumpEmptyFrame);

void EmptyPollFloor(benchmark::State& state) {
    plat::MSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EmptyPollFloor);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"PumpEmptyFrame", "EmptyPollFloor"}});
}
