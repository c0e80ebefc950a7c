// The story's start played over a copy of the demo's archive with one game file damaged: cut
// short, overwritten with random bytes, its numbers made huge, or emptied. Whatever the damage,
// the run ends in a message that names the file or plays on with the file named in the error
// log; it never crashes and never hangs. Each run is a child process, so a crash or a hang ends
// only its own case.
#include "tests/app/playthrough.h"

#include "app/world/game/game_engine.h"
#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/storage/registry.h"
#include "engine/storage/vorn_archive.h"
#include "tools/vorn_pack/vorn_packer.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The demo archive's entries as they are stored, read once: each case packs them again with one
// of them damaged, the others copied without decoding.
const std::vector<vornpack::PackEntry>& DemoEntries() {
    static const std::vector<vornpack::PackEntry> entries = [] {
        std::vector<vornpack::PackEntry> read;
        const std::filesystem::path path(TQ5_DEMO_ARCHIVE);
        VornArchive archive(path.parent_path().string(), path.filename().string());
        if (!archive.Ready())
            return read;
        std::ifstream in(path, std::ios::binary);
        const std::string image{std::istreambuf_iterator<char>(in), {}};
        const uint32_t id = archive.GetIndexIds().at(0);
        VornDirectoryInfo directory;
        uint32_t base = 0;
        if (!archive.GetDirectoryInfo(id, directory) ||
            !archive.FindDataSection(directory.dataSectionId, base))
            return read;
        for (const std::string& name : archive.ListNames(id)) {
            const int64_t at = archive.Lookup(id, name);
            VornEntryInfo info;
            if (at < 0 || !archive.ReadEntry(id, uint32_t(at), info) ||
                info.kind != vorn::kEntryStored)
                continue;
            vornpack::PackEntry entry;
            entry.name = info.name;
            entry.compression = info.compression;
            entry.bytes = image.substr(base + info.dataOffset, info.storedSize);
            entry.encoded = true;
            read.push_back(std::move(entry));
        }
        return read;
    }();
    return entries;
}

enum class Damage { Truncated, RandomBytes, HugeNumbers, Empty };

const char* DamageName(Damage damage) {
    switch (damage) {
    case Damage::Truncated:
        return "cut short";
    case Damage::RandomBytes:
        return "random bytes";
    case Damage::HugeNumbers:
        return "huge numbers";
    case Damage::Empty:
        return "empty";
    }
    return "";
}

std::string Damaged(const std::string& bytes, Damage damage) {
    switch (damage) {
    case Damage::Truncated:
        // Mid-way through a line, as a copy that stopped early leaves it.
        return bytes.substr(0, bytes.size() / 2);
    case Damage::RandomBytes: {
        std::mt19937 rng(75);
        std::string noise(bytes.size(), '\0');
        for (char& c : noise)
            c = static_cast<char>(rng());
        return noise;
    }
    case Damage::HugeNumbers: {
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(bytes[i]))) {
                out += bytes[i];
                continue;
            }
            out += "99999999999999999999";
            while (i + 1 < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i + 1])))
                ++i;
        }
        return out;
    }
    case Damage::Empty:
        return {};
    }
    return bytes;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
    bool crashed = false, hung = false;
    int code = 0;
    std::string told;   // the message boxes, the error logs and the program's output
    std::string logs;   // the error logs alone
    std::string output; // the program's output alone (its error stream among it)
};

// Long enough for the title screen, the new game's four seconds of card and the cellar with
// Wren walking in it, in steps of a tenth of a second: the files are read as the places and
// actors come, and a frame of the sanitized build is dear.
constexpr std::uint32_t kPlayMs = 6000, kStepMs = 100;
// Far beyond what a sanitized run of kPlayMs takes on a loaded machine.
constexpr auto kHangAfter = std::chrono::seconds(120);

// A run of the story in a child process, under way.
struct Run {
    std::unique_ptr<TempDir> game = std::make_unique<TempDir>();
    pid_t pid = -1;
    std::chrono::steady_clock::time_point deadline;
};

