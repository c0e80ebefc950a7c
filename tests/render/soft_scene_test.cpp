// The demo room drawn by the software scene at fixed cameras: golden pictures, the depth
// buffer against the sky, deferred keyed and translucent faces, mip levels, the walk's stack,
// and the cache entries freed when a surface changes.
#include "engine/core/render_services.h"
#include "engine/render/camera.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/render_context.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/soft_scene_settings.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/triangle_raster.h"
#include "tests/device3d/device3d_fixture.h"
#include "tests/render/soft_scene_assets.h"
#include "tests/render/texture_fixture.h"
#include "tq5_paths.h"

#include <set>

namespace {

using namespace render::soft;

// Draws whole frames with the software scene into plain 16-bit colour and depth vectors and checks
// what they hold. The constructor writes the room's files and points the shared soft target at the
// vectors; Look places the camera, and Render draws one frame through StartRender, the scene and
// EndRender. The tests then read the vectors, or state the frame left behind: the span converter's
// faces, the deferred face list, the surface cache and the render context. The next frame replaces
// these results, so a test that compares two frames copies the first. The destructor puts the
// shared target and services back for later tests.
class SoftSceneTest : public TextureFixture {
protected:
    static constexpr int kWidth = 160, kHeight = 120;

    SoftSceneTest() {
        render::SceneServices() = render::GSceneServices{};
        render::InstallSceneServices();
        for (const auto& file : soft_scene_assets::RoomFiles(
                 soft_scene_assets::ReadText(std::string(TQ5_DEMO_DATA) + "/room.scene"), 150.0f, false))
            Write(file.name, file.bytes);
        files.RebuildSearchPaths();
        // The fill is neither black nor far depth (0xFFFF), so a pixel that the renderer fails to
        // write cannot pass for a cleared one.
        color.assign(kWidth * kHeight, 0x1234);
        depth.assign(kWidth * kHeight, 0x1234);
        saved = SoftTarget();
        // The target draws straight into the two vectors, so they must keep their size and storage
        // for as long as it is bound.
        SoftTarget() = soft_scene_assets::BufferTarget(color, depth, kWidth, kHeight);
        camera.SetProjection(kWidth, kHeight, 0, 0, 0);
        Look(GVector3(256, 90, 256), 330.0f, 0.7f, 0.3f);
    }
    ~SoftSceneTest() override {
        // The scene goes first, while the buffers still exist. Left to member destruction it would
        // outlive both vectors, which are declared after it and so destroyed before it.
        scene.reset();
        FlushSurfaceCache();
        SoftTarget() = saved;
        render::SceneServices() = render::GSceneServices{};
        // Closes render levels still open, so that the next test starts from level 0.
        while (render::RenderContext().renderLevel > 0)
            render::EndRender();
    }

    void Look(const GVector3& target, float distance, float horizontal, float vertical) {
        camera.SetTargetPos(target, false);
        camera.SetViewDist(distance, false);
        camera.SetHorizAngle(horizontal, false);
        camera.SetVertAngle(vertical, false);
        camera.Update();
    }

    // Loads the room on first use, so a test can still write files before its first frame. A test
    // that puts its own scene into the member beforehand gets that one drawn instead.
    GSoftwareScene& Scene() {
        if (!scene) {
            scene = std::make_unique<GSoftwareScene>("room", nullptr);
            scene->Load();
        }
        return *scene;
    }

    void Render(int shadeMode = 4) {
        render::GFrameSettings settings;
        settings.sceneShadeMode = shadeMode;
        render::StartRender(camera, GRect(0, 0, kWidth, kHeight), settings);
        Scene().Render(0);
        render::EndRender();
    }

