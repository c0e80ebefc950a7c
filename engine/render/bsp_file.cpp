/*
 * Turns the bytes of a scene file into the arrays of BspData and refuses the file at the first
 * thing that does not fit. ReadBsp takes the header, then the sections in one fixed order through
 * a single ByteReader, so a field skipped or read at the wrong width shifts everything after it.
 * The ranges in nodes and faces are checked once all common sections are in. CheckTree must follow
 * those checks because it indexes by child, and ReadMeshes comes last.
 */
#include "engine/render/bsp_file.h"

#include "engine/render/byte_reader.h"
#include "engine/render/render_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace render {

// The low byte is the minor number and the rest the major one: 0x102 gives 1 and 2, shown as 1.02.
int BspMajor(std::uint32_t version) {
    return static_cast<int>((version >> 8) & 0xFFFFFF);
}
int BspMinor(std::uint32_t version) {
    return static_cast<int>(version & 0xFF);
}

namespace {

class BspReader {
public:
    BspReader(const std::uint8_t* data, std::size_t size, const char* path)
        : mIn(data, size), mPath(path) {}

    // Does not return, so callers have no path for the failed case. The text is cut to 159
    // characters to fit the buffer.
    [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char what[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(what, sizeof what, format, args);
        va_end(args);
        RaiseReadError(mPath, what);
    }

    // A section of `count` records of `size` bytes must lie in what is left of the file.
    void NeedSection(std::uint32_t count, std::size_t size, const char* what) {
        // The product is taken in 64 bits so that a huge count cannot wrap to a small one. Callers
        // ask before they resize, which also keeps a false count from causing a huge allocation.
        if (static_cast<std::uint64_t>(count) * size > mIn.Left())
            Fail("%u %s do not fit the file", count, what);
    }
    void Check() {
        if (!mIn.Ok())
            Fail("file ends early");
    }

    ByteReader mIn;
    const char* mPath;
};

void ReadMeshes(BspReader& r, BspData& out) {
    // Before 1.02 a mesh header is a sphere and two counts, 16 + 8 = 24 bytes; later ones put
    // three more 4-byte fields between them, which makes 36. With the short header those fields
    // keep the struct's defaults.
    const bool shortHeader = out.version < 0x102;
    out.meshes.resize(out.surfaces.size());
    for (std::size_t s = 0; s < out.surfaces.size(); ++s) {
        BspSurfaceMesh& mesh = out.meshes[s];
        r.NeedSection(1, shortHeader ? 24 : 36, "surface mesh headers");
        mesh.sphere.center.x = r.mIn.F32();
        mesh.sphere.center.y = r.mIn.F32();
        mesh.sphere.center.z = r.mIn.F32();
        mesh.sphere.radius = r.mIn.F32();
        if (!shortHeader) {
            mesh.unused0 = r.mIn.U32();
            mesh.unused1 = r.mIn.F32();
            mesh.unused2 = r.mIn.U32();
        }
        const std::uint32_t n = r.mIn.U32();
        const std::uint32_t m = r.mIn.U32();
        // Indices are 16 bits wide, so a mesh can never name more of them.
        if (n > 0x10000)
            r.Fail("surface mesh %zu has %u indices", s, n);
        r.NeedSection(n, 2, "surface mesh indices");
        mesh.indices.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint16_t index = r.mIn.U16();
            // One number picks both the vertex and its texture coordinate, so it must lie within
            // the shorter of the two arrays.
            if (index >= out.vertices.size() || index >= out.texCoords.size())
                r.Fail("surface mesh %zu index %u (%u) out of range", s, i, index);
            mesh.indices[i] = index;
        }
        // Keeps 3 * m below from wrapping in 32 bits: for m = 0x55555556 it would come out as 2
        // and pass the size check.
        if (m > 0xFFFFFFFFu / 3)
            r.Fail("surface mesh %zu has %u triangles", s, m);
        r.NeedSection(3 * m, 2, "surface mesh corners");
        mesh.corners.resize(static_cast<std::size_t>(m) * 3);
        for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
            const std::uint16_t corner = r.mIn.U16();
            // Corners are positions in this mesh's indices, not vertex numbers, so a mesh without
            // indices can have no triangles.
            if (corner >= n)
                r.Fail("surface mesh %zu corner %zu (%u) out of range", s, i, corner);
            mesh.corners[i] = corner;
        }
    }
}

