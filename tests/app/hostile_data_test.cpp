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
};

// Long enough for the title screen, the new game's four seconds of card and the cellar with
// Wren walking in it, in steps of a tenth of a second: the files are read as the places and
// actors come, and a frame of the sanitized build is dear.
constexpr std::uint32_t kPlayMs = 6000, kStepMs = 100;
// Far beyond what a sanitized run of kPlayMs takes on a loaded machine.
constexpr auto kHangAfter = std::chrono::seconds(120);

// Plays the story's start in a child process over `archive`.
Outcome PlayOver(const std::string& archive) {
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
                    play.PlayTo(kPlayMs, kStepMs);
            } catch (int) {
                // A fatal error: the program's entry point ends here, its message shown.
                text = "fatal\n";
            }
            text += play.Boxes() + error + "\n";
            FlushReportStreams();
            for (const auto& log : std::filesystem::directory_iterator(RunLogDirectory()))
                text += ReadWhole(log.path().string());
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
    return outcome;
}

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
