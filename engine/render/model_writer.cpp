// Writing a model as a ".mod" image of version 1.09, and saving it to a file in one step.
#include "engine/render/byte_writer.h"
#include "engine/render/model.h"
#include "engine/storage/file_mgr.h"
#include "platform/os/atomic_file.h"

#include <cstring>

namespace render {

namespace {

class Out : public ByteWriter {
public:
    void Vec(const GVector3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Triangle(const GTriangle& t) {
        for (std::uint16_t v : t)
            U16(v);
    }
};

// Nine four-byte fields and one twelve-byte vector: 9 * 4 + 12 = 48. A field added to the header
// in WriteModel has to be counted here too, because dataSize is measured from this offset.
constexpr int kHeaderSize = 48;

} // namespace

// Builds the image in memory: room for the header, then the meshes with their groups and levels of
// detail, then the per-vertex face lists. The header is filled in last because it carries the size
// of what follows it.
std::string GModel::WriteModel() {
    Touch();
    Out out;
    out.Bytes().assign(kHeaderSize, '\0');
    for (const GMesh& mesh : m_Meshes) {
        out.Magic("HSEM");
        for (const auto& row : mesh.m_Transform.m)
            for (float f : row)
                out.F32(f);
        out.U32(static_cast<std::uint32_t>(mesh.m_Groups.size()));
        out.Vec(mesh.m_Bounds.pmin);
        out.Vec(mesh.m_Bounds.pmax);
        for (const GMeshGroup& group : mesh.m_Groups) {
            out.Magic("PRGM");
            // The name field is a fixed 32 bytes, zero-filled, and at most 31 characters are
            // copied, so a terminator is always present; a 40-character name loses its last 9.
            char name[32] = {};
            std::strncpy(name, group.m_TextureName.c_str(), sizeof name - 1);
            out.Bytes().append(name, sizeof name);
            out.U32(group.m_Color);
            out.U32(group.m_Flags & kGroupLit ? 1 : 0);
            out.U32(static_cast<std::uint32_t>(group.m_Positions.size()));
            out.U32(static_cast<std::uint32_t>(group.m_Triangles.size()));
            out.U32(static_cast<std::uint32_t>(group.m_Lods.size()));
            out.U32(group.m_Flags & kGroupReferenceVertices ? 1 : 0);
            // Only the position count is stored, so normals and UVs must be as long as the
            // positions, or everything after them shifts.
            for (const GVector3& p : group.m_Positions)
                out.Vec(p);
            for (const GVector3& n : group.m_Normals)
                out.Vec(n);
            for (const auto& uv : group.m_UVs) {
                out.F32(uv[0]);
                out.F32(uv[1]);
            }
            for (const GTriangle& t : group.m_Triangles)
                out.Triangle(t);
            for (const GMeshLod& lod : group.m_Lods) {
                out.Magic("KDOL");
                // The counts go out as triangles, collapses, vertex map, but the arrays follow as
                // triangles, vertex map, collapses.
                out.U32(static_cast<std::uint32_t>(lod.triangles.size()));
                out.U32(static_cast<std::uint32_t>(lod.collapses.size()));
                out.U32(static_cast<std::uint32_t>(lod.vertexMap.size()));
                for (const GTriangle& t : lod.triangles)
                    out.Triangle(t);
                for (std::uint16_t v : lod.vertexMap)
                    out.U16(v);
                for (std::uint32_t c : lod.collapses)
                    out.U32(c);
            }
        }
    }
    out.Magic("XDOM");
    BuildFaceLists();
    for (const GMesh& mesh : m_Meshes)
        for (const GMeshGroup& group : mesh.m_Groups) {
            out.Magic("XPRG");
            out.U32(static_cast<std::uint32_t>(group.m_Positions.size()));
            for (std::size_t v = 0; v < group.m_Positions.size(); ++v) {
                const std::vector<GFaceRef>* list =
                    v < group.m_FaceLists.size() ? &group.m_FaceLists[v] : nullptr;
                // The entry count is a single byte, so a vertex with 300 entries keeps the first
                // 255. A vertex without a list writes 0, which keeps one record per position.
                const std::size_t n =
                    list != nullptr ? std::min<std::size_t>(list->size(), 255) : 0;
                out.U8(static_cast<std::uint8_t>(n));
                for (std::size_t e = 0; e < n; ++e) {
                    out.U8((*list)[e].mesh);
                    out.U8((*list)[e].group);
                    out.U16((*list)[e].triangle);
                }
            }
        }
    const std::uint32_t dataSize = static_cast<std::uint32_t>(out.Bytes().size() - kHeaderSize);
    Out header;
    header.Magic("LDOM");
    header.U32(0x109);
    header.U32(static_cast<std::uint32_t>(m_Meshes.size()));
    header.U32(dataSize);
    header.F32(m_LodDistance);
    header.U32(0);
    // Model flags are stored as the masked bits themselves, unlike the group flags above, which
    // become 0 or 1.
    header.U32(m_Flags & kModelBillboard);
    header.U32(m_Flags & kModelForwardCenterValid);
    header.Vec(m_ForwardCenter);
    header.U32(m_Flags & kModelSmoothNormals);
    out.Bytes().replace(0, kHeaderSize, header.Bytes());
    return std::move(out.Bytes());
}

// Unless the path is final, the file manager must resolve it first, and the resolved name is what
// gets written. A failed lookup returns false before the model is serialized.
bool GModel::Save(const char* path, bool pathIsFinal) {
    if (path == nullptr)
        return false;
    std::string target = path;
    if (!pathIsFinal) {
        char found[300] = {};
        if (gFileMgr == nullptr || !gFileMgr->FindFile(path, found, sizeof found) ||
            found[0] == '\0')
            return false;
        target = found;
    }
    return plat::WriteFileAtomically(target, WriteModel());
}

} // namespace render
