// Warm lookup-and-open of 10,000 bare names through the search-path manager, beside the
// plain system open and read of the same files by their full paths.

#include "bench/ratio_reporter.h"
#include "engine/storage/path_file_mgr.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Together these give 100 x 100 = 10,000 files, one pass over which makes a single iteration of
// the open benchmarks.
constexpr int kDirs = 100;
constexpr int kFilesPerDir = 100;

// names and paths are filled in step, so entry i of both stands for the same file. The directory
// and file numbers both go into the name, so a bare name matches just one file in the tree: d = 3,
// f = 7 gives file_3_7.dat in Dir3.
struct Tree {
    fs::path root;
    std::vector<std::string> names; // bare names, in mixed case as a game asks for them
    std::vector<std::string> paths; // full native paths

    Tree() {
        // The process id keeps two runs at the same time out of each other's directory.
        root = fs::temp_directory_path() / ("tq5-bench-lookup-" + std::to_string(::getpid()));
        for (int d = 0; d < kDirs; ++d) {
            fs::path dir = root / ("Dir" + std::to_string(d));
            fs::create_directories(dir);
            for (int f = 0; f < kFilesPerDir; ++f) {
                std::string name = "file_" + std::to_string(d) + "_" + std::to_string(f) + ".dat";
                // The temporary stream closes at the end of this statement, so the payload is on
                // file before a benchmark opens it. The longest, for file_99_99.dat, is 25 bytes
                // and fits the 64-byte read buffers.
                std::ofstream(dir / name) << "payload of " << name;
                names.push_back(name);
                paths.push_back((dir / name).string());
            }
        }
        // Only the bare names change; paths keep the exact spelling, which the plain open needs
        // where file names are case-sensitive.
        for (std::string& n : names)
            n[0] = 'F'; // lookups ignore case
    }
    ~Tree() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The tree is built at the first call and shared by every benchmark and repetition; it is removed
// at normal exit.
Tree& GetTree() {
    static Tree tree;
    return tree;
}

void BM_PathFileMgrOpenRead(benchmark::State& state) {
    Tree& tree = GetTree();
    PathFileMgr mgr;
    mgr.SetSearchPath(PathFileMgr::kMainList, (tree.root.string() + "\\*").c_str(), false);
    mgr.RebuildSearchPaths();
    // Indexing happens before the loop, so its cost stays out of the open times.
    mgr.BuildIndexNow();
    char buffer[64];
    for (auto _ : state) {
        for (const std::string& name : tree.names) {
            uint32_t file = 0;
            mgr.Open(file, name.c_str(), GFileMgr::kModeRead);
            benchmark::DoNotOptimize(mgr.Read(file, buffer, 1, sizeof buffer));
            mgr.Close(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.names.size()));
}
BENCHMARK(BM_PathFileMgrOpenRead)->Unit(benchmark::kMillisecond);

void BM_PlainOpenRead(benchmark::State& state) {
    Tree& tree = GetTree();
    char buffer[64];
    for (auto _ : state) {
        for (const std::string& path : tree.paths) {
            plat::File file;
            file.Open(path, plat::OpenMode::ReadExisting);
            benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.paths.size()));
}
BENCHMARK(BM_PlainOpenRead)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Building the whole index from cold, beside listing the same directories (the floor).
void BM_PathFileMgrBuildIndex(benchmark::State& state) {
    Tree& tree = GetTree();
    PathFileMgr mgr;
    mgr.SetSearchPath(PathFileMgr::kMainList, (tree.root.string() + "\\*").c_str(), false);
    for (auto _ : state) {
        mgr.RebuildSearchPaths();
        mgr.BuildIndexNow();
    }
    // Items are files on both sides of this pair, so the rates compare although the peer works by
    // directory.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.names.size()));
}
BENCHMARK(BM_PathFileMgrBuildIndex)->Unit(benchmark::kMillisecond);

void BM_ListDirectories(benchmark::State& state) {
    Tree& tree = GetTree();
    std::vector<plat::DirEntry> entries;
    for (auto _ : state) {
        // One listing of the root and one per subdirectory make 101 in each iteration.
        plat::ListDirectory(tree.root.string(), entries);
        for (int d = 0; d < kDirs; ++d) {
            plat::ListDirectory((tree.root / ("Dir" + std::to_string(d))).string(), entries);
            benchmark::DoNotOptimize(entries.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.names.size()));
}
BENCHMARK(BM_ListDirectories)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Ours comes first in each pair. The strings must match the registered function names, or that
    // ratio is silently left out.
    return RunWithRatios(argc, argv,
                         {{"BM_PathFileMgrOpenRead", "BM_PlainOpenRead"},
                          {"BM_PathFileMgrBuildIndex", "BM_ListDirectories"}});
}
