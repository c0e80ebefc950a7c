// The demo game as a player plays it: the program started headless from the title screen and
// the recorded story replayed on the virtual clock, one 20 ms frame at a time: story.jrn, whose
// F5 saves the game, then the program started again from that save with story_restored.jrn (each
// run a process of its own, as a player's two starts are).
//   BM_JournalFrames/<path>/<width>: the frame time of the location where the story's frames
//     cost most (the label names it), through the 3D device (0) or the software rasterizer (1).
//   BM_JournalMemory: resident memory once the whole story has played (the restored run's).
//   BM_SaveAtMiddle / BM_LoadAtMiddle: the game's binary save and its load where the story
//     saves itself between its two journals. The progress screen's pause for the player's eyes
//     is not part of the time.
// bench/demo_game.sh runs each of them as a program of its own and prints the medians; run
// whole, the program plays each once.
#include "app/world/game/game_engine.h"
#include "bench/ratio_reporter.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "tests/app/playthrough.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kStory = std::string(TQ5_JOURNAL_DIR) + "/story.jrn";
const std::string kRestored = std::string(TQ5_JOURNAL_DIR) + "/story_restored.jrn";
constexpr plat::WPARAM kF5 = 0x74; // the key code a journal records for F5

std::vector<plat::InputEvent> Events(const std::string& journal) {
    std::vector<plat::InputEvent> events;
    std::string error;
    if (!plat::ReadInputJournal(journal, events, error))
        events.clear();
    return events;
}

std::uint32_t JournalEnd(const std::string& journal) {
    const std::vector<plat::InputEvent> events = Events(journal);
    return events.empty() ? 0 : events.back().time;
}

// When the journal's F5 saved the game (its last one), or 0.
std::uint32_t SaveTime(const std::string& journal) {
    std::uint32_t at = 0;
    for (const plat::InputEvent& event : Events(journal))
        if (event.message == plat::WM_KEYDOWN && event.wParam == kF5)
            at = event.time;
    return at;
}

// The game from its title screen with a journal set to replay.
struct JournalRun {
    JournalRun(const TempDir& game, const std::string& commandLine, const std::string& journal)
        : play(game) {
        this->game = play.Start(commandLine);
        if (this->game == nullptr)
            error = "the game did not start: " + play.Boxes();
        else if (!play.Replay(journal, error))
            this->game = nullptr;
    }
    Playthrough play;
    GameEngine* game = nullptr;
    std::string error;
};

std::string LocationNow(Playthrough& play) {
    return play.Now(PlayCheckpoint{}).location;
}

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

// The game played to where the story saves itself, kept for every save and load iteration
// and ended before the program's exit.
struct Middle {
    TempDir game;
    JournalRun run{game, "-window", kStory};
    std::uint32_t at = 0;
};
std::unique_ptr<Middle> gMiddle;

// What one run of a journal measured: seconds and frames per location, resident memory at
// its end.
struct Measured {
    std::map<std::string, std::pair<double, int>> spent;
    long residentKb = 0;
    std::string error;
};

// Plays `journal` to its end (its last frames, a quit, left out) in a child process started
// with `commandLine` in `game`, timing each frame by the location it began in when `timed`.
Measured PlayInChild(const TempDir& game, const std::string& commandLine,
                     const std::string& journal, bool timed) {
    Measured measured;
    // A game the save and load benchmarks left running is ended first: a child forked from it
    // would inherit its engine without the sound thread, and wait for that thread for ever
    // when it ends the copy. The next save or load plays to the story's middle again.
    gMiddle.reset();
    int fds[2];
    if (pipe(fds) != 0) {
        measured.error = "no pipe";
        return measured;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::ostringstream out;
        {
            JournalRun run(game, commandLine, journal);
            if (run.game == nullptr) {
                out << "error\t" << run.error << "\n";
            } else {
                const std::uint32_t end = JournalEnd(journal);
                while (run.play.Elapsed() + Playthrough::kStepMs < end) {
                    const std::string location = timed ? LocationNow(run.play) : "";
                    const auto start = std::chrono::steady_clock::now();
                    if (!run.play.PlayTo(run.play.Elapsed() + Playthrough::kStepMs))
                        break;
                    if (timed)
                        out << location << "\t"
                            << std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                             start)
                                   .count()
                            << "\n";
                }
                out << "resident\t" << ResidentKb() << "\n";
            }
        }
        const std::string text = out.str();
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (key == "error") {
            measured.error = value;
        } else if (key == "resident") {
            measured.residentKb = std::stol(value);
        } else {
            auto& [seconds, frames] = measured.spent[key];
            seconds += std::stod(value);
            ++frames;
        }
    }
    if (measured.error.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        measured.error = "the run of " + journal + " failed";
    return measured;
}

