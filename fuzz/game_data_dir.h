#pragma once
// The file manager the game reads its loose data files through, over this run's directory
// (removed at exit), for targets whose input is one of the game's files read by name.
#include "engine/storage/file_mgr.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/run_directory.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

struct GameDataDir {
    GameDataDir() {
        files.AddSearchPathEntry(PathFileMgr::kMainList, fuzz_support::Directory().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
    }
    // The run's one directory, the game's file manager from the first call on.
    static GameDataDir& Get() {
        static GameDataDir* dir = new GameDataDir;
        return *dir;
    }
    void Write(const std::string& name, std::string_view bytes) const {
        std::ofstream(fuzz_support::Directory() + "/" + name, std::ios::binary | std::ios::trunc)
            << bytes;
    }
    // Writes the input up to its first NUL as the game file `name`; returns what follows the
    // NUL, the target's own part (empty when the input holds no NUL).
    std::string_view WriteUpToNul(const std::string& name, std::string_view input) const {
        const std::size_t split = input.find('\0');
        Write(name, input.substr(0, split));
        return split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    }
    PathFileMgr files;
};

// The input up to its first NUL as the configuration file `name`, loaded through the file
// manager as the game loads it. The file is there, so it must load, damaged or not.
struct LoadedConfigInput {
    LoadedConfigInput(const char* name, std::string_view input)
        : rest(GameDataDir::Get().WriteUpToNul(name, input)), config(name) {
        if (!config.Load())
            std::abort();
    }
    std::string_view rest; // the input after its first NUL
    GConfigFile config;
};
