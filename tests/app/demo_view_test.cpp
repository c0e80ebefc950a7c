// The scene's view in the running demo: the order in which it draws the scene's models decides
// which of two at equal depth shows, on both render paths; and a geometry a script swaps in has
// its textures on the 3D device before its first frame only when the script asks for that.
#include "engine/display/display_state.h"
#include "engine/render/scene.h"
#include "engine/render/scene_draw.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "tests/app/demo_run_fixture.h"
#include "tools/model_tools/mod_writer.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A box of one flat colour (0x00BBGGRR), 30 units wide, above the south wall of the first place
// and straight ahead of its camera (at (256, 388, -232), looking north 35 degrees down), so that
// nothing of the room stands before it. Two of them lie exactly on each other.
std::string FlatBox(std::uint32_t colour) {
    tools::ModelDesc box = tools::MakeCubeModel(15.0f, {256.0f, 273.0f, -68.0f});
    tools::GroupDesc& faces = box.meshes[0].groups[0];
    faces.texture.clear();
    faces.lit = false;
    faces.color = colour;
    return tools::WriteModFile(box);
}

struct OrderCase {
    const char* name;
    const char* commandLine;
    const char* script; // the two boxes added to the scene, each into its list
    bool redShows;
};

// The scene's model objects, its actors and its gas props are drawn in that order. The software
// rasterizer keeps a pixel unless a later one is strictly nearer, so at equal depth the box drawn
// first shows; the 3D device passes a pixel that is nearer or equally near, so there the box
// drawn last shows. The box of the later list wins or loses also when it was added first, and
// the colours change sides, so neither the order of adding nor a colour can stand in for the
// lists' order. The actor's box has no character to walk with (and a noun no one of the place
// has): it stands where its model puts it.
const OrderCase kOrderCases[] = {
    {"DeviceObjectBelowActor", "-window",
     "AddModel(\"model = red_box, type = prop\"); AddActor(\"model = blue_box, noun = LAMP\");",
     false},
    {"DeviceActorBelowProp", "-window",
     "AddActor(\"model = blue_box, noun = LAMP\"); AddModel(\"model = red_box, type = gasprop\");",
     true},
    {"DevicePropAddedFirstAboveObject", "-window",
     "AddModel(\"model = red_box, type = gasprop\"); AddModel(\"model = blue_box, type = prop\");",
     true},
    {"SoftwareObjectAboveActor", "-window -rasterizer software",
     "AddModel(\"model = red_box, type = prop\"); AddActor(\"model = blue_box, noun = LAMP\");",
     true},
    {"SoftwareActorAboveProp", "-window -rasterizer software",
     "AddActor(\"model = blue_box, noun = LAMP\"); AddModel(\"model = red_box, type = gasprop\");",
     false},
    {"SoftwarePropAddedFirstBelowObject", "-window -rasterizer software",
     "AddModel(\"model = red_box, type = gasprop\"); AddModel(\"model = blue_box, type = prop\");",
     false},
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoViewOrder : public DemoRoomRun, public ::testing::WithParamInterface<OrderCase> {};

GRect DrawnRect(Ventrix& engine, const ModelObject* object) {
    const auto* model = object != nullptr
                            ? dynamic_cast<GameModel*>(render::GetModel(engine, object->mHandle))
                            : nullptr;
    return model != nullptr ? model->GetLastDrawnRect() : GRect();
}

TEST_P(DemoViewOrder, OfTwoModelsAtEqualDepthTheDrawingOrderObjectsActorsPropsDecidesWhichShows) {
    const OrderCase& c = GetParam();
    mGame.Write("red_box.mod", FlatBox(0x0000FF));
    mGame.Write("blue_box.mod", FlatBox(0xFF0000));
    GameEngine* game = Start(c.commandLine);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->m_SoftwareRenderer, std::strstr(c.commandLine, "software") != nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(GetApp()->mActionMgr->ExecuteVexilCommand(c.script, false, nullptr));
    SettleActions(*game);
    for (int i = 0; i < 3; ++i)
        Frame(*game, 33);

    const SceneData& data = *Scene::mpCurrentScene->GetSceneData();
    const GRect red = DrawnRect(*game, data.FindModel("red_box"));
    const GRect blue = DrawnRect(*game, data.FindModel("blue_box"));
    ASSERT_TRUE(red.IsValid()) << "the red box was not drawn";
    ASSERT_TRUE(red.left == blue.left && red.top == blue.top && red.right == blue.right &&
                red.bottom == blue.bottom)
        << "the boxes do not lie on each other";
    const std::uint32_t pixel = game->GetSpritePixel(
        GetDisplayState().mScreenSprite, (red.left + red.right) / 2, (red.top + red.bottom) / 2);
    const bool redPixel = (pixel & 0xFF) != 0, bluePixel = ((pixel >> 16) & 0xFF) != 0;
    ASSERT_NE(redPixel, bluePixel) << std::hex << pixel << ": neither box alone shows there";
    EXPECT_EQ(redPixel, c.redShows) << (redPixel ? "the red" : "the blue") << " box shows";
}

INSTANTIATE_TEST_SUITE_P(Lists, DemoViewOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             return std::string(info.param.name);
                         });