// Every node is reached from the root at most once: a child pointing back up the tree, or
// two parents sharing a child, is refused. Iterative, so a deep chain needs no call stack.
void CheckTree(BspReader& r, const BspData& out) {
    if (out.root == kBspNone)
        return;
    // The loop indexes by node unchecked, so root and children must already be in range. If nodes
    // 1 and 2 under root 0 both name node 3, it is pushed twice and the second pop fails. Nodes
    // the root does not lead to are not visited.
    std::vector<std::uint8_t> seen(out.nodes.size(), 0);
    std::vector<std::uint16_t> pending{out.root};
    while (!pending.empty()) {
        const std::uint16_t node = pending.back();
        pending.pop_back();
        if (seen[node])
            r.Fail("node %u is reached twice", node);
        seen[node] = 1;
        for (std::uint16_t child : out.nodes[node].child)
            if (child != kBspNone)
                pending.push_back(child);
    }
}

// An empty list may hold any start value. The sum is made in size_t, so 65530 + 10 is 65540 and
// not a wrapped 4. kBspNone needs its own test: with 0x10000 faces it would otherwise pass as face
// 65535.
void CheckList(BspReader& r, std::size_t node, const char* name, std::uint16_t first,
               std::uint16_t count, std::size_t faceCount) {
    if (count == 0)
        return;
    if (first == kBspNone || std::size_t(first) + count > faceCount)
        r.Fail("node %zu face list %s (%u + %u) out of range", node, name, first, count);
}

} // namespace

