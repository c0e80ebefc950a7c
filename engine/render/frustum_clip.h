#pragma once
// Frustum tests and the polygon clipper shared by every 3D path. Camera space has the four
// sides at 45 degrees (|x| <= z, |y| <= z); near and far come from the render context.
#include "engine/core/vector3.h"
#include "engine/render/render_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// Clip flags: one bit per side a point lies beyond.
enum : int {
    kClipLeft = 0x01,
    kClipRight = 0x02,
    kClipTop = 0x04,
    kClipBottom = 0x08,
    kClipFar = 0x10,
    kClipNear = 0x20,
    kClipCompute = 63, // ClipPolygon: compute them
    kClipAllOut = 255,
};

// Clip interpolation flags.
enum : int {
    kInterpUV = 0x01,
    kInterpUV2 = 0x02,
    kInterpColor = 0x04,
    kInterpCopyColor = 0x08,
};

int PointClipFlags(const GVector3& p);
// 255 for no points or when all lie beyond one side; otherwise the OR of the flags.
int ComputeClipFlags(const void* points, int count, std::size_t stride);
int ComputeClipFlagsIndexed(const GVector3* points, const std::uint16_t* indices, int count);
bool SphereInFrustum(const GVector3& c, float r);
int SphereClipFlags(const GVector3& c, float r, int flags);

// Clips the polygon in place against the planes of the flags; the array grows as needed.
// Returns the new count (0 when nothing is left).
int ClipPolygon(std::vector<GRenderVertex>& vertices, int count, int flags, int interp);

} // namespace render
