// Reading ".mod" images. Every count, array and index is checked against the data before it
// is used, so a damaged or hostile file ends in the reader's error, never in a bad access.
#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/render/byte_reader.h"
#include "engine/render/model.h"
#include "engine/render/render_error.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

constexpr int kVersion106 = 0x106;
constexpr int kVersion107 = 0x107;
constexpr int kVersion108 = 0x108;
constexpr int kVersion109 = 0x109;

// Thrown by Check and caught in ReadModel, which alone knows the path and the mesh index for the
// message. It carries no data of its own.
struct MeshFailure {};

GVector3 ReadVector(ByteReader& in) {
    const float x = in.F32();
    const float y = in.F32();
    const float z = in.F32();
    return GVector3(x, y, z);
}

// Usable only in code that runs inside ReadModel's try block, as ReadGroup, ReadLod and
// ReadTriangle do.
void Check(bool ok) {
    if (!ok)
        throw MeshFailure{};
}

// A triangle takes 8 bytes, four 16-bit values. The first three are corners and must lie below the
// limit; the fourth is stored as read.
GTriangle ReadTriangle(ByteReader& in, std::size_t limit) {
    GTriangle t;
    for (std::uint16_t& v : t)
        v = in.U16();
    Check(in.Ok() && t[0] < limit && t[1] < limit && t[2] < limit);
    return t;
}

GMeshLod ReadLod(ByteReader& in, std::size_t vertexCount) {
    Check(in.Magic("KDOL"));
    const std::uint32_t triangles = in.U32();
    const std::uint32_t collapses = in.U32();
    const std::uint32_t mapped = in.U32();
    // Sums in 64 bits because the counts are unchecked 32-bit values: 0x20000000 triangles times 8
    // would wrap to 0 in 32 bits and pass. For 2 triangles, 3 mapped vertices and 1 collapse the
    // sum is 16 + 6 + 4 = 26. Passing this test also bounds the reserves below.
    const std::uint64_t bytes =
        std::uint64_t(triangles) * 8 + std::uint64_t(mapped) * 2 + std::uint64_t(collapses) * 4;
    Check(in.Ok() && bytes <= in.Left());
    GMeshLod lod;
    // Triangle corners index the vertex map when there is one, else the vertices.
    const std::size_t cornerLimit = mapped != 0 ? mapped : vertexCount;
    lod.triangles.reserve(triangles);
    for (std::uint32_t i = 0; i < triangles; ++i)
        lod.triangles.push_back(ReadTriangle(in, cornerLimit));
    lod.vertexMap.reserve(mapped);
    for (std::uint32_t i = 0; i < mapped; ++i) {
        lod.vertexMap.push_back(in.U16());
        Check(lod.vertexMap.back() < vertexCount);
    }
    lod.collapses.reserve(collapses);
    for (std::uint32_t i = 0; i < collapses; ++i) {
        // Two vertex indices packed in one value: 0x00050002 holds 2 in the low half and 5 in the
        // high half, so the group needs at least 6 vertices.
        const std::uint32_t pair = in.U32();
        Check((pair & 0xFFFF) < vertexCount && (pair >> 16) < vertexCount);
        lod.collapses.push_back(pair);
    }
    Check(in.Ok());
    return lod;
}

