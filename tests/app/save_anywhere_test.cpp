// The recorded story saved and loaded at many moments plays on exactly as it does unbroken.
//
// Each of the story's two journals (story.jrn, then story_restored.jrn from the save its F5
// made) is played through once, unbroken; at each chosen moment that the game accepts a save
// (F5's rule) it saves the game in both forms through the game's own save, and at every check
// time it writes down where the story stands and its frame. Then each save, in both forms, is
// loaded and played on through the rest of the journal to the next check time only, and must
// stand where the unbroken run stood: the same screen on top, place, time block, items, flags
// and score, and a frame of the same structure.
//
// The moments are the ones that matter (mid-walk, a spoken line, the conversation's topics,
// the sound track's wait, the time-block card, the inventory and close-up, the death screen,
// the laser puzzle half done and one head short of the star) and one every
// TQ5_SAVE_ANYWHERE_EVERY_MS of journal time (2000 by default). A program start costs far more
// than the seconds it then plays, and so does each save: so each journal plays unbroken only
// once, taking all its saves; the saves of the moments that matter and one every 20 seconds
// each start a fresh program, and the saves of the grid between them are loaded one after
// another, through the game's own load, into the program that played the journal through,
// over the game the one before left, each played on to its check as a fresh program would be.
// The two journals are tests of their own, so that they run side by side.
#include "app/world/game/game_engine.h"
#include "tests/app/playthrough.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// How long after its save a loaded game is compared at the latest.
constexpr std::uint32_t kHorizonMs = 3000;
// How long after a moment the game may still refuse a save before the moment is dropped.
constexpr std::uint32_t kRefusedFor = 2000;
// The grid of the moments whose saves each start a fresh program.
constexpr std::uint32_t kFreshEveryMs = 20000;
// The exit code of an unbroken run whose own play went well but some saves loaded in turn
// into it did not play on the same.
constexpr int kLoadedUnlike = 9;

