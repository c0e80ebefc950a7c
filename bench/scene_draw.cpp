// The demo room at 640 x 480 through the software 3D device, frames per second from a camera
// orbiting it: the scene drawing (tree walk, light-map passes, sky) beside Mesa's llvmpipe on
// one thread drawing the very same calls (recorded from the device's frames: both passes, the
// sky, the same states and textures). Then the ray test and the pick per call, the ray test
// beside a loop over every face of the room.
#include "engine/render/scene_draw.h"
#include "bench/mesa_replay.h"
#include "bench/ratio_reporter.h"
#include "engine/core/geometry.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/scene_ops.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "engine/storage/path_file_mgr.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/surface.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/mul_tools/mul_writer.h"
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/light_mapper.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace render;

constexpr int kWidth = 640, kHeight = 480;

void WriteTexture(const TempDir& dir, const char* name, std::uint32_t a, std::uint32_t b) {
    tools::MulPicture p{64, 64, std::vector<std::uint8_t>(64 * 64 * 3)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p.Set(x, y, (x / 8 + y / 8) % 2 ? a : b);
    dir.Write(std::string(name) + ".bmp", tools::EncodeMulImage(p, tools::kMulBmp24));
}

// The demo room with its textures and light maps, loaded as a device scene.
struct Room {
    Room() {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        d.mColorTextureFormat = plat::PixelFormat::Rgb565();
        Build4444Table(d.m4444Table);
        engine.m_DisplayFlags |= kDisplayScreen565;
        target = plat::MakeMemoryTarget(kWidth, kHeight);
        auto capturing =
            std::make_unique<bench_replay::CaptureDevice3D>(plat::SoftDevice3DSeam::Make(target));
        capture = capturing.get();
        auto record = std::make_unique<GRenderDevice>();
        record->Attach(std::move(capturing));
        for (int shader : {kShaderTex, kShaderTexModDiffuse}) {
            GShaderBlock& block = record->mShaders[shader];
            std::copy(&record->mDefault[0][0], &record->mDefault[0][0] + 2 * kStageStates,
                      &block.states[0][0]);
            block.states[0][plat::D3DTSS_COLOROP] =
                shader == kShaderTex ? plat::D3DTOP_SELECTARG1 : plat::D3DTOP_MODULATE;
            block.states[0][plat::D3DTSS_COLORARG1] = plat::D3DTA_TEXTURE;
            block.states[0][plat::D3DTSS_COLORARG2] = plat::D3DTA_DIFFUSE;
            block.states[1][plat::D3DTSS_COLOROP] = plat::D3DTOP_DISABLE;
            block.valid = true;
        }
        record->mDestBlendSrc = true;
        record->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, 1);
        record->SetRenderState(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESSEQUAL);
        plat::Viewport3D vp;
        vp.width = kWidth;
        vp.height = kHeight;
        record->GetDevice()->SetViewport(vp);
        SetRenderDevice(std::move(record));
        RenderHooks().device3D = true;
        InstallTextureSeam();
        InstallSceneServices();

        files.SetSearchPath(PathFileMgr::kMainList, dir.Path().c_str(), false);
        gFileMgr = &files;
        std::ifstream source(TQ5_DEMO_DIR "/room.scene");
        std::stringstream text;
        text << source.rdbuf();
        tools::SceneDesc desc;
        render::BspData bsp;
        std::string error;
        if (!tools::ParseSceneText(text.str(), "room.scene", desc, error) ||
            !tools::CompileScene(desc, bsp, error))
            std::fprintf(stderr, "room: %s\n", error.c_str());
        dir.Write("room.bsp", tools::WriteBsp(bsp));
        dir.Write("room.scn", tools::WriteSceneDescription(desc, "room"));
        dir.Write("room.mul", tools::WriteLightMapSet(tools::ComputeLightMaps(desc, bsp)));
        WriteTexture(dir, "checker", 0xB0B0B0, 0x707070);
        WriteTexture(dir, "glass", 0xFFE0A0, 0xFFE0A0);
        WriteTexture(dir, "keyed", 0xFF00FF, 0x204080);
        for (const char* sky :
             {"sky_left", "sky_right", "sky_front", "sky_back", "sky_up", "sky_down"})
            WriteTexture(dir, sky, 0xF0C080, 0xE0B070);
        files.RebuildSearchPaths();
        handle = LoadScene(engine, "room", nullptr, true);
        scene = GetScene(engine, handle);
        scene->PreloadTextures();
    }

    // The render device is held beyond this object; its capture wraps a target made on the
    // session's display, so the device goes before the session does (at exit, a crash there
    // would lose the ratio lines still buffered for a redirected output).
    ~Room() {
        UnloadUnlockedScenes(engine);
        SetRenderDevice(nullptr);
        gFileMgr = nullptr;
    }

    // The camera on a circle around the room, a little above the walls, looking at its middle.
    void Orbit(float angle) {
        camera.SetTargetPos(GVector3(256, 60, 256), false);
        camera.LookFrom(GVector3(256 + 620 * std::cos(angle), 420, 256 + 620 * std::sin(angle)));
        camera.Update();
    }

    HeadlessSession session;
    TestEngine engine;
    TempDir dir;
    PathFileMgr files;
    plat::Device3DTarget target;
    GCamera camera{kWidth, kHeight};
    GSceneHandle handle = 0;
    GScene* scene = nullptr;
    bench_replay::CaptureDevice3D* capture = nullptr;
};