void ReadBsp(const std::uint8_t* data, std::size_t size, const char* path, const char* sceneName,
             bool readMeshes, BspData& out) {
    // Clears what an earlier load left, so meshes stays empty when none are read. A failure
    // further down can leave out partly filled.
    out = BspData{};
    BspReader r(data, size, path);
    // The 52 bytes are magic, version, reserved word, root and nine counts, 13 words of 4, so
    // after this test the header reads cannot run short.
    if (size < kBspHeaderSize)
        r.Fail("no header");
    if (!r.mIn.Magic("NECS"))
        r.Fail("not a scene file");
    out.version = r.mIn.U32();
    // Only the major number is tested: any 2.xx and anything older passes, 0x300 is refused.
    if ((out.version & 0xFFFFFF00u) > 0x200)
        RaiseFileError("Scene %s uses an unrecognized file version %d.%02d.  Expected: %d.%02d",
                       sceneName, BspMajor(out.version), BspMinor(out.version), 2, 2);
    r.mIn.U32(); // reserved
    const std::uint32_t root = r.mIn.U32();
    std::uint32_t count[9];
    for (std::uint32_t& c : count)
        c = r.mIn.U32();
    // The counts are stored in this order, which is not the order of the sections below.
    const auto [names, vertices, texCoords, vertexList, texCoordList, surfaces, planes, nodes,
                faces] = count;
    // Faces, nodes and surfaces are named by 16-bit indices in which 0xFFFF means none.
    if (nodes > kBspNone || faces > 0x10000 || surfaces > 0x10000 || planes > 0x10000 ||
        vertexList > 0x10000 || texCoordList > 0x10000 || names > 0x10000 || vertices > 0x10000 ||
        texCoords > 0x10000)
        r.Fail("a count is larger than its indices can name");
    if (root != kBspNone && root >= nodes)
        r.Fail("root node %u out of range", root);
    out.root = static_cast<std::uint16_t>(root);

    r.NeedSection(names, kBspNameSize, "model names");
    out.modelNames.resize(names);
    for (std::string& name : out.modelNames) {
        const char* raw = reinterpret_cast<const char*>(r.mIn.Take(kBspNameSize));
        // A name may fill all its bytes with no terminator, so the length is bounded. Take cannot
        // give null here because NeedSection has covered the whole section.
        name.assign(raw, strnlen(raw, kBspNameSize));
    }

    r.NeedSection(surfaces, kBspSurfaceSize, "surfaces");
    out.surfaces.resize(surfaces);
    for (std::size_t i = 0; i < surfaces; ++i) {
        BspSurfaceRecord& s = out.surfaces[i];
        s.model = r.mIn.U16();
        r.mIn.U16();
        const char* raw = reinterpret_cast<const char*>(r.mIn.Take(32));
        s.texture.assign(raw, strnlen(raw, 32));
        s.uOffset = r.mIn.F32();
        s.vOffset = r.mIn.F32();
        s.uScale = r.mIn.F32();
        s.vScale = r.mIn.F32();
        s.detail = r.mIn.F32();
        s.flags = static_cast<std::uint16_t>(r.mIn.U32());
        if (s.model >= names)
            r.Fail("surface %zu model %u out of range", i, s.model);
    }

    r.NeedSection(nodes, kBspNodeSize, "nodes");
    out.nodes.resize(nodes);
    for (BspNode& n : out.nodes) {
        // The file stores the children the other way round.
        n.child[1] = r.mIn.U16();
        n.child[0] = r.mIn.U16();
        n.plane = r.mIn.U16();
        n.firstA = r.mIn.U16();
        n.firstB = r.mIn.U16();
        n.countA = r.mIn.U16();
        n.countB = r.mIn.U16();
        r.mIn.U16();
    }

    r.NeedSection(faces, kBspFaceSize, "faces");
    out.faces.resize(faces);
    for (BspFace& f : out.faces) {
        f.first = r.mIn.U16();
        r.mIn.U16();
        f.count = r.mIn.U16();
        f.surface = r.mIn.U16();
    }

    r.NeedSection(planes, kBspPlaneSize, "planes");
    out.planes.resize(planes);
    for (BspPlane& p : out.planes) {
        // Negating all four terms leaves the plane in place and flips the sign of Side: 0, 1, 0,
        // -5 becomes 0, -1, 0, 5, and a point at y = 8 gives -3 instead of 3.
        p.a = -r.mIn.F32();
        p.b = -r.mIn.F32();
        p.c = -r.mIn.F32();
        p.d = -r.mIn.F32();
    }

    r.NeedSection(vertices, 12, "vertices");
    out.vertices.resize(vertices);
    for (GVector3& v : out.vertices) {
        v.x = r.mIn.F32();
        v.y = r.mIn.F32();
        v.z = r.mIn.F32();
    }

    r.NeedSection(texCoords, 8, "texture coordinates");
    out.texCoords.resize(texCoords);
    for (BspTexCoord& t : out.texCoords) {
        t.u = r.mIn.F32();
        t.v = r.mIn.F32();
    }

    r.NeedSection(vertexList, 2, "vertex-list entries");
    out.vertexList.resize(vertexList);
    for (std::size_t i = 0; i < vertexList; ++i) {
        out.vertexList[i] = r.mIn.U16();
        if (out.vertexList[i] >= vertices)
            r.Fail("vertex-list entry %zu (%u) out of range", i, out.vertexList[i]);
    }

    r.NeedSection(texCoordList, 2, "texture-coordinate-list entries");
    out.texCoordList.resize(texCoordList);
    for (std::size_t i = 0; i < texCoordList; ++i) {
        out.texCoordList[i] = r.mIn.U16();
        if (out.texCoordList[i] >= texCoords)
            r.Fail("texture-coordinate-list entry %zu (%u) out of range", i, out.texCoordList[i]);
    }

    r.NeedSection(nodes, 16, "node spheres");
    out.spheres.resize(nodes);
    for (BspSphere& s : out.spheres) {
        s.center.x = r.mIn.F32();
        s.center.y = r.mIn.F32();
        s.center.z = r.mIn.F32();
        s.radius = r.mIn.F32();
    }
    r.Check();

    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        const BspNode& n = out.nodes[i];
        // The message prints 1 - c to name the child by its place in the file, since loading
        // swapped the two.
        for (int c = 0; c < 2; ++c)
            if (n.child[c] != kBspNone && n.child[c] >= nodes)
                r.Fail("node %zu child %d (%u) out of range", i, 1 - c, n.child[c]);
        if (n.plane >= planes)
            r.Fail("node %zu plane %u out of range", i, n.plane);
        CheckList(r, i, "A", n.firstA, n.countA, faces);
        CheckList(r, i, "B", n.firstB, n.countB, faces);
    }
    for (std::size_t i = 0; i < out.faces.size(); ++i) {
        const BspFace& f = out.faces[i];
        // A face uses the same range in both lists, so it must end inside the shorter one.
        if (std::size_t(f.first) + f.count > vertexList ||
            std::size_t(f.first) + f.count > texCoordList)
            r.Fail("face %zu vertices (%u + %u) out of range", i, f.first, f.count);
        if (f.surface >= surfaces)
            r.Fail("face %zu surface %u out of range", i, f.surface);
    }
    CheckTree(r, out);

    if (readMeshes && out.version >= 0x101) {
        ReadMeshes(r, out);
        r.Check();
    }
}

} // namespace render
