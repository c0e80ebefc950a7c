#pragma once
// A temporary directory of this fuzzing run, for targets whose input must be a file.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace fuzz_support {

// A directory of this run's own, removed at exit: fuzzers of several checkouts may run at
// once, and one rewriting the file that another has mapped makes the reader fault.
struct RunDirectory {
    RunDirectory() {
        std::error_code ec;
        const auto base = Base();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const auto candidate = base / ("tq5-fuzz-" + std::to_string(random()));
            if (std::filesystem::create_directories(candidate, ec))
                path = candidate.string();
        }
        owned = !path.empty();
        if (!owned) {
            path = (base / "tq5-fuzz").string();
            std::filesystem::create_directories(path, ec);
        }
    }
    ~RunDirectory() {
        std::error_code ec;
        if (owned)
            std::filesystem::remove_all(path, ec);
    }
    // Where the directory goes: TMPDIR when set, else memory-backed /dev/shm when there, else
    // the system's temporary directory. A target rewrites its file for every input, and on a
    // disc each rewrite that shrank the file freed blocks the file system then discarded, which
    // was a quarter of such a target's time.
    static std::filesystem::path Base() {
        std::error_code ec;
        const char* tmpdir = std::getenv("TMPDIR");
        if ((tmpdir == nullptr || *tmpdir == '\0') &&
            std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path(ec);
    }
    std::string path;
    bool owned = false;
};

inline const std::string& Directory() {
    static const RunDirectory dir;
    return dir.path;
}

} // namespace fuzz_support
