// The story's start played over a copy of the demo's archive with one game file damaged: cut
// short, overwritten with random bytes, its numbers made huge, or emptied. Whatever the damage,
// the run ends in a message that names the file or plays on with the file named in the error
// log; it never crashes and never hangs. Each run is a child process, so a crash or a hang ends
// only its own case.
#include "tests/app/playthrough.h"

#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/storage/vorn_archive.h"
#include "tools/vorn_pack/vorn_packer.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
    std::string told; // the message boxes, the error logs and the program's output
    std::string logs; // the error logs alone
};

// Long enough for the title screen, the new game's four seconds of card and the cellar with
// Wren walking in it, in steps of a tenth of a second: the files are read as the places and
// actors come, and a frame of the sanitized build is dear.
constexpr std::uint32_t kPlayMs = 6000, kStepMs = 100;
// Far beyond what a sanitized run of kPlayMs takes on a loaded machine.
constexpr auto kHangAfter = std::chrono::seconds(120);

// Plays the story's start (its first `playMs`) in a child process over `archive`.
Outcome PlayOver(const std::string& archive, std::uint32_t playMs = kPlayMs) {
    TempDir game;
    const std::string output = game / "output.txt", told = game / "told.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::string text;
        {
            Playthrough play(game);
            game.Write("core.vrn", archive);
            std::string error;
            try {
                if (play.Start("-window") != nullptr &&
                    play.Replay(std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/story.jrn",
                                error))
                    play.PlayTo(playMs, kStepMs);
            } catch (int) {
                // A fatal error: the program's entry point ends here, its message shown.
                text = "fatal\n";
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
    Outcome outcome;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kHangAfter;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.crashed = !outcome.hung && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    outcome.told = ReadWhole(told) + ReadWhole(output);
    outcome.logs = ReadWhole(game / "logs.txt");
    return outcome;
}

// The demo's own copy of a file the archive holds.
std::string DemoFile(const std::string& file) {
    return ReadWhole(std::string(TQ5_SOURCE_DIR) + "/data/demo/" + file);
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
    *entry = vornpack::PackEntry();
    entry->name = file;
    entry->bytes = bytes;
    archive.directories.push_back(std::move(core));
    std::string image, error;
    if (!vornpack::PackOne(archive, image, error))
        return {};
    return image;
}

// Files the game reads as it starts, before the title: a run to its first frames reads them.
constexpr std::uint32_t kStartMs = 300;

} // namespace

// Files the story reads in its first seconds, one of each kind a modder edits: the cellar's
// place, the actions of every place, Wren's idle script, the characters, the room's sound track
// and the pointer.
TEST(HostileData, EachDamagedGameFileIsNamedAndTheStoryNeitherCrashesNorHangs) {
    const char* const files[] = {"cse.sif",        "glb_all.nvc", "cse_ego_idle.gas",
                                 "characters.txt", "room.stk",    "c_point.cur"};
    const std::vector<vornpack::PackEntry>& entries = DemoEntries();
    ASSERT_FALSE(entries.empty()) << "the demo's archive is not read: " << TQ5_DEMO_ARCHIVE;
    for (const char* file : files) {
        const std::string good = ReadWhole(std::string(TQ5_SOURCE_DIR) + "/data/demo/" + file);
        ASSERT_FALSE(good.empty()) << "the demo has no " << file;
        for (Damage damage :
             {Damage::Truncated, Damage::RandomBytes, Damage::HugeNumbers, Damage::Empty}) {
            SCOPED_TRACE(std::string(file) + ", " + DamageName(damage));
            vornpack::PackArchive archive;
            archive.fileName = "core.vrn";
            vornpack::PackDirectory core;
            core.name = "Core";
            core.entries = entries;
            auto entry =
                std::find_if(core.entries.begin(), core.entries.end(),
                             [&](const vornpack::PackEntry& e) { return Lower(e.name) == file; });
            ASSERT_NE(entry, core.entries.end()) << "the demo's archive has no " << file;
            *entry = vornpack::PackEntry();
            entry->name = file;
            entry->bytes = Damaged(good, damage);
            archive.directories.push_back(std::move(core));
            std::string image, error;
            ASSERT_TRUE(vornpack::PackOne(archive, image, error)) << error;

            const Outcome outcome = PlayOver(image);
            EXPECT_FALSE(outcome.hung) << outcome.told;
            EXPECT_FALSE(outcome.crashed) << "exit " << outcome.code << ": " << outcome.told;
            EXPECT_NE(Lower(outcome.told).find(file), std::string::npos)
                << file << " is not named in: " << outcome.told;
        }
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
