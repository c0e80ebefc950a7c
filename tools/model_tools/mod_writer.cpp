/*
 * Lays out a model description as the bytes of a model file, and can also build a sample cube
 * model. The file is written front to back: header, then each mesh with its box and groups, then
 * the optional face lists. Only the body size is filled in afterwards, once the total is known.
 * The face lists are worked out from the same positions and triangles that the groups write, so
 * they need no data of their own.
 */
#include "tools/model_tools/mod_writer.h"

#include "engine/render/byte_writer.h"

#include <algorithm>
#include <cmath>

namespace tools {

using render::ByteWriter;

namespace {

constexpr std::size_t kMaxFaceEntries = 20;

void WriteVec(ByteWriter& out, const Vec3& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

// All the counts stand ahead of the arrays they describe. The position count also sets how many
// normals and texture coordinates are written, so shorter arrays are padded with zeros and longer
// ones cut off.
void WriteGroup(ByteWriter& out, const GroupDesc& g) {
    out.Magic("PRGM");
    out.Text(g.texture, 32);
    out.U32(g.color);
    out.U32(g.lit ? 1 : 0);
    out.U32(static_cast<std::uint32_t>(g.positions.size()));
    out.U32(static_cast<std::uint32_t>(g.triangles.size()));
    out.U32(static_cast<std::uint32_t>(g.lods.size()));
    out.U32(g.referenceVertices ? 1 : 0);
    const std::size_t n = g.positions.size();
    for (const Vec3& p : g.positions)
        WriteVec(out, p);
    for (std::size_t i = 0; i < n; ++i)
        WriteVec(out, i < g.normals.size() ? g.normals[i] : Vec3{});
    for (std::size_t i = 0; i < n; ++i) {
        out.F32(i < g.uvs.size() ? g.uvs[i][0] : 0.0f);
        out.F32(i < g.uvs.size() ? g.uvs[i][1] : 0.0f);
    }
    for (const auto& t : g.triangles)
        for (std::uint16_t v : t)
            out.U16(v);
    for (const LodDesc& lod : g.lods) {
        out.Magic("KDOL");
        out.U32(static_cast<std::uint32_t>(lod.triangles.size()));
        // The collapse count comes before the vertex map count, yet the map's data is written
        // before the collapses. Keep the two orders apart when changing either.
        out.U32(static_cast<std::uint32_t>(lod.collapses.size()));
        out.U32(static_cast<std::uint32_t>(lod.vertexMap.size()));
        for (const auto& t : lod.triangles)
            for (std::uint16_t v : t)
                out.U16(v);
        for (std::uint16_t v : lod.vertexMap)
            out.U16(v);
        for (std::uint32_t c : lod.collapses)
            out.U32(c);
    }
}

// A box given in the description is passed through unchanged; otherwise it is the smallest one
// around the mesh's positions, taken before the transform.
void MeshBox(const MeshDesc& mesh, Vec3& lo, Vec3& hi) {
    if (!mesh.autoBox) {
        lo = mesh.boxMin;
        hi = mesh.boxMax;
        return;
    }
    // Starts inside out, so that the first point replaces both corners.
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const GroupDesc& g : mesh.groups) {
        // Drops the four trailing reference points. A flagged group of five positions adds one
        // point to the box, and one with fewer than four keeps them all.
        const std::size_t kept = g.referenceVertices && g.positions.size() >= 4
                                     ? g.positions.size() - 4
                                     : g.positions.size();
        for (std::size_t i = 0; i < kept; ++i) {
            const Vec3& p = g.positions[i];
            any = true;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    // With no point counted, the inverted start values would reach the file, so the box becomes
    // zero.
    if (!any)
        lo = hi = {};
}

// Compares positions, not indices, because vertices at one place may be stored several times with
// different normals. The tolerance applies to each axis separately.
bool Near(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f &&
           std::fabs(a.z - b.z) <= 1e-6f;
}

// Every triangle of the model with a corner at the point, in mesh, group and triangle order,
// at most 20.
void WriteFaceList(ByteWriter& out, const ModelDesc& model, const Vec3& point) {
    // Each entry holds mesh, group and triangle index. The whole model is searched for every
    // position written, so the work grows with positions times triangles.
    std::vector<std::array<std::uint16_t, 3>> entries;
    for (std::size_t m = 0; m < model.meshes.size(); ++m)
        for (std::size_t g = 0; g < model.meshes[m].groups.size(); ++g) {
            const GroupDesc& group = model.meshes[m].groups[g];
            for (std::size_t t = 0; t < group.triangles.size(); ++t) {
                bool hit = false;
                // Only the first three indices are corners; the fourth is not looked at.
                for (int c = 0; c < 3; ++c) {
                    const std::uint16_t v = group.triangles[t][c];
                    // The range test must come first, as a triangle may name a vertex the group
                    // doesn't have.
                    hit = hit || (v < group.positions.size() && Near(group.positions[v], point));
                }
                // Further hits are dropped once the list is full, so the earliest in model order
                // are the ones kept.
                if (hit && entries.size() < kMaxFaceEntries)
                    entries.push_back({static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(g),
                                       static_cast<std::uint16_t>(t)});
            }
        }
    // The count is always written, so a point that no triangle touches, such as a reference point,
    // still takes one zero byte.
    out.U8(static_cast<std::uint8_t>(entries.size()));
    for (const auto& e : entries) {
        out.U8(static_cast<std::uint8_t>(e[0]));
        out.U8(static_cast<std::uint8_t>(e[1]));
        out.U16(e[2]);
    }
}

} // namespace

// Must agree with the fields WriteModFile puts out, since the body size is found by subtracting
// this length.
int ModHeaderLength(int version) {
    if (version == 0x106)
        return 24;
    if (version == 0x107)
        return 28;
    return 48;
}

std::string WriteModFile(const ModelDesc& model) {
    ByteWriter out;
    out.Magic("LDOM");
    out.U32(static_cast<std::uint32_t>(model.version));
    out.U32(static_cast<std::uint32_t>(model.meshes.size()));
    // Remembers where the body size belongs; it stays zero until the end.
    const std::size_t sizeAt = out.Size();
    out.U32(0);
    // Versions below 0x109 get a zero here, whatever the description says.
    out.F32(model.version >= 0x109 ? model.lodDistance : 0.0f);
    out.U32(0);
    const int headerLength = ModHeaderLength(model.version);
    // The six fields so far make 24 bytes. The billboard word brings them to 28, and the five
    // words of the next block to 48.
    if (headerLength >= 28)
        out.U32(model.billboard ? 2 : 0);
    if (headerLength >= 48) {
        out.U32(model.forwardCenterValid ? 4 : 0);
        WriteVec(out, model.forwardCenter);
        out.U32(model.smoothNormals ? 8 : 0);
    }
    for (const MeshDesc& mesh : model.meshes) {
        out.Magic("HSEM");
        for (float f : mesh.transform)
            out.F32(f);
        out.U32(static_cast<std::uint32_t>(mesh.groups.size()));
        Vec3 lo, hi;
        MeshBox(mesh, lo, hi);
        WriteVec(out, lo);
        WriteVec(out, hi);
        for (const GroupDesc& g : mesh.groups)
            WriteGroup(out, g);
    }
    // These lists follow the same mesh, group and position order as the groups above, one list per
    // position.
    if (model.faceLists) {
        out.Magic("XDOM");
        for (const MeshDesc& mesh : model.meshes)
            for (const GroupDesc& g : mesh.groups) {
                out.Magic("XPRG");
                out.U32(static_cast<std::uint32_t>(g.positions.size()));
                for (const Vec3& p : g.positions)
                    WriteFaceList(out, model, p);
            }
    }
    // Counts everything after the header, face lists included.
    out.PatchU32(sizeAt, static_cast<std::uint32_t>(out.Size() - headerLength));
    return out.Take();
}

ModelDesc MakeCubeModel(float h, Vec3 c) {
    // Faces as (normal, the four corners going clockwise seen from outside, y up).
    struct Face {
        Vec3 n;
        Vec3 corners[4];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}},
        {{0, 0, 1}, {{h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}}},
        {{-1, 0, 0}, {{-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}}},
        {{1, 0, 0}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}},
        {{0, 1, 0}, {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}},
        {{0, -1, 0}, {{-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}}},
    };
    // Matches the corner order of the faces: on the four sides, the bottom corners get 1 and the
    // top ones 0 in the second coordinate.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    GroupDesc cube;
    cube.texture = "checker";
    cube.color = 0xFFFFFF;
    cube.lit = true;
    // Faces share no vertices, because each needs its own normal and texture coordinates; that
    // makes 24 rather than 8.
    for (int f = 0; f < 6; ++f) {
        const auto base = static_cast<std::uint16_t>(cube.positions.size());
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = faces[f].corners[k];
            cube.positions.push_back({p.x + c.x, p.y + c.y, p.z + c.z});
            cube.normals.push_back(faces[f].n);
            cube.uvs.push_back({uv[k][0], uv[k][1]});
        }
        // Two triangles split the face along the diagonal from its first to its third corner. The
        // second face has base 4 and gives 4, 5, 6 and 4, 6, 7.
        cube.triangles.push_back(
            {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 0});
        cube.triangles.push_back(
            {base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3), 0});
    }
    GroupDesc reference;
    reference.color = 0x0000FF;
    // Without this flag the automatic box would stretch to 5 * h from the centre instead of
    // staying at h.
    reference.referenceVertices = true;
    // One point inside the cube, then four reference points far outside it: the bounds must
    // not reach them.
    reference.positions = {{c.x, c.y, c.z},
                           {c.x, c.y - 5 * h, c.z},
                           {c.x + 5 * h, c.y, c.z},
                           {c.x, c.y, c.z + 5 * h},
                           {c.x, c.y + 5 * h, c.z}};
    MeshDesc mesh;
    mesh.groups = {cube, reference};
    ModelDesc model;
    model.meshes = {mesh};
    return model;
}

} // namespace tools
