#pragma once
// The one road of models, shadows and debug lines to the 3D device: camera-space render
// vertices and a triangle list are clipped, projected and drawn under the render states and
// texture stage of the current model context.
#include "engine/render/render_context.h"

#include <cstdint>

namespace render {

// Triangles per device call; longer lists are drawn in batches of this size.
inline constexpr int kMaxTrianglesPerCall = 5000;

// Vertices are camera space and are not changed. colors: one ARGB per triangle, or null to
// use the vertex colours. overlay: blended over what is there, without depth writes.
void RenderTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                     int triangleCount, int clipFlags, const std::uint32_t* colors, bool overlay);

void BeginFrame3D();
void EndFrame3D();
// View-space points.
void DrawLine3D(const GVector3& a, const GVector3& b, std::uint32_t color);
// The edges of the triangles that face the eye (camera-space vertices), as lines of one colour.
void DrawTriangleEdges(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                       int triangleCount, std::uint32_t color);
void DrawBox3D(const GVector3 corners[8], std::uint32_t color);

// Moves each removed vertex of the record's collapse list towards its kept vertex by t.
// flags 0x01 also blends u, v; 0x02 the colour bytes.
void MorphLodVertices(const GMeshLod& lod, GRenderVertex* vertices, int vertexCount, float t,
                      int flags);

} // namespace render