// Starts playing the story's start (its first `playMs`) in a child process over `archive`.
// With `settingsUnwritable`, a file stands where the settings folder would be, which stops
// every write of the settings, the super-user's too; the run count the program holds at the
// end is told as "run count N".
Run Launch(const std::function<std::string()>& archive, std::uint32_t playMs,
           bool settingsUnwritable) {
    Run run;
    TempDir& game = *run.game;
    const std::string output = game / "output.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    run.pid = fork();
    if (run.pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::string text;
        {
            Playthrough play(game);
            // Made here, in the child: packing an archive is most of a short run's work.
            game.Write("core.vrn", archive());
            if (settingsUnwritable) {
                const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
                std::filesystem::create_directories(config);
                std::ofstream(config / "tq5") << "a file where the settings folder would be\n";
            }
            std::string error;
            try {
                GameEngine* engine = play.Start("-window");
                if (engine != nullptr &&
                    play.Replay(std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/story.jrn",
                                error))
                    play.PlayTo(playMs, kStepMs);
                if (engine != nullptr && engine->GetRegistry() != nullptr)
                    text +=
                        "run count " + std::to_string(engine->GetRegistry()->GetRunCount()) + "\n";
            } catch (int) {
                // A fatal error: the program's entry point ends here, its message shown.
                text += "fatal\n";
            }
            text += play.Boxes() + error + "\n";
            FlushReportStreams();
            std::string logs;
            for (const auto& log : std::filesystem::directory_iterator(RunLogDirectory()))
                logs += ReadWhole(log.path().string());
            game.Write("logs.txt", logs);
            text += logs;
        }
        game.Write("told.txt", text);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    run.deadline = std::chrono::steady_clock::now() + kHangAfter;
    return run;
}

// Waits for the run to end, or ends it once it has run far too long.
Outcome Collect(Run& run) {
    Outcome outcome;
    int status = 0;
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > run.deadline) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            outcome.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.crashed = !outcome.hung && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    outcome.told = ReadWhole(*run.game / "told.txt") + ReadWhole(*run.game / "output.txt");
    outcome.logs = ReadWhole(*run.game / "logs.txt");
    outcome.output = ReadWhole(*run.game / "output.txt");
    return outcome;
}

Outcome PlayOver(const std::string& archive, std::uint32_t playMs = kPlayMs,
                 bool settingsUnwritable = false) {
    Run run = Launch([&] { return archive; }, playMs, settingsUnwritable);
    return Collect(run);
}

// How to make an archive to play over, and for how long.
struct Played {
    std::function<std::string()> archive;
    std::uint32_t playMs = 0;
};

// Plays `count` runs, several side by side: each run is a program of its own, and most of a
// run's time is one core's. Each archive is made in its run's own process.
std::vector<Outcome> PlayEach(std::size_t count, const std::function<Played(std::size_t)>& make) {
    const std::size_t atOnce =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    std::vector<Outcome> outcomes(count);
    std::vector<std::pair<std::size_t, Run>> going;
    for (std::size_t next = 0; next < count || !going.empty();) {
        while (next < count && going.size() < atOnce) {
            const Played played = make(next);
            going.emplace_back(next, Launch(played.archive, played.playMs, false));
            ++next;
        }
        outcomes[going.front().first] = Collect(going.front().second);
        going.erase(going.begin());
    }
    return outcomes;
}

// The demo's own copy of a file the archive holds: its source, or what the build made of it.
std::string DemoFile(const std::string& file) {
    const std::string source = std::string(TQ5_SOURCE_DIR) + "/data/demo/" + file;
    if (std::filesystem::exists(source))
        return ReadWhole(source);
    const std::filesystem::path staged =
        std::filesystem::path(TQ5_DEMO_ARCHIVE).parent_path().parent_path() / "demo_stage";
    for (const auto& entry : std::filesystem::directory_iterator(staged))
        if (Lower(entry.path().filename().string()) == Lower(file))
            return ReadWhole(entry.path().string());
    return {};
}

// The demo's archive with one entry's bytes replaced; empty when the entry is not there.
std::string ArchiveWith(const std::string& file, const std::string& bytes) {
    vornpack::PackArchive archive;
    archive.fileName = "core.vrn";
    vornpack::PackDirectory core;
    core.name = "Core";
    core.entries = DemoEntries();
    auto entry =
        std::find_if(core.entries.begin(), core.entries.end(),
                     [&](const vornpack::PackEntry& e) { return Lower(e.name) == Lower(file); });
    if (entry == core.entries.end())
        return {};
    const std::string name = entry->name;
    *entry = vornpack::PackEntry();
    entry->name = name;
    entry->bytes = bytes;
    archive.directories.push_back(std::move(core));
    std::string image, error;
    if (!vornpack::PackOne(archive, image, error))
        return {};
    return image;
}