    // The pixels covered by sky spans in the last frame.
    std::vector<bool> SkyCoverage() const {
        // Reads the span converter's state from the last frame, so it has to be called before
        // another Render. The sky is told apart by its surface index of -1; faces without a record
        // are passed over.
        std::vector<bool> sky(kWidth * kHeight, false);
        const GSpanConverter& c = SpanConverter();
        for (const ScanFace& face : c.Faces()) {
            if (face.record == nullptr || face.record->surface != -1)
                continue;
            // A face's spans form a linked list of indices that ends at -1. A span with row 2, x 5
            // and count 3 marks pixels 325 to 327 at a width of 160.
            for (int s = face.spanHead; s != -1; s = c.Spans()[s].next)
                for (int k = 0; k < c.Spans()[s].count; ++k)
                    sky[c.Spans()[s].row * kWidth + c.Spans()[s].x + k] = true;
        }
        return sky;
    }

    std::uint16_t At(int x, int y) const { return color[y * kWidth + x]; }

    render::GCamera camera{kWidth, kHeight};
    std::unique_ptr<GSoftwareScene> scene;
    std::vector<std::uint16_t> color, depth;
    GSoftTarget saved;
};

TEST_F(SoftSceneTest, TheDemoRoomMatchesItsGoldens) {
    // This picture uses the camera set in the constructor, so a change to those defaults changes
    // the golden as well.
    Render();
    device3d_test::ExpectMatchesGolden(TQ5_RENDER_GOLDEN, "soft_room_inside", kWidth, kHeight,
                                       color);
    Look(GVector3(256, 40, 256), 900.0f, 2.4f, 0.55f);
    Render();
    device3d_test::ExpectMatchesGolden(TQ5_RENDER_GOLDEN, "soft_room_above", kWidth, kHeight,
                                       color);
    // The keyed fence and the glass pane in front of the north wall.
    Look(GVector3(250, 60, 330), 260.0f, 0.0f, 0.15f);
    Render();
    device3d_test::ExpectMatchesGolden(TQ5_RENDER_GOLDEN, "soft_room_fence", kWidth, kHeight,
                                       color);
}

TEST_F(SoftSceneTest, TheDepthBufferIsFarExactlyWhereTheSkyShows) {
    // The buffers are not cleared between the angles, so a depth left over from the previous view
    // shows up as a mismatch.
    for (float angle : {0.7f, 2.0f, 4.1f}) {
        Look(GVector3(256, 90, 256), 330.0f, angle, 0.3f);
        Render();
        const std::vector<bool> sky = SkyCoverage();
        int skyPixels = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            // The comparison works both ways: a sky pixel with a nearer depth fails, and so does a
            // room pixel left at 0xFFFF.
            ASSERT_EQ(depth[i] == 0xFFFF, sky[i]) << "pixel " << i % kWidth << "," << i / kWidth;
            skyPixels += sky[i];
        }
        // Without sky or without room in the view, the comparison above would prove only half of
        // the rule.
        EXPECT_GT(skyPixels, 0);
        EXPECT_LT(skyPixels, kWidth * kHeight);
    }
}

TEST_F(SoftSceneTest, HideFillsTheViewWithBlackAndFarDepth) {
    Render(0);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        ASSERT_EQ(color[i], 0);
        ASSERT_EQ(depth[i], 0xFFFF);
    }
}

