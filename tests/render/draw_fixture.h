/*
 * Sets up what a drawing test needs and reads back what was drawn. The constructor makes a memory
 * target, attaches a device for it to a device record, gives that record to the engine and aims
 * the camera. A test then loads models, calls Start, draws and ends the level, and looks at the
 * result through Pixels, Pixel or ExpectGolden. ScreenOf tells it which pixel a world point should
 * reach. The device record and the device factory live outside the fixture, so the destructor
 * clears both.
 */
#pragma once
// A 3D device over a 160 x 120 render target (the software device behind the display
// layer's seam), installed as the engine's device record, and a camera looking at the origin.
#include "engine/core/float_point.h"
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/model_draw.h"
#include "engine/render/render_context.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/surface.h"
#include "tests/device3d/device3d_fixture.h"
#include "tests/render/model_fixture.h"
#include "tq5_paths.h"

#include <cstring>
#include <memory>
#include <vector>

class DrawFixture : public RenderFixture {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    DrawFixture() {
        using namespace plat;
        target = MakeMemoryTarget(kWidth, kHeight);
        // Must come before MakeDevice3D, which needs the software device's factory in place.
        InstallSoftDevice3D();
        auto record = std::make_unique<GRenderDevice>();
        record->Attach(MakeDevice3D(target));
        // The three shaders show the vertex colour alone, the texture times the vertex colour, and
        // twice that product.
        SetShader(*record, kShaderDiffuse, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
        SetShader(*record, kShaderTexModDiffuse, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        SetShader(*record, kShaderTexMod2xDiffuse, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        record->mDestBlendSrc = true;
        record->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
        // Less-or-equal lets a later pass over the same triangles draw at equal depth. Plain less
        // would reject it.
        record->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        record->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        Viewport3D vp;
        vp.width = kWidth;
        vp.height = kHeight;
        record->GetDevice()->SetViewport(vp);
        // Taken before the move, which leaves the unique_ptr empty. The fixture only borrows the
        // record and must not delete it.
        device = record.get();
        SetRenderDevice(std::move(record));
        render::RenderHooks().device3D = true;
        camera.SetProjection(kWidth, kHeight, 0, 0, 0);
        camera.SetTargetPos(GVector3(0, 0, 0), false);
        // This and the other setters pass false, so the view is computed once, by Update, when all
        // values are in place.
        camera.SetViewDist(60.0f, false);
        camera.SetHorizAngle(0.6f, false);
        camera.SetVertAngle(0.5f, false);
        camera.Update();
        settings.lightPos = GVector3(0, 100, 0);
        settings.shadowLightPos = GVector3(0, 100, 0);
        Clear();
    }
    ~DrawFixture() override {
        // A test that leaves early, on a failed ASSERT for example, may still have levels open.
        // They are closed while the device record exists.
        while (render::RenderContext().renderLevel > 0)
            render::EndRender();
        SetRenderDevice(nullptr);
        plat::SetDevice3DFactory(nullptr);
    }

public:
    static std::shared_ptr<plat::Surface>
    MakeSurface(int width, int height, const plat::PixelFormat& format, std::uint32_t caps) {
        plat::SurfaceDesc desc;
        desc.caps = caps;
        desc.width = width;
        desc.height = height;
        desc.hasPixelFormat = true;
        desc.format = format;
        return std::make_shared<plat::Surface>(desc, nullptr, nullptr);
    }

protected:
    // Starts from the record's default states and overrides only what differs. Stage 0 does the
    // colour work, alpha comes from the vertex colour even when a texture is used, and stage 1 is
    // disabled, which ends the blending there.
    static void SetShader(GRenderDevice& record, int shader, int op, int arg1, int arg2) {
        GShaderBlock& block = record.mShaders[shader];
        // The byte count is that of the block, so the record's default table must have the same
        // layout and size.
        std::memcpy(block.states, record.mDefault, sizeof block.states);
        block.states[0][plat::D3DTSS_COLOROP] = op;
        block.states[0][plat::D3DTSS_COLORARG1] = arg1;
        block.states[0][plat::D3DTSS_COLORARG2] = arg2;
        block.states[0][plat::D3DTSS_ALPHAOP] = plat::D3DTOP_SELECTARG1;
        block.states[0][plat::D3DTSS_ALPHAARG1] = plat::D3DTA_DIFFUSE;
        block.states[1][plat::D3DTSS_COLOROP] = plat::D3DTOP_DISABLE;
        block.states[1][plat::D3DTSS_ALPHAOP] = plat::D3DTOP_DISABLE;
        block.valid = true;
    }

    // Clears depth along with colour. 1.0 is the farthest depth, so the first triangle drawn at a
    // pixel passes the less-or-equal test.
    void Clear(std::uint32_t color = 0xFF202830) {
        const plat::Rect all{0, 0, kWidth, kHeight};
        device->GetDevice()->Clear(&all, 1, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER, color,
                                   1.0f);
    }
    void Start() { render::StartRender(camera, GRect(0, 0, kWidth, kHeight), settings); }

    std::vector<std::uint16_t> Pixels() const {
        const plat::SurfaceMemory m = target.renderTarget->Memory();
        std::vector<std::uint16_t> out(static_cast<std::size_t>(kWidth) * kHeight);
        // Copied row by row because the surface's pitch may be larger than the 320 bytes of a row.
        // The result has no padding: pixel (x, y) is at y * 160 + x.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * kWidth], m.bits + y * m.pitch,
                        kWidth * 2);
        return out;
    }
    // Copies the whole target on each call. A test that looks at many pixels should call Pixels
    // once and index the result.
    std::uint16_t Pixel(int x, int y) const { return Pixels()[y * kWidth + x]; }
    // Where a world point lands on the screen.
    GFloatPoint ScreenOf(const GVector3& p) const {
        // The point must lie in front of the camera, since the results are divided by v.z. A point
        // straight ahead lands at (80, 60), and one with v.x equal to v.z at the right edge, 80 +
        // 80 = 160. Screen y grows downward, hence the minus.
        const GVector3 v = camera.GetTransform().TransformPoint(p);
        return GFloatPoint(kWidth / 2.0f + v.x / v.z * (kWidth / 2.0f),
                           kHeight / 2.0f - v.y / v.z * (kHeight / 2.0f));
    }
    void ExpectGolden(const char* name) {
        device3d_test::ExpectMatchesGolden(TQ5_RENDER_GOLDEN, name, kWidth, kHeight, Pixels());
    }
    // A loaded model of the description.
    std::unique_ptr<render::GModel> Load(const std::string& name, const tools::ModelDesc& desc) {
        auto model = std::make_unique<render::GModel>(WriteModel(name, desc).c_str());
        model->Load();
        model->SetVisible(true);
        return model;
    }

    // Holds the surface that the device draws into, and Pixels reads the same memory directly.
    plat::Device3DTarget target;
    GRenderDevice* device = nullptr;
    render::GCamera camera{kWidth, kHeight};
    render::GFrameSettings settings;
};
