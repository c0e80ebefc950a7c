// Shadows on the floor: the projected image under a lifted model, the blob, and the limits.
#include "engine/render/model_shadow.h"
#include "tests/render/draw_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace render;

tools::ModelDesc Cubes(std::vector<std::pair<float, tools::Vec3>> cubes, std::uint32_t color) {
    tools::ModelDesc desc;
    desc.meshes.resize(1);
    for (auto [half, centre] : cubes) {
        tools::GroupDesc g = tools::MakeCubeModel(half, centre).meshes[0].groups[0];
        g.texture.clear();
        g.color = color;
        desc.meshes[0].groups.push_back(g);
    }
    return desc;
}

tools::ModelDesc Floor() {
    tools::ModelDesc desc;
    desc.meshes.resize(1);
    tools::GroupDesc g;
    g.color = 0xFFFFFF;
    g.positions = {{-60, 0, -60}, {60, 0, -60}, {60, 0, 60}, {-60, 0, 60}};
    g.normals.assign(4, {0, 1, 0});
    g.uvs.assign(4, {0, 0});
    g.triangles = {{0, 3, 2, 0}, {0, 2, 1, 0}};
    desc.meshes[0].groups.push_back(g);
    return desc;
}

// A grey 8 x 8 texture for the blob.
GRenderTexture GreyBlob(GTextureHandle) {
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
}

class ShadowTest : public DrawFixture {
protected:
    ShadowTest() {
        camera.SetViewDist(120, false);
        camera.SetVertAngle(0.9f, false);
        camera.SetHorizAngle(0.0f, false);
        camera.Update();
        settings.modelShadeMode = kShadePlain;
        // Light from +x and above: shadows fall towards -x.
        settings.shadowLightPos = GVector3(100, 100, 0);
        settings.shadowType = 2;
    }
    ~ShadowTest() override { TextureResolver() = nullptr; }

    void Draw(render::GModel& model) {
        floor = Load("floor", Floor());
        model.m_Flags |= kModelShadow;
        model.m_ShadowPos = GVector3(0, 0.5f, 0);
        render::GModel* list[2] = {floor.get(), &model};
        Start();
        RenderModelList(list, 2, rects);
        EndRender();
    }
    std::uint16_t FloorPixel(float x, float z) const {
        const GFloatPoint p = ScreenOf(GVector3(x, 0, z));
        return Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    std::unique_ptr<render::GModel> floor;
    GRect rects[2];
};

TEST_F(ShadowTest, ProjectedShadowFallsAlongTheLightAndIsNotMirrored) {
    // A big cube at -z and a small one at +z, lifted above the floor.
    auto model = Load("pair", Cubes({{6, {0, 20, -12}}, {2, {0, 20, 12}}}, 0x3050D0));
    const std::uint16_t lit = 0xFFFF;
    Draw(*model);
    ExpectGolden("shadow_projected");
    // The floor under the light's path from the big cube is dark; its mirror across z is not.
    EXPECT_NE(FloorPixel(-20, -15), lit);
    EXPECT_EQ(FloorPixel(-20, 15), lit);
    EXPECT_NE(FloorPixel(-20, 12), lit);
    // Far from both shadows the floor stays white.
    EXPECT_EQ(FloorPixel(30, 0), lit);
    EXPECT_LT(rects[1].left, rects[1].right);
}

TEST_F(ShadowTest, BlobShadowLiesUnderTheModel) {
    settings.shadowType = 1;
    settings.shadowTexture = 7;
    TextureResolver() = GreyBlob;
    auto model = Load("cube", Cubes({{6, {0, 20, 0}}}, 0x3050D0));
    model->m_ShadowPos = GVector3(30, 0.5f, 0);
    floor = Load("floor", Floor());
    model->m_Flags |= kModelShadow;
    render::GModel* list[2] = {floor.get(), model.get()};
    Start();
    RenderModelList(list, 2, rects);
    EndRender();
    ExpectGolden("shadow_blob");
    EXPECT_EQ(FloorPixel(30, 0), kShadowDark);
    EXPECT_EQ(FloorPixel(-30, 0), 0xFFFF);
}

TEST_F(ShadowTest, ModelTooLargeForTheImageGetsTheBlob) {
    TextureResolver() = GreyBlob;
    settings.shadowTexture = 7;
    std::vector<std::pair<float, tools::Vec3>> many(101, {0.05f, {0, 20, 0}});
    many[0] = {6, {0, 20, 0}};
    auto model = Load("many", Cubes(many, 0x3050D0));
    ASSERT_EQ(model->GetGroupCount(0), 101);
    model->m_ShadowPos = GVector3(-30, 0.5f, 0);
    floor = Load("floor", Floor());
    model->m_Flags |= kModelShadow;
    render::GModel* list[2] = {floor.get(), model.get()};
    Start();
    RenderModelList(list, 2, rects);
    EndRender();
    // The blob at the shadow position (the projected one would lie along the light).
    EXPECT_EQ(FloorPixel(-30, 0), kShadowDark);
}

TEST_F(ShadowTest, FlatModelEdgeOnToTheLightCastsNoImage) {
    // A vertical sheet in the plane x = 0 seen along x by the light straight down: the image
    // has no width. No shadow, no fault.
    settings.shadowLightPos = GVector3(0, 100, 0);
    tools::ModelDesc sheet;
    sheet.meshes.resize(1);
    tools::GroupDesc g;
    g.color = 0xFFFFFF;
    g.positions = {{0, 10, -5}, {0, 20, -5}, {0, 20, 5}};
    g.normals.assign(3, {1, 0, 0});
    g.uvs.assign(3, {0, 0});
    g.triangles = {{0, 1, 2, 0}};
    sheet.meshes[0].groups.push_back(g);
    auto model = Load("sheet", sheet);
    Draw(*model);
    EXPECT_EQ(FloorPixel(0, 0), 0xFFFF);
}

TEST(ShadowFill, TrianglesFillTheirRowsIncludingFlatTops) {
    const plat::SurfaceMemory m = ShadowSurface()->Memory();
    auto at = [&](int x, int y) {
        return reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x];
    };
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = kShadowLit;
    // Flat top edge from (10, 10) to (50, 10), apex at (30, 50).
    const float x[3] = {10, 50, 30}, y[3] = {10, 10, 50};
    FillShadowTriangle(x, y);
    EXPECT_EQ(at(30, 11), kShadowDark);
    EXPECT_EQ(at(30, 48), kShadowDark);
    EXPECT_EQ(at(12, 40), kShadowLit);
    EXPECT_EQ(at(30, 5), kShadowLit);
    // Corners far outside the image are cut to it.
    const float bx[3] = {-1e6f, 1e6f, 64}, by[3] = {-1e6f, -1e6f, 1e6f};
    FillShadowTriangle(bx, by);
    EXPECT_EQ(at(64, 127), kShadowDark);
}

} // namespace
