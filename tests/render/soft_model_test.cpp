// Models and their shadows drawn by the software rasterizer: against committed goldens, against
// the 3D device's picture of the same frame, and against a depth buffer already holding a wall.
#include "engine/render/model_shadow.h"
#include "tests/render/soft_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace render;

tools::ModelDesc ColoredCube(float half, tools::Vec3 centre, std::uint32_t color) {
    tools::ModelDesc desc = tools::MakeCubeModel(half, centre);
    desc.meshes[0].groups[0].texture.clear();
    desc.meshes[0].groups[0].color = color;
    return desc;
}

// An 8 x 8 checker of two colours, 5-6-5.
GRenderTexture Checker(GTextureHandle) {
    static std::shared_ptr<plat::Surface> surface;
    if (!surface) {
        surface =
            DrawFixture::MakeSurface(8, 8, plat::PixelFormat::Rgb565(), plat::DDSCAPS_TEXTURE);
        const plat::SurfaceMemory m = surface->Memory();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] =
                    ((x / 2 + y / 2) & 1) ? 0xFFE0 : 0x07FF;
    }
    return GRenderTexture{surface, false, false};
}

int Channel(std::uint16_t p, int c) {
    switch (c) {
    case 0:
        return ((p >> 11) & 31) * 255 / 31;
    case 1:
        return ((p >> 5) & 63) * 255 / 63;
    default:
        return (p & 31) * 255 / 31;
    }
}

class SoftModelTest : public SoftFixture {
protected:
    ~SoftModelTest() override { TextureResolver() = nullptr; }

    void DrawDevice(const std::vector<render::GModel*>& models) {
        UseDevice();
        Clear();
        Start();
        RenderModelList(models.data(), static_cast<int>(models.size()), nullptr);
        EndRender();
        devicePixels = Pixels();
    }
    void DrawSoft(const std::vector<render::GModel*>& models, GRect* rects = nullptr) {
        UseSoftware();
        Start();
        RenderModelList(models.data(), static_cast<int>(models.size()), rects);
        EndRender();
    }
    // The mean difference per channel (0..255) over the whole picture, and the pixels that
    // one picture covers and the other leaves as background.
    void Compare(double& mean, int& missing, int& covered) const {
        const std::vector<std::uint16_t> soft = SoftPixels();
        long total = 0;
        missing = covered = 0;
        for (std::size_t i = 0; i < soft.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                total += std::abs(Channel(soft[i], c) - Channel(devicePixels[i], c));
            const bool a = soft[i] != kBackground, b = devicePixels[i] != kBackground;
            covered += a || b;
            missing += a != b;
        }
        mean = static_cast<double>(total) / (3.0 * static_cast<double>(soft.size()));
    }
    void ExpectCloseToDevice(double maxMean, double maxMissingShare) {
        double mean = 0;
        int missing = 0, covered = 0;
        Compare(mean, missing, covered);
        ASSERT_GT(covered, 200);
        EXPECT_LT(mean, maxMean);
        EXPECT_LE(missing, static_cast<int>(maxMissingShare * covered))
            << missing << " of " << covered;
        if (::testing::Test::HasFailure() || std::getenv("TQ5_SOFT_PICTURES") != nullptr) {
            const std::string dir = std::getenv("TQ5_DIFF_DIR") ? std::getenv("TQ5_DIFF_DIR") : ".";
            const std::string name =
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
            device3d_test::WritePng565(dir + "/" + name + ".device.png", kWidth, kHeight,
                                       devicePixels);
            device3d_test::WritePng565(dir + "/" + name + ".soft.png", kWidth, kHeight,
                                       SoftPixels());
        }
    }

    std::vector<std::uint16_t> devicePixels;
};

