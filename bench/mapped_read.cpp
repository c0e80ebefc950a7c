// Reading a mapped file through the simple file manager (Read copies out of the view; a
// region is the view itself) beside memcpy from memory and the system's read from the page
// cache.

#include "bench/ratio_reporter.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/os/file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This is 67,108,864 bytes, which fits an int32_t and is exactly 64 chunks of kChunk, so the loops
// that step by kChunk end on the last byte with no partial chunk.
constexpr int32_t kFileSize = 64 << 20;
constexpr int32_t kChunk = 1 << 20;

// The constructor writes the file and the destructor removes it. The process id in the name keeps
// two runs at the same time from sharing or deleting each other's file.
struct BigFile {
    std::string path;
    BigFile() {
        path = (fs::temp_directory_path() / ("tq5-bench-mapped-" + std::to_string(::getpid())))
                   .string();
        std::vector<char> data(kFileSize);
        // The pattern repeats every 256 bytes, since the product is cut to its low byte: index 9
        // gives 279, stored as 23.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 31);
        std::ofstream(path, std::ios::binary).write(data.data(), kFileSize);
    }
    ~BigFile() {
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor ends the program.
        std::error_code ec;
        fs::remove(path, ec);
    }
};

BigFile& GetFile() {
    // Built on the first call and destroyed at normal program exit, so the benchmarks that ask for
    // it share one file.
    static BigFile file;
    return file;
}

void BM_MappedFileRead(benchmark::State& state) {
    GSimpleFileMgr mgr;
    uint32_t file = 0;
    mgr.Open(file, GetFile().path.c_str(), GFileMgr::kModeRead);
    std::vector<char> out(kChunk);
    for (auto _ : state) {
        // The previous iteration left the position at the end of the file; without the rewind,
        // later iterations would have nothing to read.
        mgr.Rewind(file);
        // 64 full chunks are read, then one more call that returns something other than kChunk
        // ends the loop.
        while (mgr.Read(file, out.data(), 1, kChunk) == kChunk)
            benchmark::DoNotOptimize(out.data());
    }
    mgr.Close(file);
    state.SetBytesProcessed(state.iterations() * int64_t{kFileSize});
}
BENCHMARK(BM_MappedFileRead)->Unit(benchmark::kMillisecond);

void BM_RegionMemcpy(benchmark::State& state) {
    GSimpleFileMgr mgr;
    uint32_t file = 0, region = 0;
    mgr.Open(file, GetFile().path.c_str(), GFileMgr::kModeRead);
    // The copy loop below reads kFileSize bytes from this region, so it has to reach from offset 0
    // to the end of the file.
    mgr.MapRegion(region, file, 0, -1);
    const char* data = static_cast<const char*>(mgr.GetRegionData(region, nullptr));
    std::vector<char> out(kChunk);
    for (auto _ : state) {
        for (int32_t at = 0; at < kFileSize; at += kChunk) {
            std::memcpy(out.data(), data + at, kChunk);
            benchmark::DoNotOptimize(out.data());
        }
    }
    mgr.Close(file);
    state.SetBytesProcessed(state.iterations() * int64_t{kFileSize});
}
BENCHMARK(BM_RegionMemcpy)->Unit(benchmark::kMillisecond);

void BM_MemoryMemcpy(benchmark::State& state) {
    // Filling the source writes every page of it before timing starts, so the loop doesn't pay for
    // first touches.
    std::vector<char> in(kFileSize, 'x'), out(kChunk);
    for (auto _ : state) {
        for (int32_t at = 0; at < kFileSize; at += kChunk) {
            std::memcpy(out.data(), in.data() + at, kChunk);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kFileSize});
}
BENCHMARK(BM_MemoryMemcpy)->Unit(benchmark::kMillisecond);

void BM_SystemReadFromPageCache(benchmark::State& state) {
    std::vector<char> out(kChunk);
    for (auto _ : state) {
        // A new File for each iteration starts reading at the beginning again; opening and closing
        // it count towards the measured time.
        plat::File file;
        file.Open(GetFile().path, plat::OpenMode::ReadExisting);
        while (file.Read(out.data(), kChunk) == kChunk)
            benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kFileSize});
}
BENCHMARK(BM_SystemReadFromPageCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_MappedFileRead", "BM_SystemReadFromPageCache"},
                          {"BM_RegionMemcpy", "BM_MemoryMemcpy"}});
}
