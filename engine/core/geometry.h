#pragma once

#include "engine/core/float_point.h"
#include "engine/core/vector3.h"

// Intersection, containment and closest-point tests. Every test that divides first
// compares the divisor with 1e-6 and reports no hit below it.

struct GSphere {
    GVector3 centre;
    float radius = 0.0f;
};

GPlane MakePlane(const GVector3& p0, const GVector3& p1, const GVector3& p2);
GVector3 TriangleNormal(const GVector3& p0, const GVector3& p1, const GVector3& p2);
// The box around the points, its centre, and the distance to its minimum corner; a zero
// sphere for no points.
GSphere BoundingSphere(const GVector3* points, int count);

// Hit for 1e-6 <= t <= 1 along p0 -> p1: a segment starting on the plane does not hit it.
bool SegmentHitsPlane(const GVector3& p0, const GVector3& p1, const GPlane& plane,
                      GVector3* outPoint = nullptr);
GVector3 ProjectPointOnPlane(const GVector3& p, const GPlane& plane);
GVector3 ClosestPointOnSegment(const GVector3& p, const GVector3& a, const GVector3& b);

// p assumed in the triangle's plane; edges and vertices count as inside. With texture
// coordinates (three pairs) the interpolated pair goes to outUV.
bool PointInTriangle(const GVector3& p, const GVector3 triangle[3], const GPlane& plane,
                     const GFloatPoint* uvs = nullptr, GFloatPoint* outUV = nullptr);
// Convex polygon as the fan (v0, v1, v2), (v0, v2, v3), ...
bool SegmentHitsPolygon(const GVector3& p0, const GVector3& p1, const GVector3* vertices, int count,
                        const GPlane& plane, GVector3* outPoint, const GFloatPoint* uvs = nullptr,
                        GFloatPoint* outUV = nullptr);
bool PointInPolygon2D(const GFloatPoint& p, const GFloatPoint* points, int count);
// Twice the signed area (positive counter-clockwise with y up) of the points taken in the
// order of indices (all points in order when indices is null); true when at least -0.001.
bool PolygonArea2D(const GFloatPoint* points, const int* indices, int count,
                   float* outSum = nullptr);

// True when the segment comes within the radius of the centre.
bool SegmentHitsSphere(const GVector3& a, const GVector3& b, const GVector3& centre,
                       float radiusSquared);
bool SphereTouchesTriangle(const GVector3& centre, float radiusSquared, const GPlane& plane,
                           const GVector3 triangle[3]);
// Both move point to 0.1 beyond radius r of the face or of the nearest edge and return
// true when it was within r in front of the triangle.
bool PushOutOfTriangleFace(GVector3& point, float r, const GPlane& plane,
                           const GVector3 triangle[3]);
bool PushOutOfTriangleEdges(GVector3& point, float r, const GPlane& plane,
                            const GVector3 triangle[3]);

// Slab test of the segment start -> end against a closed box; a start inside is the hit.
bool SegmentHitsBox(const GVector3& start, const GVector3& end, const GBox& box,
                    GVector3* outPoint = nullptr);

float AngleBetween(const GVector3& a, const GVector3& b);
// The point at distance along the ground-plane path (points as (x, z)) and the heading of
// its segment. One point gives that point and heading 0; none gives false.
bool PointAlongPolyline(const GFloatPoint* points, int count, float distance, GFloatPoint& outPoint,
                        float* outHeading = nullptr);