// The demo's archive with one entry's record saying it holds far more bytes than the archive
// has, as a cut or damaged archive does.
std::string ArchiveWithOverlongEntry(const std::string& file) {
    vornpack::PackArchive archive;
    archive.fileName = "core.vrn";
    vornpack::PackDirectory core;
    core.name = "Core";
    core.entries = DemoEntries();
    for (vornpack::PackEntry& entry : core.entries)
        if (Lower(entry.name) == Lower(file))
            entry.storedSizeAdjust = 1 << 30;
    archive.directories.push_back(std::move(core));
    std::string image, error;
    if (!vornpack::PackOne(archive, image, error))
        return {};
    return image;
}

// The demo's archive without the entries named.
std::string ArchiveWithout(const std::vector<std::string>& files) {
    vornpack::PackArchive archive;
    archive.fileName = "core.vrn";
    vornpack::PackDirectory core;
    core.name = "Core";
    for (const vornpack::PackEntry& entry : DemoEntries())
        if (std::none_of(files.begin(), files.end(),
                         [&](const std::string& file) { return Lower(entry.name) == Lower(file); }))
            core.entries.push_back(entry);
    archive.directories.push_back(std::move(core));
    std::string image, error;
    if (!vornpack::PackOne(archive, image, error))
        return {};
    return image;
}

// Files the game reads as it starts, before the title: a run to its first frames reads them.
constexpr std::uint32_t kStartMs = 300;

// The game files the story reads, one of each kind a modder edits, with how long the story
// plays until each is read and used: as the game starts, in the cellar after the new game's
// card (read at 4.1 s) and in the study, where Tobiah and Madame Roux are (read at 22.3 s). A
// damaged file is only met when the story reaches it, so each is played that far and no
// further (a run costs most of its time in starting, so the table stays short).
const struct StoryFile {
    const char* file;
    std::uint32_t playMs;
} kStoryFiles[] = {
    {"stringsE.txt", kStartMs}, {"discmap.cfg", kStartMs}, {"game.cfg", kStartMs},
    {"c_point.cur", kStartMs},  {"cse.sif", 4600},         {"glb_all.nvc", 4600},
    {"cse_ego_idle.gas", 4600}, {"characters.txt", 4600},  {"room.stk", 4600},
    {"FloorMap.txt", 4600},     {"dmo.sif", 22800},
};

// The run neither hung nor crashed, and told `said` with each of `then` after it on its line,
// in any case (the engine names a resource's file in capitals).
void ExpectNamed(const Outcome& outcome, const std::string& said,
                 const std::vector<std::string>& then) {
    EXPECT_FALSE(outcome.hung) << outcome.told;
    EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
    const std::string told = Lower(outcome.told);
    const std::size_t named = told.find(Lower(said));
    EXPECT_NE(named, std::string::npos) << "expected \"" << said << "\" in: " << outcome.told;
    if (named == std::string::npos)
        return;
    const std::string line = told.substr(named, told.find('\n', named) - named);
    for (const std::string& part : then)
        EXPECT_NE(line.find(Lower(part), said.size()), std::string::npos)
            << "expected \"" << part << "\" after \"" << said
            << "\" in: " << outcome.told.substr(named, line.size());
}

} // namespace

