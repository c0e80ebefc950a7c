#include "engine/render/byte_writer.h"
#include "tests/render/scene_fixture.h"
#include "tools/scene_tools/light_mapper.h"

#include <cstdint>

namespace {

// One triangle at z = 2 facing -z, compiled and checked field by field against the layout.
TEST(SceneCompiler, OneTriangleMatchesTheHandComputedFile) {
    tools::SceneDesc desc;
    std::string error;
    ASSERT_TRUE(tools::ParseSceneText("bsp tri\nface F t 0\n v 0 0 2 0 0\n v 0 1 2 0 1\n"
                                      " v 1 0 2 1 0\nend\n",
                                      "tri.txt", desc, error))
        << error;
    render::BspData bsp;
    ASSERT_TRUE(tools::CompileScene(desc, bsp, error)) << error;

    render::ByteWriter x;
    const auto name = [&](const char* text) { x.Text(text, 32); };
    x.Magic("NECS");
    for (std::uint32_t v : {0x202u, 0u, 0u, 1u, 3u, 3u, 3u, 3u, 1u, 1u, 1u, 1u})
        x.U32(v); // version, reserved, root, then the nine counts
    name("F");
    x.U16(0), x.U16(0), name("t");
    for (std::uint32_t v : {0u, 0u, 0x3F800000u, 0x3F800000u, 0x3F800000u, 0u})
        x.U32(v); // offsets 0, scales 1, detail 1, flags
    for (std::uint16_t v : {0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 1, 0, 0})
        x.U16(v); // node: children (none), plane 0, list A = face 0, list B empty
    for (std::uint16_t v : {0, 0, 3, 0})
        x.U16(v); // face: first 0, 3 corners, surface 0
    // The normal is (0, 0, -1) and d = 2; the file stores the plane negated.
    for (std::uint32_t v : {0x80000000u, 0x80000000u, 0x3F800000u, 0xC0000000u})
        x.U32(v);
    for (float v : {0.f, 0.f, 2.f, 0.f, 1.f, 2.f, 1.f, 0.f, 2.f})
        x.F32(v);
    for (float v : {0.f, 0.f, 0.f, 1.f, 1.f, 0.f})
        x.F32(v);
    for (std::uint16_t v : {0, 1, 2, 0, 1, 2})
        x.U16(v);                                // vertex list, texture-coordinate list
    for (int sphere = 0; sphere < 2; ++sphere) { // the node's, then the surface mesh's
        for (float v : {0.5f, 0.5f, 2.0f, 0.70710677f})
            x.F32(v);
        if (sphere == 1) {
            x.U32(0), x.F32(1.0f), x.U32(0xFFFFFF), x.U32(3), x.U32(1);
            for (std::uint16_t v : {0, 1, 2, 0, 1, 2})
                x.U16(v); // indices, then one triangle's corners
        }
    }
    EXPECT_EQ(tools::WriteBsp(bsp), x.Get());
    EXPECT_EQ(x.Size(), 52u + 32 + 60 + 16 + 8 + 16 + 36 + 24 + 12 + 16 + 36 + 12);
    EXPECT_EQ(tools::WriteSceneDescription(desc, "tri"),
              "bsp=tri\r\nversion=2\r\n[Skybox]\r\nAzimuth=0\r\n");
}

TEST(SceneCompiler, TheRoomReadsBackAsWritten) {
    const render::BspData room = CompileRoom();
    const std::string bytes = tools::WriteBsp(room);
    render::BspData back;
    render::ReadBsp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "room.bsp",
                    "room", true, back);
    EXPECT_EQ(tools::WriteBsp(back), bytes);
    EXPECT_EQ(back.modelNames.size(), 8u); // "floor" is stored apart from "FLOOR"
    EXPECT_EQ(back.surfaces.size(), 8u);
    ASSERT_EQ(back.meshes.size(), 8u);
    // Split pieces keep their surface: every face's corners are in its surface's mesh.
    std::size_t corners = 0;
    for (const render::BspSurfaceMesh& mesh : back.meshes)
        corners += mesh.indices.size();
    EXPECT_EQ(corners, back.vertexList.size());
}

