// The software scene: the demo room with ten boxes drawn from a camera orbiting its centre at
// 640 x 480, 800 x 600 and 1024 x 768 on one core (frames per second), beside the same frames
// through the software 3D device (the device scene); the span copy's fill rate beside memset
// of the same bytes; surface-cache builds per second while orbiting with the cache flushed
// every frame.
#include "app/world/game/game_engine.h"
#include "bench/ratio_reporter.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/scene_draw.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/backend.h"
#include "tests/render/soft_scene_assets.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace render::soft;

// The engine, the room's files in a directory of their own, and the loaded scene.
class Room {
public:
    Room() {
        plat::SetBackend(std::make_unique<plat::headless::HeadlessBackend>());
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        mEngine = std::make_unique<GameEngine>();
        mEngine->m_DisplayFlags |= kDisplayScreen565;
        mDirectory = std::filesystem::temp_directory_path() /
                     ("tq5-bench-soft-scene-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDirectory);
        const std::string text =
            soft_scene_assets::ReadText(std::string(TQ5_DEMO_DATA) + "/room.scene");
        for (const auto& file : soft_scene_assets::RoomFiles(text, 150.0f, true))
            std::ofstream(mDirectory / file.name, std::ios::binary)
                .write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        mFiles.SetSearchPath(PathFileMgr::kMainList, mDirectory.c_str(), false);
        mFiles.RebuildSearchPaths();
        gFileMgr = &mFiles;
        render::InstallTextureSeam();
        render::InstallSceneServices();
        mScene = std::make_unique<GSoftwareScene>("room", nullptr);
        mScene->Load();
        GSoftwareScene::ReserveBuffers();
    }
    ~Room() {
        mScene.reset();
        mDeviceScene.reset();
        SetRenderDevice(nullptr);
        FlushSurfaceCache();
        gFileMgr = nullptr;
        std::filesystem::remove_all(mDirectory);
    }

    // The device scene of the same files, drawn into a device target of the size.
    void DeviceFrame(int width, int height, float angle) {
        if (mDeviceWidth != width || mDeviceHeight != height) {
            mTarget = plat::MakeMemoryTarget(width, height);
            plat::InstallSoftDevice3D();
            auto record = std::make_unique<GRenderDevice>();
            record->Attach(plat::MakeDevice3D(mTarget));
            for (int shader : {kShaderTex, kShaderTexModDiffuse, kShaderTexModTex}) {
                GShaderBlock& block = record->mShaders[shader];
                std::copy(&record->mDefault[0][0], &record->mDefault[0][0] + 2 * kStageStates,
                          &block.states[0][0]);
                block.states[0][plat::D3DTSS_COLOROP] = shader == kShaderTexModDiffuse
                                                            ? plat::D3DTOP_MODULATE
                                                            : plat::D3DTOP_SELECTARG1;
                block.states[0][plat::D3DTSS_COLORARG1] = plat::D3DTA_TEXTURE;
                block.states[0][plat::D3DTSS_COLORARG2] = plat::D3DTA_DIFFUSE;
                block.states[1][plat::D3DTSS_COLOROP] =
                    shader == kShaderTexModTex ? plat::D3DTOP_MODULATE : plat::D3DTOP_DISABLE;
                block.states[1][plat::D3DTSS_COLORARG1] = plat::D3DTA_TEXTURE;
                block.states[1][plat::D3DTSS_COLORARG2] = plat::D3DTA_CURRENT;
                block.valid = true;
            }
            record->mDestBlendSrc = true;
            record->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, 1);
            record->SetRenderState(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESSEQUAL);
            plat::Viewport3D vp;
            vp.width = width;
            vp.height = height;
            record->GetDevice()->SetViewport(vp);
            SetRenderDevice(std::move(record));
            mDeviceWidth = width;
            mDeviceHeight = height;
        }
        render::RenderHooks().device3D = true;
        if (!mDeviceScene) {
            mDeviceScene = std::make_unique<render::GHardwareScene>("room", nullptr);
            mDeviceScene->Load();
        }
        Orbit(width, height, angle);
        render::StartRender(mCamera, GRect(0, 0, width, height), render::GFrameSettings{});
        mDeviceScene->Render(1);
        render::EndRender();
        render::RenderHooks().device3D = false;
    }