TEST_F(SoftSceneTest, KeyedAndTranslucentFacesAreDrawnAfterTheSpans) {
    // Looking at the fence and the glass from inside the room, towards the north wall.
    Look(GVector3(250, 60, 330), 260.0f, 0.0f, 0.15f);
    Render();
    const std::vector<std::uint16_t> with = color, withDepth = depth;
    std::set<std::string> deferred;
    // The list holds BSP face indices of the last frame, so it is read before the next Render.
    // Each index leads through its surface to a model name, and the set folds several faces of one
    // model into one entry.
    for (std::uint16_t f : GSoftwareScene::GetDeferredFaces()) {
        const int surface = Scene().GetBsp().faces[f].surface;
        deferred.insert(Scene().GetModelName(Scene().GetSurfaces()[surface].model));
    }
    EXPECT_EQ(deferred, (std::set<std::string>{"FENCE", "GLASS"}));
    Scene().SetModelVisible("FENCE", false);
    Scene().SetModelVisible("GLASS", false);
    Render();
    const std::vector<std::uint16_t> without = color, withoutDepth = depth;
    int fence = 0, glass = 0;
    // The box starts inside out so that the first fence pixel sets all four sides: a pixel at (50,
    // 40) turns left 160 into 50 and right 0 into 51. Right and bottom are exclusive.
    GRect fenceBox(kWidth, kHeight, 0, 0);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (with[i] == without[i])
            continue;
        const int x = i % kWidth, y = i / kWidth;
        // Smaller depths are nearer. The fence writes depth and the glass does not, so a changed
        // colour with a nearer depth must come from the fence.
        if (withDepth[i] < withoutDepth[i]) {
            // An opaque fence texel covers colour and depth.
            ++fence;
            fenceBox = GRect(std::min(fenceBox.left, x), std::min(fenceBox.top, y),
                             std::max(fenceBox.right, x + 1), std::max(fenceBox.bottom, y + 1));
            continue;
        }
        // A translucent pixel: the same depth, each channel multiplied down.
        ASSERT_EQ(withDepth[i], withoutDepth[i]);
        // The channels are unpacked and compared one by one, because in the packed 5-6-5 value a
        // drop in red would mask a rise in green or blue.
        EXPECT_LE(with[i] >> 11, without[i] >> 11);
        EXPECT_LE((with[i] >> 5) & 63, (without[i] >> 5) & 63);
        EXPECT_LE(with[i] & 31, without[i] & 31);
        ++glass;
    }
    // Inside the fence, its keyed texels leave the wall behind and its depth as they were.
    int holes = 0;
    for (int y = fenceBox.top; y < fenceBox.bottom; ++y)
        for (int x = fenceBox.left; x < fenceBox.right; ++x) {
            const int i = y * kWidth + x;
            // Colour and depth must both be unchanged. Glass over the box changes the colour, and
            // a fence texel that happens to match the wall's colour still changes the depth, so
            // neither counts as a hole.
            holes += with[i] == without[i] && withDepth[i] == withoutDepth[i];
        }
    EXPECT_GT(fence, 50);
    EXPECT_GT(glass, 50);
    EXPECT_GT(holes, fence / 4);
}