// The software renderer draws a surface from its finest cached image while it is nearer than
// its detail distance (the detail factor x half the view's width / the block's texels): with
// the factor the world size of the texture block, that is while a texel covers a pixel.
TEST(SceneCompiler, TheDetailFactorIsTheWorldSizeOfTheTextureBlock) {
    const struct {
        const char* text;
        float detail;
    } cases[] = {
        // A 512 x 256 wall with the texture once across: the block spans 512 units.
        {"face W t 0\n v 0 0 0 0 1\n v 0 256 0 0 0\n v 512 256 0 1 0\n v 512 0 0 1 1\nend\n",
         512.0f},
        // Four repeats across 512 units: 128 units a repeat, the block four repeats wide.
        {"face W t 0\n v 0 0 0 0 1\n v 0 256 0 0 0\n v 512 256 0 4 0\n v 512 0 0 4 1\nend\n",
         512.0f},
        // Texture coordinates that do not vary: the face's largest extent.
        {"face W t 0\n v 0 0 0 0 0\n v 0 30 0 0 0\n v 40 30 0 0 0\nend\n", 50.0f},
        // The source's own factor wins.
        {"detail 3\nface W t 0\n v 0 0 0 0 1\n v 0 256 0 0 0\n v 512 256 0 1 0\nend\n", 3.0f},
    };
    for (const auto& c : cases) {
        tools::SceneDesc desc;
        std::string error;
        ASSERT_TRUE(tools::ParseSceneText(c.text, "x.txt", desc, error)) << error;
        render::BspData bsp;
        ASSERT_TRUE(tools::CompileScene(desc, bsp, error)) << error;
        ASSERT_EQ(bsp.surfaces.size(), 1u);
        EXPECT_NEAR(bsp.surfaces[0].detail, c.detail, 0.01f) << c.text;
    }
}