Room& TheRoom() {
    static Room room;
    return room;
}

const GRect kView(0, 0, kWidth, kHeight);

void DrawFrame(Room& room, float angle) {
    room.Orbit(angle);
    StartRender(room.camera, kView, GFrameSettings{});
    RenderScene(room.engine, room.handle, 1);
    EndRender();
}

constexpr int kOrbitFrames = 64;

void BM_SceneFrame(benchmark::State& state) {
    Room& room = TheRoom();
    int frame = 0;
    for (auto _ : state)
        DrawFrame(room, 0.01f * static_cast<float>(++frame % kOrbitFrames));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

// The peer: the device's calls for the same orbit, recorded once and replayed through Mesa.
void BM_SceneFrameLlvmpipe(benchmark::State& state) {
    Room& room = TheRoom();
    static bench_replay::MesaReplay mesa(kWidth, kHeight);
    if (!mesa.Ok()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    static std::vector<bench_replay::MesaReplay::GlFrame> frames = [&] {
        for (int i = 0; i < kOrbitFrames; ++i) {
            room.capture->Start();
            DrawFrame(room, 0.01f * static_cast<float>(i));
        }
        room.capture->Stop();
        std::vector<bench_replay::MesaReplay::GlFrame> out;
        for (const auto& frame : room.capture->Frames())
            out.push_back(mesa.Prepare(frame));
        // llvmpipe compiles a shader for each new state on its first draw: that is start-up,
        // not a frame, so every recorded frame is drawn once before the timing.
        for (const auto& frame : out)
            mesa.Replay(frame);
        return out;
    }();
    int frame = 0;
    for (auto _ : state)
        mesa.Replay(frames[static_cast<std::size_t>(++frame % kOrbitFrames)]);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrameLlvmpipe)->Unit(benchmark::kMillisecond);

// Segments from above the room down through it, fanned over the floor.
std::vector<std::pair<GVector3, GVector3>> Segments() {
    std::vector<std::pair<GVector3, GVector3>> out;
    for (int i = 0; i < 64; ++i) {
        const float x = 8.0f + 8.0f * i, z = 500.0f - 7.0f * i;
        out.push_back({GVector3(256, 240, 256), GVector3(x, -20, z)});
    }
    return out;
}

void BM_RayTest(benchmark::State& state) {
    Room& room = TheRoom();
    const auto segments = Segments();
    std::size_t i = 0;
    char model[32];
    for (auto _ : state) {
        const auto& s = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(room.scene->RayTest(s.first, s.second, model, sizeof model,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr));
    }
}
BENCHMARK(BM_RayTest);

// The peer: every face's plane crossed and the crossing tested against the face's fan.
void BM_RayTestAllFaces(benchmark::State& state) {
    Room& room = TheRoom();
    const BspData& bsp = room.scene->GetBsp();
    const auto segments = Segments();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = segments[i++ % segments.size()];
        float nearest = 2.0f;
        for (const BspFace& f : bsp.faces) {
            GVector3 p[3] = {bsp.vertices[bsp.vertexList[f.first]], {}, {}};
            for (int k = 1; k + 1 < f.count; ++k) {
                p[1] = bsp.vertices[bsp.vertexList[f.first + k]];
                p[2] = bsp.vertices[bsp.vertexList[f.first + k + 1]];
                const GPlane plane = MakePlane(p[0], p[1], p[2]);
                const float a = plane.Distance(s.first), b = plane.Distance(s.second);
                if ((a > 0) == (b > 0))
                    continue;
                const float t = a / (a - b);
                if (t < nearest && PointInTriangle(s.first + (s.second - s.first) * t, p, plane))
                    nearest = t;
            }
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_RayTestAllFaces);

void BM_Pick(benchmark::State& state) {
    Room& room = TheRoom();
    room.Orbit(0.7f);
    int i = 0;
    char model[32], texture[32];
    for (auto _ : state) {
        const GPoint point((i * 37) % kWidth, (i * 53) % kHeight);
        ++i;
        benchmark::DoNotOptimize(
            room.scene->Pick(room.camera, kView, point, model, texture, sizeof model, nullptr));
    }
}
BENCHMARK(BM_Pick);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"BM_SceneFrame", "BM_SceneFrameLlvmpipe"}, {"BM_RayTest", "BM_RayTestAllFaces"}});
}
