// The demo game as a player plays it: the program started headless from the title screen and
// the recorded cellar journal replayed on the virtual clock, one 20 ms frame at a time.
//   BM_JournalFrames/<path>/<width>: the frame time of the location where the journal's frames
//     cost most (the label names it), through the 3D device (0) or the software rasterizer (1).
//   BM_JournalMemory: resident memory once the whole journal has played (run it alone: the
//     process keeps what earlier benchmarks used).
//   BM_SaveAtMiddle / BM_LoadAtMiddle: the game's binary save and its load, at the journal's
//     middle. The progress screen's pause for the player's eyes is not part of the time.
// bench/demo_game.sh runs each of them as a program of its own and prints the medians.
#include "app/world/game_engine.h"
#include "bench/ratio_reporter.h"
#include "platform/os/input_journal.h"
#include "tests/app/playthrough.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kJournal = std::string(TQ5_JOURNAL_DIR) + "/cellar.jrn";

std::uint32_t JournalEnd() {
    std::vector<plat::InputEvent> events;
    std::string error;
    if (!plat::ReadInputJournal(kJournal, events, error) || events.empty())
        return 0;
    return events.back().time;
}

// The game from its title screen with the journal set to replay.
struct JournalRun {
    explicit JournalRun(const std::string& commandLine) : play(dir) {
        game = play.Start(commandLine);
        if (game == nullptr)
            error = "the game did not start: " + play.Boxes();
        else if (!play.Replay(kJournal, error))
            game = nullptr;
    }
    TempDir dir;
    Playthrough play;
    GameEngine* game = nullptr;
    std::string error;
};

std::string LocationNow(Playthrough& play) {
    return play.Now(PlayCheckpoint{}).location;
}

void BM_JournalFrames(benchmark::State& state) {
    const bool software = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    const std::string size = width == 640 ? "640x480" : "1024x768";
    const std::string commandLine =
        "-window -size " + size + " -rasterizer " + (software ? "software" : "hardware");
    const std::uint32_t end = JournalEnd();
    double busiest = 0;
    std::string where;
    for (auto _ : state) {
        JournalRun run(commandLine);
        if (run.game == nullptr) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        // Seconds and frames per location; the last frames (the console's quit) are left out.
        std::map<std::string, std::pair<double, int>> spent;
        while (run.play.Elapsed() + Playthrough::kStepMs < end) {
            const std::string location = LocationNow(run.play);
            const auto start = std::chrono::steady_clock::now();
            if (!run.play.PlayTo(run.play.Elapsed() + Playthrough::kStepMs))
                break;
            auto& [seconds, frames] = spent[location];
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
        }
        busiest = 0;
        for (const auto& [location, cost] : spent) {
            // The title (no location) and a location passed in a few frames are not places
            // where a player stays.
            if (location.empty() || cost.second < 25)
                continue;
            const double perFrame = cost.first / cost.second;
            if (perFrame > busiest) {
                busiest = perFrame;
                where = location;
            }
        }
        state.SetIterationTime(busiest);
    }
    state.counters["frame_ms"] = busiest * 1e3;
    state.SetLabel(where + " " + size + (software ? " software" : " 3D device"));
}
BENCHMARK(BM_JournalFrames)
    ->ArgsProduct({{0, 1}, {640, 1024}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void BM_JournalMemory(benchmark::State& state) {
    long kb = 0;
    for (auto _ : state) {
        JournalRun run("-window");
        if (run.game == nullptr) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        // Up to the console's quit, which ends the program.
        run.play.PlayTo(JournalEnd() - 100);
        kb = ResidentKb();
    }
    state.counters["resident_mb"] = static_cast<double>(kb) / 1024.0;
}
BENCHMARK(BM_JournalMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game played to the journal's middle, kept for every save and load iteration and ended
// before the program's exit.
std::unique_ptr<JournalRun> gMiddle;

JournalRun& Middle(std::string& file) {
    std::unique_ptr<JournalRun>& run = gMiddle;
    if (!run) {
        run = std::make_unique<JournalRun>("-window");
        if (run->game != nullptr) {
            run->play.PlayTo(JournalEnd() / 2);
            // The progress screen's pause moves the virtual clock instead of waiting.
            run->play.Session().clock().AnswerSleeps();
        }
    }
    file = run->dir / "middle.sav";
    return *run;
}

void BM_SaveAtMiddle(benchmark::State& state) {
    std::string file;
    JournalRun& run = Middle(file);
    if (run.game == nullptr) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!run.game->SaveGame(file, "bench", true, 0))
            state.SkipWithError("the save failed");
    state.SetLabel(LocationNow(run.play) + " at " + std::to_string(JournalEnd() / 2) + " ms");
}
BENCHMARK(BM_SaveAtMiddle)->Unit(benchmark::kMillisecond);

void BM_LoadAtMiddle(benchmark::State& state) {
    std::string file;
    JournalRun& run = Middle(file);
    if (run.game == nullptr || !run.game->SaveGame(file, "bench", true, 0)) {
        state.SkipWithError(run.game == nullptr ? run.error.c_str() : "the save failed");
        return;
    }
    for (auto _ : state)
        if (!run.game->LoadGame(file))
            state.SkipWithError("the load failed");
    state.SetLabel(LocationNow(run.play));
}
BENCHMARK(BM_LoadAtMiddle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = RunWithRatios(argc, argv, {});
    gMiddle.reset();
    return result;
}
