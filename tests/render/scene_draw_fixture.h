/*
 * Builds a complete room on disk and a device to draw it with, so that a test only has to load,
 * aim and draw. The constructor fills the global display state, installs the texture and scene
 * services and writes the room's files. LoadRoom then keeps the handle that Draw renders, so it
 * has to come before Draw. The display state, the services and the resource kind makers are shared
 * by the whole process, which is why the destructor empties them again.
 */
#pragma once
// The test room drawn through the 3D device: its textures, light maps (from the scene
// compiler), BSP and description files in the test directory, the engine's textures and
// scene services installed, and a display state whose textures the device can sample.
#include "engine/core/render_services.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/render/scene_draw.h"
#include "engine/render/scene_ops.h"
#include "engine/render/texture_table.h"
#include "tests/render/draw_fixture.h"
#include "tests/render/scene_fixture.h"
#include "tools/mul_tools/mul_writer.h"
#include "tools/scene_tools/light_mapper.h"

#include <fstream>
#include <iterator>

// Read-back colours (0x00BBGGRR) of the flat sky faces.
inline constexpr std::uint32_t kSkyColors[6] = {0x3050C0, 0x40A060, 0x80C0F0,
                                                0xC08040, 0xF0D0A0, 0x305030};

class SceneDrawFixture : public DrawFixture {
protected:
    SceneDrawFixture() {
        GDisplayState& d = GetDisplayState();
        EXPECT_EQ(plat::DisplayDevice::Create(nullptr, d.mDirectDraw), plat::DD_OK);
        // Screen, textures and the display flag below all have to agree on 565, because the tests
        // compare read-back pixels with To565.
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        d.mColorTextureFormat = plat::PixelFormat::Rgb565();
        Build4444Table(d.m4444Table);
        engine.m_DisplayFlags |= kDisplayScreen565;
        render::InstallTextureSeam();
        render::InstallSceneServices();
        SetShader(*device, kShaderTex, plat::D3DTOP_SELECTARG1, plat::D3DTA_TEXTURE,
                  plat::D3DTA_DIFFUSE);
        WriteRoom(kRoomText);
        settings.sceneShadeMode = 4;
    }
    ~SceneDrawFixture() override {
        // Scenes and textures go first, while the services and the device they were made with are
        // still in place.
        engine.m_Scenes.Clear();
        engine.m_Textures.Clear();
        render::SceneServices() = render::GSceneServices{};
        render::TextureResolver() = nullptr;
        ResourceKindMakers() = GResourceKindMakers{};
        GDisplayState& d = GetDisplayState();
        d.mColorTextureFormat = plat::PixelFormat{};
        d.mPrimary.reset();
        d.mDirectDraw.reset();
    }

    // texel is a plain function pointer, so a lambda passed here cannot capture anything. That is
    // why WriteRoom paints the sky faces, which depend on the face number, in a loop of its own.
    static tools::MulPicture Picture(int size, std::uint32_t (*texel)(int x, int y)) {
        tools::MulPicture p{size, size, std::vector<std::uint8_t>(size * size * 3)};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                p.Set(x, y, texel(x, y));
        return p;
    }
    void WriteTexture(const std::string& name, const tools::MulPicture& p) {
        Write(name + ".bmp", tools::EncodeMulImage(p, tools::kMulBmp24));
    }

    // The room's textures (64 x 64), sky faces (flat colours, a darker band across the side
    // faces), compiled files and light maps.
    void WriteRoom(const char* text) {
        WriteTexture("checker", Picture(64, [](int x, int y) -> std::uint32_t {
                         return ((x / 8 + y / 8) % 2) ? 0xB0B0B0 : 0x707070;
                     }));
        WriteTexture("glass", Picture(64, [](int, int) -> std::uint32_t { return 0xFFE0A0; }));
        WriteTexture("keyed", Picture(64, [](int x, int) -> std::uint32_t {
                         return x % 16 < 8 ? 0xFF00FF : 0x204080; // keyed bars
                     }));
        static const char* kSkyNames[6] = {"sky_left", "sky_right", "sky_front",
                                           "sky_back", "sky_up",    "sky_down"};
        for (int face = 0; face < 6; ++face) {
            tools::MulPicture p = Picture(64, [](int, int) -> std::uint32_t { return 0; });
            // Halving a whole colour lets a channel's lowest bit slip into the channel below, and
            // the mask clears it: 0x3050C0 becomes 0x182860. Only rows 40 to 43 of the four side
            // faces get it.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    p.Set(x, y,
                          face < 4 && y >= 40 && y < 44 ? kSkyColors[face] / 2 & 0x7F7F7F
                                                        : kSkyColors[face]);
            WriteTexture(kSkyNames[face], p);
        }
        tools::SceneDesc desc;
        std::string error;
        // A failed assertion leaves only this function: the constructor carries on without the
        // room's compiled files.
        ASSERT_TRUE(tools::ParseSceneText(text, "room.scene", desc, error)) << error;
        for (int face = 0; face < 6; ++face)
            desc.sky[face] = kSkyNames[face];
        render::BspData bsp;
        ASSERT_TRUE(tools::CompileScene(desc, bsp, error)) << error;
        Write("room.bsp", tools::WriteBsp(bsp));
        Write("room.scn", tools::WriteSceneDescription(desc, "room"));
        // The light maps are computed from the compiled tree, so this has to follow CompileScene.
        Write("room.mul", tools::WriteLightMapSet(tools::ComputeLightMaps(desc, bsp)));
    }

    // Draw uses the stored handle, so a test that clears m_Scenes must call this again before it
    // draws.
    render::GScene* LoadRoom() {
        handle = render::LoadScene(engine, "room", nullptr, true);
        return render::GetScene(engine, handle);
    }

    // Eye inside the room, looking at a point.
    void Look(const GVector3& eye, const GVector3& target) {
        camera.SetTargetPos(target, false);
        camera.LookFrom(eye);
        camera.Update();
    }

    // RenderScene is a fatal error outside an open render level, hence the calls around it.
    void Draw(int clear = 1) {
        Start();
        render::RenderScene(engine, handle, clear);
        render::EndRender();
    }

    // Gives an empty string when no log has been written. The test must first point the engine's
    // log at this path.
    std::string LogText() const {
        std::ifstream file(dir.Path() + "/log.txt");
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    // Red is the low byte and ends up in the top five bits: 0x3050C0 gives 0xC000 + 0x280 + 6 =
    // 0xC286.
    static std::uint16_t To565(std::uint32_t c) {
        return static_cast<std::uint16_t>((c & 0xF8) << 8 | (c >> 5 & 0x7E0) | (c >> 19 & 0x1F));
    }

    render::GSceneHandle handle = 0;
};
