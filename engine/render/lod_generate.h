#pragma once
// Level-of-detail records built at run time by quadric-error edge collapses: each pass walks
// the edge list in order and collapses every edge cheaper than the pass's threshold, which
// grows fourfold per level. Open edges are never collapsed away and creases are penalised.
#include "engine/core/matrix.h"
#include "engine/render/mesh.h"

namespace render {

// Levels beyond this repeat the last record and are not built.
inline constexpr int kMaxLodLevels = 16;

// Replaces the group's records: record 0 draws the full group (and holds the first pass's
// collapses), record i the triangles left after pass i over its compacted vertex map.
// toWorld places the positions where the error is measured.
void GenerateGroupLod(GMeshGroup& group, float threshold, int levels, const GMatrix& toWorld);

// The symmetric 4 x 4 error matrix of a set of planes: a², ab, ac, ad, b², bc, bd, c², cd,
// d² and a weight.
struct GQuadric {
    double q[10] = {};
    double weight = 0.0;

    static GQuadric FromPlane(const GVector3& n, float d, double scale);
    GQuadric& operator+=(const GQuadric& o);
    double Error(const GVector3& p) const;
};

} // namespace render
