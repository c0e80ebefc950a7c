// Skipping a scripted action that waits a minute of game time: the skip steps the game ten
// seconds at a time until the script's timer has fired and the action has ended. Wall time of
// the skip alone, in the running game on the headless backend; there is no peer. The skip is
// timed by itself (the action's start and the frames that end it are not) over a fixed number
// of skips: left to find its own count, the library would run the untimed frames around tens
// of thousands of microsecond skips for minutes.
#include "app/actions/action_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_state.h"
#include "bench/bench_game_data.h"
#include "bench/ratio_reporter.h"

#include <chrono>

namespace {

constexpr const char* kMinuteAction = "wait SetTimerMs(60000);";

void BM_SkipScriptedMinute(benchmark::State& state) {
    GameData data;
    if (!data.Error().empty()) {
        state.SkipWithError(data.Error().c_str());
        return;
    }
    plat::HWND window = StartHeadlessGame(false);
    App* app = window != nullptr ? GetApp() : nullptr;
    if (app == nullptr) {
        state.SkipWithError("the game did not start");
        StopHeadlessGame();
        return;
    }
    app->StartGame();
    ActionMgr& actions = *app->mActionMgr;
    GameState& states = *app->mGameState;
    int code = 0, steps = 0;
    for (auto _ : state) {
        actions.ExecuteVexilCommand(kMinuteAction, true, nullptr);
        for (int i = 0; i < 10 && states.GetActionSkipper() == nullptr; ++i)
            PumpStep(window, code);
        ActionSkipper* skipper = states.GetActionSkipper();
        if (skipper == nullptr) {
            state.SkipWithError("the action did not start");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        steps = skipper->SkipAction();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (int i = 0; i < 10 && actions.GetState() != ActionMgr::kIdle; ++i)
            PumpStep(window, code);
        if (!states.IsIdle() || actions.GetState() != ActionMgr::kIdle) {
            state.SkipWithError("the skipped action did not end");
            break;
        }
    }
    state.counters["steps"] = steps;
    StopHeadlessGame();
}
BENCHMARK(BM_SkipScriptedMinute)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {});
}