TEST(SceneCompiler, BadDescriptionsNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"face A t 0\n v 0 0 0 0 0\nend\n", "x.txt(3): a face needs three corners"},
        {"sky Sideways s\n", "x.txt(1): sky face must be Left, Right, Front, Back, Up or Down"},
        {"\nface A t 0\n v 0 0 0 0\n", "x.txt(3): expected \"v X Y Z U V\" or \"end\""},
        {"face A t 0\n v 0 0 0 0 0\n", "x.txt(2): face without \"end\""},
        {"wobble\n", "x.txt(1): unknown statement"},
        {"face A t 70000\n", "x.txt(1): face needs a model, a texture and flags"},
        {"detail 0\n", "x.txt(1): detail needs a positive factor"},
    };
    for (const auto& c : cases) {
        tools::SceneDesc desc;
        std::string error;
        EXPECT_FALSE(tools::ParseSceneText(c.text, "x.txt", desc, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    tools::SceneDesc desc;
    std::string error;
    ASSERT_TRUE(tools::ParseSceneText("face A t 0\n v 0 0 0 0 0\n v 1 1 1 0 0\n v 2 2 2 0 0\nend",
                                      "x.txt", desc, error));
    render::BspData bsp;
    EXPECT_FALSE(tools::CompileScene(desc, bsp, error));
    EXPECT_EQ(error, "face of A has no area");
}

} // namespace

namespace {

// A 32 x 32 floor (16 units a texel: 2 x 2 texels at x, z = 8 and 24) under one white light
// of radius 50 straight above texel (0, 0); no ambient. Texel (0, 0): distance 10, facing 1,
// fading 1 - 10 / 50: 0.8 x 255 = 204. Texel (1, 0): light 16 across and 10 up, distance
// sqrt(356) = 18.868, facing 0.5300, fading 0.6226: 0.3300 x 255 = 84.
const char* kLitFloor = "ambient 0 0 0\nlight 8 10 8 1 1 1 50\n"
                        "face F t 0\n v 0 0 0 0 0\n v 0 0 32 0 1\n v 32 0 32 1 1\n"
                        " v 32 0 0 1 0\nend\n";

std::vector<tools::MulPicture> LightMapsOf(const std::string& text,
                                           const tools::TexturePictures& textures = {}) {
    tools::SceneDesc desc;
    std::string error;
    EXPECT_TRUE(tools::ParseSceneText(text, "lit.txt", desc, error)) << error;
    render::BspData bsp;
    EXPECT_TRUE(tools::CompileScene(desc, bsp, error)) << error;
    return tools::ComputeLightMaps(desc, bsp, textures);
}

std::uint32_t Texel(const tools::MulPicture& p, int x, int y) {
    const std::uint8_t* c = &p.bgr[(static_cast<std::size_t>(y) * p.width + x) * 3];
    return static_cast<std::uint32_t>(c[2]) | c[1] << 8 | c[0] << 16;
}

TEST(SceneLightMaps, DirectLightFadesWithDistanceAndAngle) {
    const auto maps = LightMapsOf(kLitFloor);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(maps[0].width, 2);
    ASSERT_EQ(maps[0].height, 2);
    EXPECT_EQ(Texel(maps[0], 0, 0), 0xCCCCCCu); // 204
    EXPECT_EQ(Texel(maps[0], 1, 0), 0x545454u); // 84
    EXPECT_EQ(Texel(maps[0], 0, 1), 0x545454u);
}

TEST(SceneLightMaps, OpaqueFacesShadowAndGlassDoesNot) {
    // A small square 5 units above texel (0, 0) blocks its light; texel (1, 1) still sees it.
    const std::string blocker = "face B t 0\n v 6 5 6 0 0\n v 10 5 6 1 0\n v 10 5 10 1 1\n"
                                " v 6 5 10 0 1\nend\n";
    auto maps = LightMapsOf(std::string(kLitFloor) + blocker);
    EXPECT_EQ(Texel(maps[0], 0, 0), 0u);
    EXPECT_EQ(Texel(maps[0], 0, 1), 0x545454u);
    std::string glass = blocker;
    glass.replace(glass.find("t 0"), 3, "t 64");
    maps = LightMapsOf(std::string(kLitFloor) + glass);
    EXPECT_EQ(Texel(maps[0], 0, 0), 0xCCCCCCu);
}

// With the faces' pictures, the light passes a face as the eye does: a keyed texture (its first
// texel magenta) lets it through its keyed texels only, a translucent face tints it by its
// texel. The ray from texel (0, 0) meets the small square at its middle, texel (1, 1) of a
// 2 x 2 picture.
TEST(SceneLightMaps, KeyedTexelsLetTheLightThroughAndGlassTintsIt) {
    const std::string blocker = "face B t 0\n v 6 5 6 0 0\n v 10 5 6 1 0\n v 10 5 10 1 1\n"
                                " v 6 5 10 0 1\nend\n";
    std::string glass = blocker;
    glass.replace(glass.find("t 0"), 3, "t 64");
    constexpr std::uint32_t kKey = 0xFF00FF, kWood = 0x204080, kGrey = 0x808080;
    const auto picture = [](std::uint32_t first, std::uint32_t middle) {
        tools::MulPicture p;
        p.width = p.height = 2;
        p.bgr.assign(12, 0);
        p.Set(0, 0, first);
        p.Set(1, 0, kWood);
        p.Set(0, 1, kWood);
        p.Set(1, 1, middle);
        return p;
    };
    const struct {
        const char* what;
        const std::string& face;
        tools::MulPicture texture;
        std::uint32_t lit;
    } cases[] = {
        {"a keyed texel of a keyed texture", blocker, picture(kKey, kKey), 0xCCCCCCu},
        {"a wood texel of a keyed texture", blocker, picture(kKey, kWood), 0u},
        {"magenta in a texture not keyed", blocker, picture(kWood, kKey), 0u},
        {"grey glass", glass, picture(kWood, kGrey), 0x666666u},
        {"keyed glass's key colour", glass, picture(kKey, kKey), 0xCCCCCCu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto maps = LightMapsOf(std::string(kLitFloor) + c.face, {{"t", c.texture}});
        ASSERT_EQ(maps.size(), 2u);
        EXPECT_EQ(Texel(maps[0], 0, 0), c.lit);
        EXPECT_EQ(Texel(maps[0], 0, 1), 0x545454u); // beside the square: lit whole
    }
}

TEST(SceneLightMaps, EvenLightGivesOneTexelAndTheSetHasOneImageASurface) {
    // Without lights a scene keeps its textures' own colours: one white texel a surface.
    tools::SceneDesc desc;
    std::string error;
    ASSERT_TRUE(tools::ParseSceneText("face F t 0\n v 0 0 0 0 0\n v 0 0 64 0 2\n"
                                      " v 64 0 64 2 2\n v 64 0 0 2 0\nend\n",
                                      "plain.txt", desc, error));
    render::BspData bsp;
    ASSERT_TRUE(tools::CompileScene(desc, bsp, error));
    EXPECT_FLOAT_EQ(bsp.surfaces[0].uScale, 0.5f); // the light map spans the 0..2 box
    const auto maps = tools::ComputeLightMaps(desc, bsp);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].width, 1);
    EXPECT_EQ(Texel(maps[0], 0, 0), 0xFFFFFFu);
    const std::string set = tools::WriteLightMapSet(maps);
    EXPECT_EQ(set.substr(0, 4), "2LUM");
    EXPECT_EQ(static_cast<std::uint8_t>(set[4]), 1); // one image
}

TEST(SceneLightMaps, BadLightLinesNameTheLine) {
    tools::SceneDesc desc;
    std::string error;
    EXPECT_FALSE(tools::ParseSceneText("\nlight 1 2 3 1 1 1 0\n", "l.txt", desc, error));
    EXPECT_EQ(error, "l.txt(2): light needs X Y Z R G B and a positive radius");
    EXPECT_FALSE(tools::ParseSceneText("ambient 1 x 1\n", "l.txt", desc, error));
    EXPECT_FALSE(tools::ParseSceneText("lightmap 0\n", "l.txt", desc, error));
}

} // namespace