std::string JournalPath(const char* name) {
    return std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/" + name;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs `body` in a child process, as a fresh program would run; its exit code, -1 when it
// did not exit.
int InChild(const std::function<int()>& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = body();
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The flags whose values the story's checkpoints compare.
const std::vector<std::pair<std::string, bool>> kStoryFlags = {{"CrateOpened", false},
                                                               {"HeardOfTheLock", false},
                                                               {"TrapdoorTold", false},
                                                               {"LasersStar", false}};

struct Journal {
    const char* name;
    const char* file;
    std::vector<std::uint32_t> checkpoints;
    std::vector<std::uint32_t> matter;
};

// The story from the title screen to Wren's F5 in the storeroom: the cellar, the crate, the
// time-block screen, the storeroom's ambience and Madame Roux's fidgets, the conversation's
// spoken line and topics, and Wren's walk.
const Journal kStory = {
    "story",
    "story.jrn",
    {10040, 12940, 23060, 47000, 59720, 72880, 80180},
    // Mid-walk in the cellar, the storeroom's first wait of its drip, a spoken line, the topics
    // offered, mid-walk from the shelf. The grid's 20000 falls under the afternoon's time-block
    // card, which waits for "C".
    {8000, 28000, 46000, 58000, 79000},
};
// When the story's F5 save has been written.
constexpr std::uint32_t kStoryF5Done = 80400;

// The rest of the story from F5's save: the inventory, the death and its retry, the letter
// read in its close-up, the laser room's heads turned one by one, the finished screen.
const Journal kRestored = {
    "restored",
    "story_restored.jrn",
    {680, 6580, 16220, 20060, 28900, 29780, 53780, 66640, 75800, 90000},
    // The inventory open, the death screen, the close-up, the laser puzzle half done, and one
    // head short of the star.
    {6000, 16000, 28000, 40000, 74000, 78000},
};

std::uint32_t OnGrid(std::uint32_t at) {
    return at - at % Playthrough::kStepMs;
}

// The moments to save at before the last checkpoint, on the frame grid.
std::vector<std::uint32_t> Moments(const Journal& journal) {
    std::uint32_t every = 2000;
    if (const char* text = std::getenv("TQ5_SAVE_ANYWHERE_EVERY_MS"); text != nullptr)
        every = std::max<std::uint32_t>(Playthrough::kStepMs, std::strtoul(text, nullptr, 10));
    const std::uint32_t last = journal.checkpoints.back();
    std::vector<std::uint32_t> moments = journal.matter;
    for (std::uint32_t at = every; at < last; at += every)
        moments.push_back(at);
    for (std::uint32_t& at : moments)
        at = OnGrid(at);
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    std::erase_if(moments, [&](std::uint32_t at) { return at == 0 || at >= last; });
    return moments;
}

// Whether the save of a planned moment starts a fresh program.
bool StartsFresh(const Journal& journal, std::uint32_t moment) {
    return moment % kFreshEveryMs == 0 ||
           std::any_of(journal.matter.begin(), journal.matter.end(),
                       [&](std::uint32_t at) { return OnGrid(at) == moment; });
}

// The time a save of the moment is compared at: the first checkpoint after it, or a little
// later than it when that comes first.
std::uint32_t CheckTime(const Journal& journal, std::uint32_t moment) {
    const auto next =
        std::upper_bound(journal.checkpoints.begin(), journal.checkpoints.end(), moment);
    const std::uint32_t soon = OnGrid(moment + kHorizonMs);
    return next == journal.checkpoints.end() ? soon : std::min(*next, soon);
}

std::string SaveName(const std::string& dir, const Journal& journal, std::uint32_t at,
                     bool binary) {
    return dir + "/" + journal.name + "_at" + std::to_string(at) + (binary ? ".tq5" : ".txt");
}

std::string StoryName(const std::string& dir, const Journal& journal, std::uint32_t at) {
    return dir + "/" + journal.name + "_story" + std::to_string(at) + ".txt";
}

std::string FrameName(const std::string& dir, const Journal& journal, std::uint32_t at) {
    return dir + "/" + journal.name + "_frame" + std::to_string(at) + ".png";
}

// The saved moments of a journal, a line each: "<moment> <check time> <1 for a fresh program>".
std::string SavedList(const std::string& dir, const Journal& journal) {
    return dir + "/" + journal.name + "_saved.txt";
}

std::string CommandLine(const std::string& dir, const Journal& journal) {
    return &journal == &kStory ? "-window -nosound"
                               : "-window -nosound -restore " + dir + "/f5.tq5";
}

// Where the story stands, as text, with the check time.
std::string StoryAt(Playthrough& play, std::uint32_t at) {
    PlayCheckpoint like;
    like.flags = kStoryFlags;
    PlayCheckpoint now = play.Now(like);
    now.at = at;
    std::ostringstream out;
    out << now;
    return out.str();
}

struct SavedMoment {
    std::uint32_t moment;
    std::uint32_t check;
    bool fresh;
};

// The saves the unbroken run of a journal took.
std::vector<SavedMoment> ReadSaved(const std::string& dir, const Journal& journal) {
    std::istringstream saved(ReadText(SavedList(dir, journal)));
    std::vector<SavedMoment> moments;
    for (std::uint32_t at = 0, check = 0, fresh = 0; saved >> at >> check >> fresh;)
        moments.push_back({at, check, fresh != 0});
    return moments;
}

// The program started with `commandLine`, replaying the journal; false with why in the log.
bool StartReplaying(Playthrough& play, const std::string& commandLine, const Journal& journal) {
    if (play.Start(commandLine) == nullptr) {
        std::printf("the program did not start: %s\n", play.Boxes().c_str());
        return false;
    }
    if (std::string error; !play.Replay(JournalPath(journal.file), error)) {
        std::printf("%s\n", error.c_str());
        return false;
    }
    return true;
}

// The story played to its F5, whose save starts the second journal.
int MakeStoryF5(const std::string& dir) {
    TempDir game;
    Playthrough play(game);
    if (!StartReplaying(play, CommandLine(dir, kStory), kStory))
        return 1;
    if (!play.PlayTo(kStoryF5Done)) {
        std::printf("the program quit at %u ms, before F5's save\n", play.Elapsed());
        return 3;
    }
    std::error_code error;
    fs::copy_file(game / "quicksave.tq5", dir + "/f5.tq5", fs::copy_options::overwrite_existing,
                  error);
    if (error) {
        std::printf("F5 made no save: %s\n", error.message().c_str());
        return 6;
    }
    return 0;
}

// The save of `moment` loaded into `play`, which counts from the load, played on to `check`
// and compared with the unbroken run; 0 when it stands where that run stood.
int PlayOnFromSave(Playthrough& play, const TempDir& game, const std::string& dir,
                   const Journal& journal, std::uint32_t moment, bool binary, std::uint32_t check) {
    const std::string save = SaveName(dir, journal, moment, binary);
    if (std::string error; !play.ReplayFrom(JournalPath(journal.file), moment, error)) {
        std::printf("%s\n", error.c_str());
        return 2;
    }
    if (!play.PlayTo(check - moment)) {
        std::printf("the program from %s quit at %u ms\n", save.c_str(), moment + play.Elapsed());
        return 3;
    }
    const std::string unbroken = ReadText(StoryName(dir, journal, check));
    const std::string loaded = StoryAt(play, check);
    int code = 0;
    if (loaded != unbroken) {
        std::printf("%s saved at %u ms (%s), at %u ms\n   unbroken %s\n   loaded   %s\n%s\n",
                    journal.file, moment, binary ? "binary" : "text", check, unbroken.c_str(),
                    loaded.c_str(), play.Boxes().c_str());
        code = 6;
    }
    const std::string frame = game / "loaded.png";
    // The frames may differ by a blink or a fidget's phase, not by what the screen shows.
    constexpr double kSameStructure = 0.9;
    const double similarity =
        play.SaveScreen(frame)
            ? LumaSimilarity(ReadText(frame), ReadText(FrameName(dir, journal, check)))
            : -1.0;
    if (similarity < kSameStructure) {
        std::printf("%s saved at %u ms (%s), the frame at %u ms is unlike the unbroken run's "
                    "(%.3f)\n",
                    journal.file, moment, binary ? "binary" : "text", check, similarity);
        code = 7;
    }
    return code;
}

// The unbroken run of a journal: a save in both forms at each moment the game accepts one (a
// moment it refuses moves on a frame at a time), the story and frame at each check time. Then
// the saves that start no fresh program are loaded in turn, in both forms, into the program
// that played the journal through, over the game the one before left, each played on to its
// check. 0 when all went well; the run's own faults and the loads that did not stand where the
// unbroken run stood are in the log.
int PlayUnbrokenThenInTurn(const std::string& dir, const Journal& journal) {
    TempDir game;
    Playthrough play(game);
    if (!StartReplaying(play, CommandLine(dir, journal), journal))
        return 1;
    // The check times of every moment, and the moments, in the order they come.
    std::vector<std::uint32_t> moments = Moments(journal);
    std::vector<std::uint32_t> checks = journal.checkpoints;
    for (std::uint32_t moment : moments)
        checks.push_back(CheckTime(journal, moment));
    std::sort(checks.begin(), checks.end());
    checks.erase(std::unique(checks.begin(), checks.end()), checks.end());
    std::ofstream saved(SavedList(dir, journal));
    // Where the run stands: a moment refused for long may still be tried when the next one
    // is due, which then starts from here, not from its own time.
    std::uint32_t now = 0;
    auto playTo = [&](std::uint32_t at) {
        now = std::max(now, at);
        return play.PlayTo(now);
    };
    std::size_t nextMoment = 0;
    std::vector<SavedMoment> inTurn;
    for (std::uint32_t check : checks) {
        // The tries of a moment stop at the check: the story there is written down at its
        // own time, never after a save that came later.
        while (nextMoment < moments.size() && moments[nextMoment] < check) {
            const std::uint32_t planned = moments[nextMoment];
            const std::uint32_t due = CheckTime(journal, planned);
            const std::uint32_t end = std::min({due, planned + kRefusedFor, check});
            bool done = false;
            for (std::uint32_t at = std::max(planned, now); at < end; at += Playthrough::kStepMs) {
                if (!playTo(at)) {
                    std::printf("the program quit at %u ms\n", play.Elapsed());
                    return 3;
                }
                GameEngine* engine = GetGameEngine();
                if (engine == nullptr || !engine->CanQuickSaveOrLoad(true))
                    continue;
                for (bool binary : {false, true})
                    if (!engine->SaveGame(SaveName(dir, journal, at, binary), "anywhere", binary,
                                          0)) {
                        std::printf("no save at %u ms: %s\n", at, play.Boxes().c_str());
                        return 4;
                    }
                const bool fresh = StartsFresh(journal, planned);
                saved << at << " " << due << " " << fresh << "\n";
                if (!fresh)
                    inTurn.push_back({at, due, false});
                done = true;
                break;
            }
            // A moment cut short by the check is tried on after it.
            if (!done && end == check && end < std::min(due, planned + kRefusedFor))
                break;
            ++nextMoment;
        }
        if (!playTo(check)) {
            std::printf("the program quit at %u ms, before %u\n", play.Elapsed(), check);
            return 3;
        }
        std::ofstream(StoryName(dir, journal, check)) << StoryAt(play, check);
        if (!play.SaveScreen(FrameName(dir, journal, check))) {
            std::printf("no frame at %u ms\n", check);
            return 5;
        }
    }
    saved.close();
    int failed = 0;
    for (const SavedMoment& moment : inTurn)
        for (bool binary : {false, true}) {
            const std::string save = SaveName(dir, journal, moment.moment, binary);
            if (GameEngine* engine = GetGameEngine();
                engine == nullptr || !engine->LoadGame(save)) {
                std::printf("%s did not load: %s\n", save.c_str(), play.Boxes().c_str());
                return 8;
            }
            play.CountFromNow();
            const int code =
                PlayOnFromSave(play, game, dir, journal, moment.moment, binary, moment.check);
            if (code == 3)
                return 3;
            failed += code != 0 ? 1 : 0;
        }
    return failed == 0 ? 0 : kLoadedUnlike;
}

// A fresh program from the save of `moment`, played on to `check`.
int PlayFromSave(const std::string& dir, const Journal& journal, std::uint32_t moment, bool binary,
                 std::uint32_t check) {
    const std::string save = SaveName(dir, journal, moment, binary);
    TempDir game;
    Playthrough play(game);
    if (play.Start("-window -nosound -restore " + save) == nullptr) {
        std::printf("the program did not start from %s: %s\n", save.c_str(), play.Boxes().c_str());
        return 1;
    }
    return PlayOnFromSave(play, game, dir, journal, moment, binary, check);
}

// The journal saved anywhere and played on from each save; `dir` holds the saves, the story
// and frames of the unbroken run, and for the second journal the story's F5 save.
void SaveAnywhereAndPlayOn(const std::string& dir, const Journal& journal) {
    if (&journal == &kRestored) {
        ASSERT_EQ(InChild([&] { return MakeStoryF5(dir); }), 0)
            << "the story did not reach its F5 save";
    }
    const int unbroken = InChild([&] { return PlayUnbrokenThenInTurn(dir, journal); });
    // Without the unbroken run's saves and story there is nothing to play on from.
    ASSERT_TRUE(unbroken == 0 || unbroken == kLoadedUnlike)
        << "the unbroken run of " << journal.file << ", or a load into it, failed (" << unbroken
        << "): see the lines above";
    EXPECT_EQ(unbroken, 0) << "saves of " << journal.file
                           << " loaded in turn did not play on the same: see the lines above";
    const std::vector<SavedMoment> saves = ReadSaved(dir, journal);
    std::vector<std::uint32_t> moments;
    for (const SavedMoment& saved : saves)
        moments.push_back(saved.moment);
    // F5's rule refuses a save while the inventory, a close-up or the death screen is up; the
    // moments in the story's scenes take one, and too few would prove nothing.
    EXPECT_GE(moments.size(), 3u) << journal.file << " took saves at "
                                  << testing::PrintToString(moments);
    // The moments that matter and one every 20 seconds, each in both forms in a program of
    // its own.
    for (const SavedMoment& saved : saves) {
        if (!saved.fresh)
            continue;
        for (bool binary : {false, true})
            EXPECT_EQ(InChild([&] {
                          return PlayFromSave(dir, journal, saved.moment, binary, saved.check);
                      }),
                      0)
                << journal.file << " saved at " << saved.moment << " ms, "
                << (binary ? "binary" : "text");
    }
}

// The folder the unbroken run is recorded in: TQ5_SAVE_ANYWHERE_DIR to keep it for a look,
// else one that goes with the test.
void InRecordDir(const std::function<void(const std::string&)>& body) {
    if (const char* dir = std::getenv("TQ5_SAVE_ANYWHERE_DIR"); dir != nullptr && *dir != '\0') {
        fs::create_directories(dir);
        body(dir);
        return;
    }
    TempDir dir;
    body(dir.Path());
}

} // namespace

// The story from the title screen to F5, saved at every moment the game takes a save, plays
// on from each save in both forms to the same story and frame as the unbroken run.
TEST(SaveAnywhere, TheStoryPlaysOnFromEverySaveAsItDoesUnbroken) {
    InRecordDir([](const std::string& dir) { SaveAnywhereAndPlayOn(dir, kStory); });
}

// The rest of the story from F5's save, likewise.
TEST(SaveAnywhere, TheRestoredStoryPlaysOnFromEverySaveAsItDoesUnbroken) {
    InRecordDir([](const std::string& dir) { SaveAnywhereAndPlayOn(dir, kRestored); });
}
