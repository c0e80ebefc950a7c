// The span scan converter on small buffers: faces are screen polygons with constant 1/z, so
// texel positions follow the screen directly and every pixel can be told by hand.
#include "engine/render/soft/span_converter.h"
#include "tests/render/soft_scene_assets.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using render::GRenderVertex;
using namespace render::soft;

constexpr std::uint16_t kUntouched = 0x1234;

struct Corner {
    float x, y, u, v;
};

class SpanTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 32, kHeight = 16;

    SpanTest() : color(kWidth * kHeight, kUntouched), depth(kWidth * kHeight, kUntouched) {
        target = soft_scene_assets::BufferTarget(color, depth, kWidth, kHeight);
    }

    void Begin() { converter.BeginScanFrame(target.view); }

    void AddFace(std::initializer_list<Corner> corners, GSurfaceFrameRecord& record,
                 std::uint32_t key, float z = 1000.0f) {
        GRenderVertex* v = converter.AllocScanVertices(static_cast<int>(corners.size()));
        for (const Corner& c : corners) {
            *v = GRenderVertex{};
            v->x = c.x;
            v->y = c.y;
            v->z = z;
            v->rhw = 1.0f;
            v->tu0 = c.u;
            v->tv0 = c.v;
            ++v;
        }
        converter.AddScanFace(static_cast<int>(corners.size()), &record, key);
    }

    // Draws the record from a width x height image whose texel (x, y) is base + y * 16 + x.
    void Draw(const GSurfaceFrameRecord& record, std::uint16_t base, int width = 16,
              int height = 16) {
        image.assign(static_cast<std::size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image[y * width + x] = static_cast<std::uint16_t>(base + y * 16 + x);
        converter.DrawSurfaceSpans(target, record, {image.data(), width, height, width},
                                   GSpanMapping{});
    }

    std::uint16_t Color(int x, int y) const { return color[y * kWidth + x]; }
    std::uint16_t Depth(int x, int y) const { return depth[y * kWidth + x]; }

    GSpanConverter converter;
    GSoftTarget target;
    std::vector<std::uint16_t> color, depth, image;
};

TEST_F(SpanTest, AnEmptySceneIsAllBackground) {
    Begin();
    converter.ScanOut(target);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(Color(x, y), 0) << x << "," << y;
            ASSERT_EQ(Depth(x, y), 0xFFFF) << x << "," << y;
        }
}

TEST_F(SpanTest, TheFaceAddedFirstWinsTheOverlapWhateverItsDepth) {
    GSurfaceFrameRecord near, far;
    Begin();
    // The first face is the deeper one: keys, not depths, decide.
    AddFace({{2, 2, 0, 0}, {12, 2, 1, 0}, {12, 10, 1, 1}, {2, 10, 0, 1}}, near, 0, 5000.0f);
    AddFace({{8, 4, 0, 0}, {20, 4, 1, 0}, {20, 12, 1, 1}, {8, 12, 0, 1}}, far, 1, 100.0f);
    converter.ScanOut(target);
    Draw(near, 0x1000);
    Draw(far, 0x2000);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inNear = x >= 2 && x < 12 && y >= 2 && y < 10;
            const bool inFar = x >= 8 && x < 20 && y >= 4 && y < 12;
            const std::uint16_t owner = Color(x, y) & 0xF000;
            if (inNear)
                EXPECT_EQ(owner, 0x1000) << x << "," << y;
            else if (inFar)
                EXPECT_EQ(owner, 0x2000) << x << "," << y;
            else
                EXPECT_EQ(Color(x, y), 0) << x << "," << y;
        }
    // Depths are the faces' own, written without a test.
    EXPECT_EQ(Depth(9, 5), 5000);
    EXPECT_EQ(Depth(15, 5), 100);
    EXPECT_EQ(Depth(25, 5), 0xFFFF);
}

TEST_F(SpanTest, AFaceBehindAndInsideANearerOneGetsNoSpans) {
    GSurfaceFrameRecord outer, inner;
    Begin();
    AddFace({{2, 2, 0, 0}, {20, 2, 1, 0}, {20, 12, 1, 1}, {2, 12, 0, 1}}, outer, 0);
    AddFace({{6, 4, 0, 0}, {10, 4, 1, 0}, {10, 8, 1, 1}, {6, 8, 0, 1}}, inner, 1);
    converter.ScanOut(target);
    EXPECT_NE(outer.faceHead, -1);
    EXPECT_EQ(inner.faceHead, -1);
}

TEST_F(SpanTest, AOneRowFaceGivesExactlyOneRowOfSpans) {
    GSurfaceFrameRecord record;
    Begin();
    AddFace({{2, 3.2f, 0, 0}, {14, 4.2f, 1, 1}, {2, 4.2f, 0, 1}}, record, 0);
    converter.ScanOut(target);
    ASSERT_NE(record.faceHead, -1);
    int rows = 0;
    for (int s = converter.Faces()[record.faceHead].spanHead; s != -1;
         s = converter.Spans()[s].next) {
        EXPECT_EQ(converter.Spans()[s].row, 3);
        ++rows;
    }
    EXPECT_EQ(rows, 1);
}

