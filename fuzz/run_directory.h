#pragma once
// A temporary directory of this fuzzing run, for targets whose input must be a file.

#include <filesystem>
#include <random>
#include <string>

namespace fuzz_support {

// A directory of this run's own, removed at exit: fuzzers of several checkouts may run at
// once, and one rewriting the file that another has mapped makes the reader fault.
struct RunDirectory {
    RunDirectory() {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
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
    std::string path;
    bool owned = false;
};

inline const std::string& Directory() {
    static const RunDirectory dir;
    return dir.path;
}

} // namespace fuzz_support