    // Binds buffers of the size and draws one frame from the orbit angle.
    void Frame(int width, int height, float angle) {
        if (mColor.size() != static_cast<std::size_t>(width) * height) {
            mColor.assign(static_cast<std::size_t>(width) * height, 0);
            mDepth.assign(mColor.size(), 0);
            SoftTarget() = soft_scene_assets::BufferTarget(mColor, mDepth, width, height);
        }
        Orbit(width, height, angle);
        render::StartRender(mCamera, GRect(0, 0, width, height), render::GFrameSettings{});
        mScene->Render(0);
        render::EndRender();
    }

private:
    void Orbit(int width, int height, float angle) {
        mCamera.SetProjection(width, height, 0, 0, 0);
        mCamera.SetTargetPos(GVector3(256, 60, 256), false);
        mCamera.SetViewDist(340.0f, false);
        mCamera.SetHorizAngle(angle, false);
        mCamera.SetVertAngle(0.45f, false);
        mCamera.Update();
    }

    std::unique_ptr<GameEngine> mEngine;
    std::filesystem::path mDirectory;
    PathFileMgr mFiles;
    std::unique_ptr<GSoftwareScene> mScene;
    std::unique_ptr<render::GHardwareScene> mDeviceScene;
    plat::Device3DTarget mTarget;
    int mDeviceWidth = 0, mDeviceHeight = 0;
    render::GCamera mCamera{640, 480};
    std::vector<std::uint16_t> mColor, mDepth;
};

Room& TheRoom() {
    static Room room;
    return room;
}

// Frames per second of the whole software scene at a size, the camera a step further round
// the orbit every frame (the cache keeps what it holds, as in play).
void BM_SoftSceneFrame(benchmark::State& state) {
    Room& room = TheRoom();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    float angle = 0.0f;
    for (auto _ : state) {
        room.Frame(width, height, angle);
        angle += 0.01f;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SoftSceneFrame)->Args({640, 480})->Args({800, 600})->Args({1024, 768});

// The same frames through the software 3D device (the device scene's light-map passes).
void BM_DeviceSceneFrame(benchmark::State& state) {
    Room& room = TheRoom();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    float angle = 0.0f;
    for (auto _ : state) {
        room.DeviceFrame(width, height, angle);
        angle += 0.01f;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_DeviceSceneFrame)->Args({640, 480})->Args({800, 600})->Args({1024, 768});

// Surface builds per second: the cache is flushed before every frame, so each frame lights
// every visible surface again.
void BM_SurfaceCacheBuilds(benchmark::State& state) {
    Room& room = TheRoom();
    float angle = 0.0f;
    std::int64_t builds = 0;
    for (auto _ : state) {
        FlushSurfaceCache();
        room.Frame(640, 480, angle);
        builds += SurfaceCache().GetBuiltCount();
        angle += 0.01f;
    }
    state.counters["builds/s"] =
        benchmark::Counter(static_cast<double>(builds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SurfaceCacheBuilds);

// The span copy alone: one 640 x 480 face covering the view, drawn from a 256 x 256 image
// with perspective; pixels per second against memset of the same bytes.
struct SpanFill {
    SpanFill() : color(640 * 480), depth(640 * 480), image(256 * 256) {
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        target = soft_scene_assets::BufferTarget(color, depth, 640, 480);
        converter.BeginScanFrame(target.view);
        render::GRenderVertex* v = converter.AllocScanVertices(4);
        const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480}, us[4] = {0, 1, 1, 0},
                    vs[4] = {0, 0, 1, 1}, iz[4] = {1.0f, 0.5f, 0.5f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            v[i] = render::GRenderVertex{};
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].z = 1000.0f + 500.0f * i;
            v[i].rhw = iz[i];
            v[i].tu0 = us[i];
            v[i].tv0 = vs[i];
        }
        converter.AddScanFace(4, &record, 0);
        converter.ScanOut(target);
    }
    std::vector<std::uint16_t> color, depth, image;
    GSoftTarget target;
    GSpanConverter converter;
    GSurfaceFrameRecord record;
};

void BM_SpanFill(benchmark::State& state) {
    SpanFill fill;
    for (auto _ : state) {
        fill.converter.DrawSurfaceSpans(fill.target, fill.record,
                                        {fill.image.data(), 256, 256, 256}, GSpanMapping{});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_SpanFill);

// The peer: memset of the same colour bytes (a lower bound no copy can beat).
void BM_SpanFillMemset(benchmark::State& state) {
    std::vector<std::uint16_t> color(640 * 480);
    int value = 0;
    for (auto _ : state) {
        std::memset(color.data(), value++ & 0xFF, color.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_SpanFillMemset);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_SoftSceneFrame/640/480", "BM_DeviceSceneFrame/640/480"},
                          {"BM_SoftSceneFrame/800/600", "BM_DeviceSceneFrame/800/600"},
                          {"BM_SoftSceneFrame/1024/768", "BM_DeviceSceneFrame/1024/768"},
                          {"BM_SpanFill", "BM_SpanFillMemset"}});
}
