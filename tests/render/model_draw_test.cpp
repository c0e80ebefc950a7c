// Models drawn through the 3D device: the picture, the rectangle, the lighting, the clipper
// and level-of-detail selection.
#include "engine/display/pixel_format.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/screen_color.h"
#include "engine/render/triangle_renderer.h"
#include "tests/render/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace render;

std::uint16_t To565(std::uint32_t argb) {
    return device3d_test::Rgb565((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

tools::ModelDesc ColoredCube(float half, tools::Vec3 centre, std::uint32_t color) {
    tools::ModelDesc desc = tools::MakeCubeModel(half, centre);
    desc.meshes[0].groups[0].texture.clear();
    desc.meshes[0].groups[0].color = color;
    return desc;
}

// A flat grid of n x n quads in the plane y = height, facing up.
tools::GroupDesc Grid(int n, float size, float height, std::uint32_t color) {
    tools::GroupDesc g;
    g.color = color;
    g.lit = true;
    const float step = size / static_cast<float>(n);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            g.positions.push_back({-size / 2 + x * step, height, -size / 2 + z * step});
            g.normals.push_back({0, 1, 0});
            g.uvs.push_back({0, 0});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto a = static_cast<std::uint16_t>(z * (n + 1) + x);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + n + 1);
            const auto d = static_cast<std::uint16_t>(c + 1);
            g.triangles.push_back({a, c, d, 0});
            g.triangles.push_back({a, d, b, 0});
        }
    return g;
}

tools::ModelDesc GridModel(int n, float size, float height, std::uint32_t color) {
    tools::ModelDesc desc;
    desc.meshes.resize(1);
    desc.meshes[0].groups.push_back(Grid(n, size, height, color));
    return desc;
}

class ModelDrawTest : public DrawFixture {};

TEST_F(ModelDrawTest, CubeMatchesItsGoldenAndReportsItsRectangle) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x2080E0));
    render::GModel* list[1] = {cube.get()};
    GRect rect(5, 5, 6, 6);
    Start();
    RenderModelList(list, 1, &rect);
    EndRender();
    ExpectGolden("cube_diffuse");
    ASSERT_LT(rect.left, rect.right);
    ASSERT_LT(rect.top, rect.bottom);
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, kWidth);
    const auto pixels = Pixels();
    const std::uint16_t background = pixels[0];
    int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels[y * kWidth + x] != background) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The rectangle holds what was drawn, with the margin of one pixel left and top and two
    // right and bottom, and not much more.
    EXPECT_LE(rect.left, minX);
    EXPECT_LE(rect.top, minY);
    EXPECT_GT(rect.right, maxX);
    EXPECT_GT(rect.bottom, maxY);
    EXPECT_GE(rect.left, minX - 3);
    EXPECT_LE(rect.right, maxX + 5);
}

TEST_F(ModelDrawTest, LitVertexTakesGroupColourTimesLight) {
    const GVector3 white(1, 1, 1), light(0.5f, 0.5f, 0.5f), down(0, -1, 0);
    // Facing the light: light + range; facing away: light - range.
    EXPECT_EQ(LitColor(white, light, 0.3f, GVector3(0, 1, 0), down), 0xFFCCCCCCu);
    // 0.2 x 255 is a hair below 51 in floats: the channel truncates to 50.
    EXPECT_EQ(LitColor(white, light, 0.3f, GVector3(0, -1, 0), down), 0xFF323232u);
    EXPECT_EQ(LitColor(GVector3(1, 0.5f, 0), light, 0.3f, GVector3(0, 1, 0), down), 0xFFCC6600u);

    // The top face of the drawn cube faces the light straight above it.
    auto cube = Load("cube", ColoredCube(10, {}, 0x0080FF)); // red 255, green 128
    render::GModel* list[1] = {cube.get()};
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    const GFloatPoint top = ScreenOf(GVector3(0, 10, 0));
    const std::uint32_t expected = PackColor(GVector3(1.0f * 0.8f, 128.0f / 255.0f * 0.8f, 0));
    EXPECT_EQ(Pixel(static_cast<int>(top.x), static_cast<int>(top.y)), To565(expected));
}

TEST_F(ModelDrawTest, HiddenAndOffScreenModelsReportNoRectangle) {
    auto cube = Load("cube", ColoredCube(10, {}, 0xFFFFFF));
    auto far = Load("far", ColoredCube(10, {0, 0, 100000}, 0xFFFFFF));
    render::GModel* list[2] = {cube.get(), far.get()};
    GRect rects[2] = {GRect(1, 1, 2, 2), GRect(1, 1, 2, 2)};
    cube->SetVisible(false);
    Start();
    RenderModelList(list, 2, rects);
    EndRender();
    EXPECT_EQ(rects[0], GRect());
    EXPECT_EQ(rects[1], GRect());
    EXPECT_EQ(Pixels(), std::vector<std::uint16_t>(kWidth * kHeight, Pixel(0, 0)));
}

