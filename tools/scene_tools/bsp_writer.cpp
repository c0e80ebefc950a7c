/*
 * Serialises a BspData into one string, section after section, with the counts up front so that a
 * reader can size each array. Little is checked on the way: the arrays are written as they stand,
 * so indices and counts must already agree. The version decides whether surface meshes follow the
 * spheres and how long their headers are.
 */
#include "tools/scene_tools/bsp_writer.h"

#include "engine/render/byte_writer.h"

namespace tools {

std::string WriteBsp(const render::BspData& d) {
    render::ByteWriter w;
    w.Magic("NECS");
    w.U32(d.version);
    w.U32(0);
    w.U32(d.root);
    // The order of this list is the order of the counts in the file, which differs from the order
    // of the sections below. Spheres have no count here; TreeBuilder makes one per node.
    for (std::size_t count : {d.modelNames.size(), d.vertices.size(), d.texCoords.size(),
                              d.vertexList.size(), d.texCoordList.size(), d.surfaces.size(),
                              d.planes.size(), d.nodes.size(), d.faces.size()})
        w.U32(static_cast<std::uint32_t>(count));
    for (const std::string& name : d.modelNames)
        w.Text(name, render::kBspNameSize);
    for (const render::BspSurfaceRecord& s : d.surfaces) {
        w.U16(s.model);
        w.U16(0);
        w.Text(s.texture, 32);
        w.F32(s.uOffset);
        w.F32(s.vOffset);
        w.F32(s.uScale);
        w.F32(s.vScale);
        w.F32(s.detail);
        w.U32(s.flags);
    }
    for (const render::BspNode& n : d.nodes) {
        // Swapping the children goes with negating the planes below: once a plane is flipped, its
        // front side is the former back. Changing one without the other would turn the tree inside
        // out.
        w.U16(n.child[1]);
        w.U16(n.child[0]);
        w.U16(n.plane);
        w.U16(n.firstA);
        w.U16(n.firstB);
        w.U16(n.countA);
        w.U16(n.countB);
        w.U16(0);
    }
    for (const render::BspFace& f : d.faces) {
        w.U16(f.first);
        w.U16(0);
        w.U16(f.count);
        w.U16(f.surface);
    }
    for (const render::BspPlane& p : d.planes) {
        w.F32(-p.a);
        w.F32(-p.b);
        w.F32(-p.c);
        w.F32(-p.d);
    }
    for (const GVector3& v : d.vertices) {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
    }
    for (const render::BspTexCoord& t : d.texCoords) {
        w.F32(t.u);
        w.F32(t.v);
    }
    for (std::uint16_t i : d.vertexList)
        w.U16(i);
    for (std::uint16_t i : d.texCoordList)
        w.U16(i);
    for (const render::BspSphere& s : d.spheres) {
        w.F32(s.center.x);
        w.F32(s.center.y);
        w.F32(s.center.z);
        w.F32(s.radius);
    }
    if (d.version >= 0x101) {
        // Driven by the surfaces, not the meshes, so the number of mesh records matches the
        // surface count in the header.
        for (std::size_t i = 0; i < d.surfaces.size(); ++i) {
            const render::BspSurfaceMesh mesh =
                i < d.meshes.size() ? d.meshes[i] : render::BspSurfaceMesh{};
            w.F32(mesh.sphere.center.x);
            w.F32(mesh.sphere.center.y);
            w.F32(mesh.sphere.center.z);
            w.F32(mesh.sphere.radius);
            if (d.version >= 0x102) {
                w.U32(mesh.unused0);
                w.F32(mesh.unused1);
                w.U32(mesh.unused2);
            }
            w.U32(static_cast<std::uint32_t>(mesh.indices.size()));
            // The count is in triangles, but the whole corner list is written, so its length must
            // be a multiple of three.
            w.U32(static_cast<std::uint32_t>(mesh.corners.size() / 3));
            for (std::uint16_t i : mesh.indices)
                w.U16(i);
            for (std::uint16_t c : mesh.corners)
                w.U16(c);
        }
    }
    return w.Take();
}

} // namespace tools
