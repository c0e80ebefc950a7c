// The room drawn through the 3D device: golden pictures per device profile, the sky behind the
// walls, each surface once a frame, the shade modes and the old file versions.
#include "tests/render/scene_draw_fixture.h"

#include <algorithm>
#include <set>

namespace {

using render::GHardwareScene;

constexpr int kComplement = 0x10; // texture-argument modifier: 1 - the argument

// What a device can blend, from "every light-map block" down to "alpha blending only".
struct Profile {
    const char* name;
    bool blocks; // the texture x diffuse and texture x texture blocks validate
    bool srcBlendDest, destBlendSrc, canBlendAlpha, mustBlendAlpha;
    bool lighting2x;
};
constexpr Profile kProfiles[] = {
    {"blocks", true, true, true, false, false, false},
    {"twopass", false, true, true, false, false, true},
    {"destblend", false, false, true, false, false, false},
    {"alpha", false, false, false, true, true, false},
};

struct View {
    const char* name;
    GVector3 eye, target;
};
constexpr View kViews[] = {
    {"inside", {40, 170, 30}, {330, 150, 470}},
    {"above", {256, 560, -120}, {256, 0, 300}},
};

class SceneDraw : public SceneDrawFixture {
protected:
    void Use(const Profile& p) {
        engine.m_Scenes.Clear();
        engine.m_Textures.Clear();
        if (p.blocks) {
            SetTextureBlock(kShaderTexModTex, plat::D3DTOP_MODULATE);
            SetTextureBlock(kShaderTexMod2xTex, plat::D3DTOP_MODULATE2X);
        }
        for (int shader = kShaderTexModDiffuse; shader <= kShaderTexMod2xTex; ++shader)
            device->mShaders[shader].valid = p.blocks;
        device->mSrcBlendDest = p.srcBlendDest;
        device->mDestBlendSrc = p.destBlendSrc;
        device->mCanBlendAlpha = p.canBlendAlpha;
        device->mMustBlendAlpha = p.mustBlendAlpha;
        settings.lighting2x = p.lighting2x;
        // Such a device's light maps carry their brightness as alpha: the block that draws
        // them over the scene blends by its complement.
        GShaderBlock& lightMap = device->mShaders[kShaderTexModDiffuse];
        lightMap.states[0][plat::D3DTSS_ALPHAARG1] =
            p.mustBlendAlpha ? plat::D3DTA_TEXTURE | kComplement : plat::D3DTA_DIFFUSE;
    }
    // Stage 0 takes the texture, stage 1 multiplies the light map over it.
    void SetTextureBlock(int shader, int op) {
        SetShader(*device, shader, plat::D3DTOP_SELECTARG1, plat::D3DTA_TEXTURE,
                  plat::D3DTA_DIFFUSE);
        GShaderBlock& block = device->mShaders[shader];
        block.states[1][plat::D3DTSS_COLOROP] = op;
        block.states[1][plat::D3DTSS_COLORARG1] = plat::D3DTA_TEXTURE;
        block.states[1][plat::D3DTSS_COLORARG2] = plat::D3DTA_CURRENT;
        block.states[1][plat::D3DTSS_ALPHAOP] = plat::D3DTOP_SELECTARG2;
        block.states[1][plat::D3DTSS_ALPHAARG2] = plat::D3DTA_CURRENT;
    }
    bool IsSky(std::uint16_t pixel) const {
        for (std::uint32_t c : kSkyColors)
            if (pixel == To565(c) || pixel == To565(c / 2 & 0x7F7F7F))
                return true;
        return false;
    }
};

TEST_F(SceneDraw, EveryDeviceProfileMatchesItsGoldens) {
    for (const Profile& profile : kProfiles) {
        Use(profile);
        ASSERT_NE(LoadRoom(), nullptr);
        for (const View& view : kViews) {
            SCOPED_TRACE(std::string(profile.name) + " " + view.name);
            Look(view.eye, view.target);
            Draw();
            ExpectGolden((std::string("scene_") + profile.name + "_" + view.name).c_str());
        }
    }
}

TEST_F(SceneDraw, TheFloorIsLitAndTheSkyShowsOnlyAboveTheWalls) {
    Use(kProfiles[0]);
    render::GScene* room = LoadRoom();
    ASSERT_NE(room, nullptr);
    const View& view = kViews[0];
    Look(view.eye, view.target);
    Draw();
    const std::vector<std::uint16_t> scene = Pixels();
    room->SetAllModelsVisible(false);
    Draw();
    const std::vector<std::uint16_t> skyOnly = Pixels();
    int sky = 0;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        EXPECT_TRUE(IsSky(skyOnly[i])) << i; // the box covers the whole view
        sky += scene[i] == skyOnly[i];
    }
    EXPECT_GT(sky, kWidth * 10);
    // Each column shows sky only above the walls: below the first pixel from the top that is
    // not the sky's, none is.
    for (int x = 0; x < kWidth; ++x) {
        bool below = false;
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            EXPECT_FALSE(below && scene[i] == skyOnly[i]) << x << "," << y;
            below = below || scene[i] != skyOnly[i];
        }
        EXPECT_TRUE(below) << x; // and every column reaches the room
    }
    // The floor under the middle light is lit brighter than its texture's dark squares and
    // darker than the white light would make it alone.
    const GFloatPoint floor = ScreenOf(GVector3(256, 0, 300));
    const std::uint16_t lit = scene[static_cast<std::size_t>(static_cast<int>(floor.y) * kWidth +
                                                             static_cast<int>(floor.x))];
    EXPECT_FALSE(IsSky(lit));
    EXPECT_NE(lit, To565(0xB0B0B0));
    EXPECT_NE(lit, To565(0x707070));
}

