// Loading a 5,000-vertex model through the file manager against reading the same bytes
// through it (the parse's overhead over the read), and a camera update plus the transform
// of the model's vertices against copying them (the memory bound).
#include "bench/ratio_reporter.h"
#include "engine/render/camera.h"
#include "engine/render/model.h"
#include "engine/render/render_error.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tools/model_tools/mod_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

// Times two costs against their floors on one generated height grid. The grid is written once as a
// model file into a temporary directory, and a shared file manager, published through gFileMgr,
// serves both the model load and the plain read. The camera pair skips the file and works on the
// same grid's positions in memory, so its rates depend on arithmetic and memory alone. The file
// benchmarks call File() first, because gFileMgr is null until that object exists.
constexpr int kColumns = 100;
constexpr int kRows = 50; // 5,000 vertices

tools::ModelDesc Grid() {
    tools::GroupDesc g;
    g.texture = "grass";
    g.lit = true;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Heights cycle through eleven levels from 0 to 1.0. Row 1, column 2 gives (7 + 6) %
            // 11 = 2, so y is 0.2.
            g.positions.push_back({float(c), 0.1f * float((r * 7 + c * 3) % 11), float(r)});
            g.normals.push_back({0, 1, 0});
            g.uvs.push_back({float(c) / kColumns, float(r) / kRows});
        }
    // Both loops stop one short of the edge because a cell needs a neighbour to the right and
    // below. That makes 49 x 99 cells and 9,702 triangles.
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            // The largest index used is 4898 + 101 = 4999, which fits 16 bits. A grid of more than
            // 65,536 vertices would wrap here without an error.
            const auto v = static_cast<std::uint16_t>(r * kColumns + c);
            // Cell 0 becomes (0, 100, 1) and (1, 100, 101). Both wind the same way, and their
            // right-handed normals point up the y axis like the stored ones.
            g.triangles.push_back({v, static_cast<std::uint16_t>(v + kColumns),
                                   static_cast<std::uint16_t>(v + 1), 0});
            g.triangles.push_back({static_cast<std::uint16_t>(v + 1),
                                   static_cast<std::uint16_t>(v + kColumns),
                                   static_cast<std::uint16_t>(v + kColumns + 1), 0});
        }
    tools::ModelDesc model;
    model.faceLists = false;
    model.meshes.resize(1);
    model.meshes[0].groups = {g};
    return model;
}

// The grid written to a directory of its own, found by name along the search path.
struct GridFile {
    GridFile() {
        directory = std::filesystem::temp_directory_path() /
                    ("tq5-bench-model-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(directory);
        const std::string bytes = tools::WriteModFile(Grid());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the search path is rebuilt.
        std::ofstream(directory / "grid.mod", std::ios::binary).write(bytes.data(), bytes.size());
        files.SetSearchPath(PathFileMgr::kMainList, directory.c_str(), false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
    }
    ~GridFile() {
        // The global is cleared while the manager it points to is still alive, since members are
        // destroyed after this body.
        gFileMgr = nullptr;
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path directory;
    PathFileMgr files;
};

GridFile& File() {
    // Built on the first call and kept until the program exits, so repeated benchmark runs share
    // one file and do not time its creation.
    static GridFile file;
    return file;
}

void BM_ModelLoad(benchmark::State& state) {
    File();
    for (auto _ : state) {
        // A new model per iteration makes each Load start from an unloaded object; its
        // construction and destruction are timed too.
        render::GModel model("grid");
        try {
            model.Load();
        } catch (const render::GRenderFileError& e) {
            state.SkipWithError(e.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(model.m_Meshes.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_ModelLoad);

void BM_ReadSameBytes(benchmark::State& state) {
    File();
    // Kept outside the loop so the buffer is allocated in the first iteration and reused
    // afterwards.
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        std::uint32_t file = 0;
        gFileMgr->Open(file, "GRID.mod", GFileMgr::kModeRead);
        bytes.resize(static_cast<std::size_t>(gFileMgr->GetSize(file)));
        gFileMgr->Read(file, bytes.data(), static_cast<std::int32_t>(bytes.size()), 1);
        gFileMgr->Close(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_ReadSameBytes);

std::vector<GVector3> GridPoints() {
    // The model is kept while its positions are walked: indexing into a temporary would leave
    // the loop reading a destroyed vector.
    const tools::ModelDesc grid = Grid();
    std::vector<GVector3> points;
    for (const tools::Vec3& p : grid.meshes[0].groups[0].positions)
        points.emplace_back(p.x, p.y, p.z);
    return points;
}

void BM_CameraTransformPoints(benchmark::State& state) {
    const std::vector<GVector3> in = GridPoints();
    std::vector<GVector3> out(in.size());
    render::GCamera camera(640, 480);
    // Roughly the middle of the grid, whose columns run 0 to 99 and rows 0 to 49.
    camera.SetTargetPos(GVector3(50, 0, 25), false);
    float angle = 0.0f;
    for (auto _ : state) {
        // The angle moves before each update, so no round repeats the camera of the one before.
        angle += 0.01f;
        camera.SetHorizAngle(angle, false);
        camera.Update();
        camera.GetTransform().TransformPoints(out.data(), in.data(), static_cast<int>(in.size()),
                                              sizeof(GVector3));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counted twice because the points are both read and written; BM_CopyVertices counts the same
    // way, which keeps the two rates comparable.
    state.SetBytesProcessed(state.iterations() * std::int64_t(2 * in.size() * sizeof(GVector3)));
}
BENCHMARK(BM_CameraTransformPoints);

void BM_CopyVertices(benchmark::State& state) {
    const std::vector<GVector3> in = GridPoints();
    std::vector<GVector3> out(in.size());
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(out.data()), in.data(), in.size() * sizeof(GVector3));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(2 * in.size() * sizeof(GVector3)));
}
BENCHMARK(BM_CopyVertices);

} // namespace

int main(int argc, char** argv) {
    // The pairs are matched by name, so renaming a benchmark function means changing its string
    // here as well.
    return RunWithRatios(
        argc, argv,
        {{"BM_ModelLoad", "BM_ReadSameBytes"}, {"BM_CameraTransformPoints", "BM_CopyVertices"}});
}
