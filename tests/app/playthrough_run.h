#pragma once
// One journal of the demo played by the real program in a child process, so every run makes its
// objects as a fresh program does (a restore relies on it); the child's failures show in its
// output and make its exit code non-zero.
#include "tests/app/playthrough.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The committed journal of that name (tests/app/journals/).
std::string Journal(const char* name);

// What more a test checks at a checkpoint the story has reached.
using AtCheckpoint = std::function<::testing::AssertionResult(Playthrough&, const PlayCheckpoint&)>;

// The committed pictures of the moments at some checkpoints' times.
using Pictures = std::map<std::uint32_t, std::string>;

// A player's replay ends a second after its journal's last step, where a story may still play
// on: the journal as given, with the pointer moved where it stands at `until`, written beside
// the game.
std::string PlayingOnTo(const TempDir& game, const char* journal, std::uint32_t until);

// How the journal comes to the program: handed over by the test, whose clock moves a frame's
// time before each frame, or named by TQ5_REPLAY_INPUT as a player's replay names it, on the
// replay's own clock.
enum class Replayed { kByTheTest, kAsAPlayerDoes };

// Starts the program with `commandLine` and plays `journal` through each checkpoint; after each
// checkpoint passes, the child compares its picture, if it has one, and runs `reached`. With
// `quits`, the journal must end with the player's quit. The child's exit code: 0 when all held.
int RunInChild(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<PlayCheckpoint>& checkpoints, bool quits = true,
               const Pictures& pictures = {}, const AtCheckpoint& reached = {},
               Replayed replayed = Replayed::kByTheTest);

// A checkpoint on the scene of a room off the hall, reached from a new game at noon with the hand
// it deals, and the room's flags: `flags[i]` is the value of the flag `names[i]`.
PlayCheckpoint InRoom(std::uint32_t at, const char* location, const std::vector<std::string>& names,
                      const std::vector<bool>& flags);

// Whether a caption on the screen holds these words.
bool CaptionSays(const std::string& words);

// Whether the engine plays an animation of that name now (case aside).
bool AnimationPlays(const std::string& name);

// Whether a sound track whose name holds these words runs now.
bool SoundTrackRuns(const std::string& name);

// A moment of a journal: where the story stands, and what more a player sees or hears there.
struct Moment {
    PlayCheckpoint where;
    std::function<::testing::AssertionResult()> check;
};

// RunInChild through each moment's checkpoint, asserting its check once the checkpoint passed.
int RunMoments(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<Moment>& moments, bool quits = false);