TEST_F(SoftModelTest, CubeMatchesItsGoldenAndTheDevicePicture) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x2080E0));
    GRect rect;
    DrawSoft({cube.get()}, &rect);
    ExpectSoftGolden("soft_cube_diffuse");
    EXPECT_TRUE(MarginsIntact());
    // The rectangle holds every drawn pixel.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (SoftPixel(x, y) != kBackground) {
                ASSERT_GE(x, rect.left);
                ASSERT_LT(x, rect.right);
                ASSERT_GE(y, rect.top);
                ASSERT_LT(y, rect.bottom);
            }
    // The depth buffer holds the cube where it shows and far elsewhere.
    EXPECT_EQ(SoftDepth(0, 0), 0xFFFF);
    EXPECT_LT(SoftDepth(kWidth / 2, kHeight / 2), 0xFFFF);

    // The same lighting range on both paths: what differs is the rasterization.
    cube->m_SWAmbientRange = cube->m_AmbientRange;
    settings.modelShadeMode = kShadeFlat;
    DrawDevice({cube.get()});
    ClearSoft();
    DrawSoft({cube.get()});
    // Mean over the picture under 1 of 255 per channel; at most 1% of the covered pixels
    // covered by one path only (edge pixels).
    ExpectCloseToDevice(1.0, 0.01);
}

// The wireframe modes draw the edges in the wire colour (no green in it): without fill only
// edges, with fill the faces and their edges.
TEST_F(SoftModelTest, WireframeModesDrawEdges) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x2080E0));
    const auto count = [this](int& wire, int& other) {
        wire = other = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint16_t p = SoftPixel(x, y);
                if (p == kBackground)
                    continue;
                (((p >> 5) & 63) == 0 && (p >> 11) > 0 ? wire : other) += 1;
            }
    };
    int filledWire = 0, filled = 0;
    DrawSoft({cube.get()});
    count(filledWire, filled);
    settings.modelShadeMode = kShadeWireframeNoFill;
    ClearSoft();
    DrawSoft({cube.get()});
    int wire = 0, other = 0;
    count(wire, other);
    EXPECT_GT(wire, 30);
    EXPECT_EQ(other, 0);
    EXPECT_LT(wire, filled / 2);
    settings.modelShadeMode = kShadeWireframe;
    ClearSoft();
    DrawSoft({cube.get()});
    count(wire, other);
    EXPECT_GT(wire, 30);
    EXPECT_GT(other, filled / 2);
}

TEST_F(SoftModelTest, TexturedCubesPerspectiveAndAffineMatchTheDevice) {
    TextureResolver() = Checker;
    // The large cube's edges (20) make its group draw with perspective; the small one affine.
    tools::ModelDesc desc = tools::MakeCubeModel(10, {-8, 0, 0});
    tools::ModelDesc small = tools::MakeCubeModel(4, {14, 0, 6});
    for (tools::ModelDesc* d : {&desc, &small})
        d->meshes[0].groups.resize(1);
    auto big = Load("big", desc);
    auto little = Load("little", small);
    ASSERT_TRUE(big->m_Meshes[0].m_Groups[0].m_Flags & kGroupLargeTriangles);
    ASSERT_FALSE(little->m_Meshes[0].m_Groups[0].m_Flags & kGroupLargeTriangles);
    for (render::GModel* m : {big.get(), little.get()})
        for (GMeshGroup& g : m->m_Meshes[0].m_Groups)
            g.m_Texture = 1;
    DrawSoft({big.get(), little.get()});
    ExpectSoftGolden("soft_cubes_textured");
    for (render::GModel* m : {big.get(), little.get()})
        m->m_SWAmbientRange = m->m_AmbientRange;
    settings.modelShadeMode = kShadeFlat;
    DrawDevice({big.get(), little.get()});
    ClearSoft();
    DrawSoft({big.get(), little.get()});
    // Texel edges may land one pixel apart (the small cube is mapped affinely here, with
    // perspective on the device): a looser mean.
    ExpectCloseToDevice(2.0, 0.01);
}

TEST_F(SoftModelTest, ModelBehindAWallIsHidden) {
    auto cube = Load("cube", ColoredCube(10, {}, 0xFFFFFF));
    // A wall nearer than the cube over the left half of the view (as the scene spans leave it).
    const std::uint16_t wall = 100;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            depth[Index(x, y)] = wall;
    DrawSoft({cube.get()});
    int left = 0, right = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (SoftPixel(x, y) != kBackground)
                ++(x < kWidth / 2 ? left : right);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 200);
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(SoftDepth(kWidth / 4, y), wall);
}

