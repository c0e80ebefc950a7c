/*
 * Checks what a scene answers without drawing it: model names, bounds, ray tests, picks, sky
 * masks, light maps and detail distances. Stub texture services replace the real ones and answer
 * from the handle and the texel position alone, so expected texels can be worked out by hand. The
 * fixture writes a compiled room and its description, and the queries load the scene when they
 * first need it. Tests call Load themselves where the loading is what they check, or where it
 * would undo something they set afterwards. The services are global, so the fixture clears them at
 * both ends.
 */
#include "engine/render/camera.h"
#include "engine/render/scene.h"
#include "tests/render/model_fixture.h"
#include "tests/render/scene_fixture.h"
#include "tools/mul_tools/mul_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Textures by name: "checker" 1, "glass" 2, "keyed" 3 (its left half see-through), 64 x 64.
render::GTextureHandle LoadTexture(const char* name, int, int) {
    // The handle follows from the name alone; the format and the last argument are ignored.
    for (render::GTextureHandle h : {1u, 2u, 3u})
        if (std::strcmp(name, h == 1 ? "checker" : (h == 2 ? "glass" : "keyed")) == 0)
            return h;
    // Zero stands for no texture, as for a name the stub does not know.
    return 0;
}
// Each handle reports 64 x 64, so a texture coordinate times 64 gives the texel.
bool TextureSize(render::GTextureHandle, int& w, int& h) {
    w = h = 64;
    return true;
}

class SceneTest : public RenderFixture {
protected:
    SceneTest() {
        // Starts from an empty set, so that services not filled in below do not linger from
        // another test.
        render::SceneServices() = render::GSceneServices{};
        render::SceneServices().loadWithFormat = LoadTexture;
        render::SceneServices().size = TextureSize;
        render::SceneServices().isTransparent = [](render::GTextureHandle h) { return h == 3; };
        // The handle is not looked at here. It is isTransparent that limits the see-through half
        // to texture 3.
        render::SceneServices().isTransparentTexel = [](render::GTextureHandle, int x, int) {
            return x < 32;
        };
        // Packs the question into the answer: handle in bits 16 to 23, y in 8 to 15, x in 0 to 7.
        // Texture 3 at x = 58, y = 48 gives 0xFF03303A.
        render::SceneServices().pixel = [](render::GTextureHandle h, int x, int y) {
            return 0xFF000000u | (h << 16) | static_cast<std::uint32_t>(y << 8 | x);
        };
        // No room.mul is written, so the room has no light maps unless a test provides them.
        Write("room.bsp", tools::WriteBsp(CompileRoom()));
        Write("room.scn", "bsp=room\r\n[Skybox]\r\nAzimuth=30\r\n");
    }
    ~SceneTest() override { render::SceneServices() = render::GSceneServices{}; }

    // Shortens RayTest to the outputs most tests want. The model name is assigned on a miss too,
    // so a caller must not expect its old value to survive.
    bool Ray(const GVector3& a, const GVector3& b, std::string* model = nullptr,
             GVector3* hit = nullptr, const char* filter = nullptr) {
        char name[32] = {};
        const bool result =
            scene.RayTest(a, b, name, sizeof name, hit, filter, nullptr, nullptr, nullptr);
        if (model != nullptr)
            *model = name;
        return result;
    }

    // Members are built before the constructor's body runs, so this object exists before the
    // room's files do. That works because the files are read at the first query or Load, not on
    // construction.
    render::GScene scene{"room", ""};
};

