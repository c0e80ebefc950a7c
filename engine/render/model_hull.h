#pragma once
// A frozen world-space triangle soup taken from a model, with per-triangle planes and boxes,
// for collision queries that must not depend on how the model is drawn: heights, pushing a
// sphere out, and sweeping a sphere (the game's camera) through hulls.
#include "engine/core/vector3.h"
#include "engine/render/mesh.h"

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace render {

class GModel;

inline constexpr float kNoHeight = -2147483648.0f;

class GModelHull {
public:
    GModelHull() = default;

    // Takes every triangle of every group (visible or not) in world space.
    void Build(GModel& model, bool withTextureData, int rebuild);
    void AddTriangle(const GVector3 corners[3], const std::array<float, 2>* uvs,
                     std::uint32_t value, int cornerCount);
    void Clear();

    // The highest y strictly below the ceiling at (p.x, p.z) on an upward-facing triangle;
    // kNoHeight when there is none.
    float HeightAt(const GVector3& p, float ceiling, GPlane* outPlane = nullptr) const;
    // Pushes the sphere out of the faces and edges it overlaps; true when it moved.
    bool PushSphereOut(GVector3& centre, float radius, GPlane* outPlane = nullptr) const;
    // The first front face the segment enters: its point and plane.
    bool SegmentEntersFront(const GVector3& start, const GVector3& end, GVector3& outHit) const;

    int GetCount() const { return m_Count; }
    const GBox& GetBox() const { return m_Box; }

    int m_Count = 0;
    int m_Capacity = 0;
    std::vector<GPlane> m_Planes;
    std::vector<std::array<GVector3, 3>> m_Triangles;
    std::vector<std::array<std::array<float, 2>, 3>> m_TexCoords; // with texture data only
    std::vector<std::uint32_t> m_Values;                          // with texture data only
    GBox m_Box = kEmptyBox;
    int m_Rebuild = 0;
    std::vector<GBox> m_TriangleBoxes;
};

// Moves the sphere from pos towards the target through the hulls in steps of half its
// radius; hulls whose rebuild flag is set are built again from the model of the same index
// first (models may hold null for hulls that are never rebuilt).
void MoveSphere(GVector3& pos, const GVector3& target, float radius,
                const std::vector<GModelHull*>& hulls, const std::vector<GModel*>& models);

} // namespace render