TEST_F(SpanTest, SpansPastTheViewAreClampedNeverDroppedOrWrittenOutside) {
    // The view is narrower than the buffers; the face reaches past its right and top bounds.
    target.view = GRect(4, 2, 20, 14);
    GSurfaceFrameRecord record;
    Begin();
    AddFace({{10, -3, 0, 0}, {26.7f, -3, 1, 0}, {26.7f, 9, 1, 1}, {10, 9, 0, 1}}, record, 0);
    converter.ScanOut(target);
    Draw(record, 0x1000);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inView = x >= 4 && x < 20 && y >= 2 && y < 14;
            if (!inView) {
                ASSERT_EQ(Color(x, y), kUntouched) << x << "," << y;
                ASSERT_EQ(Depth(x, y), kUntouched) << x << "," << y;
            } else if (x >= 10 && y < 9) {
                EXPECT_EQ(Color(x, y) & 0xF000, 0x1000) << x << "," << y;
            }
        }
}

TEST_F(SpanTest, TexelsAreNearestAndClampedToTheLastRowAndColumn) {
    GSurfaceFrameRecord record;
    Begin();
    // 16 pixels across 2 x 4 texels of a 4 x 4 image: the second half reads past its edge.
    AddFace({{0, 0, 0, 0}, {16, 0, 2, 0}, {16, 8, 2, 2}, {0, 8, 0, 2}}, record, 0);
    converter.ScanOut(target);
    Draw(record, 0x1000, 4, 4);
    // Texel boundaries fall on pixel positions here, so the left half may round either way;
    // past the image every read is the last column, and the lower rows the last row.
    EXPECT_EQ(Color(0, 0), 0x1000);
    for (int x = 0; x < 16; ++x) {
        const int column = Color(x, 0) - 0x1000;
        EXPECT_GE(column, std::min(x / 2, 3) - 1) << x;
        EXPECT_LE(column, std::min(x / 2, 3)) << x;
        if (x >= 9) {
            EXPECT_EQ(column, 3) << x;
        }
        EXPECT_EQ(Color(x, 7), 0x1000 + 3 * 16 + column) << x;
    }
}

TEST_F(SpanTest, PerspectiveFollowsOneOverZ) {
    GSurfaceFrameRecord record;
    Begin();
    // The right edge is four times as far: a texel pitch that shrinks to the right.
    GRenderVertex* v = converter.AllocScanVertices(4);
    const float xs[4] = {0, 32, 32, 0}, ys[4] = {0, 0, 8, 8}, us[4] = {0, 1, 1, 0},
                iz[4] = {1.0f, 0.25f, 0.25f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        v[i] = GRenderVertex{};
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 100.0f;
        v[i].rhw = iz[i];
        v[i].tu0 = us[i];
        v[i].tv0 = 0.0f;
    }
    converter.AddScanFace(4, &record, 0);
    converter.ScanOut(target);
    Draw(record, 0, 16, 1);
    // At screen x the texture coordinate is (x/32 * 0.25) / (1 - x/32 * 0.75) (exact 1/z).
    for (int x : {0, 8, 16, 24}) {
        const float a = x / 32.0f;
        const float u = a * 0.25f / (1.0f - a * 0.75f);
        const int texel = static_cast<int>(u * 16.0f);
        EXPECT_NEAR(Color(x, 3), texel, 1) << x;
    }
}

TEST_F(SpanTest, FacesWithoutAreaOrRowsDrawNothing) {
    GSurfaceFrameRecord flat, line;
    Begin();
    AddFace({{2, 5.1f, 0, 0}, {20, 5.2f, 1, 0}, {10, 5.3f, 1, 1}}, flat, 0);
    AddFace({{2, 2, 0, 0}, {12, 12, 1, 0}, {7, 7, 1, 1}}, line, 1);
    converter.ScanOut(target);
    Draw(line, 0x1000);
    EXPECT_EQ(flat.faceHead, -1);
    for (std::uint16_t c : color)
        ASSERT_EQ(c, 0);
}

TEST_F(SpanTest, AFaceWhoseAreaCancelsDrawsWithoutDividingByZero) {
    // A bow-tie: its two halves wind opposite ways, so the gradients' denominator is zero
    // while its edges still cover rows.
    GSurfaceFrameRecord record;
    Begin();
    AddFace({{0, 0, 0, 0}, {10, 0, 1, 0}, {0, 10, 0, 1}, {10, 10, 1, 1}}, record, 0);
    converter.ScanOut(target);
    ASSERT_NE(record.faceHead, -1);
    Draw(record, 0x1000, 4, 4);
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Color(x, y) != 0) {
                const int texel = Color(x, y) - 0x1000;
                ASSERT_TRUE(texel >= 0 && texel % 16 < 4 && texel / 16 < 4) << x << "," << y;
                ++drawn;
            }
    EXPECT_GT(drawn, 0);
}

} // namespace