// A floor and a lifted pair of cubes whose shadow the light from +x casts towards -x.
class SoftShadowTest : public SoftModelTest {
protected:
    SoftShadowTest() {
        camera.SetViewDist(120, false);
        camera.SetVertAngle(0.9f, false);
        camera.SetHorizAngle(0.0f, false);
        camera.Update();
        settings.modelShadeMode = kShadePlain;
        settings.shadowLightPos = GVector3(100, 100, 0);
        settings.shadowType = 2;
    }
    std::unique_ptr<render::GModel> Floor() {
        tools::ModelDesc desc;
        desc.meshes.resize(1);
        tools::GroupDesc g;
        g.color = 0xFFFFFF;
        g.positions = {{-60, 0, -60}, {60, 0, -60}, {60, 0, 60}, {-60, 0, 60}};
        g.normals.assign(4, {0, 1, 0});
        g.uvs.assign(4, {0, 0});
        g.triangles = {{0, 3, 2, 0}, {0, 2, 1, 0}};
        desc.meshes[0].groups.push_back(g);
        return Load("floor", desc);
    }
    std::unique_ptr<render::GModel> Pair() {
        tools::ModelDesc desc;
        desc.meshes.resize(1);
        for (auto [half, centre] : {std::pair<float, tools::Vec3>{6, {0, 20, -12}},
                                    std::pair<float, tools::Vec3>{2, {0, 20, 12}}}) {
            tools::GroupDesc g = tools::MakeCubeModel(half, centre).meshes[0].groups[0];
            g.texture.clear();
            g.color = 0x3050D0;
            desc.meshes[0].groups.push_back(g);
        }
        auto model = Load("pair", desc);
        model->m_Flags |= kModelShadow;
        model->m_ShadowPos = GVector3(0, 0.5f, 0);
        return model;
    }
    std::uint16_t FloorPixel(float x, float z) const {
        const GFloatPoint p = ScreenOf(GVector3(x, 0, z));
        return SoftPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(SoftShadowTest, ProjectedShadowDarkensTheFloorAsOnTheDevice) {
    auto floor = Floor();
    auto pair = Pair();
    DrawSoft({floor.get(), pair.get()});
    ExpectSoftGolden("soft_shadow_projected");
    const std::uint16_t lit = 0xFFFF;
    EXPECT_NE(FloorPixel(-20, -15), lit);
    EXPECT_EQ(FloorPixel(-20, 15), lit); // not mirrored
    EXPECT_NE(FloorPixel(-20, 12), lit);
    EXPECT_EQ(FloorPixel(30, 0), lit);
    // The shadow is on the floor's depth, not written over it.
    const GFloatPoint p = ScreenOf(GVector3(-20, 0, -15));
    const std::uint16_t floorDepth = SoftDepth(static_cast<int>(p.x), static_cast<int>(p.y));
    ClearSoft();
    DrawSoft({floor.get()});
    EXPECT_EQ(SoftDepth(static_cast<int>(p.x), static_cast<int>(p.y)), floorDepth);

    DrawDevice({floor.get(), pair.get()});
    ClearSoft();
    DrawSoft({floor.get(), pair.get()});
    ExpectCloseToDevice(1.0, 0.01);
}

TEST_F(SoftShadowTest, BlobShadowMultipliesTheFloor) {
    settings.shadowType = 1;
    settings.shadowTexture = 7;
    TextureResolver() = [](GTextureHandle) {
        static std::shared_ptr<plat::Surface> surface;
        if (!surface) {
            surface =
                DrawFixture::MakeSurface(8, 8, plat::PixelFormat::Rgb565(), plat::DDSCAPS_TEXTURE);
            const plat::SurfaceMemory m = surface->Memory();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = kShadowDark;
        }
        return GRenderTexture{surface, false, false};
    };
    auto floor = Floor();
    auto pair = Pair();
    pair->m_ShadowPos = GVector3(30, 0.5f, 0);
    DrawSoft({floor.get(), pair.get()});
    // White times mid-grey: about half.
    const std::uint16_t under = FloorPixel(30, 0);
    EXPECT_NEAR((under >> 11) & 31, 15, 1);
    EXPECT_EQ(FloorPixel(-30, 0), 0xFFFF);
}

} // namespace
