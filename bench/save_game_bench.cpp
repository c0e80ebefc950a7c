// Saving and loading a game state of 10,000 registered objects (each with an embedded one and a
// third with a shared one) as a binary, compressed save through the real file layer, beside
// the bare work under it: zlib compressing the same uncompressed graph bytes and writing them
// in one step, and reading and inflating them again. The target is under 20 ms each.
#include "bench/ratio_reporter.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/savegame/save_game.h"
#include "platform/display/display_device.h"
#include "platform/os/atomic_file.h"
#include "platform/os/native_path.h"
#include "tests/support/headless_session.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kObjects = 10000;

class BenchHost : public SaveGameHost {
public:
    void ReleaseGame() override {}
    // The finished progress screen's pause is for the player's eyes, not part of the work.
    void Linger(int) override {}
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

void DeleteLoadedNodes(persist_fixture::Graph& keep) {
    std::vector<PNode*> nodes;
    for (const auto& [address, record] : PNode::sRuntimeClass.GetInstances()) {
        auto* node = static_cast<PNode*>(const_cast<void*>(address));
        bool kept = false;
        for (const auto& k : keep.nodes)
            kept = kept || k.get() == node;
        if (!kept)
            nodes.push_back(node);
    }
    for (PNode* node : nodes)
        node->mShared = nullptr;
    for (PNode* node : nodes)
        delete node;
}

// A display device and a 640 x 480 screen for the thumbnail, an engine, and the graph.
struct State {
    HeadlessSession session;
    TestEngine engine;
    TempDir dir;
    PCore core;
    persist_fixture::Graph graph;
    BenchHost host;
    std::string path;
    State() : path(dir / "bench.tq5") {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        plat::SurfaceDesc desc;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
        desc.width = 640;
        desc.height = 480;
        d.mDirectDraw->CreateSurface(desc, d.mScreen);
        persist_fixture::Build(graph, kObjects, &core, nullptr);
    }
    ~State() {
        graph.nodes.clear();
        engine.m_Sprites.Clear();
        GDisplayState& d = GetDisplayState();
        d.mScreen.reset();
        d.mDirectDraw.reset();
    }
};

void BM_SaveGame(benchmark::State& state) {
    State s;
    for (auto _ : state) {
        SaveJournal journal;
        if (!SaveGame(s.host, journal, s.path, "bench", true, 0))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
    State s;
    SaveJournal journal;
    SaveGame(s.host, journal, s.path, "bench", true, 0);
    // Loading makes a second graph beside the kept one; the saved graph is emptied first so the
    // loaded graph is the only one, as in a game.
    s.graph.nodes.clear();
    for (auto _ : state) {
        if (!LoadGame(s.host, journal, s.path))
            state.SkipWithError("load failed");
        state.PauseTiming();
        DeleteLoadedNodes(s.graph);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

std::string Compress(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
              Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

void BM_CompressAndWrite(benchmark::State& state) {
    State s;
    const std::string raw = persist_fixture::Save(false);
    for (auto _ : state)
        plat::WriteFileAtomically(plat::NativePath(s.path), Compress(raw));
    state.counters["raw bytes"] = static_cast<double>(raw.size());
}
BENCHMARK(BM_CompressAndWrite)->Unit(benchmark::kMillisecond);

void BM_ReadAndInflate(benchmark::State& state) {
    State s;
    const std::string raw = persist_fixture::Save(false);
    plat::WriteFileAtomically(plat::NativePath(s.path), Compress(raw));
    std::string out(raw.size(), '\0');
    for (auto _ : state) {
        std::ifstream in(s.path, std::ios::binary);
        const std::string packed((std::istreambuf_iterator<char>(in)), {});
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReadAndInflate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv, {{"BM_SaveGame", "BM_CompressAndWrite"}, {"BM_LoadGame", "BM_ReadAndInflate"}});
}
