#pragma once
// The demo played as a player would: the real program started headless from the title screen,
// a committed journal of recorded input replayed on the virtual clock in fixed steps, and a
// table of checkpoints that say where the story must stand at given moments of the run.
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GameEngine;

// Where the story stands: the screen on top (a layer type), the place and time block by their
// codes, the items the ego holds by their noun names, named game flags and the score.
struct PlayCheckpoint {
    std::uint32_t at = 0; // milliseconds after the program's start
    int layer = -1;
    std::string location;
    std::string timeBlock;
    std::vector<std::string> inventory;
    std::vector<std::pair<std::string, bool>> flags;
    int score = 0;
};

// How alike two PNG pictures are in structure: the mean SSIM of their luminance over 8x8
// windows, 1 for the same picture; -1 when either does not decode or their sizes differ.
double LumaSimilarity(const std::string& pngA, const std::string& pngB);

class Playthrough {
public:
    // One frame of virtual time, as a steady 50 frames a second.
    static constexpr std::uint32_t kStepMs = 20;

    // The demo's archive and settings in `game`, which becomes the current directory. With a
    // journal named, the program replays it as a player's replay does: the journal named by
    // TQ5_REPLAY_INPUT to the headless backend, which moves its own clock a step for each
    // frame shown; the test then only lets the frames come.
    explicit Playthrough(const TempDir& game, const std::string& replayed = "");
    ~Playthrough();
    Playthrough(const Playthrough&) = delete;
    Playthrough& operator=(const Playthrough&) = delete;

    // Starts the program as its entry point does; null with the shown boxes in the log when
    // it did not come up.
    GameEngine* Start(const std::string& commandLine);
    // A journal's times count from the program's start; false with "file:line: what".
    bool Replay(const std::string& journalPath, std::string& error);
    // The rest of a journal after `from` ms, its times counted from there: the input of a
    // program that a save made at that moment of the journal's run started.
    bool ReplayFrom(const std::string& journalPath, std::uint32_t from, std::string& error);
    // Times count from now on, as from a program's start: a save loaded into the running
    // program stands for a program that it started.
    void CountFromNow();
    // Frames until `at` milliseconds after the start, `stepMs` of virtual time each (on the
    // replay's own clock, its frames' steps); false once the program has quit, or when that
    // clock stops moving.
    bool PlayTo(std::uint32_t at, std::uint32_t stepMs = kStepMs);
    // Plays each checkpoint's time and compares the story with it.
    ::testing::AssertionResult Reaches(const PlayCheckpoint& checkpoint);
    // The story as it stands now, in the checkpoint's terms for the flags and the time given.
    PlayCheckpoint Now(const PlayCheckpoint& like);
    // Writes the last frame drawn as a PNG; false when there is none.
    bool SaveScreen(const std::string& path);
    // Compares the last frame drawn with the committed picture of that name.
    ::testing::AssertionResult LooksLike(const std::string& golden);

    bool HasQuit() const { return mQuit; }
    bool Stalled() const { return mStalled; }
    // Whether the program's replay moves the clock, as a player's replay does.
    bool OnItsOwnClock() const { return mOwnClock; }
    int ExitCode() const { return mExitCode; }
    std::uint32_t Elapsed();
    std::string Boxes();
    HeadlessSession& Session() { return mSession; }

private:
    void Stop();
    HeadlessSession mSession;
    std::string mOldDirectory, mOldConfig;
    TempDir mSettings;
    std::uint32_t mStart = 0;
    GameEngine* mGame = nullptr;
    bool mStarted = false;
    bool mQuit = false;
    int mExitCode = 0;
    // Whether the program's own replay moves the clock, not the test.
    bool mOwnClock = false;
    bool mStalled = false;
};

std::ostream& operator<<(std::ostream& out, const PlayCheckpoint& checkpoint);
