/*
 * Answers collision queries from a copy of a model's triangles, so later changes to the model
 * don't show until the hull is built again. Build turns each usable triangle into world space and
 * hands it to AddTriangle, which fills parallel arrays where one index names one triangle's
 * corners, plane and box. The queries reject by the whole hull's box or by triangle boxes where
 * they can, then do the exact test. MoveSphere ties them together: it steps a sphere forward, lets
 * each hull push it out, then checks the path for faces it crossed.
 */
#include "engine/render/model_hull.h"

#include "engine/core/geometry.h"
#include "engine/render/model.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Touching boxes count as overlapping, so a flat triangle, whose box has no thickness on one axis,
// can still match.
bool Overlaps(const GBox& a, const GBox& b) {
    for (int i = 0; i < 3; ++i)
        if (a.pmax[i] < b.pmin[i] || a.pmin[i] > b.pmax[i])
            return false;
    return true;
}

// Works on a copy of the mesh transform, so the mesh itself stays as it was.
GMatrix GroupToWorld(GModel& model, const GMesh& mesh) {
    GMatrix m = mesh.m_Transform;
    m.Multiply(model.m_Transform);
    return m;
}

} // namespace

// Leaves m_Rebuild alone: a hull emptied because its model is gone keeps asking to be rebuilt.
void GModelHull::Clear() {
    m_Count = 0;
    m_Capacity = 0;
    m_Planes.clear();
    m_Triangles.clear();
    m_TexCoords.clear();
    m_Values.clear();
    m_TriangleBoxes.clear();
    m_Box = kEmptyBox;
}

void GModelHull::Build(GModel& model, bool withTextureData, int rebuild) {
    Clear();
    m_Rebuild = rebuild;
    // The model's triangle count only sizes the reservations; m_Count ends lower when triangles
    // are skipped below.
    m_Capacity = model.GetTriangleCount();
    m_Planes.reserve(static_cast<std::size_t>(m_Capacity));
    m_Triangles.reserve(static_cast<std::size_t>(m_Capacity));
    m_TriangleBoxes.reserve(static_cast<std::size_t>(m_Capacity));
    if (withTextureData) {
        m_TexCoords.reserve(static_cast<std::size_t>(m_Capacity));
        m_Values.reserve(static_cast<std::size_t>(m_Capacity));
    }
    for (GMesh& mesh : model.m_Meshes) {
        const GMatrix toWorld = GroupToWorld(model, mesh);
        for (const GMeshGroup& group : mesh.m_Groups) {
            const int n = group.GetVertexCount();
            for (const GTriangle& t : group.m_Triangles) {
                // A triangle that names a vertex the group doesn't have is dropped whole, since
                // its corners can't be read.
                if (t[0] >= n || t[1] >= n || t[2] >= n)
                    continue;
                GVector3 corners[3];
                std::array<float, 2> uvs[3] = {};
                for (int k = 0; k < 3; ++k) {
                    corners[k] = toWorld.TransformPoint(group.m_Positions[t[k]]);
                    // A group may hold fewer texture coordinates than positions; the corners
                    // without one keep (0, 0).
                    if (t[k] < group.m_UVs.size())
                        uvs[k] = group.m_UVs[t[k]];
                }
                AddTriangle(corners, withTextureData ? uvs : nullptr, group.m_Texture, 3);
            }
        }
    }
}

// Appends to all the per-triangle arrays together, which keeps their indices in step. Texture
// coordinates and values grow only when uvs is given, so they match the other arrays only if each
// triangle of the hull came with uvs.
void GModelHull::AddTriangle(const GVector3 corners[3], const std::array<float, 2>* uvs,
                             std::uint32_t value, int cornerCount) {
    std::array<GVector3, 3> tri = {corners[0], corners[1], corners[2]};
    m_Triangles.push_back(tri);
    m_Planes.push_back(MakePlane(tri[0], tri[1], tri[2]));
    GBox box = kEmptyBox;
    // Only the first cornerCount corners widen the boxes, and at least one does, though all three
    // are stored and define the plane.
    for (int k = 0; k < std::clamp(cornerCount, 1, 3); ++k) {
        MergePoint(box, tri[static_cast<std::size_t>(k)]);
        MergePoint(m_Box, tri[static_cast<std::size_t>(k)]);
    }
    m_TriangleBoxes.push_back(box);
    if (uvs != nullptr) {
        m_TexCoords.push_back({uvs[0], uvs[1], uvs[2]});
        m_Values.push_back(value);
    }
    ++m_Count;
    m_Capacity = std::max(m_Capacity, m_Count);
}