// Reads the fixed fields, checks that the arrays they announce fit the remaining data, and only
// then sizes the vectors. Fields must be read in this order, since the reader only moves forward.
GMeshGroup ReadGroup(ByteReader& in) {
    Check(in.Magic("PRGM"));
    const std::uint8_t* name = in.Take(32);
    Check(name != nullptr);
    GMeshGroup group;
    // The name field is 32 bytes and may fill them without a terminator, hence the bounded length.
    group.m_TextureName.assign(reinterpret_cast<const char*>(name),
                               strnlen(reinterpret_cast<const char*>(name), 32));
    group.m_Color = in.U32();
    const bool lit = in.U32() != 0;
    // Only the low 16 bits of both counts are used, which keeps them at 65535 or less, in step
    // with 16-bit triangle corners.
    const std::size_t vertices = in.U32() & 0xFFFF;
    const std::size_t triangles = in.U32() & 0xFFFF;
    const std::uint32_t lods = in.U32();
    const bool reference = in.U32() != 0;
    // A vertex needs 32 bytes: 12 for position, 12 for normal, 8 for UV. With 4 vertices and 2
    // triangles that is 128 + 16 = 144 bytes. The LOD records are not included; each checks its
    // own size.
    Check(in.Ok() && in.Need(vertices * 32 + triangles * 8));
    Check(!reference || vertices >= 4);
    group.m_Flags =
        kGroupVisible | (lit ? kGroupLit : 0) | (reference ? kGroupReferenceVertices : 0);
    group.m_Positions.resize(vertices);
    group.m_Normals.resize(vertices);
    group.m_UVs.resize(vertices);
    for (GVector3& p : group.m_Positions)
        p = ReadVector(in);
    for (GVector3& n : group.m_Normals)
        n = ReadVector(in);
    for (auto& uv : group.m_UVs) {
        uv[0] = in.F32();
        uv[1] = in.F32();
    }
    group.m_Triangles.reserve(triangles);
    for (std::size_t i = 0; i < triangles; ++i)
        group.m_Triangles.push_back(ReadTriangle(in, vertices));
    // Each record is at least 16 bytes, so the loop ends with the data.
    for (std::uint32_t i = 0; i < lods; ++i)
        group.m_Lods.push_back(ReadLod(in, vertices));
    return group;
}

// The face lists of every group in order; false when the block is cut short (the lists are
// then built instead). An entry naming a triangle that does not exist is a damaged mesh.
bool ReadFaceLists(ByteReader& in, std::vector<GMesh>& meshes, int& failedMesh) {
    // Lists are gathered here and moved into the meshes only when the whole block has been read,
    // so a false return leaves the meshes unchanged.
    std::vector<std::vector<std::vector<GFaceRef>>> lists;
    for (int m = 0; m < static_cast<int>(meshes.size()); ++m) {
        for (GMeshGroup& group : meshes[m].m_Groups) {
            // The stored vertex count must equal the group's, as the lists below are matched to
            // vertices by position alone.
            if (!in.Magic("XPRG") || in.U32() != group.m_Positions.size() || !in.Ok())
                return false;
            std::vector<std::vector<GFaceRef>> perVertex(group.m_Positions.size());
            for (auto& list : perVertex) {
                const std::uint8_t n = in.U8();
                if (!in.Need(std::size_t(n) * 4))
                    return false;
                for (int e = 0; e < n; ++e) {
                    GFaceRef ref;
                    ref.mesh = in.U8();
                    ref.group = in.U8();
                    ref.triangle = in.U16();
                    // The order matters: the mesh index must be proven before it selects a group
                    // list, and the group index before it selects a triangle list.
                    if (ref.mesh >= meshes.size() ||
                        ref.group >= meshes[ref.mesh].m_Groups.size() ||
                        ref.triangle >= meshes[ref.mesh].m_Groups[ref.group].m_Triangles.size()) {
                        failedMesh = m;
                        return false;
                    }
                    list.push_back(ref);
                }
            }
            lists.push_back(std::move(perVertex));
        }
    }
    // Walks meshes and groups in the same order as the reading loop, which is what pairs each
    // entry with its group.
    std::size_t next = 0;
    for (GMesh& mesh : meshes)
        for (GMeshGroup& group : mesh.m_Groups)
            group.m_FaceLists = std::move(lists[next++]);
    return true;
}

} // namespace

