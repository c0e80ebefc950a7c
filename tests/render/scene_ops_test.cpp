// The engine's scene operations by handle, the scene seam of animations, and a scene in a
// saved game.
#include "engine/core/string_utils.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_state.h"
#include "tests/render/scene_draw_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <map>
#include <string>

namespace {

class SceneOps : public SceneDrawFixture {};

TEST_F(SceneOps, HandlesNameOneSceneUntilItsSlotIsReused) {
    const render::GSceneHandle room = render::LoadScene(engine, "room", nullptr, false);
    ASSERT_NE(room, 0u);
    // The lookup ignores case, so the second load finds the first scene instead of making another.
    EXPECT_EQ(render::LoadScene(engine, "ROOM", nullptr, true), room);
    EXPECT_NE(dynamic_cast<render::GHardwareScene*>(render::GetScene(engine, room)), nullptr);
    // Room for two letters and the terminator: the name is cut to fit, and it comes back in upper
    // case although it was loaded as "room".
    char name[3] = {};
    EXPECT_TRUE(render::GetSceneName(engine, room, name, sizeof name));
    EXPECT_STREQ(name, "RO");
    EXPECT_TRUE(render::HasSceneModel(engine, room, "floor"));
    // Lock and unlock return the count after the call. While it is above zero, the bulk unload
    // passes the scene over.
    EXPECT_EQ(render::LockScene(engine, room), 1);
    render::UnloadUnlockedScenes(engine);
    EXPECT_TRUE(render::GetScene(engine, room)->IsLoaded());
    EXPECT_EQ(render::UnlockScene(engine, room), 0);
    render::UnloadSceneIfUnlocked(engine, room);
    // Unloading drops the contents but not the slot: the same handle still finds the scene object.
    EXPECT_FALSE(render::GetScene(engine, room)->IsLoaded());
    // A stale handle (the serial does not match) names nothing.
    const render::GSceneHandle stale = room + 0x10000;
    // Adding 0x10000 leaves the low 16 bits of the handle as they were and changes only what lies
    // above them.
    EXPECT_EQ(render::GetScene(engine, stale), nullptr);
    EXPECT_FALSE(render::HasSceneModel(engine, stale, "FLOOR"));
    EXPECT_FALSE(render::SetSceneModelVisible(engine, stale, "FLOOR", false));
}

TEST_F(SceneOps, ChangesTellTheEngineOnlyWhenSomethingChanged) {
    const render::GSceneHandle room = render::LoadScene(engine, "room", nullptr, true);
    // The result is the visibility after the call, not the one before: true here, then false for
    // the hiding below. The floor starts out visible, so this first call changes nothing and the
    // engine is not told.
    EXPECT_TRUE(render::SetSceneModelVisible(engine, room, "FLOOR", true));
    EXPECT_EQ(engine.Count("OnRenderStateChanged"), 0);
    EXPECT_FALSE(render::SetSceneModelVisible(engine, room, "FLOOR", false));
    EXPECT_EQ(engine.Count("OnRenderStateChanged"), 1);
    EXPECT_FALSE(render::IsSceneModelVisible(engine, room, "FLOOR"));
    // The animations' seam reaches the same scene.
    render::RenderHooks().scenes.setModelVisible(room, "FLOOR", true);
    EXPECT_TRUE(render::IsSceneModelVisible(engine, room, "FLOOR"));
    // Loading by name through the hook gives the existing handle, so an animation and the engine
    // share one scene and its visibility.
    EXPECT_EQ(render::RenderHooks().scenes.load("room"), room);
    GVector3 lo, hi;
    render::GetSceneModelBounds(engine, room, "GLASS", lo, hi);
    // The pane is flat, so its box has no depth: both corners have z = 256.
    EXPECT_EQ(lo, GVector3(100, 0, 256));
    EXPECT_EQ(hi, GVector3(200, 128, 256));
}

// A reload must not lose what was set at run time. The handle stays valid, the hidden fence stays
// hidden and the lock is neither dropped nor counted twice.
TEST_F(SceneOps, ReloadKeepsVisibilityAndLocks) {
    const render::GSceneHandle room = render::LoadScene(engine, "room", nullptr, true);
    render::LockScene(engine, room);
    render::SetSceneModelVisible(engine, room, "FENCE", false);
    render::ReloadScene(engine, room);
    EXPECT_FALSE(render::IsSceneModelVisible(engine, room, "FENCE"));
    EXPECT_EQ(render::GetScene(engine, room)->GetLockCount(), 1);
}

TEST_F(SceneOps, TheRealServicesReadTexturesAndLightMaps) {
    render::GScene* room =
        render::GetScene(engine, render::LoadScene(engine, "room", nullptr, true));
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->GetLightMaps(), 0u); // one image a surface, as the compiler wrote them
    char model[32] = {};
    std::uint32_t texel = 0, light = 0;
    // At x = 256, z = 300 the ray passes beside the glass and the fence, so the floor is the first
    // face it meets.
    ASSERT_TRUE(room->RayTest({256, 200, 300}, {256, -10, 300}, model, sizeof model, nullptr,
                              nullptr, &texel, &light, nullptr));
    EXPECT_STREQ(model, "FLOOR");
    // The checker colours have three channels, so the top byte is dropped before comparing. Either
    // square of the pattern is accepted.
    texel &= 0xFFFFFF;
    EXPECT_TRUE(texel == 0xB0B0B0 || texel == 0x707070) << texel;
    EXPECT_NE(light, 0xFFFFFFu); // lit by the light map, not the no-light-map white
    EXPECT_NE(light & 0xFF, 0u);
}

