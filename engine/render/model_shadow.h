#pragma once
// Shadows of models on the floor: the projected shadow flattens the model's own triangles
// along the shadow light into a private 128 x 128 image laid on the floor as a darkening quad;
// the blob shadow lays a ready-made texture under the model.
#include "engine/core/rect.h"
#include "engine/render/model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class Surface;
}

namespace render {

inline constexpr int kShadowSize = 128;
inline constexpr int kShadowMaxGroups = 100;
inline constexpr int kShadowMaxPoints = 2000;
inline constexpr std::uint16_t kShadowLit = 0xFFFF;
inline constexpr std::uint16_t kShadowDark = 0x8410;

// Draws the model's shadow; rect gets the screen extents of the floor quad ((0, 0, 0, 0) for
// none).
void DrawModelShadow(GModel& model, GRect* rect);
// The textured floor rectangle between two corners at the height of a: a is the corner of
// least x and greatest z (texture coordinates (lo, lo)), b the opposite one, so that the quad
// faces up.
void DrawShadowQuad(const GVector3& a, const GVector3& b, float lo, float hi);

// A group's world points and triangles for the shadow: its coarsest
// level of detail. False when the space left cannot hold them.
bool ProjectGroupForShadow(const GMeshGroup& group, const GMatrix& toWorld,
                           std::vector<GVector3>& worldPoints, std::vector<GTriangle>& triangles,
                           int spaceLeft);

// The shadow image (created on first use; 565).
std::shared_ptr<plat::Surface> ShadowSurface();
// Fills one triangle given in texel coordinates with the shadow colour.
void FillShadowTriangle(const float x[3], const float y[3]);

} // namespace render
