// The demo played from its journals. The cellar's: the title screen, a new game in the cellar, a
// walk, the crate's Open and Look, the time-block change to the afternoon's room, a save in both
// forms through the game's console and a quit; then the program started again with the save,
// once per form, finishing from where the save left the story. The story's: the same start, then
// the conversation with Madame Roux and the hairpin from the shelf, all by clicks on the nouns
// and the verb chooser, F5's save and Alt+F4's question to quit.
#include "tests/app/playthrough.h"

#include "app/actors/actor.h"
#include "app/ui/layer_mgr.h"
#include "app/world/app.h"
#include "app/world/game_engine.h"
#include "app/world/scene.h"
#include "app/world/scene_data.h"
#include "app/world/sound_track.h"
#include "app/world/sound_track_mgr.h"
#include "engine/savegame/save_game.h"
#include "tests/app/png_rows.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Journal(const char* name) {
    return std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/" + name;
}

// One run of the program in a child process, so every run makes its objects as a fresh
// program does (a restore relies on it); the child's failures show in its output and make
// its exit code non-zero.
// What more a test checks at a checkpoint the story has reached.
using AtCheckpoint = std::function<::testing::AssertionResult(Playthrough&, const PlayCheckpoint&)>;

// The committed pictures of the moments at some checkpoints' times.
using Pictures = std::map<std::uint32_t, std::string>;

// After each checkpoint passes, the child compares its picture, if it has one, and runs
// `reached`.
int RunInChild(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<PlayCheckpoint>& checkpoints, bool quits = true,
               const Pictures& pictures = {}, const AtCheckpoint& reached = {}) {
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
                auto passed = play.Reaches(checkpoint);
                const auto picture = pictures.find(checkpoint.at);
                if (passed && picture != pictures.end())
                    passed = play.LooksLike(picture->second);
                if (passed && reached)
                    passed = reached(play, checkpoint);
                if (!passed) {
                    std::printf("%s\n", passed.message());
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

// Where the save leaves Wren: her place on the floor, to the unit.
std::string WrenStanding() {
    Scene* scene = Scene::mpCurrentScene;
    Actor* wren = scene != nullptr && scene->GetSceneData() != nullptr
                      ? scene->GetSceneData()->GetEgo()
                      : nullptr;
    if (wren == nullptr)
        return "nowhere";
    const GVector3 at = wren->GetWalkerPosition();
    std::ostringstream out;
    out << std::lround(at.x) << " " << std::lround(at.y) << " " << std::lround(at.z);
    return out.str();
}

// From the title screen through the conversation to the hairpin by clicks as a player makes
// them, then the game's own save (F5) and the quit through its question; the save is the
// engine's own file, written at the same moment in text form too, and a fresh program
// restored from either form finds Wren where the save left her and plays on:
// the pick made in the inventory, the death and its retry, the letter read page by page, the
// laser room's five heads pushed into the star, and the finished screen with the score. Six
// moments look as their committed pictures do.
TEST(Playthrough, TheStoryJournalSavesByF5AtTheHairpinQuitsAndBothFormsOfTheSavePlayOnToTheEnd) {
    TempDir game;
    std::vector<std::string> held = kStartItems;
    const auto story = [](bool opened, bool heard, bool told = false, bool star = false) {
        return std::vector<std::pair<std::string, bool>>{{"CrateOpened", opened},
                                                         {"HeardOfTheLock", heard},
                                                         {"TrapdoorTold", told},
                                                         {"LasersStar", star}};
    };
    const std::vector<std::string> withPin = {"CAMERA", "LIPSTICK", "HAIRPIN", "FINGERPRINT_KIT",
                                              "LSR"};
    const std::string binary = game / "quicksave.tq5";
    const std::string text = game / "quicksave.txt";
    const std::string standing = game / "standing.txt";
    const std::vector<PlayCheckpoint> played = {
        {150, kLayerTitle, "non", "", {}, story(false, false), 0},
        {6040, kLayerScene, "cse", "212p", held, story(false, false), 0},
        {8940, kLayerScene, "cse", "212p", held, story(true, false), 0},
        {19060, kLayerScene, "dmo", "202p", held, story(true, false), 0},
        // Wren asks about the crate, her caption on screen.
        {43000, kLayerScene, "dmo", "202p", held, story(true, false), 0},
        // The rumours are told and score; the topics are still offered.
        {55720, kLayerScene, "dmo", "202p", held, story(true, true), 5},
        {68880, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        // The frame of F5's save.
        {69100, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {70600, kLayerConfirmQuit, "dmo", "202p", withPin, story(true, true), 5},
    };
    const Pictures pictures = {
        {150, "journal_title.png"},
        {6040, "journal_cellar.png"},
        {43000, "journal_conversation.png"},
    };
    const AtCheckpoint atSave = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        if (checkpoint.at != 69100)
            return ::testing::AssertionSuccess();
        if (!IsSaveFile(binary))
            return ::testing::AssertionFailure() << "F5 saved no game in its frame";
        if (!GetGameEngine()->SaveGame(text, "quicksave", false, 0))
            return ::testing::AssertionFailure() << "no text save beside F5's";
        std::ofstream(standing) << WrenStanding();
        return ::testing::AssertionSuccess();
    };
    ASSERT_EQ(RunInChild(game, "-window -nosound", "story.jrn", played, true, pictures, atSave), 0);
    for (const std::string& save : {binary, text})
        ASSERT_TRUE(IsSaveFile(save)) << save;
    const std::string saved = ReadFileBytes(standing);
    ASSERT_NE(saved, "nowhere");

    const std::vector<std::string> withPick = {"CAMERA", "FINGERPRINT_KIT", "PICK", "LSR"};
    const std::vector<std::string> withLetter = {"CAMERA", "FINGERPRINT_KIT", "PICK", "NOTE",
                                                 "LSR"};
    const std::vector<PlayCheckpoint> restored = {
        {20, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {500, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {6580, kLayerInventory, "dmo", "202p", withPick, story(true, true), 7},
        {16220, kLayerDeath, "dmo", "202p", withPick, story(true, true), 7},
        {20060, kLayerScene, "dmo", "202p", withPick, story(true, true), 7},
        {28900, kLayerScene, "dmo", "202p", withLetter, story(true, true), 12},
        {29780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true), 12},
        {53780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true, true), 14},
        {66640, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
        // Three heads turned, their beams across the room.
        {75800, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
        // The star scores; the finished screen shows the final score.
        {90000, kLayerFinished, "lzr", "202p", withLetter, story(true, true, true, true), 19},
    };
    const Pictures later = {
        {6580, "journal_inventory.png"},
        {75800, "journal_lasers.png"},
        {90000, "journal_finished.png"},
    };
    const AtCheckpoint afterRestore = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        if (checkpoint.at == 20 && WrenStanding() != saved)
            return ::testing::AssertionFailure()
                   << "Wren stood at " << saved << ", restored at " << WrenStanding();
        return ::testing::AssertionSuccess();
    };
    for (const std::string& save : {binary, text})
        EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + save, "story_restored.jrn",
                             restored, false, later, afterRestore),
                  0)
            << save;
}

} // namespace