TEST_F(SceneDraw, TheSkyBoxAloneTurnsWithTheAzimuth) {
    Use(kProfiles[0]);
    render::GScene* room = LoadRoom();
    ASSERT_NE(room, nullptr);
    room->SetAllModelsVisible(false);
    // 50 degrees off the back face towards the right one: without the scene's turn of 30
    // degrees the right face, with it the back face.
    Look(GVector3(256, 100, 256), GVector3(376, 100, 356));
    Draw();
    ExpectGolden("scene_sky_alone");
    // The face drawn at the screen centre is the face a pick there finds, whose texel colour
    // it shows (the pick undoes the turn the drawing made).
    for (int face = 0; face < 6; ++face)
        room->SetSkyMask(face, render::GSkyMask{"mask", 1, 1, {1}});
    std::uint32_t texel = 0;
    ASSERT_TRUE(room->PickSky(GVector3(120, 0, 100), nullptr, 0, &texel, nullptr));
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), To565(texel & 0xFFFFFF));
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), To565(kSkyColors[render::GScene::kBack]));
}

TEST_F(SceneDraw, EachSurfaceIsListedOnceAFrameAndHiddenModelsAreNotDrawn) {
    // A rug across the glass pane's plane: the tree cuts it in two, one piece each side.
    WriteRoom((std::string(kRoomText) + "face RUG checker 0\n v 150 1 200 0 0\n v 150 1 320 0 1\n"
                                        " v 250 1 320 1 1\n v 250 1 200 1 0\nend\n")
                  .c_str());
    Use(kProfiles[0]);
    render::GScene* room = LoadRoom();
    ASSERT_NE(room, nullptr);
    // The tree splits faces: some surface is reached through more than one node.
    std::vector<int> pieces(room->GetSurfaces().size());
    for (const render::BspFace& f : room->GetBsp().faces)
        ++pieces[f.surface];
    EXPECT_GT(*std::max_element(pieces.begin(), pieces.end()), 1);
    Look(kViews[1].eye, kViews[1].target);
    Draw();
    const std::vector<std::uint32_t> listed = GHardwareScene::GetVisibleSurfaces();
    EXPECT_EQ(std::set<std::uint32_t>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_FALSE(listed.empty());
    const std::vector<std::uint16_t> all = Pixels();
    room->SetModelVisible("GLASS", false);
    room->SetModelVisible("FENCE", false);
    Draw();
    EXPECT_NE(Pixels(), all);
    room->SetModelVisible("GLASS", true);
    room->SetModelVisible("FENCE", true);
    Draw();
    EXPECT_EQ(Pixels(), all);
}

TEST_F(SceneDraw, ShadeModesHideAndWireframe) {
    Use(kProfiles[0]);
    ASSERT_NE(LoadRoom(), nullptr);
    Look(kViews[0].eye, kViews[0].target);
    Clear(0xFFFFFFFF);
    settings.sceneShadeMode = 0; // Hide: the view is cleared and nothing drawn
    Draw(0);
    for (std::uint16_t p : Pixels())
        ASSERT_EQ(p, 0);
    settings.sceneShadeMode = 1; // wireframe without fill: lines on black
    Draw(0);
    int lines = 0;
    for (std::uint16_t p : Pixels())
        lines += p != 0;
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, kWidth * kHeight / 4);
}

