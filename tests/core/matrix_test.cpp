/*
 * Pins down the conventions of the vector, matrix, angle and grid helpers with Google Test. Points
 * behave as row vectors: translation sits in row 3, and an operation applied to a matrix acts
 * after what the matrix already does. Random inputs come from fixed seeds, so a failure repeats
 * with the same build. The tests share no state; they compare through the ExpectNear helpers where
 * rounding is expected, and exactly where values are only moved or must stay untouched.
 */
#include "engine/core/angles.h"
#include "engine/core/float_point.h"
#include "engine/core/grid_map.h"
#include "engine/core/math_constants.h"
#include "engine/core/matrix.h"
#include "engine/core/matrix2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

void ExpectNear(const GVector3& a, const GVector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Covers the translation row as well as the three axis rows, and names the failing element because
// the loop would otherwise hide it.
void ExpectNear(const GMatrix& a, const GMatrix& b, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << "element " << r << "," << c;
}

// Fills every element independently, so the result is a general affine matrix with shear and
// translation, not a rotation. Tests that use it can't pass by relying on orthogonal axes.
GMatrix RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    GMatrix m;
    for (auto& row : m.m)
        for (float& v : row)
            v = d(rng);
    return m;
}

// Each rotation turns one axis toward the next: X takes +y to +z, Y takes +z to +x and
// Z takes +x to +y.
TEST(MatrixConventions, RotationDirections) {
    const float q = kPi / 2;
    struct Case {
        void (GMatrix::*rotate)(float);
        GVector3 from, to;
    } cases[] = {
        {&GMatrix::RotateX, {0, 1, 0}, {0, 0, 1}},
        {&GMatrix::RotateY, {0, 0, 1}, {1, 0, 0}},
        {&GMatrix::RotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The rotation is applied to a default-constructed matrix, so these cases also rely on
        // that being the identity.
        GMatrix m;
        (m.*c.rotate)(q);
        ExpectNear(m.TransformPoint(c.from), c.to);
    }
    // Heading 0 (+z) becomes heading pi/2 (+x).
    GMatrix y;
    y.RotateY(q);
    EXPECT_NEAR(GVector3().HeadingTo(y.TransformPoint(GVector3(0, 0, 1))), q, 1e-6f);

    // RotateAxis about the coordinate axes is the same rotation.
    std::mt19937 rng(7);
    for (int i = 0; i < 3; ++i) {
        // Both copies start from the same random matrix, so the comparison also covers the order
        // in which the rotation combines with existing content, translation included.
        GMatrix a = RandomMatrix(rng), b = a;
        GVector3 axis;
        // Relies on a default GVector3 being zero: setting one component then gives a unit axis.
        axis[i] = 1.0f;
        a.RotateAxis(axis, 0.7f);
        (b.*cases[i].rotate)(0.7f);
        ExpectNear(a, b);
    }

    // A turn by exactly 0 must leave the matrix bit for bit as it was. memcmp is stricter than ==,
    // since it would also notice a 0 that became -0.
    GMatrix untouched = RandomMatrix(rng), copy = untouched;
    untouched.RotateX(0.0f);
    untouched.RotateY(0.0f);
    untouched.RotateZ(0.0f);
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}

TEST(MatrixConventions, MultiplyAppliesThisFirst) {
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        GMatrix a = RandomMatrix(rng), b = RandomMatrix(rng), ab = a;
        ab.Multiply(b);
        // At i = 49 the x coordinate is 14.7, and two maps with elements up to 2 can bring a
        // result to about 237. Floats there are about 1.5e-5 apart, so the default tolerance would
        // be too tight.
        GVector3 p(0.3f * i, -1.0f, 2.0f - i * 0.1f);
        ExpectNear(ab.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)), 1e-4f);
    }
    // Translation first, then a quarter turn about Y: the offset (0, 0, 5) is itself turned from
    // +z to +x. In the opposite order it would stay at (0, 0, 5).
    GMatrix t;
    t.Translate(GVector3(0, 0, 5));
    GMatrix r;
    r.RotateY(kPi / 2);
    t.Multiply(r);
    ExpectNear(t.GetRow(3), GVector3(5, 0, 0));

    GMatrix s;
    s.Translate(GVector3(1, 2, 3));
    // Scaling after translating scales the offset too: 1*2, 2*3, 3*4.
    s.Scale(2, 3, 4);
    ExpectNear(s.GetRow(3), GVector3(2, 6, 12));
}

