/*
 * Compares the geometry helpers with references worked out independently in double precision, then
 * pins down exact results by hand. The random tests draw shapes from a fixed seed, leave out cases
 * so near a boundary that rounding could decide them, and compare both the yes-or-no answer and
 * the computed point. The tests with fixed numbers cover what the random ones leave out: ends,
 * edges, collapsed shapes and empty input. The view test sends points through projection and back.
 */
#include "engine/core/geometry.h"
#include "engine/core/math_constants.h"
#include "engine/core/matrix.h"
#include "engine/core/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

// A separate double vector with its own operations, so the references share neither the float
// rounding nor the vector operators of the code under test.
struct D3 {
    double x, y, z;
};
D3 ToD(const GVector3& v) {
    return {v.x, v.y, v.z};
}
D3 Sub(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Add(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 Mul(D3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Len(D3 a) {
    return std::sqrt(Dot(a, a));
}

void ExpectNear(const GVector3& a, D3 b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class RandomGeometry : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so each one starts from this seed and a reported
    // case number can be reproduced.
    std::mt19937 rng{424242u};
    GVector3 Point(float extent = 5.0f) {
        std::uniform_real_distribution<float> d(-extent, extent);
        return GVector3(d(rng), d(rng), d(rng));
    }
};

TEST_F(RandomGeometry, SegmentAgainstTriangleMatchesReference) {
    int hits = 0, checked = 0;
    for (int i = 0; i < 20000; ++i) {
        GVector3 tri[3] = {Point(), Point(), Point()};
        GVector3 p0 = Point(8), p1 = Point(8);
        D3 v0 = ToD(tri[0]), e1 = Sub(ToD(tri[1]), v0), e2 = Sub(ToD(tri[2]), v0);
        D3 o = ToD(p0), dir = Sub(ToD(p1), o);
        // The cross product's length is twice the area, so triangles under 0.25 are left out.
        // Their normals are too sensitive to rounding.
        if (Len(Cross(e1, e2)) < 0.5)
            continue; // sliver
        // Moller-Trumbore in double precision.
        D3 pv = Cross(dir, e2);
        // Becomes zero when the segment runs parallel to the triangle's plane. The next check
        // keeps the divisions below away from that.
        double det = Dot(e1, pv);
        if (std::fabs(det) < 1e-2)
            continue; // nearly parallel
        D3 tv = Sub(o, v0);
        // u and v are the weights of the second and third corners, and 1 - u - v is that of the
        // first. t is the fraction of the way from p0 to p1.
        double u = Dot(tv, pv) / det;
        D3 qv = Cross(tv, e1);
        double v = Dot(dir, qv) / det;
        double t = Dot(e2, qv) / det;
        const double m = 1e-3;
        if (std::fabs(u) < m || std::fabs(v) < m || std::fabs(1 - u - v) < m || std::fabs(t) < m ||
            std::fabs(t - 1) < m)
            continue; // on an edge or an end: either answer is fine
        // Inside means that the three weights are positive, and t strictly between 0 and 1 puts
        // the crossing on the segment rather than on its extension.
        bool expect = u > 0 && v > 0 && u + v < 1 && t > 0 && t < 1;
        GPlane plane = MakePlane(tri[0], tri[1], tri[2]);
        GVector3 hit;
        bool got = SegmentHitsPolygon(p0, p1, tri, 3, plane, &hit);
        ASSERT_EQ(got, expect) << "case " << i << " u " << u << " v " << v << " t " << t;
        ++checked;
        if (expect) {
            ++hits;
            ExpectNear(hit, Add(o, Mul(dir, t)), 1e-3);
        }
    }
    // Guards against a test that passes because nearly everything was skipped or missed.
    EXPECT_GT(hits, 200);
    EXPECT_GT(checked, 10000);
}

TEST_F(RandomGeometry, SegmentAgainstBoxMatchesReference) {
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        GVector3 a = Point(3), b = Point(3);
        // Two random points are opposite corners in no fixed order, so the smaller and larger
        // coordinates are sorted out per axis.
        GBox box{GVector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                 MaxVector(a, b)};
        GVector3 s = Point(8), e = Point(8);
        // Clip the parameter range [0, 1] against the three slabs.
        double t0 = 0, t1 = 1;
        bool nearFace = false;
        for (int k = 0; k < 3; ++k) {
            double o = s[k], d = double(e[k]) - s[k], lo = box.pmin[k], hi = box.pmax[k];
            for (double plane : {lo, hi})
                nearFace |= std::fabs(o - plane) < 1e-3 || std::fabs(e[k] - plane) < 1e-3;
            // The fractions at which the segment meets the two faces of this axis. From -1 to 2
            // against faces 0 and 1 they are 1/3 and 2/3. A segment running the other way meets
            // them in reverse order, hence the swap.
            double ta = (lo - o) / d, tb = (hi - o) / d;
            if (ta > tb)
                std::swap(ta, tb);
            // t0 keeps the latest entry and t1 the earliest exit over the three axes. The segment
            // is in the box where t0 < t1. Starting from 0 and 1 limits this to the segment, and
            // makes its start the hit point when it begins inside.
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (nearFace || std::fabs(t1 - t0) < 1e-3)
            continue;
        bool expect = t0 < t1;
        GVector3 hit;
        ASSERT_EQ(SegmentHitsBox(s, e, box, &hit), expect) << "case " << i;
        if (expect) {
            ++hits;
            ExpectNear(hit, Add(ToD(s), Mul(Sub(ToD(e), ToD(s)), t0)), 1e-3);
        }
    }
    EXPECT_GT(hits, 500);
}

TEST_F(RandomGeometry, SegmentAgainstSphereMatchesReference) {
    int hits = 0;
    std::uniform_real_distribution<float> radius(0.1f, 4.0f);
    for (int i = 0; i < 20000; ++i) {
        GVector3 c = Point(), a = Point(8), b = Point(8);
        float r = radius(rng);
        D3 ab = Sub(ToD(b), ToD(a));
        // The fraction of the point on the segment nearest the centre. Clamping picks an end when
        // the perpendicular falls beyond it.
        double t = std::clamp(Dot(Sub(ToD(c), ToD(a)), ab) / Dot(ab, ab), 0.0, 1.0);
        double dist = Len(Sub(Add(ToD(a), Mul(ab, t)), ToD(c)));
        if (std::fabs(dist - r) < 1e-3)
            continue;
        bool expect = dist < r;
        // The function takes the squared radius.
        ASSERT_EQ(SegmentHitsSphere(a, b, c, r * r), expect) << "case " << i;
        hits += expect;
    }
    EXPECT_GT(hits, 1000);
    // Wholly inside the sphere is within the radius too.
    EXPECT_TRUE(SegmentHitsSphere(GVector3(0, 0, 0), GVector3(0.1f, 0, 0), GVector3(), 1.0f));
}

TEST_F(RandomGeometry, PlaneSidesMatchOrientation) {
    for (int i = 0; i < 20000; ++i) {
        GVector3 p0 = Point(), p1 = Point(), p2 = Point(), q = Point(10);
        D3 n = Cross(Sub(ToD(p1), ToD(p0)), Sub(ToD(p2), ToD(p0)));
        if (Len(n) < 0.5)
            continue;
        // n is not of unit length, so the dot product is divided by its length to give a signed
        // distance. The projection check below divides once more for the same reason.
        double side = Dot(n, Sub(ToD(q), ToD(p0))) / Len(n);
        if (std::fabs(side) < 1e-3)
            continue;
        GPlane plane = MakePlane(p0, p1, p2);
        ASSERT_NEAR(plane.Distance(q), side, 1e-4) << "case " << i;
        ExpectNear(ProjectPointOnPlane(q, plane), Sub(ToD(q), Mul(n, side / Len(n))), 1e-4);
        // The segment to the projection's mirror image crosses the plane.
        GVector3 mirror = q - plane.n * (2.0f * plane.Distance(q));
        GVector3 hit;
        // q falls on either side of the plane over the run, so crossings are tested in both
        // directions.
        ASSERT_TRUE(SegmentHitsPlane(q, mirror, plane, &hit));
        EXPECT_NEAR(plane.Distance(hit), 0.0f, 1e-4f);
    }
}

TEST_F(RandomGeometry, ClosestPointOnSegmentMatchesSampling) {
    for (int i = 0; i < 2000; ++i) {
        GVector3 p = Point(8), a = Point(), b = Point();
        D3 ab = Sub(ToD(b), ToD(a));
        double best = 1e30;
        for (int s = 0; s <= 2000; ++s)
            best = std::min(best, Len(Sub(Add(ToD(a), Mul(ab, s / 2000.0)), ToD(p))));
        GVector3 c = ClosestPointOnSegment(p, a, b);
        double got = Len(Sub(ToD(c), ToD(p)));
        // The exact nearest distance can be no larger than the best of the 2001 samples, and
        // smaller by no more than the gap between two samples. Anything outside that band is a
        // wrong point.
        ASSERT_LE(got, best + 1e-4) << "case " << i;
        ASSERT_GE(got, best - Len(ab) / 2000.0 - 1e-4) << "case " << i;
    }
    // A segment of zero length has no direction to project on. Its end comes back instead of a
    // division by zero.
    EXPECT_EQ(ClosestPointOnSegment(GVector3(5, 5, 5), GVector3(1, 2, 3), GVector3(1, 2, 3)),
              GVector3(1, 2, 3));
}

TEST(Geometry, SegmentAndPlaneEnds) {
    // The corner order fixes the normal: (0, 0, 1) cross (1, 0, 0) is (0, 1, 0), so this plane
    // faces up.
    GPlane ground = MakePlane(GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(1, 0, 0));
    EXPECT_EQ(ground.n, GVector3(0, 1, 0));
    GVector3 hit;
    // Starting on the plane is no hit while ending on it is. Two segments joined at a point on the
    // plane therefore count one crossing, not two.
    EXPECT_FALSE(SegmentHitsPlane(GVector3(0, 0, 0), GVector3(0, -1, 0), ground, &hit)); // t = 0
    EXPECT_TRUE(SegmentHitsPlane(GVector3(0, 1, 0), GVector3(0, 0, 0), ground, &hit));   // t = 1
    EXPECT_EQ(hit, GVector3(0, 0, 0));
    EXPECT_FALSE(SegmentHitsPlane(GVector3(0, 1, 0), GVector3(5, 1, 5), ground, &hit));
}

TEST(Geometry, TrianglesAndPolygons) {
    const GVector3 tri[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    const GPlane plane = MakePlane(tri[0], tri[1], tri[2]);
    // Corners and edges count as inside; (2, 0, 2) lies on the slanted edge, where x + z = 4.
    for (GVector3 p : {tri[0], tri[1], tri[2], GVector3(2, 0, 2), GVector3(0, 0, 2)})
        EXPECT_TRUE(PointInTriangle(p, tri, plane)) << p.x << "," << p.z;
    EXPECT_FALSE(PointInTriangle(GVector3(3, 0, 3), tri, plane));

    const GFloatPoint uv[3] = {{0, 0}, {0, 1}, {1, 0}};
    GFloatPoint out;
    // The point has weights 1/4, 1/2 and 1/4 for the three corners, so the coordinates are 1/2 of
    // (0, 1) plus 1/4 of (1, 0), which is (0.25, 0.5).
    ASSERT_TRUE(PointInTriangle(GVector3(1, 0, 2), tri, plane, uv, &out));
    EXPECT_NEAR(out.x, 0.25f, 1e-6f);
    EXPECT_NEAR(out.y, 0.5f, 1e-6f);

    // A triangle collapsed to a segment has no inside and gives no NaN.
    const GVector3 flat[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 4}};
    GPlane up;
    // Set by hand, because two equal corners give a zero cross product and no normal.
    up.n = GVector3(1, 0, 0);
    EXPECT_FALSE(PointInTriangle(GVector3(0, 0, 2), flat, up));

    // A square as a fan: the hit lands in the second triangle with its coordinates.
    const GVector3 quad[4] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}};
    const GFloatPoint quv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    GVector3 hit;
    // The fan splits the square from corner 0, and a hit with x greater than z falls in the
    // triangle of corners 0, 2 and 3. The coordinates here are x / 2 and z / 2. The plane of the
    // first triangle serves, as both shapes lie in y = 0.
    ASSERT_TRUE(SegmentHitsPolygon(GVector3(1.5f, 1, 0.5f), GVector3(1.5f, -1, 0.5f), quad, 4,
                                   plane, &hit, quv, &out));
    EXPECT_NEAR(hit.x, 1.5f, 1e-6f);
    EXPECT_NEAR(out.x, 0.75f, 1e-5f);
    EXPECT_NEAR(out.y, 0.25f, 1e-5f);

    const GFloatPoint square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float sum = 0;
    // The sum is twice the signed area, 2 for a unit square, and the return value tells its sign.
    // Without an index list the corners are taken in array order; the reversed list below flips
    // both.
    EXPECT_TRUE(PolygonArea2D(square, nullptr, 4, &sum));
    EXPECT_EQ(sum, 2.0f);
    const int clockwise[4] = {3, 2, 1, 0};
    EXPECT_FALSE(PolygonArea2D(square, clockwise, 4, &sum));
    EXPECT_EQ(sum, -2.0f);
    EXPECT_TRUE(PointInPolygon2D(GFloatPoint(0.9f, 0.8f), square, 4));
    EXPECT_FALSE(PointInPolygon2D(GFloatPoint(1.1f, 0.5f), square, 4));
}

TEST(Geometry, SpheresAndPushing) {
    const GVector3 tri[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    const GPlane plane = MakePlane(tri[0], tri[1], tri[2]);
    GVector3 p(1, 0.5f, 1);
    ASSERT_TRUE(PushOutOfTriangleFace(p, 1.0f, plane, tri));
    // The sphere's centre ends a little further out than the radius of 1, so that repeating the
    // push finds nothing to do. A centre behind the face is not pushed at all.
    EXPECT_NEAR(plane.Distance(p), 1.1f, 1e-6f);
    EXPECT_FALSE(PushOutOfTriangleFace(p, 1.0f, plane, tri)); // beyond r now
    GVector3 behind(1, -0.5f, 1);
    EXPECT_FALSE(PushOutOfTriangleFace(behind, 1.0f, plane, tri));

    GVector3 e(-0.5f, 0.0f, 2.0f); // beside the edge v0v1, in the plane
    // The nearest point of the edge is (0, 0, 2), so the push runs along -x from there.
    ASSERT_TRUE(PushOutOfTriangleEdges(e, 1.0f, plane, tri));
    EXPECT_NEAR(e.x, -1.1f, 1e-6f);
    GVector3 onEdge(0.0f, 0.0f, 2.0f);
    // A centre exactly on the edge gives no direction away from it, so the plane's normal is used
    // and the point moves up.
    ASSERT_TRUE(PushOutOfTriangleEdges(onEdge, 1.0f, plane, tri));
    EXPECT_NEAR(onEdge.y, 1.1f, 1e-6f);

    // The height of 5 far exceeds the radius, yet the answer is true: over the face the distance
    // to the plane does not enter here. Beside the face the distance to the edge decides, as the
    // next two cases show with 0.5 and 2 against a radius of 1.
    EXPECT_TRUE(SphereTouchesTriangle(GVector3(1, 5, 1), 0.01f, plane, tri)); // over the face
    EXPECT_TRUE(SphereTouchesTriangle(GVector3(-0.5f, 0, 2), 1.0f, plane, tri));
    EXPECT_FALSE(SphereTouchesTriangle(GVector3(-2, 0, 2), 1.0f, plane, tri));

    const GVector3 pts[3] = {{-1, 0, 0}, {3, 2, 0}, {1, -2, 4}};
    GSphere s = BoundingSphere(pts, 3);
    // The centre is the middle of the box from (-1, -2, 0) to (3, 2, 4), and the farthest point,
    // (3, 2, 0), is sqrt(12) away.
    EXPECT_EQ(s.centre, GVector3(1, 0, 2));
    EXPECT_NEAR(s.radius, std::sqrt(12.0f), 1e-6f);
    // Coordinates this large show that the search for the extremes is not limited by its starting
    // values.
    const GVector3 far[1] = {{3e9f, -3e9f, 0}};
    EXPECT_EQ(BoundingSphere(far, 1).centre, far[0]);
    EXPECT_EQ(BoundingSphere(nullptr, 0).radius, 0.0f);
}

TEST(Geometry, BoxEdgeCases) {
    GBox box{GVector3(0, 0, 0), GVector3(1, 1, 1)};
    GVector3 hit;
    EXPECT_FALSE(SegmentHitsBox(GVector3(-2, 0.5f, 0.5f), GVector3(-1, 3, 3), box, &hit));
    // A segment that begins inside reports its own start as the hit, not the face it leaves
    // through.
    EXPECT_TRUE(SegmentHitsBox(GVector3(0.5f, 0.5f, 0.5f), GVector3(9, 9, 9), box, &hit));
    EXPECT_EQ(hit, GVector3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(SegmentHitsBox(GVector3(-1, 0.5f, 0.5f), GVector3(2, 0.5f, 0.5f), box, &hit));
    EXPECT_EQ(hit, GVector3(0, 0.5f, 0.5f));
}

TEST(Geometry, AnglesAndPaths) {
    EXPECT_NEAR(AngleBetween(GVector3(1, 0, 0), GVector3(0, 1, 0)), kPi / 2, 1e-6f);
    // Rounding can push the cosine of nearly parallel vectors just above 1, where acos gives NaN.
    // The result has to be exactly 0.
    EXPECT_EQ(AngleBetween(GVector3(1, 0, 0), GVector3(1.0000001f, 0, 0)), 0.0f);

    const GFloatPoint path[3] = {{0, 0}, {0, 10}, {5, 10}};
    GFloatPoint p;
    float heading = -1;
    ASSERT_TRUE(PointAlongPolyline(path, 3, 0.0f, p, &heading));
    EXPECT_EQ(p, path[0]);
    EXPECT_EQ(heading, 0.0f);
    // The first leg is 10 long, so 12 lies 2 into the second leg, at (2, 10). Heading 0 points
    // along +y and a quarter turn along +x. A distance past the total of 15 stops at the last
    // point.
    ASSERT_TRUE(PointAlongPolyline(path, 3, 12.0f, p, &heading));
    EXPECT_EQ(p, GFloatPoint(2, 10));
    EXPECT_NEAR(heading, kPi / 2, 1e-6f);
    ASSERT_TRUE(PointAlongPolyline(path, 3, 100.0f, p, &heading));
    EXPECT_EQ(p, path[2]);
    ASSERT_TRUE(PointAlongPolyline(path, 1, 5.0f, p, &heading));
    EXPECT_EQ(p, path[0]);
    EXPECT_FALSE(PointAlongPolyline(path, 0, 5.0f, p, &heading));
}

TEST(View, ProjectionAndRays) {
    const ViewRecord view = MakeViewRecord(10, 20, 320, 240, 1.0f, 100.0f, false);
    GMatrix camera;
    camera.RotateY(0.3f);
    camera.Translate(GVector3(5, 1, -3));

    // A screen point's ray, moved back into camera space and projected, lands on it again.
    GVector3 nearW, farW;
    ASSERT_TRUE(ScreenPointToRay(view, camera, 100.0f, 50.0f, nearW, farW));
    // Invert works in place, so it gets a copy.
    GMatrix worldToCamera = camera;
    ASSERT_TRUE(worldToCamera.Invert());
    for (GVector3 w : {nearW, farW}) {
        GVector3 c = worldToCamera.TransformPoint(w);
        GVector4 p{c.x, c.y, c.z, 1.0f};
        ProjectPoints(view, &p, 1);
        EXPECT_NEAR(p.x, 100.0f, 1e-3f);
        EXPECT_NEAR(p.y, 50.0f, 1e-3f);
    }
    EXPECT_NEAR(worldToCamera.TransformPoint(farW).z, 100.0f, 1e-3f);

    // Depth maps to 0 at the near distance and just under 1 at the far one. A point at z = 0
    // cannot be divided by its depth: x stays as it was and w is set to 0 as the mark.
    GVector4 atNear{0, 0, 1.0f, 0}, atFar{0, 0, 100.0f, 0}, zero{1, 2, 0, 7};
    ProjectPoints(view, &atNear, 1);
    ProjectPoints(view, &atFar, 1);
    ProjectPoints(view, &zero, 1);
    EXPECT_NEAR(atNear.z, 0.0f, 1e-6f);
    EXPECT_NEAR(atFar.z, 0.99999f, 1e-5f);
    EXPECT_EQ(zero.w, 0.0f);
    EXPECT_EQ(zero.x, 1.0f);

    GVector3 corners[4];
    GetViewCorners(view, GMatrix::kIdentity, corners);
    // With an identity camera the corners lie at the far distance of 100, and the view reaches as
    // far sideways as it is deep.
    EXPECT_EQ(corners[0], GVector3(-100, 100, 100));
    EXPECT_EQ(corners[3], GVector3(100, -100, 100));

    GScreenBounds bounds;
    const GFloatPoint pts[3] = {{10.9f, -3.7f}, {NAN, 5}, {-2.5f, 8.2f}};
    // Fractions are cut towards zero, so -3.7 becomes -3 and 10.9 becomes 10. The point holding a
    // NaN must not spoil the bounds.
    ExtendScreenBounds(bounds, pts, 3);
    EXPECT_EQ(bounds.minX, -2);
    EXPECT_EQ(bounds.minY, -3);
    EXPECT_EQ(bounds.maxX, 10);
    EXPECT_EQ(bounds.maxY, 8);
}

} // namespace