TEST_F(SceneDraw, RenderingNeedsAnOpenRenderLevel) {
    Use(kProfiles[0]);
    ASSERT_NE(LoadRoom(), nullptr);
    EXPECT_NE(FatalText([&] {
                  render::RenderScene(engine, handle, 1);
              }).find("Attempt to render without calling StartRender"),
              std::string::npos);
}

TEST_F(SceneDraw, OldVersionsLoadWithTheirMessagesAndVersionOneZeroShowsOnlySky) {
    engine.SetLogFile((dir.Path() + "/log.txt").c_str());
    engine.m_DebugCategories |= kDebugEnableLogs;
    Use(kProfiles[0]);
    tools::SceneDesc desc;
    std::string error;
    ASSERT_TRUE(tools::ParseSceneText(kRoomText, "room.scene", desc, error));
    render::BspData bsp;
    ASSERT_TRUE(tools::CompileScene(desc, bsp, error));
    Look(kViews[0].eye, kViews[0].target);
    std::vector<std::uint16_t> pictures[2];
    for (std::uint32_t version : {0x100u, 0x101u}) {
        engine.m_Scenes.Clear();
        bsp.version = version;
        Write("room.bsp", tools::WriteBsp(bsp));
        render::GScene* room = LoadRoom();
        ASSERT_NE(room, nullptr);
        Draw();
        pictures[version & 1] = Pixels();
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("Old format scene file no longer supported."), std::string::npos) << log;
    EXPECT_NE(log.find("Loading old format scene file."), std::string::npos) << log;
    // Version 1.00 carries no meshes: the whole view is sky; 1.01 draws the room.
    for (std::uint16_t p : pictures[0])
        ASSERT_TRUE(IsSky(p)) << p;
    EXPECT_NE(pictures[0], pictures[1]);
}

} // namespace

namespace {

// The room lit red everywhere: every light map is one red texel (a solid colour).
std::string RedRoom() {
    std::string text = kRoomText, out = "ambient 1 0 0\n";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind("light", 0) != 0 && line.rfind("ambient", 0) != 0)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

TEST_F(SceneDraw, SolidLightMapsTintInTheVertexColourOrder) {
    WriteRoom(RedRoom().c_str());
    // One pass with the colour in the vertices, and two passes with an untextured second one.
    for (const Profile& profile : {kProfiles[0], kProfiles[2]}) {
        SCOPED_TRACE(profile.name);
        Use(profile);
        ASSERT_NE(LoadRoom(), nullptr);
        Look(kViews[1].eye, kViews[1].target);
        Draw();
        const GFloatPoint floor = ScreenOf(GVector3(256, 0, 200));
        const std::uint16_t p = Pixel(static_cast<int>(floor.x), static_cast<int>(floor.y));
        EXPECT_GT(p >> 11, 0) << p;   // red stays red
        EXPECT_EQ(p & 0x7FF, 0) << p; // no green, no blue
    }
}

TEST_F(SceneDraw, SplitSkyFacesDrawAsTheirFourQuarters) {
    Use(kProfiles[0]);
    device->mMaxSizeX = device->mMaxSizeY = 32; // 512 does not fit: faces go in quarters
    render::GScene* room = LoadRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->IsSkySplit());
    for (int slot = 0; slot < 24; ++slot)
        EXPECT_NE(room->GetSkyTexture(slot), 0u) << slot;
    room->SetAllModelsVisible(false);
    Look(GVector3(256, 100, 256), GVector3(376, 100, 356));
    Draw();
    const std::vector<std::uint16_t> quarters = Pixels();
    // The same view with whole faces.
    device->mMaxSizeX = device->mMaxSizeY = 0;
    engine.m_Scenes.Clear();
    room = LoadRoom();
    ASSERT_FALSE(room->IsSkySplit());
    room->SetAllModelsVisible(false);
    Draw();
    int differ = 0;
    const std::vector<std::uint16_t> whole = Pixels();
    for (std::size_t i = 0; i < whole.size(); ++i)
        differ += whole[i] != quarters[i];
    EXPECT_LT(differ, kWidth * kHeight / 50); // seams may round apart, nothing else
}

} // namespace
