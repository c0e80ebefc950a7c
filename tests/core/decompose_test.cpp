/*
 * Checks how a matrix is split into scale, rotation and translation and put together again, along
 * with the quaternion helpers this rests on. Translation sits in row 3, and the decomposition
 * works on the transform with its y and z columns exchanged, which is why many inputs go through
 * SwapYZ first. The random tests use fixed seeds, so a failure repeats, and compare a recomposed
 * matrix with its source. For the full affine parts, a helper here does the rebuilding from the
 * formula instead of calling the engine's own composing code.
 */
#include "engine/core/decompose.h"
#include "engine/core/math_constants.h"
#include "engine/core/matrix.h"
#include "engine/core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Compares the three axis rows and the translation row over three columns; anything else the
// matrix holds is not checked.
void ExpectNear(const GMatrix& a, const GMatrix& b, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << "element " << r << "," << c;
}

// A quaternion and its negative describe the same rotation, so the absolute dot product is held
// against 1. This works only for quaternions of unit length.
void ExpectSameRotation(const GQuat& a, const GQuat& b, float tol = 1e-5f) {
    EXPECT_NEAR(std::fabs(QuatDot(a, b)), 1.0f, tol);
}

// Scales stay between 0.25 and 4, well away from zero, so the axes can be recovered. Exchanging
// two columns flips the determinant's sign, so `swapped` also selects the handedness.
GMatrix RandomTransform(std::mt19937& rng, bool swapped) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), sc(0.25f, 4.0f), tr(-50.0f, 50.0f);
    GMatrix m;
    m.BuildFromEuler(GVector3(sc(rng), sc(rng), sc(rng)),
                     GVector3(angle(rng), angle(rng), angle(rng)),
                     GVector3(tr(rng), tr(rng), tr(rng)));
    if (swapped)
        m.SwapYZ();
    return m;
}