// Reads the header, then the meshes, then the optional face lists. Meshes are built in a local
// vector, and m_Meshes is replaced only after all that has been read.
void GModel::ReadModel(const std::uint8_t* data, std::size_t size, const char* path) {
    ByteReader in(data, size);
    // The first 24 bytes are common to every version; the rest of the header depends on it.
    if (!in.Magic("LDOM"))
        RaiseFileError("Error reading %s%s", path, FoundFileNote(path).c_str());
    const std::uint32_t version = in.U32();
    // The high part is the major number and the low byte the minor one, so 0x109 prints as 1.09.
    // The minor byte is printed in decimal: 0x110 would show as 1.16.
    if (version != kVersion106 && version != kVersion107 && version != kVersion108 &&
        version != kVersion109)
        RaiseFileError("Model %s uses an unrecognized file version %d.%02d.  Expected: %d.%02d",
                       GetName(), static_cast<int>(version >> 8), static_cast<int>(version & 0xFF),
                       1, 9);
    const std::uint32_t meshCount = in.U32();
    in.U32(); // the data size is not checked
    const float lodDistance = in.F32();
    in.U32();
    if (!in.Ok())
        RaiseFileError("Error reading %s%s", path, FoundFileNote(path).c_str());
    // The field is present in every version but counts only from 1.09; older models get 0.
    m_LodDistance = version == kVersion109 ? lodDistance : 0.0f;
    // Version 1.07 adds one 4-byte field and 1.08 another 20 bytes, making headers of 24, 28 and
    // 48 bytes. A 1.06 model keeps whatever billboard bit it already had.
    if (version >= kVersion107) {
        if (in.U32() != 0)
            m_Flags |= kModelBillboard;
        else
            m_Flags &= ~kModelBillboard;
    }
    if (version >= kVersion108) {
        const bool forwardValid = in.U32() != 0;
        const GVector3 forward = ReadVector(in);
        const bool smooth = in.U32() != 0;
        // Smooth normals need both the file's wish and a 3D device. Files before 1.08 have no such
        // field and get them whenever there is a device.
        m_Flags = (m_Flags & ~(kModelForwardCenterValid | kModelSmoothNormals)) |
                  (forwardValid ? kModelForwardCenterValid : 0) |
                  (smooth && RenderHooks().device3D ? kModelSmoothNormals : 0);
        m_ForwardCenter = forward;
    } else {
        m_Flags =
            (m_Flags & ~kModelSmoothNormals) | (RenderHooks().device3D ? kModelSmoothNormals : 0);
    }
    if (!in.Ok())
        RaiseFileError("Error reading %s%s", path, FoundFileNote(path).c_str());

    std::vector<GMesh> meshes;
    std::uint32_t i = 0;
    try {
        // Each mesh record is 80 bytes, so the loop ends with the data.
        for (; i < meshCount; ++i) {
            Check(in.Magic("HSEM"));
            GMesh mesh;
            mesh.m_Model = this;
            for (auto& row : mesh.m_Transform.m)
                for (float& f : row)
                    f = in.F32();
            const std::uint32_t groups = in.U32();
            const GVector3 a = ReadVector(in);
            const GVector3 b = ReadVector(in);
            Check(in.Ok());
            // The two stored corners may come in any order: x values 5 and -1 give pmin.x = -1 and
            // pmax.x = 5.
            mesh.m_Bounds.pmin =
                GVector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
            mesh.m_Bounds.pmax =
                GVector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
            for (std::uint32_t g = 0; g < groups; ++g) {
                mesh.m_Groups.push_back(ReadGroup(in));
                GMeshGroup& group = mesh.m_Groups.back();
                if (group.IsTextured()) {
                    const GTextureSeam& seam = RenderHooks().textures;
                    group.m_Texture =
                        seam.load != nullptr ? seam.load(group.m_TextureName.c_str()) : 0;
                    // A textured group gives up the colour from the file for white.
                    group.m_Color = 0xFFFFFF;
                }
                UpdateLargeTriangles(mesh, group);
            }
            mesh.m_MeshFlags |= kMeshTransformChanged | kMeshVerticesReplaced;
            meshes.push_back(std::move(mesh));
        }
    } catch (const MeshFailure&) {
        // The index lives outside the try block so that it still names the mesh being read when
        // the failure was thrown.
        RaiseFileError("Error reading %s, mesh %d%s", path, static_cast<int>(i),
                       FoundFileNote(path).c_str());
    }
    // Face-list entries name meshes by one byte.
    const bool listsAddressable = meshes.size() <= 256;
    if (RenderHooks().device3D) {
        // If the face-list block is absent, cut short or not addressable, the reader returns to
        // this position, as if the block had not been tried.
        const std::size_t at = in.Pos();
        int failedMesh = -1;
        bool read = false;
        if (in.Magic("XDOM") && listsAddressable)
            read = ReadFaceLists(in, meshes, failedMesh);
        if (failedMesh >= 0)
            RaiseFileError("Error reading %s, mesh %d%s", path, failedMesh,
                           FoundFileNote(path).c_str());
        if (!read)
            in.Seek(at);
    }
    m_Meshes = std::move(meshes);
    if (RenderHooks().device3D)
        BuildFaceLists();
    // The old box belongs to the replaced meshes, so it is emptied along with the change of
    // geometry.
    m_Bounds = kEmptyBox;
    m_ChangeFlags = 0xFFFFFFFFu;
}

} // namespace render