struct SwapCase {
    const char* name;
    const char* script;
    bool prepared;
};

const SwapCase kSwapCases[] = {
    {"SetScene", "SetScene(\"yard\");", true},
    {"SetSceneNoPreloadTextures", "SetSceneNoPreloadTextures(\"yard\");", false},
};

void PrintTo(const SwapCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoSceneSwap : public DemoRoomRun, public ::testing::WithParamInterface<SwapCase> {};

// A texture whose device copy is made has its mip chain filled: no level waits to be rebuilt.
bool OnTheDevice(const render::GTexture& texture) {
    return texture.GetDirtyMask() == 0;
}

// The swap is made from the first place (the storeroom's geometry) into the yard's, whose sky has
// a texture no other geometry uses: nothing drawn before the swap has made its device copy.
// Prepared, every one-image texture of the yard's surfaces and sky is on the device before the
// yard's first frame; unprepared, the yard's own sky waits for that frame to draw it. (The light
// maps have their own levels, with no chain to fill.)
TEST_P(DemoSceneSwap, TheSwappedGeometrysTexturesAreOnTheDeviceBeforeItsFirstFrameOnlyWhenAsked) {
    const SwapCase& c = GetParam();
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 3; ++i)
        Frame(*game, 33);
    ASSERT_TRUE(GetApp()->mActionMgr->ExecuteVexilCommand(c.script, false, nullptr));

    const std::uint32_t current = Scene::mpCurrentScene->GetSceneData()->mCurScene;
    ASSERT_EQ(Scene::mpCurrentScene->GetViewport()->mSceneHandle, current);
    char name[64] = "";
    ASSERT_TRUE(render::GetSceneName(*game, current, name, sizeof name));
    ASSERT_STREQ(name, "YARD");
    const auto* yard = dynamic_cast<render::GHardwareScene*>(render::GetScene(*game, current));
    ASSERT_NE(yard, nullptr) << "not the 3D device's geometry";
    std::vector<render::GTexture*> textures;
    const auto add = [&](std::uint32_t handle) {
        render::GTexture* t = render::GetTexture(*game, handle);
        if (t != nullptr && t->GetLevelCount() == 1 &&
            std::find(textures.begin(), textures.end(), t) == textures.end())
            textures.push_back(t);
    };
    for (const render::GSceneSurface& s : yard->GetSurfaces())
        add(s.texture);
    for (int slot = 0; slot < 24; ++slot)
        add(yard->GetSkyTexture(slot));
    const auto own = std::find_if(textures.begin(), textures.end(), [](render::GTexture* t) {
        return std::strcmp(t->GetName(), "SKY_YARD") == 0;
    });
    ASSERT_NE(own, textures.end());
    render::GTexture& sky = **own;

    EXPECT_EQ(OnTheDevice(sky), c.prepared);
    if (c.prepared) {
        for (const render::GTexture* t : textures)
            EXPECT_TRUE(OnTheDevice(*t)) << t->GetName();
    }
    Frame(*game, 33);
    EXPECT_TRUE(OnTheDevice(sky)) << "the yard's first frame drew no sky";
}

INSTANTIATE_TEST_SUITE_P(Commands, DemoSceneSwap, ::testing::ValuesIn(kSwapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
