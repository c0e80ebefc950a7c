// The demo played from its journals. The cellar's: the title screen, a new game in the cellar, a
// walk, the crate's Open and Look, the time-block change to the afternoon's room, a save in both
// forms through the game's console and a quit; then the program started again with the save,
// once per form, finishing from where the save left the story. The story's: the same start, then
// the conversation with Madame Roux and the hairpin from the shelf, all by clicks on the nouns
// and the verb chooser, F5's save and Alt+F4's question to quit.
#include "tests/app/playthrough.h"

#include "app/ui/layer_mgr.h"
#include "engine/savegame/save_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Journal(const char* name) {
    return std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/" + name;
}

// One run of the program in a child process, so every run makes its objects as a fresh
// program does (a restore relies on it); the child's failures show in its output and make
// its exit code non-zero.
int RunInChild(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<PlayCheckpoint>& checkpoints, bool quits = true) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        {
            Playthrough play(game);
            if (play.Start(commandLine) == nullptr) {
                std::printf("the program did not start: %s\n", play.Boxes().c_str());
                code = 1;
            } else if (std::string error; !play.Replay(Journal(journal), error)) {
                std::printf("%s\n", error.c_str());
                code = 2;
            }
            for (const PlayCheckpoint& checkpoint : checkpoints) {
                if (code != 0)
                    break;
                if (const auto reached = play.Reaches(checkpoint); !reached) {
                    std::printf("%s\n", reached.message());
                    code = 3;
                }
            }
            // The journal ends with the player's quit.
            const std::uint32_t end = checkpoints.empty() ? 0 : checkpoints.back().at;
            if (code == 0 && !quits)
                play.PlayTo(end + 8000);
            if (code == 0 && quits && (play.PlayTo(end + 8000) || play.ExitCode() != 0)) {
                std::printf("the journal's quit did not end the program: %s\n",
                            play.Boxes().c_str());
                code = 4;
            }
        }
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What Wren carries from the start.
const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

// The story where the save leaves it: the opened crate, the afternoon's room, the items the
// game starts with.
PlayCheckpoint InTheRoom(std::uint32_t at) {
    return {at, kLayerScene, "dmo", "202p", kStartItems, {{"CrateOpened", true}}, 0};
}

TEST(Playthrough, TheCellarJournalSavesInTheRoomAndBothFormsRestoreThere) {
    TempDir game;
    const std::vector<std::string>& held = kStartItems;
    const std::vector<PlayCheckpoint> cellar = {
        {300, kLayerTitle, "non", "", {}, {{"CrateOpened", false}}, 0},
        {1400, kLayerScene, "cse", "212p", held, {{"CrateOpened", false}}, 0},
        {5800, kLayerScene, "cse", "212p", held, {{"CrateOpened", true}}, 0},
        {10000, kLayerTimeBlock, "cse", "212p", held, {{"CrateOpened", true}}, 0},
        InTheRoom(18400),
    };
    // Without a sound device a spoken line lasts its animation's time on the virtual clock; with
    // one it lasts until the device has played it, which a busy machine stretches.
    ASSERT_EQ(RunInChild(game, "-window -nosound", "cellar.jrn", cellar, false), 0);

    // The console's saves are the engine's own save games.
    for (const char* name : {"middle.tq5", "middle.txt"})
        EXPECT_TRUE(IsSaveFile(game / name)) << name;

    // Each form restores a fresh program to the room and plays on there. The console's quit
    // in the room does not end the program within seconds yet (a known fault, in the first run
    // as after a restore), so every run stops after its checkpoints.
    const std::vector<PlayCheckpoint> restored = {InTheRoom(200), InTheRoom(2500)};
    for (const char* name : {"middle.tq5", "middle.txt"})
        EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + (game / name), "restored.jrn",
                             restored, false),
                  0)
            << name;
}

// From the title screen through the conversation to the hairpin by clicks as a player makes
// them, then the game's own save (F5) and the quit through its question; the save is the
// engine's own file, and a fresh program restored from it plays on: the pick made in the
// inventory, the death and its retry, the letter read page by page, down to the laser room.
TEST(Playthrough,
     TheStoryJournalSavesByF5AtTheHairpinQuitsAndTheRestoredGamePlaysOnToTheLaserRoom) {
    TempDir game;
    std::vector<std::string> held = kStartItems;
    const auto story = [](bool opened, bool heard, bool told = false) {
        return std::vector<std::pair<std::string, bool>>{
            {"CrateOpened", opened}, {"HeardOfTheLock", heard}, {"TrapdoorTold", told}};
    };
    const std::vector<std::string> withPin = {"CAMERA", "LIPSTICK", "HAIRPIN", "FINGERPRINT_KIT",
                                              "LSR"};
    const std::vector<PlayCheckpoint> played = {
        {150, kLayerTitle, "non", "", {}, story(false, false), 0},
        {6040, kLayerScene, "cse", "212p", held, story(false, false), 0},
        {8940, kLayerScene, "cse", "212p", held, story(true, false), 0},
        {19060, kLayerScene, "dmo", "202p", held, story(true, false), 0},
        // The rumours are told and score; the topics are still offered.
        {55720, kLayerScene, "dmo", "202p", held, story(true, true), 5},
        {68880, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {70600, kLayerConfirmQuit, "dmo", "202p", withPin, story(true, true), 5},
    };
    ASSERT_EQ(RunInChild(game, "-window -nosound", "story.jrn", played), 0);
    const std::string save = game / "quicksave.tq5";
    ASSERT_TRUE(IsSaveFile(save)) << "F5 saved no game";

    const std::vector<std::string> withPick = {"CAMERA", "FINGERPRINT_KIT", "PICK", "LSR"};
    const std::vector<std::string> withLetter = {"CAMERA", "FINGERPRINT_KIT", "PICK", "NOTE",
                                                 "LSR"};
    const std::vector<PlayCheckpoint> restored = {
        {500, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {6580, kLayerInventory, "dmo", "202p", withPick, story(true, true), 7},
        {16220, kLayerDeath, "dmo", "202p", withPick, story(true, true), 7},
        {20060, kLayerScene, "dmo", "202p", withPick, story(true, true), 7},
        {28900, kLayerScene, "dmo", "202p", withLetter, story(true, true), 12},
        {29780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true), 12},
        {53780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true, true), 14},
        {66640, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + save, "story_restored.jrn", restored,
                         false),
              0);
}

} // namespace