TEST(HostileData, EachDamagedGameFileIsNamedAndTheStoryNeitherCrashesNorHangs) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const Damage kDamages[] = {Damage::Truncated, Damage::RandomBytes, Damage::HugeNumbers,
                               Damage::Empty};
    for (const StoryFile& story : kStoryFiles) {
        ASSERT_FALSE(DemoFile(story.file).empty()) << "the demo has no " << story.file;
        ASSERT_TRUE(std::any_of(
            DemoEntries().begin(), DemoEntries().end(),
            [&](const vornpack::PackEntry& e) { return Lower(e.name) == Lower(story.file); }))
            << "the demo's archive has no " << story.file;
    }
    // Each file with each damage that changes it (a file without digits has no huge numbers).
    std::vector<std::pair<const StoryFile*, Damage>> cases;
    for (const StoryFile& story : kStoryFiles)
        for (Damage damage : kDamages)
            if (Damaged(DemoFile(story.file), damage) != DemoFile(story.file))
                cases.emplace_back(&story, damage);
    const std::vector<Outcome> outcomes = PlayEach(cases.size(), [&](std::size_t i) {
        const auto [story, damage] = cases[i];
        return Played{[story, damage] {
                          return ArchiveWith(story->file, Damaged(DemoFile(story->file), damage));
                      },
                      story->playMs};
    });
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto [story, damage] = cases[i];
        SCOPED_TRACE(std::string(story->file) + ", " + DamageName(damage) + ", played " +
                     std::to_string(story->playMs) + " ms");
        const Outcome& outcome = outcomes[i];
        const std::string file = story->file;
        EXPECT_FALSE(outcome.hung) << outcome.told;
        EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
        EXPECT_NE(Lower(outcome.told).find(Lower(file)), std::string::npos)
            << file << " is not named in: " << outcome.told;
    }
}

// A file cut in the middle of a line, as a copy that stopped early leaves it, is read up to the
// cut; the file and the line of the cut are named, since all that came after it is missing.
// The strings file and the disc list are read as the game starts, the cellar's scene file as
// the story reaches the cellar.
TEST(HostileData, AFileCutInTheMiddleOfALineIsNamedWithTheLineOfTheCut) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const struct {
        const char* file;
        const char* said; // after the file's name and the line
        std::uint32_t playMs;
    } kCases[] = {
        {"stringsE.txt", "): line without its line end", kStartMs},
        {"discmap.cfg", ": no line end", kStartMs},
        {"cse.sif", ": no line end", kPlayMs},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string good = DemoFile(c.file);
        ASSERT_GT(good.size(), 40u);
        // Within a line of keys: the first past the middle, two characters into its text.
        std::size_t cut = good.find('\n', good.size() / 2);
        for (;;) {
            ASSERT_NE(cut, std::string::npos);
            cut = good.find_first_not_of(" \t\r\n", cut);
            ASSERT_NE(cut, std::string::npos);
            const bool comment = good[cut] == ';' || good.compare(cut, 2, "//") == 0;
            if (!comment && good[cut] != '[')
                break;
            cut = good.find('\n', cut);
        }
        ASSERT_LT(cut + 2, good.find('\n', cut));
        cut += 2;
        const std::string head = good.substr(0, cut);
        ASSERT_NE(head.back(), '\n');
        const std::string line = std::to_string(std::count(head.begin(), head.end(), '\n') + 1);
        const std::string image = ArchiveWith(c.file, head);
        ASSERT_FALSE(image.empty());
        const Outcome outcome = PlayOver(image, c.playMs);
        EXPECT_FALSE(outcome.hung) << outcome.told;
        EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
        // The strings file is read as every descriptive file, which names a line in brackets.
        const std::string name = c.file;
        const std::string where =
            name == "stringsE.txt" ? name + "(" + line : name + ", line " + line;
        EXPECT_NE(outcome.logs.find(where + c.said), std::string::npos)
            << "expected \"" << where + c.said << "\" in: " << outcome.logs;
    }
}

// The texts and the disc list, empty or random bytes: the file and what is wrong with it are
// named, and the error log holds no raw bytes of the damage.
TEST(HostileData, AnEmptyOrRandomStringsFileOrDiscListIsNamedWithWhatIsWrong) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const struct {
        const char* file;
        Damage damage;
        const char* said;
    } kCases[] = {
        {"stringsE.txt", Damage::Empty,
         "stringsE.txt: no text in it (the file is empty or damaged)"},
        {"discmap.cfg", Damage::Empty, "discmap.cfg: no disc lists a file"},
        {"discmap.cfg", Damage::RandomBytes, "discmap.cfg: no disc lists a file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + ", " + DamageName(c.damage));
        const std::string image = ArchiveWith(c.file, Damaged(DemoFile(c.file), c.damage));
        ASSERT_FALSE(image.empty());
        const Outcome outcome = PlayOver(image, kStartMs);
        EXPECT_FALSE(outcome.hung) << outcome.told;
        EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
        EXPECT_NE(outcome.logs.find(c.said), std::string::npos)
            << "expected \"" << c.said << "\" in: " << outcome.logs;
    }
}