TEST(MatrixConventions, SwapYZExchangesColumnsAndFlipsHandedness) {
    std::mt19937 rng(3);
    GMatrix m = RandomMatrix(rng), s = m;
    s.SwapYZ();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(s(r, 0), m(r, 0));
        EXPECT_EQ(s(r, 1), m(r, 2));
        EXPECT_EQ(s(r, 2), m(r, 1));
    }
    // Exchanging two columns negates a determinant, which is what changes the handedness.
    EXPECT_NEAR(s.Determinant3x3(), -m.Determinant3x3(), 1e-5f);
    s.SwapYZ();
    // Exact equality holds because the swap only moves values and does no arithmetic.
    EXPECT_EQ(s, m);
}

TEST(MatrixConventions, EulerRoundTrips) {
    std::mt19937 rng(5);
    // The ranges keep the angles unique. Values within 3 stay inside pi, so none comes back
    // shifted by a full turn, and 1.5 stays short of pi/2 (about 1.5708), where x and z can no
    // longer be told apart.
    std::uniform_real_distribution<float> any(-3.0f, 3.0f), pitch(-1.5f, 1.5f), sc(0.3f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        // C++ doesn't fix the order in which these arguments are evaluated, so the same seed may
        // give other angles on another compiler. The checks therefore depend only on the ranges.
        GVector3 angles(any(rng), pitch(rng), any(rng));
        GMatrix m;
        m.BuildFromEuler(GVector3(1, 1, 1), angles, GVector3(1, 2, 3));
        GVector3 out;
        m.GetEulerAngles(out.x, out.y, out.z);
        ExpectNear(out, angles, 2e-4f);
        ExpectNear(m.GetRow(3), GVector3(1, 2, 3));

        // Scale is removed before reading the angles, also when it is not uniform.
        GMatrix scaled;
        scaled.BuildFromEuler(GVector3(sc(rng), sc(rng), sc(rng)), angles, GVector3());
        scaled.GetEulerAnglesUnscaled(out.x, out.y, out.z);
        ExpectNear(out, angles, 5e-4f);
        float ax, ay;
        scaled.GetXYAngles(ax, ay);
        float ex, ey, ez;
        m.GetEulerAngles(ex, ey, ez);
        GMatrix plain;
        plain.BuildFromEuler(GVector3(1, 1, 1), angles, GVector3());
        // The expected x angle is read from column 1 of the unit-scale matrix, not taken from
        // angles.x; only the y angle is compared with the input directly.
        EXPECT_NEAR(ax, std::atan2(-plain(2, 1), plain(1, 1)), 5e-4f);
        EXPECT_NEAR(ay, angles.y, 5e-4f);
    }
    // Gimbal lock: the x and z turns merge and z reads as 0.
    GMatrix lock;
    lock.BuildFromEuler(GVector3(1, 1, 1), GVector3(0.4f, kPi / 2, 0), GVector3());
    float ax, ay, az;
    lock.GetEulerAngles(ax, ay, az);
    EXPECT_NEAR(ax, 0.4f, 1e-5f);
    // The tolerance is wide because an angle near a sine of 1 is badly conditioned: one float step
    // of 6e-8 in the sine moves the angle by about 3.5e-4.
    EXPECT_NEAR(ay, kPi / 2, 1e-3f);
    EXPECT_EQ(az, 0.0f);
}