TEST_F(ModelDrawTest, WireframeDrawsEdgesOverTheFill) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x808080));
    render::GModel* list[1] = {cube.get()};
    settings.modelShadeMode = kShadeWireframe;
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    ExpectGolden("cube_wireframe");
}

TEST(LodLevel, FollowsTheNearestDepth) {
    EXPECT_FLOAT_EQ(ComputeLodLevel(40, 10), 3.0f);
    EXPECT_FLOAT_EQ(ComputeLodLevel(5, 10), 0.0f);
    EXPECT_FLOAT_EQ(ComputeLodLevel(40, 0), 0.0f);
}

// Camera space with near 1 and far 100 for the clipper tests.
class ClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        GRenderContext& c = RenderContext();
        c.nearDist = 1;
        c.farDist = 100;
        c.clipPlanes[0] = {GVector3(0, 0, 1), -1};
        c.clipPlanes[1] = {GVector3(0, 0, -1), 100};
        const float s = 0.70710678f;
        c.clipPlanes[2] = {GVector3(s, 0, s), 0};
        c.clipPlanes[3] = {GVector3(-s, 0, s), 0};
        c.clipPlanes[4] = {GVector3(0, -s, s), 0};
        c.clipPlanes[5] = {GVector3(0, s, s), 0};
    }
    static GRenderVertex V(float x, float y, float z) {
        return {x, y, z, 1, 0xFFFFFFFF, 0, 0, 0, 0};
    }
};

TEST_F(ClipTest, FlagsOfPointSets) {
    const GVector3 leftRight[2] = {GVector3(-20, 0, 10), GVector3(20, 0, 10)};
    EXPECT_EQ(ComputeClipFlags(leftRight, 2, sizeof(GVector3)), kClipLeft | kClipRight);
    const GVector3 beyond[2] = {GVector3(0, 0, 200), GVector3(1, 1, 300)};
    EXPECT_EQ(ComputeClipFlags(beyond, 2, sizeof(GVector3)), kClipAllOut);
    EXPECT_EQ(ComputeClipFlags(beyond, 0, sizeof(GVector3)), kClipAllOut);
    const GVector3 inside[1] = {GVector3(0, 0, 10)};
    EXPECT_EQ(ComputeClipFlags(inside, 1, sizeof(GVector3)), 0);
}

TEST_F(ClipTest, EachPlaneCutsATriangleCrossingIt) {
    struct Case {
        GRenderVertex a, b, c;
        int flags;
        int count;
    };
    const Case cases[] = {
        {V(-30, 0, 10), V(5, 1, 10), V(5, -1, 10), kClipLeft, 4},
        {V(30, 0, 10), V(-5, 1, 10), V(-5, -1, 10), kClipRight, 4},
        {V(0, 30, 10), V(1, -5, 10), V(-1, -5, 10), kClipTop, 4},
        {V(0, -30, 10), V(1, 5, 10), V(-1, 5, 10), kClipBottom, 4},
        {V(0, 0, 0.5f), V(0.5f, 0, 5), V(-0.5f, 0, 5), kClipNear, 4},
        {V(0, 0, 150), V(5, 0, 50), V(-5, 0, 50), kClipFar, 4},
        {V(0, 0, 50), V(5, 0, 150), V(-5, 0, 150), kClipFar, 3},
    };
    for (const Case& k : cases) {
        std::vector<GRenderVertex> poly = {k.a, k.b, k.c};
        const int n = ClipPolygon(poly, 3, kClipCompute, kInterpUV);
        EXPECT_EQ(n, k.count) << k.flags;
        // Everything left lies on the frustum side of the cut (within rounding).
        for (int i = 0; i < n; ++i) {
            const GRenderVertex& v = poly[static_cast<std::size_t>(i)];
            EXPECT_GE(v.x, -v.z - 1e-3f);
            EXPECT_LE(v.x, v.z + 1e-3f);
            EXPECT_GE(v.z, 1.0f - 1e-3f);
            EXPECT_LE(v.z, 100.0f + 1e-3f);
        }
    }
}