TEST(Quaternion, ListedCases) {
    GQuat q = QuatFromEuler(0.3f, -0.7f, 1.1f);
    GQuat out;
    for (float t : {0.0f, 0.3f, 1.0f}) {
        // With equal ends the angle between them is zero, and the usual formula would divide by
        // its sine.
        QuatSlerp(q, t, q, out);
        EXPECT_NEAR(out.x, q.x, 1e-6f);
        EXPECT_NEAR(out.w, q.w, 1e-6f);
    }
    // The target is the same rotation with the opposite sign. Without flipping one end, the
    // halfway blend of `q` and `-q` would cancel to zero.
    QuatSlerp(q, 0.5f, GQuat(-q.x, -q.y, -q.z, -q.w), out);
    EXPECT_NEAR(out.x, q.x, 1e-6f);
    EXPECT_NEAR(out.y, q.y, 1e-6f);
    EXPECT_NEAR(out.z, q.z, 1e-6f);
    EXPECT_NEAR(out.w, q.w, 1e-6f);

    GMatrix m;
    m.Translate(GVector3(7, 8, 9));
    // Only the rotation part may be written: the translation set beforehand has to survive.
    QuatToMatrix(GQuat(), m);
    GMatrix expect;
    expect.Translate(GVector3(7, 8, 9));
    ExpectNear(m, expect, 0.0f);
    // Quaternions hold the half angle: 0.7071068 is both the sine and the cosine of 45 degrees, so
    // this is a turn of 90 degrees about y.
    QuatToMatrix(GQuat(0, 0.7071068f, 0, 0.7071068f), m);
    EXPECT_NEAR(m(0, 2), 1.0f, 1e-6f);
    EXPECT_NEAR(m(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(m(2, 0), -1.0f, 1e-6f);
    EXPECT_NEAR(m(0, 0), 0.0f, 1e-6f);

    // The reader returns the quaternion of the transpose: the conjugate, up to sign.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i) {
        GQuat r(d(rng), d(rng), d(rng), d(rng));
        QuatNormalize(r);
        GMatrix rm;
        QuatToMatrix(r, rm);
        ExpectSameRotation(QuatFromMatrix(rm), QuatConjugate(r));
        // The reader may return either sign, so the sign is settled first and then a single
        // component can be compared.
        float s = QuatDot(QuatFromMatrix(rm), QuatConjugate(r)) > 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(QuatFromMatrix(rm).x, -r.x * s, 1e-5f);
    }

    // Euler quaternions match the Euler matrices through the transpose rule.
    GMatrix e;
    e.BuildFromEuler(GVector3(1, 1, 1), GVector3(0.3f, -0.7f, 1.1f), GVector3());
    ExpectSameRotation(QuatFromMatrix(e), q);

    GQuat p;
    // Half angles about one axis add up: 0.2 and 0.3 give 0.5. The order of the factors makes no
    // difference here, so this does not pin it down.
    QuatMultiply(p, GQuat(0, 0, std::sin(0.2f), std::cos(0.2f)),
                 GQuat(0, 0, std::sin(0.3f), std::cos(0.3f)));
    ExpectSameRotation(p, GQuat(0, 0, std::sin(0.5f), std::cos(0.5f)));
    GQuat big(0, 0, 0, 2);
    QuatNormalize(big);
    EXPECT_EQ(big, GQuat());
}

TEST(Decompose, TranslationWithExchangedAxes) {
    GMatrix m;
    m.SwapYZ();
    m.Translate(GVector3(1, 2, 3));
    GTransformParts parts;
    ASSERT_TRUE(DecomposeMatrix(m, parts));
    EXPECT_NEAR(parts.scale.x, 1.0f, 1e-6f);
    EXPECT_NEAR(parts.scale.y, 1.0f, 1e-6f);
    EXPECT_NEAR(parts.scale.z, 1.0f, 1e-6f);
    ExpectSameRotation(parts.rotation, GQuat(), 1e-6f);
    // The parts are expressed in the exchanged axes, so (1, 2, 3) comes back as (1, 3, 2). The
    // same exchange undoes the swap above, which leaves the identity rotation and a positive sign.
    EXPECT_EQ(parts.translation, GVector3(1, 3, 2));
    EXPECT_EQ(parts.sign, 1.0f);
}

// Axis-aligned scale, rotation and translation come back whatever the determinant's sign.
TEST(Decompose, ComposeReturnsTheMatrixForBothHandedness) {
    std::mt19937 rng(23);
    for (bool swapped : {true, false}) {
        for (int i = 0; i < 100; ++i) {
            GMatrix m = RandomTransform(rng, swapped);
            GTransformParts parts;
            ASSERT_TRUE(parts.FromMatrix(m));
            // The sign belongs to the matrix after the exchange. A swapped input is turned back to
            // a positive determinant and gives 1, while an unswapped one becomes mirrored and
            // gives -1.
            EXPECT_EQ(parts.sign, swapped ? 1.0f : -1.0f);
            GMatrix back;
            parts.ToMatrix(back);
            ExpectNear(back, m, 2e-4f * 4);
        }
    }
}

TEST(Decompose, InterpolationReproducesEndsAndTurnsBetweenThem) {
    std::mt19937 rng(29);
    for (bool swapped : {true, false}) {
        for (int i = 0; i < 50; ++i) {
            GMatrix a = RandomTransform(rng, swapped), b = RandomTransform(rng, swapped), out;
            a.Interpolate(0.0f, b, out);
            ExpectNear(out, a, 1e-3f);
            a.Interpolate(1.0f, b, out);
            ExpectNear(out, b, 1e-3f);
            GTransformParts pa;
            pa.FromMatrix(a);
            pa.InterpolateTowardMatrix(1.0f, b, out);
            ExpectNear(out, b, 1e-3f);
        }
        // Halfway between two turns about the vertical axis is the middle turn, not a
        // reflection of it through the origin.
        GMatrix a, b, mid, expect;
        a.RotateY(0.2f);
        b.RotateY(0.6f);
        b.Translate(GVector3(2, 4, 6));
        expect.RotateY(0.4f);
        expect.Translate(GVector3(1, 2, 3));
        if (swapped) {
            a.SwapYZ();
            b.SwapYZ();
            expect.SwapYZ();
        }
        a.Interpolate(0.5f, b, mid);
        ExpectNear(mid, expect, 1e-5f);
    }
}

TEST(Decompose, HostileInputEndsAtOnce) {
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        GMatrix m;
        m(1, 2) = bad;
        GTransformParts parts;
        // Filled with other values first, so that the reset to identity on failure can be seen.
        parts.scale = GVector3(5, 5, 5);
        EXPECT_FALSE(DecomposeMatrix(m, parts));
        EXPECT_EQ(parts.scale, GVector3(1, 1, 1));
        EXPECT_EQ(parts.rotation, GQuat());
        GQuat r(1, 2, 3, 4);
        m.GetRotation(r);
        EXPECT_EQ(r, GQuat());
    }
    // Finite, but its determinant overflows.
    GMatrix overflow;
    // The product of the three scales is 1e60, while a float ends near 3.4e38.
    overflow.Scale(1e20f, 1e20f, 1e20f);
    GTransformParts refused;
    EXPECT_FALSE(DecomposeMatrix(overflow, refused));
    EXPECT_EQ(refused.scale, GVector3(1, 1, 1));

    // Singular matrices of each rank give finite parts.
    GMatrix rank2, rank1, rank0;
    // Row 1 becomes a multiple of row 0, which leaves two independent rows. In `rank1` all three
    // rows are multiples of the y axis.
    rank2.SetRow(1, GVector3(2, 0, 0));
    rank1.SetRow(0, GVector3(0, 3, 0));
    rank1.SetRow(1, GVector3(0, 1, 0));
    rank1.SetRow(2, GVector3(0, -2, 0));
    for (auto& row : rank0.m)
        for (float& v : row)
            v = 0.0f;
    for (const GMatrix& m : {rank2, rank1, rank0}) {
        GTransformParts parts;
        // A singular matrix is not refused: the call succeeds, and the rotation still has to be of
        // unit length.
        EXPECT_TRUE(DecomposeMatrix(m, parts));
        for (float v : {parts.scale.x, parts.scale.y, parts.scale.z, parts.rotation.x,
                        parts.rotation.y, parts.rotation.z, parts.rotation.w})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(QuatDot(parts.rotation, parts.rotation), 1.0f, 1e-5f);
    }
    // Wide but representable magnitudes settle; beyond that the parts are refused, never NaN.
    GMatrix wide;
    wide.Scale(1e6f, 1e-6f, 3.0f);
    GTransformParts parts;
    ASSERT_TRUE(DecomposeMatrix(wide, parts));
    // Dividing by the expected scale makes the tolerance relative; an absolute 1e-5 is finer than
    // a float can resolve near 1e6.
    EXPECT_NEAR(parts.scale.x / 1e6f, 1.0f, 1e-5f);
    GMatrix huge;
    // The determinant is about 3 and raises no alarm, but the square of 1e30 overflows a float.
    // The result of the call is left open, and only finite parts are required.
    huge.Scale(1e30f, 1e-30f, 3.0f);
    DecomposeMatrix(huge, parts);
    for (float v : {parts.scale.x, parts.scale.y, parts.scale.z, parts.rotation.w})
        EXPECT_TRUE(std::isfinite(v));
}

