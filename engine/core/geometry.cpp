/*
 * Answers hit, containment and closest-point questions for segments, planes, triangles, boxes and
 * spheres, and moves points out of triangles. Triangle tests drop one coordinate and solve for
 * barycentric weights in the remaining two; the polygon hit and containment tests walk a fan of
 * such triangles. A segment against a polygon meets the plane first, and the fan then judges the
 * hit point. The two push operations share one front-distance check and differ in measuring from
 * the face or from the nearest edge. Plane normals are expected to have unit length, because plane
 * distances are used as real lengths.
 */
#include "engine/core/geometry.h"

#include "engine/core/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEps = kGeomEpsilon;

// The two coordinates kept when the triangle is flattened along its dominant normal axis.
struct Projection {
    int a;
    int b;
};

// Dropping the axis with the largest normal component keeps the flattened triangle from collapsing
// into a line: a floor with normal (0, 1, 0) keeps x and z. Ties fall through to the later cases,
// so (1, 1, 0) also drops y.
Projection DominantProjection(const GVector3& n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az)
        return {1, 2};
    if (ay > az)
        return {0, 2};
    return {0, 1};
}

// Cheap rejection before any division. The comparisons are strict, so a point level with an
// outermost vertex goes on to the full test and edges can still count as inside.
bool OutsideRange(float v, float a, float b, float c) {
    return (v < a && v < b && v < c) || (v > a && v > b && v > c);
}

// Barycentric test in the plane spanned by coordinates (a, b).
bool InTriangle2D(float pa, float pb, float v0a, float v0b, float v1a, float v1b, float v2a,
                  float v2b, float& alpha, float& beta) {
    if (OutsideRange(pa, v0a, v1a, v2a) || OutsideRange(pb, v0b, v1b, v2b))
        return false;
    const float e1a = v1a - v0a, e1b = v1b - v0b;
    const float e2a = v2a - v0a, e2b = v2b - v0b;
    const float qa = pa - v0a, qb = pb - v0b;
    // Solves q = alpha * e1 + beta * e2, where alpha weighs v1 and beta weighs v2. For (0, 0), (4,
    // 0), (0, 4) and the point (1, 2), d is 16, beta 8 / 16 = 0.5 and alpha 4 / 16 = 0.25, which
    // is inside.
    if (std::fabs(e1a) >= kEps) {
        const float d = e1a * e2b - e2a * e1b;
        if (std::fabs(d) < kEps)
            return false;
        beta = (e1a * qb - qa * e1b) / d;
        if (beta < 0.0f || beta > 1.0f)
            return false;
        alpha = (qa * e2b - e2a * qb) / d;
    } else if (std::fabs(e2a) >= kEps && qa / e2a >= 0.0f) {
        // A degenerate triangle has e1 vanishing in both coordinates.
        if (std::fabs(e1b) < kEps)
            return false;
        // With e1a near zero the first equation shrinks to qa = beta * e2a, so beta comes from it
        // alone and alpha follows from the second equation.
        beta = qa / e2a;
        if (beta > 1.0f)
            return false;
        alpha = (qb - beta * e2b) / e1b;
    } else {
        return false;
    }
    // Both branches have already held beta to 0..1; what remains is alpha's lower bound and the
    // edge opposite v0.
    return alpha >= 0.0f && alpha + beta <= 1.0f;
}

bool PointInTriangleImpl(const GVector3& p, const GVector3& v0, const GVector3& v1,
                         const GVector3& v2, const GVector3& normal, const GFloatPoint* t0,
                         const GFloatPoint* t1, const GFloatPoint* t2, GFloatPoint* outUV) {
    const Projection k = DominantProjection(normal);
    float alpha = 0.0f, beta = 0.0f;
    if (!InTriangle2D(p[k.a], p[k.b], v0[k.a], v0[k.b], v1[k.a], v1[k.b], v2[k.a], v2[k.b], alpha,
                      beta))
        return false;
    if (t0 && outUV) {
        // v0 takes the weight the other two leave: alpha 0.25 and beta 0.5 give it 0.25.
        const float g = 1.0f - alpha - beta;
        *outUV = GFloatPoint(g * t0->x + alpha * t1->x + beta * t2->x,
                             g * t0->y + alpha * t1->y + beta * t2->y);
    }
    return true;
}