TEST_F(ClipTest, PolygonsLargerThanAFixedBufferAreClipped) {
    // A 300-sided polygon crossing all four sides: the clipper's buffers grow with it.
    std::vector<GRenderVertex> poly;
    for (int i = 0; i < 300; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 300.0f;
        poly.push_back(V(30 * std::cos(a), 30 * std::sin(a), 10));
    }
    const int n = ClipPolygon(poly, 300, kClipCompute, 0);
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 304);
    for (int i = 0; i < n; ++i)
        EXPECT_LE(std::fabs(poly[static_cast<std::size_t>(i)].x), 10.001f);
}

TEST_F(ModelDrawTest, FloorCrossingTheFrustumDrawsWithoutCracks) {
    // A floor far larger than the view, under the camera: every triangle crosses some plane.
    auto floor = Load("floor", GridModel(4, 4000, -10, 0x40A040));
    render::GModel* list[1] = {floor.get()};
    camera.SetViewDist(30, false);
    camera.SetVertAngle(0.3f, false);
    camera.Update();
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    ExpectGolden("floor_clipped");
    // The lower half of the screen shows floor everywhere.
    const auto pixels = Pixels();
    const std::uint16_t background = pixels[0];
    for (int y = kHeight * 3 / 4; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_NE(pixels[y * kWidth + x], background) << x << "," << y;
}

TEST_F(ModelDrawTest, LongTriangleListsAreDrawnInBatches) {
    // 6050 front-facing triangles: more than one device call takes.
    auto grid = Load("grid", GridModel(55, 40, 0, 0xFFFFFF));
    ASSERT_GT(grid->GetTriangleCount(), kMaxTrianglesPerCall);
    camera.SetVertAngle(1.2f, false);
    camera.Update();
    render::GModel* list[1] = {grid.get()};
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    EXPECT_EQ(RenderContext().trianglesSubmitted, grid->GetTriangleCount());
    EXPECT_EQ(RenderContext().trianglesDrawn, grid->GetTriangleCount());
}

} // namespace

namespace {

// A square of side 2 x half in the plane z = 0 about the point, facing -z (towards an eye at
// horizontal angle 0), one colour, lit.
tools::ModelDesc Square(float half, tools::Vec3 centre, std::uint32_t color) {
    tools::GroupDesc g;
    g.color = color;
    g.lit = true;
    for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        g.positions.push_back({centre.x + x * half, centre.y + y * half, centre.z});
        g.normals.push_back({0, 0, -1});
        g.uvs.push_back({0, 0});
    }
    g.triangles = {{0, 2, 1, 0}, {0, 3, 2, 0}};
    tools::ModelDesc desc;
    desc.meshes.resize(1);
    desc.meshes[0].groups.push_back(g);
    return desc;
}

TEST_F(ModelDrawTest, SmoothNormalsAverageTheFacesAtEachCorner) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x2080E0));
    cube->UpdateFaceNormals();
    render::GMesh& mesh = cube->m_Meshes[0];
    cube->UpdateSmoothNormals(mesh);
    const render::GMeshGroup& g = mesh.m_Groups[0];
    ASSERT_EQ(g.m_SmoothNormals.size(), g.m_Positions.size());
    for (std::size_t v = 0; v < g.m_Positions.size(); ++v) {
        const GVector3& p = g.m_Positions[v];
        const GVector3& n = g.m_SmoothNormals[v];
        SCOPED_TRACE(v);
        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
        // Every corner's normal points out through its octant, and away from no face.
        EXPECT_GT(n.x * p.x, 0.0f);
        EXPECT_GT(n.y * p.y, 0.0f);
        EXPECT_GT(n.z * p.z, 0.0f);
        EXPECT_GT(DotProduct(n, g.m_Normals[v]), 0.0f);
    }
    // A vertex in one triangle takes its face normal as it is; one in none gets zero.
    auto square = Load("square", Square(5, {}, 0xFFFFFF));
    render::GMeshGroup& s = square->m_Meshes[0].m_Groups[0];
    s.m_Positions.push_back(GVector3(50, 50, 50)); // in no triangle
    s.m_FaceLists.clear();
    square->UpdateFaceNormals();
    square->UpdateSmoothNormals(square->m_Meshes[0]);
    EXPECT_EQ(s.m_SmoothNormals[1], s.m_FaceNormals[0]);
    EXPECT_EQ(s.m_SmoothNormals[4], GVector3());
    // Face lists naming triangles that do not exist count no face.
    s.m_FaceLists[0] = {{0, 0, 999}, {7, 0, 0}, {0, 9, 0}};
    square->UpdateSmoothNormals(square->m_Meshes[0]);
    EXPECT_EQ(s.m_SmoothNormals[0], GVector3());
}

