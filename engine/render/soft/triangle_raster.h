#pragma once
// The software triangle rasterizer: flat-shaded, perspective-correct and affine textured
// triangles and lines, drawn into the bound software target (colour and 16-bit depth, strictly
// nearer wins) with the render context's projection. Input vertices are camera space and are
// not changed; triangles are clockwise on screen to be front-facing. clipFlags 0 means every
// vertex is inside the frustum; otherwise each triangle is clipped against the flagged planes
// (kClipCompute: all six). colors: one 0xAARRGGBB per triangle, or null to take each
// triangle's first vertex colour. Rows and columns never leave the target's view or buffers.
#include "engine/render/render_context.h"
#include "engine/render/soft/soft_texture.h"

#include <cstdint>

namespace render::soft {

// Flat triangles in the triangle colour.
void DrawFlatTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                       int triangleCount, int clipFlags, const std::uint32_t* colors);
// A polyline of count projected vertices (screen x, y, depth 0..65535), each segment in its
// first vertex's colour (0xRRGGBB), depth-tested and not written outside the view.
void DrawLines(const GRenderVertex* vertices, int count);
// Perspective-correct textured triangles. Without shadow: 5-6-5 textures are modulated by the
// triangle colour (0xF81F texels skipped when keyed), screen-format textures are copied
// (screen magenta skipped when keyed). With shadow: each texel multiplies the pixel behind
// (0xFFFF texels leave it), depth is tested but not written.
void DrawPerspectiveTriangles(const GRenderVertex* vertices, int vertexCount,
                              const GTriangle* triangles, int triangleCount, int clipFlags,
                              const std::uint32_t* colors, const GSoftTexture& texture,
                              bool shadow);
// Affine textured triangles, always modulated by the triangle colour (0xF81F skipped when
// keyed). Any level size is safe.
void DrawAffineTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                         int triangleCount, int clipFlags, const std::uint32_t* colors,
                         const GSoftTexture& texture);

// The same two with the render context's current texture (model.texture).
void DrawPerspectiveTriangles(const GRenderVertex* vertices, int vertexCount,
                              const GTriangle* triangles, int triangleCount, int clipFlags,
                              const std::uint32_t* colors, bool shadow);
void DrawAffineTriangles(const GRenderVertex* vertices, int vertexCount, const GTriangle* triangles,
                         int triangleCount, int clipFlags, const std::uint32_t* colors);

// The level of a texture for a triangle: E = w x h x 0.7 x textureArea with level 0's size;
// while E > screenArea the level goes down one and E is quartered, stopping at the last.
int SelectTriangleLevel(const GSoftTexture& texture, float screenArea, float textureArea);

// Installs the entry points as the engine's software rasterizer (models and their shadows
// draw through them when no 3D device is in use).
void InstallSoftwareRaster();

} // namespace render::soft