// Shared front test of the two push operations: false when the point is behind the face or
// farther than r in front of it.
bool WithinFront(const GVector3& p, float r, const GPlane& plane, float& dist) {
    // dist is set whatever the result. The small tolerance behind the face admits a point that
    // rests on the plane but was rounded slightly below it.
    dist = plane.Distance(p);
    return !(dist < -kEps || dist > r);
}

} // namespace

GVector3 TriangleNormal(const GVector3& p0, const GVector3& p1, const GVector3& p2) {
    // The winding picks the side the normal points to: swapping p1 and p2 reverses it.
    GVector3 n = CrossProduct(p1 - p0, p2 - p0);
    n.Normalize();
    return n;
}

GPlane MakePlane(const GVector3& p0, const GVector3& p1, const GVector3& p2) {
    GPlane plane;
    plane.n = TriangleNormal(p0, p1, p2);
    // Makes dot(n, p) + d zero at p0, and also at p1 and p2 because n is perpendicular to both
    // edges.
    plane.d = -DotProduct(plane.n, p0);
    return plane;
}

GSphere BoundingSphere(const GVector3* points, int count) {
    GSphere s;
    if (count <= 0)
        return s;
    // Started from the first point rather than from fixed extremes, so points of any
    // magnitude are bounded.
    GBox box{points[0], points[0]};
    for (int i = 1; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            box.pmin[c] = std::min(box.pmin[c], points[i][c]);
            box.pmax[c] = std::max(box.pmax[c], points[i][c]);
        }
    }
    s.centre = box.GetCenter();
    // Half the box diagonal reaches every corner and so covers all points, though a smaller sphere
    // may exist.
    s.radius = s.centre.DistanceTo(box.pmin);
    return s;
}

bool SegmentHitsPlane(const GVector3& p0, const GVector3& p1, const GPlane& plane,
                      GVector3* outPoint) {
    const GVector3 dir = p1 - p0;
    const float den = DotProduct(plane.n, dir);
    // den is the change in plane distance from p0 to p1, close to 0 for a segment parallel to the
    // plane. The negated comparison turns NaN away as well.
    if (!(std::fabs(den) >= kEps))
        return false;
    // A start 3 in front and an end 1 behind give den = -4 and t = 0.75. Crossing from behind
    // works too, as both signs flip.
    const float t = -plane.Distance(p0) / den;
    if (!(t >= kEps && t <= 1.0f))
        return false;
    if (outPoint)
        *outPoint = p0 + dir * t;
    return true;
}

GVector3 ProjectPointOnPlane(const GVector3& p, const GPlane& plane) {
    return p - plane.n * plane.Distance(p);
}