// Column-form 3x3 of a quaternion as the decomposition stores it (the conjugate's matrix).
void ColumnRotation(const GQuat& stored, float out[3][3]) {
    GMatrix m;
    QuatToMatrix(QuatConjugate(stored), m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m(i, j);
}

// Rebuilds the row-form matrix A = T F R(q) R(u) K R(u)^T from a full parts record.
GMatrix FromAffineParts(const GAffineParts& p) {
    float q[3][3], u[3][3], a[3][3];
    ColumnRotation(p.q, q);
    ColumnRotation(p.u, u);
    const float k[3] = {p.k.x, p.k.y, p.k.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Builds the symmetric stretch U K U^T: the columns of `u` are the stretch axes and
            // `k` holds the factor along each of them.
            float s = 0.0f;
            for (int l = 0; l < 3; ++l)
                s += u[i][l] * k[l] * u[j][l];
            a[i][j] = s;
        }
    GMatrix m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int l = 0; l < 3; ++l)
                s += q[i][l] * a[l][j];
            m(j, i) = p.f * s; // transposed into row form
        }
    // This has to come before SwapYZ, because `p.t` is in the exchanged axes like the other parts
    // and its columns must be moved back with them.
    m.SetRow(3, GVector3(p.t.x, p.t.y, p.t.z));
    m.SwapYZ();
    return m;
}

TEST(Decompose, FullPartsRebuildTheMatrixAndInvert) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (int i = 0; i < 100; ++i) {
        GMatrix m;
        for (auto& row : m.m)
            for (float& v : row)
                v = d(rng);
        // Close to a singular matrix the inverse magnifies rounding errors beyond the tolerances
        // below, so such draws are passed over.
        if (std::fabs(m.Determinant3x3()) < 0.05f)
            continue;
        GAffineParts parts;
        ASSERT_TRUE(DecomposeAffine(m, parts));
        {
            SCOPED_TRACE("rebuilt");
            ExpectNear(FromAffineParts(parts), m, 2e-4f);
        }

        GAffineParts inverse;
        InvertAffineParts(parts, inverse);
        // The parts describe the transform after its y and z columns were exchanged, so
        // their inverse is that of the exchanged matrix: rows 1 and 2 trade places too.
        GMatrix expect = m;
        ASSERT_TRUE(expect.Invert());
        GVector3 row1 = expect.GetRow(1);
        expect.SetRow(1, expect.GetRow(2));
        expect.SetRow(2, row1);
        // FromAffineParts ends with this same column exchange, so the expected matrix needs it as
        // well.
        expect.SwapYZ();
        SCOPED_TRACE("inverse");
        ExpectNear(FromAffineParts(inverse), expect, 2e-3f);
    }
}

TEST(Decompose, RotationReaders) {
    GMatrix m;
    // The uniform scale of 2 has to drop out: the matrix compared against has the same angles and
    // a scale of 1.
    m.BuildFromEuler(GVector3(2, 2, 2), GVector3(0.1f, 0.2f, 0.3f), GVector3());
    m.SwapYZ();
    GQuat r;
    m.GetRotation(r);
    GMatrix unswapped;
    unswapped.BuildFromEuler(GVector3(1, 1, 1), GVector3(0.1f, 0.2f, 0.3f), GVector3());
    // The rotation's matrix is the un-exchanged rotation itself.
    ExpectSameRotation(r, QuatConjugate(QuatFromMatrix(unswapped)));
    float ax, ay, az;
    m.GetRotationEulerAngles(ax, ay, az);
    GMatrix rot;
    QuatToMatrix(r, rot);
    float ex, ey, ez;
    rot.GetEulerAngles(ex, ey, ez);
    // The match is exact and not merely near: the angles must come from the same arithmetic as
    // turning the rotation quaternion into a matrix and reading them there.
    EXPECT_EQ(ax, ex);
    EXPECT_EQ(ay, ey);
    EXPECT_EQ(az, ez);
}

} // namespace