TEST_F(SceneOps, ASavedSceneKeepsItsLightMapVisibilityAndModelTextures) {
    Write("ivy.bmp",
          tools::EncodeMulImage(Picture(8, [](int, int) -> std::uint32_t { return 0x00FF00; }),
                                tools::kMulBmp24));
    // Both save forms, text and binary, have to carry the same state. The scenes are cleared each
    // round so that the second starts from a freshly loaded room.
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        engine.m_Scenes.Clear();
        const render::GSceneHandle h = render::LoadScene(engine, "room", nullptr, true);
        render::SetSceneModelVisible(engine, h, "GLASS", false);
        render::SetSceneModelTexture(engine, h, "WALL_N",
                                     render::LoadTexture(engine, "ivy", false));
        // An empty name means no light maps, which is different from a null one.
        render::SetSceneLightMap(engine, h, "");
        render::GScene& scene = *render::GetScene(engine, h);
        const std::string saved =
            PersistWrite(text, "GScene", [&](GPersistState& s) { scene.Persist(s); });

        // This scene stands outside the engine's table and shares only the name with the saved
        // one. Built with a null light-map name it would look for the set named after the scene,
        // so the empty name checked below has to come from the save.
        render::GHardwareScene back("room", nullptr);
        PersistRead(saved, text, "GScene", [&](GPersistState& s) { back.Persist(s); });
        EXPECT_EQ(back.GetLightMapName(), "");
        EXPECT_FALSE(back.IsModelVisible("GLASS"));
        EXPECT_TRUE(back.IsModelVisible("FLOOR"));
        // Checked in both directions: the north wall must have the new texture and no other
        // surface may have picked it up.
        for (const render::GSceneSurface& s : back.GetSurfaces()) {
            const bool north = std::string(back.GetModelName(s.model)) == "WALL_N";
            EXPECT_EQ(IsEqualNoCase(s.textureName.c_str(), "ivy"), north) << s.textureName;
        }
        EXPECT_EQ(back.GetLightMaps(), 0u);
    }
}

// The visibility and texture entries are sequences of pairs, each a scope holding "first" and
// "second". A text save written when they were maps ("<i>-key", "<i>-value") still loads.
TEST_F(SceneOps, TheModelEntriesArePairsAndTheOlderMapsStillLoad) {
    Write("ivy.bmp",
          tools::EncodeMulImage(Picture(8, [](int, int) -> std::uint32_t { return 0x00FF00; }),
                                tools::kMulBmp24));
    const render::GSceneHandle h = render::LoadScene(engine, "room", nullptr, true);
    render::SetSceneModelVisible(engine, h, "GLASS", false);
    render::SetSceneModelTexture(engine, h, "WALL_N", render::LoadTexture(engine, "ivy", false));
    render::GScene& scene = *render::GetScene(engine, h);
    // Only the text form is written here, because the entry names can be searched for in it.
    const std::string saved =
        PersistWrite(true, "GScene", [&](GPersistState& s) { scene.Persist(s); });
    EXPECT_NE(saved.find("first"), std::string::npos) << saved;
    EXPECT_NE(saved.find("second"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("-key"), std::string::npos) << saved;

    // Builds the older layout by hand with PersistMap, under the entry names modelVis and modelTex
    // that the scene reads.
    const std::string older = PersistWrite(true, "GScene", [](GPersistState& s) {
        std::map<std::string, bool> visible = {{"GLASS", false}, {"FLOOR", true}};
        std::map<std::string, std::string> textures = {{"WALL_N", "ivy"}};
        PersistMap(s, "modelVis", visible);
        PersistMap(s, "modelTex", textures);
    });
    render::GHardwareScene back("room", nullptr);
    PersistRead(older, true, "GScene", [&](GPersistState& s) { back.Persist(s); });
    // This is the telling check: models are visible by default, so a hidden glass pane shows that
    // the map was really read.
    EXPECT_FALSE(back.IsModelVisible("GLASS"));
    EXPECT_TRUE(back.IsModelVisible("FLOOR"));
    // Starts false, so the test also fails if no surface belongs to WALL_N.
    bool textured = false;
    for (const render::GSceneSurface& surface : back.GetSurfaces())
        if (std::string(back.GetModelName(surface.model)) == "WALL_N")
            textured = IsEqualNoCase(surface.textureName.c_str(), "ivy");
    EXPECT_TRUE(textured);
}

} // namespace
