// Preloading the demo's stage files through the script command's file-kind table beside reading
// the same bytes with read(2). The median ratio is the figure: the table and the file manager
// should cost little over the plain reads.
#include "app/world/script/generics.h"
#include "bench/ratio_reporter.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& Files() {
    static const std::vector<std::string> files{"room.bsp", "room.stk", "game.cfg", "cse.sif",
                                                "crate_idle.gas"};
    return files;
}

void BM_Preload(benchmark::State& state) {
    PathFileMgr files;
    files.AddSearchPathEntry(PathFileMgr::kMainList, TQ5_DEMO_STAGE, 0, PathFileMgr::kUnindexed,
                             false);
    files.RebuildSearchPaths();
    GFileMgr* saved = gFileMgr;
    gFileMgr = &files;
    Generics generics;
    for (auto _ : state)
        for (const std::string& name : Files())
            benchmark::DoNotOptimize(generics.Preload(name.c_str(), nullptr));
    gFileMgr = saved;
}

void BM_RawRead(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    for (auto _ : state)
        for (const std::string& name : Files()) {
            const int fd = ::open((std::string(TQ5_DEMO_STAGE) + "/" + name).c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            std::size_t total = 0;
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0 && total < 524288;)
                total += static_cast<std::size_t>(n);
            benchmark::DoNotOptimize(total);
            ::close(fd);
        }
}

BENCHMARK(BM_RawRead);
BENCHMARK(BM_Preload);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_Preload", "BM_RawRead"}});
}