// A scene file of random bytes: each line it skips is named in the error log with a printable
// excerpt, never the raw bytes, which would make the log unreadable.
TEST(HostileData, ASceneFileOfRandomBytesLeavesOnlyPrintableTextInTheErrorLog) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const std::string image =
        ArchiveWith("cse.sif", Damaged(DemoFile("cse.sif"), Damage::RandomBytes));
    ASSERT_FALSE(image.empty());
    const Outcome outcome = PlayOver(image);
    EXPECT_FALSE(outcome.hung) << outcome.told;
    EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
    EXPECT_NE(outcome.logs.find("cse.sif, line "), std::string::npos) << outcome.logs;
    const auto raw = std::find_if(outcome.logs.begin(), outcome.logs.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b >= 0x7F || (b < 0x20 && b != '\n' && b != '\r' && b != '\t');
    });
    EXPECT_EQ(raw, outcome.logs.end())
        << "a raw byte at " << (raw - outcome.logs.begin()) << " of: " << outcome.logs;
}

// A number too large for a condition of the actions file or a scene file's "{expression}"
// header: the script compiler's warning, which counts lines and columns in the text the game
// put together, names the file, the line and the archive.
TEST(HostileData, AScriptWarningAboutAConditionOrASceneExpressionNamesTheFileAndLine) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const struct {
        const char* file;
        const char* line; // the line given a huge number in place of its 0
        std::uint32_t playMs;
    } kCases[] = {
        {"glb_all.nvc", "DOOR_LOCKED = {GetFlag(\"CrateOpened\") == 0}", 6000},
        {"dmo.sif", "[MODELS={GetFlag(\"HairpinTaken\") == 0}]", 22800},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        std::string text = DemoFile(c.file);
        const std::size_t at = text.find(c.line);
        ASSERT_NE(at, std::string::npos);
        const std::size_t zero = text.find("== 0", at) + 3;
        text.replace(zero, 1, "99999999999999999999");
        const std::string line =
            std::to_string(std::count(text.begin(), text.begin() + long(at), '\n') + 1);
        const Outcome outcome = PlayOver(ArchiveWith(c.file, text), c.playMs);
        EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
        // "<file>, line <n> (in <the game's folder>/core.vrn): 'integer constant is out ..."
        const std::string where = std::string(c.file) + ", line " + line + " (in ";
        const std::size_t named = outcome.logs.find(where);
        EXPECT_NE(named, std::string::npos) << "expected \"" << where << "\" in: " << outcome.logs;
        if (named == std::string::npos)
            continue;
        const std::string said = outcome.logs.substr(named, outcome.logs.find('\n', named) - named);
        EXPECT_NE(said.find("core.vrn): 'integer constant is out of range, using 0 instead'"),
                  std::string::npos)
            << said;
    }
}

// Files the program cannot do without, not in the archive: the message names the file and the
// archive it was looked for in. The pointer is checked as the game starts; a font's picture
// that is missing has "default.bmp" stand in for it, and the demo has none; a font's
// description is read as the title comes. In the cellar, a model, a model's action, the room's
// scene and the ego's face (a texture) that are missing have "default.mod", "default.act",
// "default.bsp" and "default.bmp" stand in, which the demo lacks too: the message also names what
// they stood in for.
TEST(HostileData, AMissingFileIsNamedWithTheArchiveItWasLookedFor) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const struct {
        std::vector<std::string> dropped;
        const char* said;  // followed by the game's folder and "core.vrn or the game's folders)"
        const char* after; // what follows that
        std::uint32_t playMs;
    } kCases[] = {
        {{"c_point.cur", "c_point.bmp"}, "Missing: c_point.cur (not in ", "", kStartMs},
        {{"f_tooltip.bmp"},
         "Error opening default.bmp (not in ",
         " in place of f_tooltip.bmp",
         kStartMs},
        {{"f_tooltip.fon"}, "cannot find configuration file. f_tooltip.fon (not in ", "", kStartMs},
        {{"crate.mod"}, "Error opening default.mod (not in ", " in place of crate.mod", 4600},
        {{"crate_spin.act"},
         "Error opening default.act (not in ",
         " in place of crate_spin.act",
         4600},
        {{"storeroom.bsp"},
         "Error opening default.bsp (not in ",
         " in place of storeroom.bsp",
         4600},
        {{"ego_face.bmp"}, "Error opening default.bmp (not in ", " in place of ego_face.bmp", 4600},
    };
    const std::vector<Outcome> outcomes = PlayEach(std::size(kCases), [&](std::size_t i) {
        const std::vector<std::string> dropped = kCases[i].dropped;
        return Played{[dropped] { return ArchiveWithout(dropped); }, kCases[i].playMs};
    });
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.said + std::string("...") + c.after);
        const std::string tail = std::string("core.vrn or the game's folders)") + c.after;
        ExpectNamed(outcomes[i], c.said, {tail});
    }
}

