// The game's file set-up over an archive from outside: the archive manager (reading the input
// as an archive in its search directory) and the search-path manager (a fixed tree of loose
// files) under the composite manager. The input's first part is the archive; after a line
// "%%" come the names to look up, open, read, map and match as name patterns.
#include "engine/core/regex.h"
#include "engine/storage/archive_error.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/vorn_file_mgr.h"
#include "fuzz/run_directory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Setup {
    std::string archives, loose;
    PathFileMgr paths;
    Setup() {
        const std::string root = fuzz_support::Directory();
        archives = root + "/Data";
        loose = root + "/Loose";
        std::filesystem::create_directories(archives);
        std::filesystem::create_directories(loose + "/Sub");
        std::ofstream(loose + "/plain.txt") << "a loose file\nsecond line\n";
        std::ofstream(loose + "/Sub/scene.cfg") << "[Scene]\nName = Dock\n";
        paths.SetSearchPath(PathFileMgr::kMainList, (loose + "\\*").c_str(), false);
        paths.RebuildSearchPaths();
        paths.BuildIndexNow();
    }
};

Setup& GetSetup() {
    static Setup* setup = new Setup; // lives to the end: the fuzzer exits without unwinding
    return *setup;
}

void Exercise(GFileMgr& mgr, const std::string& name) {
    (void)mgr.Exists(name.c_str());
    (void)mgr.IsAvailable(name.c_str());
    char path[260];
    (void)mgr.FindFile(name.c_str(), path, sizeof path);
    uint32_t file = 0;
    mgr.Open(file, name.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return;
    char line[128];
    (void)mgr.ReadLine(file, line, sizeof line);
    char block[512];
    (void)mgr.Read(file, block, 1, sizeof block);
    (void)mgr.Seek(file, -3, 2);
    (void)mgr.Tell(file);
    (void)mgr.GetSize(file);
    uint32_t region = 0;
    mgr.MapRegion(region, file, 0, -1);
    if (region != 0) {
        int32_t length = 0;
        (void)mgr.GetRegionData(region, &length);
        (void)mgr.TouchRegion(region, 0, length);
        mgr.CloseRegion(region);
    }
    mgr.Close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = GetSetup();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n%%\n");
    const std::string_view image = input.substr(0, cut);
    std::vector<std::string> names;
    if (cut != std::string_view::npos) {
        std::string_view rest = input.substr(cut + 4);
        while (!rest.empty() && names.size() < 8) {
            const size_t end = rest.find('\n');
            names.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    if (std::FILE* f = std::fopen((setup.archives + "/input.vrn").c_str(), "wb")) {
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
    SetStorageReportSink([](bool, const std::string&) {});
    VornFileMgr archives;
    archives.SetPromptEnabled(false);
    std::string failures;
    archives.AddSearchDirectories(failures, setup.archives.c_str(), 0);
    archives.Rescan();
    FileMgr composite;
    composite.AppendFileMgr(&archives);
    composite.AppendFileMgr(&setup.paths);
    try {
        for (const std::string& name : names) {
            Exercise(composite, name);
            Regex pattern(10);
            if (pattern.Compile(name.c_str()) != nullptr) {
                std::vector<std::string> found;
                archives.FindFiles(pattern, found);
            }
        }
    } catch (const ArchiveReadError&) {
    }
    return 0;
}