TEST_F(ModelDrawTest, SmoothShadedCubeMatchesItsGolden) {
    auto cube = Load("cube", ColoredCube(10, {}, 0x2080E0));
    cube->m_Flags |= render::kModelSmoothNormals;
    render::GModel* list[1] = {cube.get()};
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    ExpectGolden("cube_smooth");
    const std::vector<std::uint16_t> smooth = Pixels();

    // The same cube with its file normals is flat per face: the pictures differ.
    Clear();
    cube->m_Flags &= ~render::kModelSmoothNormals;
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    EXPECT_NE(Pixels(), smooth);
    // Smooth shading of the top face varies across it; with file normals it is one colour.
    std::set<std::uint16_t> flat, shaded;
    for (const GVector3& p : {GVector3(-7, 10, -7), GVector3(-7, 10, 7), GVector3(7, 10, 7),
                              GVector3(7, 10, -7), GVector3(0, 10, 0)}) {
        const GFloatPoint at = ScreenOf(p);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        flat.insert(Pixel(x, y));
        shaded.insert(smooth[static_cast<std::size_t>(y * kWidth + x)]);
    }
    EXPECT_EQ(flat.size(), 1u);
    EXPECT_GT(shaded.size(), 1u);
}

TEST_F(ModelDrawTest, BillboardsTurnToTheCameraAndMatchTheirGolden) {
    auto board = Load("board", Square(12, {5, 0, 0}, 0x40C0FF));
    board->m_Flags |= render::kModelBillboard;
    render::GModel* list[1] = {board.get()};
    GRect rect;
    Start();
    RenderModelList(list, 1, &rect);
    EndRender();
    ExpectGolden("billboard");
    // Turned about the vertical axis through its centre by the camera's horizontal angle.
    EXPECT_NE(board->m_Flags & render::kModelForwardCenterValid, 0u);
    EXPECT_NEAR(board->m_ForwardCenter.x, 5.0f, 1e-4f);
    GMatrix expected;
    expected.Translate(GVector3(-5, 0, 0));
    expected.RotateY(0.6f);
    expected.Translate(GVector3(5, 0, 0));
    EXPECT_EQ(board->m_Transform, expected);
    // Its left and right edges lie at the same depth: it faces the camera.
    const GVector3 left =
        camera.GetTransform().TransformPoint(board->m_Transform.TransformPoint(GVector3(-7, 0, 0)));
    const GVector3 right =
        camera.GetTransform().TransformPoint(board->m_Transform.TransformPoint(GVector3(17, 0, 0)));
    EXPECT_NEAR(left.z, right.z, 1e-3f);
    // One colour: group times light, whatever the normals say.
    const GFloatPoint c = ScreenOf(GVector3(5, 0, 0));
    EXPECT_EQ(Pixel(static_cast<int>(c.x), static_cast<int>(c.y)),
              To565(PackColor(GVector3(1.0f * 0.5f, 0xC0 / 255.0f * 0.5f, 0x40 / 255.0f * 0.5f))));
    ASSERT_LT(rect.left, rect.right);

    // Drawn again at the same angle the transform is already right: nothing changes.
    board->m_ChangeFlags = 0;
    Start();
    RenderModelList(list, 1, nullptr);
    EndRender();
    EXPECT_EQ(board->m_ChangeFlags & 1, 0u);
}

} // namespace

namespace {

TEST(PackScreenColor, ChannelsLoseTheirLowBitsAndTakeTheirPlaces) {
    const GFormatInfo f565 = GetFormatInfo(plat::PixelFormat::Rgb565());
    const GFormatInfo f555 = GetFormatInfo(plat::PixelFormat::Rgb555());
    struct Case {
        const GFormatInfo& format;
        int r, g, b;
        std::uint16_t pixel;
    };
    const Case cases[] = {
        {f565, 255, 255, 255, 0xFFFF},
        {f565, 255, 0, 0, 0xF800},
        {f565, 0, 255, 0, 0x07E0},
        {f565, 0, 0, 255, 0x001F},
        {f565, 7, 3, 7, 0x0000},
        {f565, 8, 4, 8, 0x0821},
        {f555, 255, 255, 255, 0x7FFF},
        {f555, 0, 255, 0, 0x03E0},
        {f555, 8, 8, 8, 0x0421},
        // Values past a byte keep their low eight bits, never another channel's place.
        {f565, 0x1FF, 0, 0, 0xF800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(render::PackScreenColor(c.r, c.g, c.b, c.format), c.pixel);
    }
}

} // namespace