TEST_F(SceneTest, ModelsAreUpperCasedSortedAndMerged) {
    // Eight faces but seven models, because "floor" and "FLOOR" are merged into one.
    EXPECT_EQ(scene.GetModelCount(), 7);
    const char* expected[] = {"FENCE", "FLOOR", "GLASS", "WALL_E", "WALL_N", "WALL_S", "WALL_W"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(scene.GetModelName(i), expected[i]);
    // Indexes follow the sorted order, and the lookup ignores case but needs the whole name:
    // "WALL" begins four names and matches none.
    EXPECT_EQ(scene.FindModel("wall_n"), 4);
    EXPECT_EQ(scene.FindModel("WALL"), -1);
    EXPECT_EQ(scene.FindModel(nullptr), -1);
    EXPECT_FLOAT_EQ(scene.GetAzimuth(), 30.0f);
    // The raised piece stored as "floor" belongs to FLOOR.
    std::string model;
    // At x = z = 30 the ray falls within the raised piece, which spans 10 to 50 and lies at y =
    // 10, so it is met before the floor at 0.
    ASSERT_TRUE(Ray({30, 100, 30}, {30, -10, 30}, &model));
    EXPECT_EQ(model, "FLOOR");
    // An unknown name is reported as -1 when setting and as not visible when asking; neither is
    // fatal.
    EXPECT_EQ(scene.SetModelVisible("nope", false), -1);
    EXPECT_FALSE(scene.IsModelVisible("nope"));
}

TEST_F(SceneTest, BoundsPerModelAndOfTheWholeScene) {
    GVector3 lo, hi;
    scene.GetModelBounds("glass", lo, hi);
    EXPECT_EQ(lo, GVector3(100, 0, 256));
    EXPECT_EQ(hi, GVector3(200, 128, 256));
    // For an unknown model the box of the whole scene comes back, so the outputs are always
    // filled.
    scene.GetModelBounds("unknown", lo, hi);
    EXPECT_EQ(lo, GVector3(0, 0, 0));
    EXPECT_EQ(hi, GVector3(512, 256, 512));
}

TEST_F(SceneTest, RayTestFindsTheNearestVisibleFace) {
    std::string model;
    GVector3 hit;
    // The segment ends below the floor, at y = -10, so the hit lies inside it and not at its end.
    ASSERT_TRUE(Ray({256, 200, 256}, {256, -10, 256}, &model, &hit));
    EXPECT_EQ(model, "FLOOR");
    EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
    // Through the glass to the north wall; hidden glass is skipped and the walk goes on.
    ASSERT_TRUE(Ray({150, 64, 100}, {150, 64, 600}, &model, &hit));
    EXPECT_EQ(model, "GLASS");
    EXPECT_NEAR(hit.z, 256.0f, 1e-3f);
    // With the pane hidden, the next face at x = 150 is the north wall at z = 512, since the fence
    // only starts at x = 300.
    scene.SetModelVisible("glass", false);
    ASSERT_TRUE(Ray({150, 64, 100}, {150, 64, 600}, &model, &hit));
    EXPECT_EQ(model, "WALL_N");
    // A filter keeps only that model's faces; an unknown filter hits nothing.
    EXPECT_FALSE(Ray({256, 200, 256}, {256, -10, 256}, &model, &hit, "WALL_N"));
    // x = 256 runs between the glass, which ends at 200, and the fence, which starts at 300, so
    // the way to the wall is clear.
    EXPECT_TRUE(Ray({256, 64, 100}, {256, 64, 600}, &model, &hit, "WALL_N"));
    EXPECT_FALSE(Ray({256, 64, 100}, {256, 64, 600}, &model, &hit, "nope"));
    // A segment lying in the root's plane (the floor) is followed no further.
    EXPECT_FALSE(Ray({256, 0, 100}, {256, 0, 600}));
    // Leaving the room through the open top hits nothing.
    EXPECT_FALSE(Ray({256, 100, 256}, {256, 900, 256}));
}

TEST_F(SceneTest, SeeThroughTexelsLetTheRayPass) {
    std::string model;
    // The fence's left half (u < 0.5) is see-through: the ray goes on to the north wall.
    ASSERT_TRUE(Ray({310, 64, 300}, {310, 64, 600}, &model));
    EXPECT_EQ(model, "WALL_N");
    // Here u = (390 - 300) / 100 = 0.9, in the solid half. The ray above has u = 0.1, texel 6, and
    // passes.
    ASSERT_TRUE(Ray({390, 64, 300}, {390, 64, 600}, &model));
    EXPECT_EQ(model, "FENCE");
    std::uint32_t texel = 0, light = 0;
    char texture[32] = {};
    // A null model buffer is allowed. The single size passed is that of the texture name buffer.
    ASSERT_TRUE(scene.RayTest({390, 32, 300}, {390, 32, 600}, nullptr, sizeof texture, nullptr,
                              nullptr, &texel, &light, texture));
    EXPECT_STREQ(texture, "keyed");
    // 0.9 x 64 is 57.6 and 58 is expected, so the position is rounded to the nearest texel, not
    // cut off. At height 32 of 128, v is 0.75, which is exactly 48.
    EXPECT_EQ(texel, 0xFF030000u | (48u << 8) | 58u); // u = 0.9, v = 0.75 of 64 texels
    EXPECT_EQ(light, 0xFFFFFFu);                      // no light maps
}

TEST_F(SceneTest, PickGivesTheFloorAndAboveTheWallsTheSky) {
    render::GCamera camera;
    camera.SetTargetPos({256, 0, 256}, false);
    camera.LookFrom({256, 200, 100});
    ASSERT_TRUE(camera.SetProjection(640, 480, 0, 0, 0));
    char model[32] = {}, texture[32] = {};
    const GRect view{0, 0, 640, 480};
    // The point is the middle of the view, so the pick ray runs along the line from the eye to the
    // target and meets the floor there.
    ASSERT_TRUE(scene.Pick(camera, view, {320, 240}, model, texture, sizeof model, nullptr));
    EXPECT_STREQ(model, "FLOOR");
    EXPECT_STREQ(texture, "checker");

    // Now the eye looks almost straight up through the open top, where no wall or floor is in the
    // way.
    camera.SetTargetPos({256, 2000, 300}, false);
    camera.LookFrom({256, 128, 256});
    // No mask on the face: no pick.
    EXPECT_FALSE(scene.Pick(camera, view, {320, 240}, model, texture, sizeof model, nullptr));
    // A sky face can be picked only through its mask. All 16 pixels hold region 1, which becomes
    // the number in "Skybox_1", and the texture name returned is the mask's.
    render::GSkyMask mask{"sky_up_mask", 4, 4, std::vector<std::uint8_t>(16, 1)};
    scene.SetSkyMask(render::GScene::kUp, mask);
    ASSERT_TRUE(scene.Pick(camera, view, {320, 240}, model, texture, sizeof model, nullptr));
    EXPECT_STREQ(model, "Skybox_1");
    EXPECT_STREQ(texture, "sky_up_mask");
}

TEST_F(SceneTest, ASkyFaceLoadsItsMaskAndTheSkyPicksThroughIt) {
    tools::MulPicture face{4, 4, std::vector<std::uint8_t>(48, 200)};
    Write("sky_up.bmp", tools::EncodeMulImage(face, tools::kMulBmp24));
    // Index 0 (no region) in the first pixel only; region 1 everywhere else.
    tools::MulPicture mask{4, 4, std::vector<std::uint8_t>(48, 90)};
    mask.Set(0, 0, 0x000000u);
    // The mask is found by the face's name with "_mask" added. It is written with 8 bits a pixel
    // because the palette index is the region number.
    Write("sky_up_mask.bmp", tools::EncodeMulImage(mask, tools::kMulBmp8));
    // Replaces the fixture's description: this one names the upper face and sets no azimuth.
    Write("room.scn", "bsp=room\r\n[Skybox]\r\nUp=sky_up\r\n");
    render::GScene sky{"room", ""};
    sky.Load();
    render::GCamera camera;
    camera.SetTargetPos({256, 2000, 300}, false);
    camera.LookFrom({256, 128, 256});
    ASSERT_TRUE(camera.SetProjection(640, 480, 0, 0, 0));
    char model[32] = {}, texture[32] = {};
    // The view ray is only 44 / 1872 off vertical, so it lands near the middle of the mask, well
    // away from the empty corner pixel.
    ASSERT_TRUE(
        sky.Pick(camera, GRect{0, 0, 640, 480}, {320, 240}, model, texture, sizeof model, nullptr));
    EXPECT_STREQ(model, "Skybox_1");
}

TEST_F(SceneTest, AnAuxTextureIsTakenOnlyWhenItsFileExists) {
    scene.Load();
    // The stub would hand out texture 2 for this name at once, so the zero shows that the file is
    // looked for first.
    scene.SetAuxTexture("glass");
    EXPECT_EQ(scene.GetAuxTexture(), 0u); // no "glass.bmp"
    Write("glass.bmp", tools::EncodeMulImage(tools::MulPicture{2, 2, std::vector<std::uint8_t>(12)},
                                             tools::kMulBmp24));
    scene.SetAuxTexture("glass");
    EXPECT_EQ(scene.GetAuxTexture(), 2u);
    // A null name leaves the current texture in place.
    scene.SetAuxTexture(nullptr);
    EXPECT_EQ(scene.GetAuxTexture(), 2u);
}

TEST_F(SceneTest, SkyPickTurnsByTheAzimuthAndStaysInsideTheMask) {
    scene.Load(); // loading sets the sky faces afresh
    // Region 2 in the last column and row only: u = v = 1 reads them, never past them.
    render::GSkyMask mask{"m", 4, 4, std::vector<std::uint8_t>(16, 0)};
    // Pixel 15 is row 3, column 3 of the 4 x 4 mask. All others are 0, which is no region, so a
    // hit on the middle of a face still gives no pick.
    mask.pixels[15] = 2;
    for (int face = 0; face < 6; ++face)
        scene.SetSkyMask(face, mask);
    char model[32] = {};
    // 30 degrees of azimuth: (sin 30, 0, cos 30) turns back onto +z, the middle of Back.
    EXPECT_FALSE(scene.PickSky({0.5f, 0.0f, 0.8660254f}, model, sizeof model, nullptr, nullptr));
    // The corner below is turned forward by the azimuth, with x = 0.999c + s and z = c - 0.999s.
    // When the pick turns it back, x is 0.999 again and z is 1. That lies at 0.9995 of the face's
    // width, in the last of the four columns.
    const float s = std::sin(30.0f * 3.14159265f / 180.0f),
                c = std::cos(30.0f * 3.14159265f / 180.0f);
    // Before the turn (0.999, -0.999, 1): Back near u = 1, v = 1.
    const GVector3 corner(0.999f * c + s, -0.999f, -0.999f * s + c);
    ASSERT_TRUE(scene.PickSky(corner, model, sizeof model, nullptr, nullptr));
    EXPECT_STREQ(model, "Skybox_2");
    // A zero vector has no direction and so no face; the pick must refuse it.
    EXPECT_FALSE(scene.PickSky({0, 0, 0}, model, sizeof model, nullptr, nullptr));
}

TEST_F(SceneTest, MissingFilesAndVersionErrors) {
    // The name is given in lower case but reported in upper case. The default scene tried in its
    // place does not exist in the test directory either.
    render::GScene missing{"nowhere", ""};
    // The scene that was wanted follows the missing stand-in.
    EXPECT_EQ(FatalText([&] { missing.Load(); }),
              "Error opening default.bsp in place of NOWHERE.bsp");
    render::BspData room = CompileRoom();
    // The high byte is the major version and the low byte is shown as two digits, so 0x305 reads
    // 3.05 and 0x202 reads 2.02.
    room.version = 0x305;
    Write("future.bsp", tools::WriteBsp(room));
    render::GScene future{"future", ""};
    EXPECT_EQ(FatalText([&] { future.Load(); }),
              "Scene FUTURE uses an unrecognized file version 3.05.  Expected: 2.02");
    // The same data is reused with a readable version and no root node, so the scene loads but its
    // tree is empty and each ray misses.
    room.root = render::kBspNone;
    room.version = 0x202;
    Write("empty.bsp", tools::WriteBsp(room));
    render::GScene empty{"empty", ""};
    EXPECT_FALSE(empty.RayTest({256, 200, 256}, {256, -10, 256}, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr));
}

TEST_F(SceneTest, ALightMapSetMustHaveOneImagePerSurface) {
    engine.SetLogFile((dir.Path() + "/log.txt").c_str());
    engine.m_DebugCategories |= kDebugEnableLogs;
    // The contents do not matter here: the stubs below supply the handle and the image count, so
    // the file only has to exist.
    Write("room.mul", "lights");
    Write("lit.mul", "lights");
    // The room has eight surfaces. Handle 9 has the matching eight images; any other handle has
    // seven and has to be refused.
    render::SceneServices().imageCount = [](render::GTextureHandle h) { return h == 9 ? 8 : 7; };
    // Format 7 marks a light-map request in this stub; other formats go on to the ordinary texture
    // stub.
    render::SceneServices().loadWithFormat = [](const char* name, int format, int) {
        if (format == 7)
            return std::strcmp(name, "lit") == 0 ? 9u : 8u;
        return LoadTexture(name, format, 0);
    };
    // A null light-map name asks for the set named after the scene, here room.mul. The fixture's
    // own scene passes an empty name and gets none.
    render::GScene own{"room", nullptr};
    own.Load();
    EXPECT_EQ(own.GetLightMaps(), 0u);
    std::ifstream file(dir.Path() + "/log.txt");
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Error: light map set room.mul does not match BSP tree ROOM.bsp - # "
                       "surfaces in scene: 8, # textures in light map: 7"),
              std::string::npos)
        << log;
    // A set with the right count is accepted even after another was refused, and an empty name
    // removes it again.
    own.SetLightMap("lit");
    EXPECT_EQ(own.GetLightMaps(), 9u);
    own.SetLightMap("");
    EXPECT_EQ(own.GetLightMaps(), 0u);
}

