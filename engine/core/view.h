#pragma once

#include "engine/core/float_point.h"
#include "engine/core/vector3.h"

#include <climits>

struct GMatrix;

// Camera-space point before projection and screen point after it.
struct GVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// The projection of the view being drawn. The renderer owns the current record and refreshes
// it from the camera; these functions take it, and the camera-to-world matrix, as arguments.
struct ViewRecord {
    int left = 0;
    int top = 0;
    int halfWidth = 0;
    int halfHeight = 0;
    float nearDist = 1.0f;
    float farDist = 1000.0f;
    float xScale = 0.0f;
    float yScale = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float depthScale = 0.0f;
    float depthOffset = 0.0f;
};

// Fills the scales and offsets from the viewport and the clip distances; integerDepth
// spreads the depth range over 0..65535.
ViewRecord MakeViewRecord(int left, int top, int halfWidth, int halfHeight, float nearDist,
                          float farDist, bool integerDepth);

// Camera-space (x, y, z) to screen (x', y', depth, 1/z) in place. A point with z exactly 0
// has no projection: it is left as it is with w = 0 (callers clip before projecting).
void ProjectPoints(const ViewRecord& view, GVector4* points, int count);
// World-space ends, on the near and the far plane, of the ray through a screen point.
// False for a view without size.
bool ScreenPointToRay(const ViewRecord& view, const GMatrix& cameraToWorld, float x, float y,
                      GVector3& outNear, GVector3& outFar);
// The world-space corners of the far view square: (-F, F), (F, F), (-F, -F), (F, -F) at z = F.
void GetViewCorners(const ViewRecord& view, const GMatrix& cameraToWorld, GVector3 out[4]);

// Integer screen bounds of projected points (inclusive), grown by ExtendScreenBounds.
struct GScreenBounds {
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = INT_MIN;
    int maxY = INT_MIN;
};
// Coordinates are truncated toward zero; non-finite points are skipped.
void ExtendScreenBounds(GScreenBounds& bounds, const GFloatPoint* points, int count);