// A flat quad across the room (both windings, so one faces the camera) drawn by the triangle
// rasterizer after the scene, against the depths its spans left.
TEST_F(SoftSceneTest, AModelBehindAWallIsHiddenByTheSceneDepths) {
    Look(GVector3(250, 60, 330), 260.0f, 0.0f, 0.15f);
    // The fence writes depth of its own, so it is hidden to leave the room's surfaces alone to
    // decide what covers the quad.
    Scene().SetModelVisible("FENCE", false);
    Scene().SetModelVisible("GLASS", false);
    const auto drawQuad = [&](float z) {
        // A fresh frame comes first, so that the second quad is tested against the room's depths
        // and not against those the first quad wrote.
        Render();
        const std::vector<std::uint16_t> scene = color;
        const GMatrix& view = render::RenderContext().view;
        const GVector3 corners[4] = {{150, 20, z}, {350, 20, z}, {350, 120, z}, {150, 120, z}};
        render::GRenderVertex v[4] = {};
        for (int i = 0; i < 4; ++i) {
            // The rasterizer takes camera-space vertices. The view matrix is read after EndRender
            // and relies on the context keeping the last frame's view.
            const GVector3 p = view.TransformPoint(corners[i]);
            v[i].x = p.x;
            v[i].y = p.y;
            v[i].z = p.z;
        }
        const render::GTriangle triangles[4] = {
            {0, 1, 2, 0}, {0, 2, 3, 0}, {0, 2, 1, 0}, {0, 3, 2, 0}};
        const std::uint32_t colors[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
        DrawFlatTriangles(v, 4, triangles, 4, render::kClipCompute, colors);
        int changed = 0;
        for (std::size_t i = 0; i < color.size(); ++i)
            changed += color[i] != scene[i];
        return changed;
    };
    EXPECT_EQ(drawQuad(560.0f), 0);   // behind the north wall
    EXPECT_GT(drawQuad(480.0f), 500); // in front of it
}

TEST_F(SoftSceneTest, DebugViewsSendKeyedAndTranslucentFacesThroughTheSpans) {
    engine.m_DebugCategories |= kShowSurfaces;
    Render();
    // A failed EXPECT lets the test run on, so the debug flag is cleared and the cache flushed
    // either way; an ASSERT here would skip both.
    EXPECT_TRUE(GSoftwareScene::GetDeferredFaces().empty());
    engine.m_DebugCategories &= ~kShowSurfaces;
    FlushSurfaceCache();
}

TEST_F(SoftSceneTest, ShowTexSizesDrawsTheSizeClassTexture) {
    // The room's 64 x 64 textures (8 KB) stand for the smallest class.
    tools::MulPicture red = soft_scene_assets::Picture(8, 8);
    for (int i = 0; i < 64; ++i)
        red.Set(i % 8, i / 8, soft_scene_assets::Rgb(255, 0, 0));
    Write("TexMgrOther.bmp", soft_scene_assets::Bmp(red));
    engine.m_DebugCategories |= kShowTexSizes;
    // Surfaces cached without the flag would be drawn as they are, so the cache is emptied before
    // the frame, and again afterwards to drop the debug surfaces.
    FlushSurfaceCache();
    Render();
    engine.m_DebugCategories &= ~kShowTexSizes;
    FlushSurfaceCache();
    int pure = 0;
    // 0xF800 is full red in 5-6-5. More than 4800 of the 19200 pixels must have exactly this
    // value.
    for (std::uint16_t p : color)
        pure += p == 0xF800;
    EXPECT_GT(pure, static_cast<int>(color.size() / 4));
}

TEST_F(SoftSceneTest, FarSurfacesAreCachedSmallAndChangesFreeTheirLevels) {
    Look(GVector3(256, 40, 256), 5000.0f, 0.7f, 0.6f);
    Render();
    const int floor = 0;
    // The test relies on surface 0 being the floor, so it stops here if the room's surface order
    // changes.
    ASSERT_EQ(Scene().GetModelName(Scene().GetSurfaces()[floor].model), std::string("FLOOR"));
    EXPECT_EQ(Scene().SelectMipLevel(floor), 3);
    EXPECT_TRUE(Scene().GetCacheEntry(floor, 3).IsCached());
    // The 64-texel texture halved three times is 8 wide; at level 1 it is 32.
    EXPECT_EQ(Scene().GetCacheEntry(floor, 3).width, 8);
    EXPECT_FALSE(Scene().GetCacheEntry(floor, 0).IsCached());
    // Near again: the surface quality (1) keeps it at level 1 at least; level 3 stays until
    // it is evicted or changed.
    Look(GVector3(256, 40, 256), 120.0f, 0.7f, 0.9f);
    Render();
    EXPECT_EQ(Scene().SelectMipLevel(floor), 1);
    EXPECT_TRUE(Scene().GetCacheEntry(floor, 1).IsCached());
    EXPECT_EQ(Scene().GetCacheEntry(floor, 1).width, 32);
    EXPECT_TRUE(Scene().GetCacheEntry(floor, 3).IsCached());
    const auto texture = Scene().GetSurfaces()[floor].texture;
    // Setting the same texture again still counts as a change: all four levels are freed,
    // including level 3 from the far view, and the next frame builds level 1 anew.
    Scene().SetModelTexture("FLOOR", texture, false);
    for (int level = 0; level < 4; ++level)
        EXPECT_FALSE(Scene().GetCacheEntry(floor, level).IsCached()) << level;
    Render();
    EXPECT_TRUE(Scene().GetCacheEntry(floor, 1).IsCached());
}

TEST_F(SoftSceneTest, SmallerLevelsAreHalvedFromALargerOne) {
    Look(GVector3(256, 40, 256), 120.0f, 0.7f, 0.9f);
    Render();
    ASSERT_EQ(Scene().SelectMipLevel(0), 1);
    ASSERT_TRUE(Scene().GetCacheEntry(0, 1).IsCached());
    const int built = SurfaceCache().GetBuiltCount();
    Look(GVector3(256, 40, 256), 2200.0f, 0.7f, 0.9f);
    Render();
    const int level = Scene().SelectMipLevel(0);
    ASSERT_GT(level, 1);
    const SurfaceCacheEntry& e = Scene().GetCacheEntry(0, level);
    ASSERT_TRUE(e.IsCached());
    // For example, level 2 gives a width of 16 and level 3 gives 8.
    EXPECT_EQ(e.width, 64 >> level);
    EXPECT_GT(built, 0);
}

TEST_F(SoftSceneTest, TheEngineMakesSoftwareScenesWithoutADevice) {
    GSoftwareScene::Install();
    const render::GSceneHandle h = render::LoadScene(engine, "room", nullptr, true);
    // The cast gives null for a scene of another type and for a null scene, so a failed load fails
    // here too.
    EXPECT_NE(dynamic_cast<GSoftwareScene*>(render::GetScene(engine, h)), nullptr);
    // The scene is dropped and the shared makers are reset, so that later tests do not get
    // software scenes by accident.
    engine.m_Scenes.Clear();
    ResourceKindMakers() = GResourceKindMakers{};
}

TEST_F(SoftSceneTest, AStackDeeperThan400EntriesGrowsByHalf) {
    // 500 slabs stacked in the air make a chain of nodes, each leaving its faces on the stack
    // while the walk goes on down the chain.
    std::string text = "sky Up sky_up\n";
    for (int i = 0; i < 500; ++i) {
        // The slabs lie one unit apart at heights 10 to 509, and the camera below aims at 260, the
        // middle of the stack. Each vertex line gives x, y, z, u and v.
        const float y = 10.0f + i;
        text += "face SLAB checker 0\n  v 0 " + std::to_string(y) + " 0 0 0\n  v 0 " +
                std::to_string(y) + " 64 0 1\n  v 64 " + std::to_string(y) + " 64 1 1\n  v 64 " +
                std::to_string(y) + " 0 1 0\nend\n";
    }
    Write("slabs.bsp", tools::WriteBsp(soft_scene_assets::CompileRoom(text, 150.0f, false)));
    Write("slabs.scn", "bsp=slabs\r\n");
    files.RebuildSearchPaths();
    scene = std::make_unique<GSoftwareScene>("slabs", "");
    scene->Load();
    // The stack is shared by all scenes, so it is freed first; otherwise a capacity grown by an
    // earlier scene could satisfy the check.
    GSoftwareScene::FreeBuffers();
    for (float vertical : {1.2f, -1.2f}) {
        Look(GVector3(32, 260, 32), 900.0f, 0.5f, vertical);
        Render();
    }
    // One growth step takes 400 entries to 400 + 200 = 600. It is enough if one of the two views
    // goes that deep.
    EXPECT_GE(GSoftwareScene::GetStackCapacity(), 600);
    // From above every slab is seen: the nearest hides the rest.
    Look(GVector3(32, 260, 32), 900.0f, 0.5f, 1.2f);
    Render();
    // Each slab is a quad of two triangles, and the hidden ones count as well. The exact total
    // also shows that the count starts anew with each frame.
    EXPECT_EQ(render::RenderContext().trianglesDrawn, 2 * 500);
}

} // namespace