// A surface's detail distance is measured for the view the engine's camera draws: a window
// twice as wide sees each texel twice as large, so the finest image serves twice as far.
TEST_F(SceneTest, DetailDistancesFollowTheEngineCameraWidth) {
    scene.Load();
    // Distances are worked out during loading, so the scene has to be unloaded and loaded again
    // for the new camera width to count.
    std::vector<int> at640;
    for (const render::GSceneSurface& s : scene.GetSurfaces()) {
        ASSERT_GT(s.detailDistance, 1); // not the floor every distance is raised to
        at640.push_back(s.detailDistance);
    }
    ASSERT_FALSE(at640.empty());
    scene.Unload();
    engine.m_Camera = std::make_unique<render::GCamera>(1280, 960);
    scene.Load();
    const std::vector<render::GSceneSurface>& wide = scene.GetSurfaces();
    ASSERT_EQ(wide.size(), at640.size());
    // Rounding down causes the tolerance: 10.6 is stored as 10, while twice that, 21.2, is stored
    // as 21 and not 20.
    for (std::size_t i = 0; i < wide.size(); ++i)
        EXPECT_NEAR(wide[i].detailDistance, 2 * at640[i], 1) << i; // truncated once, not twice
    scene.Unload();
    // Removes the camera installed above, once the scene that was measured with it is unloaded.
    engine.m_Camera.reset();
}

