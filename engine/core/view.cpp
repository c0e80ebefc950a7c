/*
 * Maps points between camera, screen and world space for one viewport. MakeViewRecord works out
 * the scales and offsets that ProjectPoints applies, and ScreenPointToRay runs the same mapping
 * backwards from the viewport and clip distances. Nothing is kept between calls.
 */
#include "engine/core/view.h"

#include "engine/core/float_to_int.h"
#include "engine/core/matrix.h"

#include <algorithm>
#include <cmath>

ViewRecord MakeViewRecord(int left, int top, int halfWidth, int halfHeight, float nearDist,
                          float farDist, bool integerDepth) {
    ViewRecord v;
    v.left = left;
    v.top = top;
    v.halfWidth = halfWidth;
    v.halfHeight = halfHeight;
    v.nearDist = nearDist;
    v.farDist = farDist;
    v.xScale = static_cast<float>(halfWidth);
    v.yScale = static_cast<float>(halfHeight);
    v.xOffset = static_cast<float>(left + halfWidth);
    v.yOffset = static_cast<float>(top + halfHeight);
    const float range = farDist - nearDist;
    // Depth comes out as depthScale + depthOffset / z, which is 0 at the near plane and 0.99999 at
    // the far one, just short of 1. Equal distances give 0 instead of a division by zero.
    v.depthScale = range != 0.0f ? farDist * 0.99999f / range : 0.0f;
    v.depthOffset = -nearDist * v.depthScale;
    if (integerDepth) {
        v.depthScale *= 65535.0f;
        v.depthOffset *= 65535.0f;
    }
    return v;
}

void ProjectPoints(const ViewRecord& view, GVector4* points, int count) {
    for (int i = 0; i < count; ++i) {
        GVector4& p = points[i];
        if (p.z == 0.0f) {
            p.w = 0.0f;
            continue;
        }
        const float w = 1.0f / p.z;
        p.w = w;
        p.x = view.xOffset + w * p.x * view.xScale;
        // Subtracted because screen y grows downward and camera y upward.
        p.y = view.yOffset - w * p.y * view.yScale;
        p.z = view.depthOffset * w + view.depthScale;
    }
}

bool ScreenPointToRay(const ViewRecord& view, const GMatrix& cameraToWorld, float x, float y,
                      GVector3& outNear, GVector3& outFar) {
    if (view.halfWidth == 0 || view.halfHeight == 0 || view.nearDist == 0.0f)
        return false;
    const float n = view.nearDist, f = view.farDist;
    const float hw = static_cast<float>(view.halfWidth), hh = static_cast<float>(view.halfHeight);
    // Undoes ProjectPoints: with left 0 and halfWidth 320, x = 480 gives 0.5 * n, the same x/z of
    // 0.5 that projects to 480.
    const GVector3 nearCam((x - static_cast<float>(view.left) - hw) * n / hw,
                           (static_cast<float>(view.top) + hh - y) * n / hh, n);
    GVector3 farCam = nearCam * (f / n);
    // Set outright, as n * (f / n) may round away from f.
    farCam.z = f;
    outNear = cameraToWorld.TransformPoint(nearCam);
    outFar = cameraToWorld.TransformPoint(farCam);
    return true;
}

void GetViewCorners(const ViewRecord& view, const GMatrix& cameraToWorld, GVector3 out[4]) {
    const float f = view.farDist;
    // The scales equal the half sizes, so x/z and y/z of 1 or -1 fall on the viewport's edges.
    const GVector3 corners[4] = {{-f, f, f}, {f, f, f}, {-f, -f, f}, {f, -f, f}};
    for (int i = 0; i < 4; ++i)
        out[i] = cameraToWorld.TransformPoint(corners[i]);
}

void ExtendScreenBounds(GScreenBounds& bounds, const GFloatPoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        // If every point is skipped, fresh bounds stay inverted, with min above max.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            continue;
        const int x = TruncateToInt(points[i].x), y = TruncateToInt(points[i].y);
        bounds.minX = std::min(bounds.minX, x);
        bounds.minY = std::min(bounds.minY, y);
        bounds.maxX = std::max(bounds.maxX, x);
        bounds.maxY = std::max(bounds.maxY, y);
    }
}