TEST(Matrix, InvertAndTransformPoints) {
    std::mt19937 rng(13);
    GMatrix m;
    m.BuildFromEuler(GVector3(2, 0.5f, 1.5f), GVector3(0.3f, -0.4f, 1.2f), GVector3(4, -5, 6));
    GMatrix inv = m;
    // ASSERT, because the product below means nothing without an inverse.
    ASSERT_TRUE(inv.Invert());
    GMatrix product = m;
    product.Multiply(inv);
    ExpectNear(product, GMatrix::kIdentity, 1e-5f);

    GMatrix singular = m;
    // A zero axis row makes the determinant 0. Invert must then report false and leave the matrix
    // exactly as it was, so callers can go on using it.
    singular.SetRow(2, GVector3());
    GMatrix before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular, before);

    // Vertex records of 20 bytes, position first; transformed in place and into packed output.
    struct Vertex {
        float pos[3];
        uint32_t colour;
        float u;
    };
    std::vector<Vertex> verts(17);
    for (size_t i = 0; i < verts.size(); ++i)
        verts[i] = {{float(i), float(i) * 0.5f, -float(i)}, 0xFF00FF00u, 0.25f};
    std::vector<GVector3> packed(verts.size());
    // The stride describes the source only: reads advance by 20 bytes, writes by one GVector3.
    m.TransformPoints(packed.data(), verts.data(), int(verts.size()), sizeof(Vertex));
    for (size_t i = 0; i < verts.size(); ++i)
        ExpectNear(packed[i],
                   m.TransformPoint(GVector3(verts[i].pos[0], verts[i].pos[1], verts[i].pos[2])));
    auto* inPlace = reinterpret_cast<GVector3*>(verts.data());
    // Output overlaps input here. Point i is written at byte 12*i and read from byte 20*i, so
    // writes never reach a later record. Point 1 is written to bytes 12 to 23 while its source
    // starts at byte 20, so a point must be read whole before it is stored.
    m.TransformPoints(inPlace, verts.data(), int(verts.size()), sizeof(Vertex));
    std::vector<GVector3> readBack(verts.size());
    // The results now lie packed at the front of the vertex storage, no longer at Vertex spacing,
    // so they are copied out as a plain run of vectors.
    std::memcpy(static_cast<void*>(readBack.data()), verts.data(),
                readBack.size() * sizeof(GVector3));
    for (size_t i = 0; i < verts.size(); ++i)
        ExpectNear(readBack[i], packed[i]);
}

TEST(Matrix, NormalizeAxesAndNearlyEqual) {
    GMatrix m;
    m.BuildFromEuler(GVector3(3, 3, 3), GVector3(0.2f, 0.3f, 0.4f), GVector3());
    m.NormalizeAxes();
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(m.GetRow(r).Length(), 1.0f, 1e-6f);
    GMatrix n = m;
    // Brackets the tolerance: an offset of 0.9e-6 still counts as equal, and the total of 2.9e-6
    // after the second step doesn't. Elements of unit axes are at most about 1, where float
    // spacing is fine enough to keep both offsets.
    n(2, 1) += 0.9e-6f;
    EXPECT_TRUE(m.IsNearlyEqual(n));
    n(2, 1) += 2e-6f;
    EXPECT_FALSE(m.IsNearlyEqual(n));
}