TEST(SceneLightMapBlock, RefitsToWholeBlocksAndRefusesZeroScales) {
    render::GSceneSurface s;
    s.uOffset = -0.1f;
    // An offset of -0.1 starts the block at texel 6.4. Light-map blocks are whole multiples of 8
    // texels, so both ends move outwards to the next multiple.
    render::RefitLightMapBlock(s, 1.0f, 64, 64, 640);
    EXPECT_EQ(s.blockWidth, 72); // texels 6.4 .. 70.4 grow to 0 .. 72
    EXPECT_EQ(s.blockHeight, 64);
    // (u + uOffset) x uScale is 0 at texel 0 and 1 at texel 72.
    EXPECT_NEAR((0.0f + s.uOffset) * s.uScale, 0.0f, 1e-6f);
    // The scale has to shrink with the larger block: 72 / 64 = 1.125, so it becomes about 0.889.
    EXPECT_NEAR((72.0f / 64.0f + s.uOffset) * s.uScale, 1.0f, 1e-6f);
    // 4.44 is cut to 4.
    EXPECT_EQ(s.detailDistance, 4); // 640 x 0.5 / 72
    EXPECT_EQ(s.flags & render::kSurfaceNoLightMap, 0);

    // None of these scales can be used to refit the block: zero, not a number, and one too small
    // to work with. The surface is marked as having no light map and keeps the size passed in.
    for (float scale : {0.0f, std::nanf(""), 1e-30f}) {
        render::GSceneSurface z;
        z.uScale = scale;
        render::RefitLightMapBlock(z, 1.0f, 64, 32, 640);
        EXPECT_NE(z.flags & render::kSurfaceNoLightMap, 0) << scale;
        EXPECT_EQ(z.blockWidth, 64);
        EXPECT_EQ(z.blockHeight, 32);
        EXPECT_GE(z.detailDistance, 1);
    }
    // With a texture size of zero the block still gets the smallest width, 8, and the distance is
    // raised to 1, so neither is ever zero.
    render::GSceneSurface none;
    render::RefitLightMapBlock(none, 0.0f, 0, 0, 640);
    EXPECT_NE(none.flags & render::kSurfaceNoLightMap, 0);
    EXPECT_EQ(none.blockWidth, 8);
    EXPECT_EQ(none.detailDistance, 1);
}

} // namespace