// Solves each upward plane for y at (p.x, p.z) and keeps the greatest y below the ceiling that
// lies inside its triangle. p.y is not used, and outPlane is written only when a height is found.
float GModelHull::HeightAt(const GVector3& p, float ceiling, GPlane* outPlane) const {
    if (m_Count == 0 || p.x < m_Box.pmin.x || p.x > m_Box.pmax.x || p.z < m_Box.pmin.z ||
        p.z > m_Box.pmax.z)
        return kNoHeight;
    float best = kNoHeight;
    for (int i = 0; i < m_Count; ++i) {
        const GPlane& plane = m_Planes[static_cast<std::size_t>(i)];
        const GBox& box = m_TriangleBoxes[static_cast<std::size_t>(i)];
        // Requiring n.y above zero drops walls and ceilings, and also keeps the division below
        // from dividing by zero.
        if (!(plane.n.y > 0.0f) || p.x < box.pmin.x || p.x > box.pmax.x || p.z < box.pmin.z ||
            p.z > box.pmax.z)
            continue;
        // From n.p + d = 0: with n = (0, 1, 0) and d = -5 the height is 5 everywhere.
        const float y = -(plane.n.x * p.x + plane.n.z * p.z + plane.d) / plane.n.y;
        if (!(y > best) || !(y < ceiling))
            continue;
        if (!PointInTriangle(GVector3(p.x, y, p.z), m_Triangles[static_cast<std::size_t>(i)].data(),
                             plane))
            continue;
        best = y;
        if (outPlane != nullptr)
            *outPlane = plane;
    }
    return best;
}

// Faces go first and edges second, over all triangles, so a sphere resting on a surface is settled
// by its faces before the edges inside that surface are tried. With several pushes, outPlane holds
// the plane of the last one.
bool GModelHull::PushSphereOut(GVector3& c, float r, GPlane* outPlane) const {
    if (m_Count == 0)
        return false;
    const GBox sphere{c - GVector3(r, r, r), c + GVector3(r, r, r)};
    for (int i = 0; i < 3; ++i)
        if (!(sphere.pmax[i] > m_Box.pmin[i] && sphere.pmin[i] < m_Box.pmax[i]))
            return false;
    bool moved = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_Count; ++i) {
            if (!Overlaps(m_TriangleBoxes[static_cast<std::size_t>(i)], sphere))
                continue;
            const GPlane& plane = m_Planes[static_cast<std::size_t>(i)];
            const GVector3* tri = m_Triangles[static_cast<std::size_t>(i)].data();
            const bool pushed = pass == 0 ? PushOutOfTriangleFace(c, r, plane, tri)
                                          : PushOutOfTriangleEdges(c, r, plane, tri);
            if (pushed) {
                moved = true;
                if (outPlane != nullptr)
                    *outPlane = plane;
            }
        }
    }
    return moved;
}

bool GModelHull::SegmentEntersFront(const GVector3& start, const GVector3& end,
                                    GVector3& outHit) const {
    for (int i = 0; i < m_Count; ++i) {
        const GPlane& plane = m_Planes[static_cast<std::size_t>(i)];
        GVector3 hit;
        if (!SegmentHitsPolygon(start, end, m_Triangles[static_cast<std::size_t>(i)].data(), 3,
                                plane, &hit))
            continue;
        GVector3 dir = hit - start;
        const float len = dir.Length();
        if (!(len > 1e-6f))
            continue;
        dir = dir * (1.0f / len);
        // A negative dot product means the segment runs against the normal, so it enters from the
        // front; hits from behind are passed over. The search ends at the first such triangle in
        // stored order.
        if (DotProduct(dir, plane.n) < 0.0f) {
            outHit = hit;
            return true;
        }
    }
    return false;
}

void MoveSphere(GVector3& pos, const GVector3& target, float radius,
                const std::vector<GModelHull*>& hulls, const std::vector<GModel*>& models) {
    if (hulls.empty()) {
        pos = target;
        return;
    }
    // Only a flag of exactly 1 rebuilds, and Build is given 1 again, so the hull follows its model
    // on each later call too.
    for (std::size_t i = 0; i < hulls.size(); ++i)
        if (hulls[i] != nullptr && hulls[i]->m_Rebuild == 1 && i < models.size() &&
            models[i] != nullptr)
            hulls[i]->Build(*models[i], false, 1);
    const float half = radius / 2.0f;
    if (!(half > 0.0f)) {
        pos = target;
        return;
    }
    const GVector3 start = pos;
    GVector3 previous = pos;
    // With radius 10 and 12 units to go, the steps are 5, 5 and 2, the last landing on the target.
    // The cap ends the loop even if pushes keep the sphere from arriving.
    for (int iterations = 0; iterations < 1000; ++iterations) {
        const GVector3 d = target - pos;
        const float len = d.Length();
        const bool last = len <= half;
        pos = last ? target : pos + d * (half / len);
        // Leaving one triangle can press the sphere into another, so each hull gets up to five
        // tries and stops early once nothing moves it.
        for (GModelHull* hull : hulls)
            for (int k = 0; hull != nullptr && k < 5 && hull->PushSphereOut(pos, radius); ++k) {
            }
        // A push may have carried the centre through a thin wall: the path from the start must
        // not enter a face from its front.
        GVector3 hit;
        if (!(pos.DistanceTo(start) <= 1e-6f)) {
            for (GModelHull* hull : hulls) {
                if (hull == nullptr || !hull->SegmentEntersFront(start, pos, hit))
                    continue;
                GVector3 dir = hit - start;
                dir = dir * (1.0f / dir.Length());
                // Put the centre one radius before the hit, back along the path.
                // SegmentEntersFront reports only hits more than 1e-6 from the start, so the
                // length divided by above is not zero.
                pos = hit - dir * radius;
                return;
            }
        }
        // A step shorter than a unit is still progress for a small sphere: stop only when the
        // step fell well short of its length.
        if (last || pos.DistanceTo(previous) < std::min(1.0f, half * 0.5f))
            return;
        previous = pos;
    }
}

} // namespace render
