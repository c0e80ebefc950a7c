#pragma once
// Model drawing inside a render level: level of detail, lighting and shade modes per model,
// frustum rejection per model and mesh, and the per-group vertex and colour set-up that both
// the 3D device and the software rasterizer draw from.
#include "engine/core/rect.h"
#include "engine/render/model.h"
#include "engine/render/render_context.h"

class Ventrix;

namespace render {

// Draws the models in order; with rects, each gets the screen rectangle it covered (clipped
// to the viewport, (0, 0, 0, 0) for none).
void RenderModels(Ventrix& engine, const GModelHandle* handles, int count, GRect* rects);
// The same over model pointers (tests and tools without an engine table).
void RenderModelList(GModel* const* models, int count, GRect* rects);

// log2(z / scale) + 1 for a positive scale, never below 0; 0 otherwise.
float ComputeLodLevel(float nearestDepth, float lodScale);

// The colour of a lit vertex or triangle: group x (light + (2 max(0, -n.l) - 1) x range),
// as ARGB with alpha 255.
std::uint32_t LitColor(const GVector3& groupColor, const GVector3& lightColor, float range,
                       const GVector3& normal, const GVector3& lightDir);
std::uint32_t PackColor(const GVector3& c);

void DrawMesh(GModel& model, GMesh& mesh, const GMatrix* modelTransform, const GMatrix& view);
void DrawGroup(GMeshGroup& group, const GMatrix& meshToView, int clipFlags);

// The view-space corners of a box and their clip flags.
int BoxClipFlags(const GBox& box, const GMatrix& toView, GVector3 outCorners[8]);

} // namespace render
