#include "app/actors/camera_view.h"

#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"

#include <cmath>

namespace {
// The sphere reaches inside the pair of planes |side| = depth * slope.
bool WithinSlope(float side, float depth, float slope, float radius) {
    return (std::fabs(side) - depth * slope) / std::sqrt(1.0f + slope * slope) <= radius;
}
} // namespace

bool IsSphereInCameraView(Ventrix& engine, const GVector3& centre, float radius) {
    const render::GCamera& camera = render::GetCamera(engine);
    const GMatrix& view = camera.GetTransform();
    // A camera never updated keeps its marker in the first cell.
    if (view.m[0][0] == 2147483648.0f || camera.GetAspectScale() <= 0.0f ||
        camera.GetFovScale() <= 0.0f)
        return true;
    // Back from the camera's scaled space to lengths in the world.
    const GVector3 scaled = view.TransformPoint(centre);
    const float x = scaled.x;
    const float y = scaled.y / camera.GetAspectScale();
    const float z = scaled.z / camera.GetFovScale();
    if (z < -radius)
        return false;
    const float horizontal = camera.GetFovScale();
    const float vertical = camera.GetFovScale() / camera.GetAspectScale();
    return WithinSlope(x, z, horizontal, radius) && WithinSlope(y, z, vertical, radius);
}
