// ".bsp" scene files with a fixed ".scn": loaded with and without the surface meshes (the
// 3D device path reads them), then model queries, bounds, ray tests, picks from three camera
// poses (the device scene also drawn from each through a small software 3D device), and sky
// picks over a grid of directions through a mask made of the input's bytes.
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/render_error.h"
#include "engine/render/scene_draw.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/surface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 64, kHeight = 48;

// A small software 3D device as the engine's, made once.
void InstallDevice() {
    static plat::Device3DTarget target;
    if (target.renderTarget)
        return;
    target = plat::MakeMemoryTarget(kWidth, kHeight);
    plat::InstallSoftDevice3D();
    auto record = std::make_unique<GRenderDevice>();
    record->Attach(plat::MakeDevice3D(target));
    plat::Viewport3D vp;
    vp.width = kWidth;
    vp.height = kHeight;
    record->GetDevice()->SetViewport(vp);
    SetRenderDevice(std::move(record));
}

void Exercise(render::GScene& scene, const std::uint8_t* data, std::size_t size, bool draw) {
    try {
        scene.LoadFromMemory("bsp=fuzz\r\n[Skybox]\r\nAzimuth=30\r\n", data, size, "fuzz.bsp");
    } catch (const render::GRenderFileError&) {
        return;
    }
    GVector3 lo, hi;
    scene.GetModelBounds(nullptr, lo, hi);
    if (scene.GetModelCount() > 0) {
        scene.GetModelBounds(scene.GetModelName(0), lo, hi);
        scene.SetModelVisible(scene.GetModelName(0), false);
    }
    const GVector3 ends[4][2] = {{{0, 100, 0}, {0, -100, 0}},
                                 {{-1000, 1, 2}, {1000, 3, 4}},
                                 {{5, 5, -1e6f}, {5, 5, 1e6f}},
                                 {{0, 0, 0}, {0, 0, 0}}};
    char name[32];
    std::uint32_t texel = 0, light = 0;
    for (const auto& e : ends) {
        GVector3 hit;
        scene.RayTest(e[0], e[1], name, sizeof name, &hit, nullptr, &texel, &light, name);
        scene.RayTest(e[0], e[1], name, sizeof name, &hit, scene.GetModelName(0), nullptr, nullptr,
                      nullptr);
    }
    const GVector3 eyes[3] = {{0, 200, -300}, {100, 10, 100}, {-50, -400, 20}};
    for (const GVector3& eye : eyes) {
        render::GCamera camera;
        camera.SetTargetPos({0, 0, 0}, false);
        camera.LookFrom(eye);
        camera.SetProjection(320, 240, 0, 0, 0);
        for (GPoint p : {GPoint{160, 120}, GPoint{0, 0}, GPoint{319, 239}, GPoint{40, 200}})
            scene.Pick(camera, GRect{0, 0, 320, 240}, p, name, name, sizeof name, nullptr);
        if (!draw)
            continue;
        camera.SetProjection(kWidth, kHeight, 0, 0, 0);
        render::GFrameSettings settings;
        settings.sceneShadeMode = 2; // wireframe too: lines and fills both run
        render::StartRender(camera, GRect{0, 0, kWidth, kHeight}, settings);
        scene.Render(1);
        render::EndRender();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InstallDevice();
    render::RenderHooks().device3D = false;
    render::GScene plain("fuzz", "");
    Exercise(plain, data, size, false);
    render::RenderHooks().device3D = true;
    render::GHardwareScene meshes("fuzz", "");
    Exercise(meshes, data, size, true);
    render::RenderHooks().device3D = false;
    // The input's first bytes as a sky mask on every face.
    if (size >= 2) {
        render::GSkyMask mask{"mask", data[0] % 16 + 1, data[1] % 16 + 1, {}};
        mask.pixels.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
        for (std::size_t i = 0; i < mask.pixels.size() && i + 2 < size; ++i)
            mask.pixels[i] = data[i + 2];
        for (int face = 0; face < 6; ++face)
            plain.SetSkyMask(face, mask);
        char name[32];
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j)
                for (float k : {-1.0f, 1.0f})
                    plain.PickSky({i * 0.25f, j * 0.25f, k}, name, sizeof name, nullptr, nullptr);
    }
    return 0;
}