// The whole story: its first journal, then the program started again from its save with the
// second. The second run's resident memory is the result's.
Measured PlayStory(const std::string& commandLine, bool timed) {
    TempDir game;
    Measured first = PlayInChild(game, commandLine, kStory, timed);
    if (!first.error.empty())
        return first;
    Measured second =
        PlayInChild(game, commandLine + " -restore " + (game / "quicksave.tq5"), kRestored, timed);
    for (const auto& [location, cost] : first.spent) {
        second.spent[location].first += cost.first;
        second.spent[location].second += cost.second;
    }
    return second;
}

void BM_JournalFrames(benchmark::State& state) {
    const bool software = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    const std::string size = width == 640 ? "640x480" : "1024x768";
    const std::string commandLine =
        "-window -size " + size + " -rasterizer " + (software ? "software" : "hardware");
    double busiest = 0;
    std::string where;
    for (auto _ : state) {
        const Measured story = PlayStory(commandLine, true);
        if (!story.error.empty()) {
            state.SkipWithError(story.error.c_str());
            return;
        }
        busiest = 0;
        for (const auto& [location, cost] : story.spent) {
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

void BM_JournalMemory(benchmark::State& state) {
    long kb = 0;
    for (auto _ : state) {
        const Measured story = PlayStory("-window", false);
        if (!story.error.empty()) {
            state.SkipWithError(story.error.c_str());
            return;
        }
        kb = story.residentKb;
    }
    state.counters["resident_mb"] = static_cast<double>(kb) / 1024.0;
}
BENCHMARK(BM_JournalMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

JournalRun& PlayedToMiddle(std::string& file) {
    if (!gMiddle) {
        gMiddle = std::make_unique<Middle>();
        // Just after the game's own save, before the quit that ends the first journal.
        const std::uint32_t save = SaveTime(kStory);
        gMiddle->at = save != 0 ? save + 500 : JournalEnd(kStory) / 2;
        if (gMiddle->run.game != nullptr) {
            gMiddle->run.play.PlayTo(gMiddle->at);
            // The progress screen's pause moves the virtual clock instead of waiting.
            gMiddle->run.play.Session().clock().AnswerSleeps();
        }
    }
    file = gMiddle->game / "middle.sav";
    return gMiddle->run;
}

void BM_SaveAtMiddle(benchmark::State& state) {
    std::string file;
    JournalRun& run = PlayedToMiddle(file);
    if (run.game == nullptr) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!run.game->SaveGame(file, "bench", true, 0))
            state.SkipWithError("the save failed");
    state.SetLabel(LocationNow(run.play) + " at " + std::to_string(gMiddle->at) + " ms");
}
BENCHMARK(BM_SaveAtMiddle)->Unit(benchmark::kMillisecond);

void BM_LoadAtMiddle(benchmark::State& state) {
    std::string file;
    JournalRun& run = PlayedToMiddle(file);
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
    // Each run plays the whole story (twenty seconds or more): run whole, the program plays
    // each benchmark once unless asked for more, as bench/demo_game.sh asks for five.
    std::vector<char*> args(argv, argv + argc);
    std::string once = "--benchmark_repetitions=1";
    if (bench_detail::FlagValue(argc, argv, "--benchmark_repetitions") == nullptr)
        args.push_back(once.data());
    const int result = RunWithRatios(static_cast<int>(args.size()), args.data(), {});
    gMiddle.reset();
    return result;
}