TEST(Vectors, HeadingsAndAngles) {
    const GVector3 o;
    EXPECT_NEAR(o.HeadingTo(GVector3(5, 0, 0)), kPi / 2, 1e-6f);
    EXPECT_NEAR(o.HeadingTo(GVector3(0, 0, -5)), kPi, 1e-6f);
    // The difference takes the short way round: 6 - 2*pi is about -0.283, which is why a limit of
    // 0.3 accepts it below and 0.25 doesn't.
    EXPECT_NEAR(AngleDifference(3.0f, -3.0f), 6.0f - kTwoPi, 1e-6f);
    EXPECT_TRUE(IsAngleWithin(3.0f, -3.0f, 0.3f));
    EXPECT_FALSE(IsAngleWithin(3.0f, -3.0f, 0.25f));
    // Several turns are removed, not just one: 16 turns are about 100.531, leaving about -0.531.
    EXPECT_NEAR(AngleDifference(100.0f, 0.0f), 100.0f - 16 * kTwoPi, 1e-4f);
    EXPECT_NEAR(WrapAngle(-7.0f), -7.0f + kTwoPi, 1e-6f);
    // Values the stepping loop could never finish come back at once.
    EXPECT_TRUE(std::isinf(AngleDifference(INFINITY, 0.0f)));
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));
    // Near 3e30 adjacent floats are far more than 2*pi apart, so subtracting one turn changes
    // nothing. Only the range of the result is checked, as its exact value carries no meaning.
    EXPECT_LE(std::fabs(AngleDifference(3e30f, 0.0f)), kPi);

    GVector3 zero;
    // A zero vector has no direction; it must stay zero and not turn into NaN through a division
    // by 0.
    zero.Normalize();
    EXPECT_EQ(zero, GVector3());
    GVector3 v(3, 0, 4);
    EXPECT_EQ(v.Length(), 5.0f);
    v.Normalize();
    EXPECT_TRUE(v.IsNearlyEqual(GVector3(0.6f, 0, 0.8f)));
    EXPECT_EQ(CrossProduct(GVector3(1, 0, 0), GVector3(0, 1, 0)), GVector3(0, 0, 1));
    EXPECT_EQ(MaxVector(GVector3(1, 5, -2), GVector3(2, 0, -3)), GVector3(2, 5, -2));

    EXPECT_NEAR(GFloatPoint(1, 0).GetHeading(), kPi / 2, 1e-6f);
    // Negative x gives 3*pi/2 and not -pi/2, so this heading counts upward through the full turn.
    EXPECT_NEAR(GFloatPoint(-1, 0).GetHeading(), 3 * kPi / 2, 1e-5f);
    // The literal rounds to the float just above 1, which lies outside the domain of acos.
    EXPECT_EQ(GFloatPoint(0, 1.0000001f).GetHeading(), 0.0f); // not NaN

    // The aim keeps a minimum depth, with 0 counting as in front.
    GVector3 eye(0, 0, 0), target(1, -1, 0);
    // The depth of 0 is raised to the minimum of 1, giving pi/4 for yaw. Pitch gives the same
    // positive angle for a target below the eye.
    EXPECT_NEAR(GetAimYaw(eye, target, 1.0f), std::atan2(1.0f, 1.0f), 1e-6f);
    EXPECT_NEAR(GetAimPitch(eye, target, 1.0f), std::atan2(1.0f, 1.0f), 1e-6f);
    // A target behind keeps its sign: depth -0.5 with a minimum of 2 becomes -2, not 2.
    EXPECT_NEAR(GetAimYaw(eye, GVector3(1, 0, -0.5f), 2.0f), std::atan2(1.0f, -2.0f), 1e-6f);
}

TEST(Matrix2D, OperationsAndGrid) {
    GMatrix2D m;
    m.Rotate(kPi / 2);
    m.Scale(2, 3);
    GMatrix2D t;
    t.m[2][0] = 10;
    // Order matters: (1, 0) turns to (0, 1), scales to (0, 3) and moves to (10, 3), while (0, 1)
    // goes through (-1, 0) and (-2, 0) to (8, 0).
    m.Multiply(t);
    GFloatPoint in[2] = {{1, 0}, {0, 1}}, out[2];
    m.TransformPoints(out, in, 2);
    EXPECT_NEAR(out[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR(out[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(out[1].x, 8.0f, 1e-5f);
    EXPECT_NEAR(out[1].y, 0.0f, 1e-5f);

    int col = -1, row = -1;
    // Cells are 10 by 10 here. x = 640 would be column 64 and is held to 63; rows count down from
    // the top edge, so y = 320 is row 0 and y = 0 is row 31.
    EXPECT_TRUE(WorldToGrid(col, row, 64, 32, 640.0f, 320.0f, 640.0f, 320.0f));
    EXPECT_EQ(col, 63);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(WorldToGrid(col, row, 64, 32, 640.0f, 320.0f, 0.0f, 0.0f));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 31);
    // Converting NaN or 1e30 to int is undefined in C++, so such values have to be settled before
    // the conversion. NaN ends in column 0, and a huge y in the top row.
    EXPECT_TRUE(WorldToGrid(col, row, 64, 32, 640.0f, 320.0f, NAN, 1e30f));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    // A world without width has no cell size to divide by, so the call reports false.
    EXPECT_FALSE(WorldToGrid(col, row, 64, 32, 0.0f, 320.0f, 5.0f, 5.0f));
    float x, y;
    EXPECT_TRUE(GridToWorld(x, y, 64, 32, 640.0f, 320.0f, 63, 0));
    // The result is the corner of the cell with the lowest x and y: 63*10, and (32-1-0)*10 for the
    // top row.
    EXPECT_EQ(x, 630.0f);
    EXPECT_EQ(y, 310.0f);
    EXPECT_TRUE(GridToWorld(x, y, 64, 32, 640.0f, 320.0f, 64, -1));
    // Cell (64, -1) would give 640 and 320; both are held to one less than the world size.
    EXPECT_EQ(x, 639.0f);
    EXPECT_EQ(y, 319.0f);
}

} // namespace
