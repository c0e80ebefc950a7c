#pragma once
// The parts of a model: meshes, each a list of groups, each group a textured or coloured
// triangle list with its own vertex arrays and level-of-detail records.
#include "engine/core/matrix.h"
#include "engine/core/vector3.h"
#include "engine/render/render_hooks.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

class GModel;

// Group flags.
inline constexpr std::uint32_t kGroupLit = 0x01;
inline constexpr std::uint32_t kGroupLargeTriangles = 0x02;
inline constexpr std::uint32_t kGroupReferenceVertices =
    0x04; // the last four vertices are reference points
inline constexpr std::uint32_t kGroupVisible = 0x08;

// Mesh flags (m_MeshFlags, m_TotalMeshFlags).
inline constexpr std::uint8_t kMeshDeltas = 0x01;
inline constexpr std::uint8_t kMeshTransformChanged = 0x02;
inline constexpr std::uint8_t kMeshVerticesReplaced = 0x04;
inline constexpr std::uint8_t kMeshSaveVertices = 0x08;
inline constexpr std::uint8_t kMeshBoundsStale = 0x10;
inline constexpr std::uint8_t kMeshVisible = 0x20;

// Model flags (m_Flags).
inline constexpr std::uint32_t kModelVisible = 0x01;
inline constexpr std::uint32_t kModelBillboard = 0x02;
inline constexpr std::uint32_t kModelForwardCenterValid = 0x04;
inline constexpr std::uint32_t kModelSmoothNormals = 0x08;
inline constexpr std::uint32_t kModelShadow = 0x10;
inline constexpr std::uint32_t kModelBlobShadow = 0x20;

// The empty box: every merge replaces it.
constexpr GBox kEmptyBox{GVector3(2147483648.0f), GVector3(-2147483648.0f)};
inline bool IsEmptyBox(const GBox& b) {
    return b.pmin.x > b.pmax.x || b.pmin.y > b.pmax.y || b.pmin.z > b.pmax.z;
}
void MergePoint(GBox& box, const GVector3& p);

using GTriangle = std::array<std::uint16_t, 4>; // three corners and a value nothing reads

struct GMeshLod {
    std::vector<GTriangle> triangles; // indices into the vertex map (or the vertices)
    std::vector<std::uint16_t> vertexMap;
    std::vector<std::uint32_t> collapses; // low 16 bits removed, high 16 bits kept
    bool operator==(const GMeshLod&) const = default;
};

// One entry of a vertex's face list: a triangle of the model with a corner at the vertex.
struct GFaceRef {
    std::uint8_t mesh = 0;
    std::uint8_t group = 0;
    std::uint16_t triangle = 0;
    bool operator==(const GFaceRef&) const = default;
};

struct GMeshGroup {
    GTextureHandle m_Texture = 0;
    std::string m_TextureName; // empty: untextured
    std::uint32_t m_Color = 0; // 0x00BBGGRR
    std::uint32_t m_Flags = kGroupVisible;
    std::vector<GVector3> m_Positions;
    std::vector<GVector3> m_Transformed; // scratch
    std::vector<GVector3> m_Normals;
    std::vector<GVector3> m_FaceNormals;   // scratch
    std::vector<GVector3> m_SmoothNormals; // scratch: world-space normals of smooth shading
    std::vector<std::array<float, 2>> m_UVs;
    std::vector<GTriangle> m_Triangles;
    std::vector<GMeshLod> m_Lods;
    // One list per vertex once built or read; empty while the group has none.
    std::vector<std::vector<GFaceRef>> m_FaceLists;
    // Scratch of the ray tests: each triangle's plane, with the world-space corners and the
    // triangles it was made from. A test whose corners and triangles are those again reuses
    // the planes, so whatever moves the geometry (actions, morphs, setters) needs no notice.
    std::vector<GVector3> m_RayCorners;
    std::vector<GTriangle> m_RayTriangles;
    std::vector<GPlane> m_RayPlanes;

    int GetVertexCount() const { return static_cast<int>(m_Positions.size()); }
    int GetTriangleCount() const { return static_cast<int>(m_Triangles.size()); }
    bool IsTextured() const { return !m_TextureName.empty(); }
    // The vertices that are geometry: all but the four reference points.
    int GetGeometryCount() const {
        const int n = GetVertexCount();
        return (m_Flags & kGroupReferenceVertices) && n >= 4 ? n - 4 : n;
    }
};

struct GMesh {
    // The mesh holds one lock on each of its group textures (its model's locks only).
    bool m_IsLocked = false;
    // The morphs and blend animations posing the mesh, counted apart from the texture locks,
    // so that one of them ending cannot make the model skip or repeat a texture unlock.
    int m_LockCount = 0;
    std::uint8_t m_MeshFlags = kMeshVisible;
    std::uint8_t m_TotalMeshFlags = kMeshVisible;
    GMatrix m_Transform;
    GModel* m_Model = nullptr;
    std::vector<GMeshGroup> m_Groups;
    GBox m_Bounds = kEmptyBox;

    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
};

} // namespace render