// An entry that is in the archive but damaged, read by the renderer (a model, its action, the
// room's scene, a texture's multi image) or by an image reader (the ego's face): the message names
// the entry and, after the text it always has, the archive the entry lies in.
TEST(HostileData, ADamagedModelSceneOrPictureIsNamedWithTheArchiveItLiesIn) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const struct {
        const char* file;
        Damage damage;
        const char* said; // the message's own text, up to the archive
        std::uint32_t playMs;
    } kCases[] = {
        {"crate.mod", Damage::Truncated, "Error reading crate.mod", 4600},
        {"crate_spin.act", Damage::RandomBytes, "Error reading crate_spin.act", 4600},
        {"storeroom.bsp", Damage::Truncated, "Error reading storeroom.bsp", 4600},
        {"ego_face.bmp", Damage::RandomBytes, "ego_face.bmp is not a recognized bitmap file type",
         4600},
        {"flags.mul", Damage::RandomBytes,
         "flags.mul is not a recognized multi image (MUL) file type", 4600},
    };
    const std::vector<Outcome> outcomes = PlayEach(std::size(kCases), [&](std::size_t i) {
        const std::string file = kCases[i].file;
        const Damage damage = kCases[i].damage;
        return Played{[file, damage] { return ArchiveWith(file, Damaged(DemoFile(file), damage)); },
                      kCases[i].playMs};
    });
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(std::string(kCases[i].file) + ", " + DamageName(kCases[i].damage));
        // "... (in <the game's folder>/core.vrn)".
        ExpectNamed(outcomes[i], kCases[i].said, {" (in ", "core.vrn)"});
    }
}

// The start script lies past the end of its archive: the game cannot go on, and its error
// stream, not only the error log, names the file and the archive.
TEST(HostileData, ACriticalFileTheArchiveCannotGiveIsNamedOnTheErrorStream) {
    ASSERT_FALSE(DemoEntries().empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    const std::string image = ArchiveWithOverlongEntry("autoexec.vxl");
    ASSERT_FALSE(image.empty());
    const Outcome outcome = PlayOver(image, kStartMs);
    EXPECT_FALSE(outcome.hung) << outcome.told;
    const std::string said = "critical data resource (AUTOEXEC.VXL in ";
    const std::size_t named = outcome.output.find(said);
    ASSERT_NE(named, std::string::npos) << outcome.output;
    const std::string line = outcome.output.substr(named, outcome.output.find('\n', named) - named);
    EXPECT_NE(line.find("core.vrn)", said.size()), std::string::npos) << line;
}

// A settings file the program cannot write: the new game counts its run all the same, for the
// rest of the run, and the error log and the program's error stream say once that the settings
// are not written, why, and which setting is lost.
TEST(HostileData, ASettingsFileThatCannotBeWrittenIsSaidAndTheRunCountIsKeptForTheRun) {
    const Outcome outcome = PlayOver(ReadWhole(TQ5_DEMO_ARCHIVE), 3000, true);
    EXPECT_FALSE(outcome.hung) << outcome.told;
    EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
    EXPECT_NE(outcome.told.find("run count 1\n"), std::string::npos) << outcome.told;
    for (const std::string* where : {&outcome.logs, &outcome.output})
        for (const char* said :
             {"tq5/user.hive: settings cannot be written (", "\"Run Count\" is not kept"})
            EXPECT_NE(where->find(said), std::string::npos)
                << "expected \"" << said << "\" in: " << *where;
}
