// Face lists: per vertex, the triangles of the whole model with a corner at its position.
// Corners are found through a hash of their grid cell, so building costs about the number of
// corners rather than vertices times triangles; a work budget bounds hostile models whose
// corners all crowd into one cell.
#include "engine/render/model.h"
#include "engine/render/render_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace render {

namespace {

// Applied after sorting, so a vertex shared by more triangles keeps the 20 with the lowest mesh,
// group and triangle numbers.
constexpr std::size_t kMaxFaceEntries = 20;
constexpr float kTolerance = 1e-6f;
// Far wider than kTolerance, so two matching positions lie in the same cell or in neighbouring
// ones: 0.5 falls in cell 512, 0.4999999 in cell 511.
constexpr double kCellSize = 1.0 / 1024.0;
constexpr std::uint64_t kWorkBudget = 64u << 20;

struct Corner {
    GVector3 position;
    GFaceRef ref;
};

// Rounding down keeps the cells equally wide across zero: -0.0001 goes to cell -1, where
// truncation would put it in cell 0.
std::int64_t CellOf(float v) {
    const double c = std::floor(static_cast<double>(v) / kCellSize);
    // The negated comparison also catches NaN. Converting NaN or an out-of-range double to an
    // integer is undefined, so such values get a fixed cell instead.
    if (!(c > -1e15))
        return -(std::int64_t(1) << 50);
    if (!(c < 1e15))
        return std::int64_t(1) << 50;
    return static_cast<std::int64_t>(c);
}

// Different cells may share a key. That only lengthens one list, because BuildFaceLists checks
// each corner's position with Within before using it.
std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

bool Within(const GVector3& a, const GVector3& b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
           std::fabs(a.z - b.z) <= kTolerance;
}

bool RefLess(const GFaceRef& a, const GFaceRef& b) {
    if (a.mesh != b.mesh)
        return a.mesh < b.mesh;
    if (a.group != b.group)
        return a.group < b.group;
    return a.triangle < b.triangle;
}

} // namespace

void GModel::BuildFaceLists() {
    // Entries name meshes and groups by one byte each.
    const std::size_t meshCount = std::min<std::size_t>(m_Meshes.size(), 256);
    std::unordered_map<std::uint64_t, std::vector<Corner>> cells;
    // The corners go in before the first list is made, since a vertex may share its position with
    // triangles of other groups and meshes.
    for (std::size_t m = 0; m < meshCount; ++m) {
        const GMesh& mesh = m_Meshes[m];
        const std::size_t groups = std::min<std::size_t>(mesh.m_Groups.size(), 256);
        for (std::size_t g = 0; g < groups; ++g) {
            const GMeshGroup& group = mesh.m_Groups[g];
            for (std::size_t t = 0; t < group.m_Triangles.size(); ++t)
                for (int c = 0; c < 3; ++c) {
                    const GVector3& p = group.m_Positions[group.m_Triangles[t][c]];
                    const GFaceRef ref{static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint16_t>(t)};
                    cells[CellKey(CellOf(p.x), CellOf(p.y), CellOf(p.z))].push_back({p, ref});
                }
        }
    }
    std::uint64_t work = 0;
    bool cut = false;
    std::vector<GFaceRef> found;
    for (GMesh& mesh : m_Meshes) {
        for (GMeshGroup& group : mesh.m_Groups) {
            // Lists already present are kept, so a group must have them emptied before they can be
            // rebuilt.
            if (!group.m_FaceLists.empty() || group.m_Positions.empty())
                continue;
            // Sized before the search, so a group reached after the cut still has one entry per
            // vertex, though an empty one.
            group.m_FaceLists.assign(group.m_Positions.size(), {});
            for (std::size_t v = 0; v < group.m_Positions.size() && !cut; ++v) {
                const GVector3& p = group.m_Positions[v];
                // Equal positions have equal lists: reuse the previous vertex's when it matches.
                if (v > 0 && group.m_Positions[v - 1] == p) {
                    group.m_FaceLists[v] = group.m_FaceLists[v - 1];
                    continue;
                }
                found.clear();
                const std::int64_t cx = CellOf(p.x), cy = CellOf(p.y), cz = CellOf(p.z);
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dz = -1; dz <= 1; ++dz) {
                            const auto it = cells.find(CellKey(cx + dx, cy + dy, cz + dz));
                            if (it == cells.end())
                                continue;
                            work += it->second.size();
                            for (const Corner& corner : it->second)
                                if (Within(corner.position, p))
                                    found.push_back(corner.ref);
                        }
                // A reference comes up twice when two corners of a thin triangle lie within
                // tolerance, or when two of the 27 cells share a key. Sorting puts the copies side
                // by side for std::unique.
                std::sort(found.begin(), found.end(), RefLess);
                found.erase(std::unique(found.begin(), found.end()), found.end());
                if (found.size() > kMaxFaceEntries)
                    found.resize(kMaxFaceEntries);
                group.m_FaceLists[v] = found;
                // Checked once the list is stored, so the vertex that exceeds the budget still
                // gets its list and the later ones stay empty.
                if (work > kWorkBudget)
                    cut = true;
            }
        }
    }
    if (cut)
        LogRenderProblem("Face lists of model %s left incomplete: too many shared corners",
                         GetName());
}

} // namespace render