GVector3 ClosestPointOnSegment(const GVector3& p, const GVector3& a, const GVector3& b) {
    const GVector3 ab = b - a;
    const float len2 = DotProduct(ab, ab);
    // Endpoints that nearly coincide count as the single point a, which avoids dividing by a
    // vanishing length.
    if (!(len2 >= kEps))
        return a;
    // The clamp sends a point lying beyond either end to that endpoint.
    const float t = std::clamp(DotProduct(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

bool PointInTriangle(const GVector3& p, const GVector3 tri[3], const GPlane& plane,
                     const GFloatPoint* uvs, GFloatPoint* outUV) {
    return PointInTriangleImpl(p, tri[0], tri[1], tri[2], plane.n, uvs, uvs ? uvs + 1 : nullptr,
                               uvs ? uvs + 2 : nullptr, outUV);
}

bool SegmentHitsPolygon(const GVector3& p0, const GVector3& p1, const GVector3* v, int count,
                        const GPlane& plane, GVector3* outPoint, const GFloatPoint* uvs,
                        GFloatPoint* outUV) {
    if (count < 3)
        return false;
    GVector3 hit;
    if (!SegmentHitsPlane(p0, p1, plane, &hit))
        return false;
    // Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4). The first triangle holding the hit
    // ends the search and supplies the texture coordinates; outPoint is left alone on a miss.
    for (int i = 1; i + 1 < count; ++i) {
        if (PointInTriangleImpl(hit, v[0], v[i], v[i + 1], plane.n, uvs, uvs ? uvs + i : nullptr,
                                uvs ? uvs + i + 1 : nullptr, outUV)) {
            if (outPoint)
                *outPoint = hit;
            return true;
        }
    }
    return false;
}

bool PointInPolygon2D(const GFloatPoint& p, const GFloatPoint* pts, int count) {
    // Fewer than three points never enter the loop and so contain nothing.
    for (int i = 1; i + 1 < count; ++i) {
        float alpha, beta;
        if (InTriangle2D(p.x, p.y, pts[0].x, pts[0].y, pts[i].x, pts[i].y, pts[i + 1].x,
                         pts[i + 1].y, alpha, beta))
            return true;
    }
    return false;
}

bool PolygonArea2D(const GFloatPoint* pts, const int* indices, int count, float* outSum) {
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const GFloatPoint& a = pts[indices ? indices[i] : i];
        const GFloatPoint& b = pts[indices ? indices[j] : j];
        // Each edge adds a signed trapezoid, and the modulo above closes the outline. The triangle
        // (0, 0), (1, 0), (0, 1) adds 0, 1 and 0, twice its area of 0.5.
        sum += (a.y + b.y) * (a.x - b.x);
    }
    if (outSum)
        *outSum = sum;
    // The tolerance lets collinear points pass despite rounding; an empty outline sums to 0 and is
    // true as well.
    return sum >= -0.001f;
}

bool SegmentHitsSphere(const GVector3& a, const GVector3& b, const GVector3& centre,
                       float radiusSquared) {
    const GVector3 d = b - a, m = a - centre;
    const float c = DotProduct(m, m) - radiusSquared;
    // A segment that starts inside the sphere is within the radius even when it never
    // crosses the surface.
    if (c <= 0.0f)
        return true;
    const float qa = DotProduct(d, d);
    // The start is known to be outside here, so a segment of almost no length is a miss, and the
    // division by qa below stays away from zero.
    if (!(qa >= kEps))
        return false;
    const float qb = 2.0f * DotProduct(d, m);
    // Roots of |m + d * t|^2 = radiusSquared. From x = -3 to 1 with radius 1 at the origin, qa is
    // 16, qb -24 and c 8, giving disc 64 and t 0.5 and 1.
    const float disc = qb * qb - 4.0f * qa * c;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    const float t1 = (-qb + root) / (2.0f * qa), t0 = (-qb - root) / (2.0f * qa);
    // The roots describe the endless line; one must fall in 0..1 for the segment itself to reach
    // the surface.
    return (t1 >= 0.0f && t1 <= 1.0f) || (t0 >= 0.0f && t0 <= 1.0f);
}

bool SphereTouchesTriangle(const GVector3& centre, float radiusSquared, const GPlane& plane,
                           const GVector3 tri[3]) {
    if (PointInTriangle(ProjectPointOnPlane(centre, plane), tri, plane))
        return true;
    // The edges catch a sphere whose centre projects outside the triangle but which still overlaps
    // a side.
    for (int i = 0; i < 3; ++i) {
        if (SegmentHitsSphere(tri[i], tri[(i + 1) % 3], centre, radiusSquared))
            return true;
    }
    return false;
}

bool PushOutOfTriangleFace(GVector3& point, float r, const GPlane& plane, const GVector3 tri[3]) {
    float dist;
    if (!WithinFront(point, r, plane, dist))
        return false;
    if (!PointInTriangle(ProjectPointOnPlane(point, plane), tri, plane))
        return false;
    // With r = 5 and dist = 2 the point moves 3.1 along the normal and ends 5.1 from the plane.
    point = point + plane.n * (r - dist + 0.1f);
    return true;
}

bool PushOutOfTriangleEdges(GVector3& point, float r, const GPlane& plane, const GVector3 tri[3]) {
    float dist;
    if (!WithinFront(point, r, plane, dist))
        return false;
    GVector3 nearest;
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const GVector3 c = ClosestPointOnSegment(point, tri[i], tri[(i + 1) % 3]);
        const float d = point.DistanceTo(c);
        // The first edge seeds best, whose initial 0 is no real distance; on a tie the later edge
        // wins.
        if (i == 0 || d <= best) {
            best = d;
            nearest = c;
        }
    }
    if (best > r)
        return false;
    // On the edge itself there is no direction away from it; the face normal is the way out.
    GVector3 away = plane.n;
    // Dividing by best gives a unit direction, so the step below ends r + 0.1 from the nearest
    // edge point.
    if (best >= kEps)
        away = (point - nearest) * (1.0f / best);
    point = point + away * (r - best + 0.1f);
    return true;
}

bool SegmentHitsBox(const GVector3& start, const GVector3& end, const GBox& box,
                    GVector3* outPoint) {
    enum Side { kBelow, kAbove, kInside };
    Side side[3];
    float candidate[3] = {0, 0, 0};
    bool inside = true;
    // For each axis, notes the face the start lies beyond. An end beyond that same face means the
    // segment cannot reach the box.
    for (int i = 0; i < 3; ++i) {
        if (start[i] < box.pmin[i]) {
            side[i] = kBelow;
            candidate[i] = box.pmin[i];
            inside = false;
            if (end[i] < box.pmin[i])
                return false;
        } else if (start[i] > box.pmax[i]) {
            side[i] = kAbove;
            candidate[i] = box.pmax[i];
            inside = false;
            if (end[i] > box.pmax[i])
                return false;
        } else {
            side[i] = kInside;
        }
    }
    if (inside) {
        if (outPoint)
            *outPoint = start;
        return true;
    }
    const GVector3 dir = end - start;
    float t[3];
    int axis = 0;
    // The segment is in the box only after crossing every noted face, so the largest t is the
    // entry. For a box 0..10, start (-10, -5, 5) and end (10, 15, 5) give 0.5 for x and 0.25 for
    // y, so x decides and the hit is (0, 5, 5). Axes without a face to cross get -1 and lose.
    for (int i = 0; i < 3; ++i) {
        t[i] = (side[i] != kInside && dir[i] != 0.0f) ? (candidate[i] - start[i]) / dir[i] : -1.0f;
        if (t[i] > t[axis])
            axis = i;
    }
    if (t[axis] < -0.001f)
        return false;
    GVector3 hit;
    for (int i = 0; i < 3; ++i) {
        if (i == axis) {
            // Copied from the face, so rounding cannot lift the hit off it; the other two
            // coordinates must still lie within the face.
            hit[i] = candidate[i];
            continue;
        }
        hit[i] = start[i] + dir[i] * t[axis];
        if (hit[i] < box.pmin[i] || hit[i] > box.pmax[i])
            return false;
    }
    if (outPoint)
        *outPoint = hit;
    return true;
}

float AngleBetween(const GVector3& a, const GVector3& b) {
    // Expects unit vectors and gives radians in 0..pi. The clamp matters because rounding can push
    // the dot product just past 1, where acos yields NaN.
    return std::acos(std::clamp(DotProduct(a, b), -1.0f, 1.0f));
}

bool PointAlongPolyline(const GFloatPoint* pts, int count, float distance, GFloatPoint& outPoint,
                        float* outHeading) {
    if (count <= 0)
        return false;
    outPoint = pts[0];
    if (outHeading)
        *outHeading = 0.0f;
    if (count == 1)
        return true;
    float travelled = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        const GFloatPoint& a = pts[i];
        const GFloatPoint& b = pts[i + 1];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float len = std::sqrt(dx * dx + dz * dz);
        // 0 points along +z and pi/2 along +x. Set before the distance check, so it belongs to the
        // segment on which the walk stops.
        if (outHeading)
            *outHeading = std::atan2(dx, dz);
        const bool last = i + 2 == count;
        // The last segment ends the walk whatever the distance, so a distance past the end yields
        // the final point. For (0, 0), (3, 0), (3, 4) and distance 5, the second segment is used
        // with t = 2 / 4, giving (3, 2).
        if (travelled + len >= distance || last) {
            if (last && travelled + len < distance) {
                outPoint = b;
            } else if (len < kEps) {
                outPoint = b;
            } else {
                // A negative distance is held at the first point.
                const float t = std::max(0.0f, distance - travelled) / len;
                outPoint = GFloatPoint(a.x + dx * t, a.y + dz * t);
            }
            return true;
        }
        travelled += len;
    }
    return true;
}
