// Smooth shading: face normals from the world-space positions of the frame, and vertex normals
// averaged over the faces that meet at each vertex (across meshes and groups, through the
// face lists), so seams between groups do not show.
#include "engine/core/geometry.h"
#include "engine/render/model.h"

#include <cmath>

namespace render {

void GModel::UpdateFaceNormals() {
    for (GMesh& mesh : m_Meshes)
        for (GMeshGroup& group : mesh.m_Groups) {
            const std::vector<GVector3>& pos =
                group.m_Transformed.size() == group.m_Positions.size() ? group.m_Transformed
                                                                       : group.m_Positions;
            const std::size_t n = pos.size();
            group.m_FaceNormals.resize(group.m_Triangles.size());
            for (std::size_t t = 0; t < group.m_Triangles.size(); ++t) {
                const GTriangle& tri = group.m_Triangles[t];
                group.m_FaceNormals[t] = tri[0] < n && tri[1] < n && tri[2] < n
                                             ? TriangleNormal(pos[tri[0]], pos[tri[1]], pos[tri[2]])
                                             : GVector3();
            }
        }
}

void GModel::UpdateSmoothNormals(GMesh& mesh) {
    bool missing = false;
    for (const GMesh& m : m_Meshes)
        for (const GMeshGroup& g : m.m_Groups)
            missing = missing || (g.m_FaceLists.empty() && !g.m_Positions.empty());
    if (missing)
        BuildFaceLists(); // fills only the groups that have none
    // A face list entry names a triangle anywhere in the model; one that names none counts as
    // no face.
    const auto faceNormal = [this](const GFaceRef& ref, GVector3& out) {
        if (static_cast<std::size_t>(ref.mesh) >= m_Meshes.size())
            return false;
        const GMesh& m = m_Meshes[ref.mesh];
        if (static_cast<std::size_t>(ref.group) >= m.m_Groups.size())
            return false;
        const std::vector<GVector3>& faces = m.m_Groups[ref.group].m_FaceNormals;
        if (static_cast<std::size_t>(ref.triangle) >= faces.size())
            return false;
        out = faces[ref.triangle];
        return true;
    };
    for (GMeshGroup& group : mesh.m_Groups) {
        const std::size_t n = group.m_Positions.size();
        group.m_SmoothNormals.assign(n, GVector3());
        for (std::size_t v = 0; v < n && v < group.m_FaceLists.size(); ++v) {
            const std::vector<GFaceRef>& list = group.m_FaceLists[v];
            GVector3 sum;
            int found = 0;
            for (const GFaceRef& ref : list) {
                GVector3 face;
                if (faceNormal(ref, face)) {
                    sum = sum + face;
                    ++found;
                }
            }
            if (found > 1) {
                const float len = sum.Length();
                sum = len > 1e-12f && std::isfinite(len) ? sum * (1.0f / len) : GVector3();
            }
            group.m_SmoothNormals[v] = sum;
        }
    }
}

void GModel::UpdateBillboard(float cameraHorizAngle) {
    if (!(m_Flags & kModelForwardCenterValid)) {
        m_ForwardCenter = GetBounds().GetCenter();
        m_Flags |= kModelForwardCenterValid;
    }
    GMatrix turn;
    turn.Translate(-m_ForwardCenter);
    turn.RotateY(cameraHorizAngle);
    turn.Translate(m_ForwardCenter);
    if (turn == m_Transform)
        return;
    m_Transform = turn;
    m_ChangeFlags = 0xFFFFFFFFu;
}

} // namespace render
