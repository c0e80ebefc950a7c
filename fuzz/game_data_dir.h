#pragma once
// The file manager the game reads its loose data files through, over this run's directory
// (removed at exit), for targets whose input is one of the game's files read by name.
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/run_directory.h"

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
    void Write(const std::string& name, std::string_view bytes) const {
        std::ofstream(fuzz_support::Directory() + "/" + name, std::ios::binary | std::ios::trunc)
            << bytes;
    }
    PathFileMgr files;
};
