/*
 * Reads a text scene, compiles its faces into a BSP tree and writes the small settings text that
 * goes with it. ParseSceneText fills a SceneDesc, from which CompileScene makes one surface record
 * per face and hands the polygons to TreeBuilder. The builder splits them recursively and appends
 * nodes, planes, faces and vertices to the shared BspData. BuildMeshes runs last, because it
 * gathers the finished face pieces of each surface. Nearly every index is 16 bits wide, which is
 * why the limits are checked along the way.
 */
#include "tools/scene_tools/scene_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>

namespace tools {

namespace {

// Corners nearer to a plane than this count as lying on it, so rounding does not cut polygons into
// needless pieces.
constexpr float kOnPlane = 0.01f;
// The position of a key is its index in SceneDesc::sky, for the parser and the writer alike, so
// reordering the keys affects both.
constexpr const char* kSkyKeys[6] = {"Left", "Right", "Front", "Back", "Up", "Down"};

// A face or a piece of one. Splitting copies the surface number, so all pieces lead back to the
// same surface record.
struct Poly {
    std::vector<SceneCorner> corners;
    std::uint16_t surface = 0;
};

// The plane of a polygon, positive on its front (the side its corners wind clockwise for,
// in the engine's left-handed space), normalised; false when it has no area.
bool PolyPlane(const std::vector<SceneCorner>& c, render::BspPlane& out) {
    // Sums the cross products of the corner fan. The sum is twice the area along the normal, so a
    // few corners in a line do no harm as long as the whole has area.
    GVector3 n;
    for (std::size_t i = 1; i + 1 < c.size(); ++i)
        n = n + CrossProduct(c[i].position - c[0].position, c[i + 1].position - c[0].position);
    const float length = n.Length();
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 1e-6f))
        return false;
    n = n * (1.0f / length);
    // The last term makes the plane equation zero at corner 0.
    out = {n.x, n.y, n.z, -DotProduct(n, c[0].position)};
    return true;
}

bool AllFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The light map covers the whole-number box around the face's texture coordinates.
void MapLightMap(const std::vector<SceneCorner>& corners, render::BspSurfaceRecord& surface) {
    // Texture coordinates map to (u + offset) * scale. With u from -0.5 to 0.5 the box runs from
    // -1 to 1, giving offset 1 and scale 0.5, so the face covers 0.25 to 0.75 of the light map.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const SceneCorner& c : corners) {
        lo[0] = std::min(lo[0], c.u), hi[0] = std::max(hi[0], c.u);
        lo[1] = std::min(lo[1], c.v), hi[1] = std::max(hi[1], c.v);
    }
    float* offsets[2] = {&surface.uOffset, &surface.vOffset};
    float* scales[2] = {&surface.uScale, &surface.vScale};
    for (int k = 0; k < 2; ++k) {
        const float first = std::floor(lo[k]);
        // When all coordinates are the same whole number, floor and ceil agree and the span would
        // be 0; the minimum of 1 keeps the scale below finite.
        const float span = std::max(1.0f, std::ceil(hi[k]) - first);
        *offsets[k] = first == 0.0f ? 0.0f : -first;
        *scales[k] = 1.0f / span;
    }
}

// The world size of the texture block a face's light map covers (the whole-number box of its
// texture coordinates): the larger of the two texture axes' world length per unit of texture
// coordinate times the box's span along it. Faces whose texture coordinates do not vary give
// their largest extent.
float DefaultDetail(const std::vector<SceneCorner>& c, const render::BspSurfaceRecord& surface) {
    // Looks for the first fan triangle whose texture coordinates span an area, since only such a
    // triangle can be solved for the two texture axes.
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        const GVector3 e1 = c[i].position - c[0].position, e2 = c[i + 1].position - c[0].position;
        const float du1 = c[i].u - c[0].u, dv1 = c[i].v - c[0].v;
        const float du2 = c[i + 1].u - c[0].u, dv2 = c[i + 1].v - c[0].v;
        const float det = du1 * dv2 - du2 * dv1;
        if (!(std::fabs(det) > 1e-6f))
            continue;
        // Position = corner 0 + along u x (u - u0) + along v x (v - v0) over the face's plane.
        const GVector3 alongU = (e1 * dv2 - e2 * dv1) * (1.0f / det);
        const GVector3 alongV = (e2 * du1 - e1 * du2) * (1.0f / det);
        // Dividing by the scale multiplies by the box's span: 128 world units per texture unit
        // over a span of 4 give 512.
        const float detail =
            std::max(alongU.Length() / surface.uScale, alongV.Length() / surface.vScale);
        // A result below one unit or not finite is discarded, and the break below then leads to
        // the extent; later triangles are not tried.
        if (std::isfinite(detail) && detail >= 1.0f)
            return detail;
        break;
    }
    // Compares every pair of corners. Starting at 1 keeps the fallback from going below one unit.
    float extent = 1.0f;
    for (const SceneCorner& a : c)
        for (const SceneCorner& b : c)
            extent = std::max(extent, (a.position - b.position).Length());
    return extent;
}

// Position and texture coordinates move by the same fraction, so the texture does not shift where
// a polygon is cut.
SceneCorner Lerp(const SceneCorner& a, const SceneCorner& b, float t) {
    return {a.position + (b.position - a.position) * t, a.u + (b.u - a.u) * t,
            a.v + (b.v - a.v) * t};
}

// Appends to a BspData owned by the caller, which must outlive the builder. Nodes and spheres are
// pushed together, so a node's index also names its sphere.
class TreeBuilder {
public:
    explicit TreeBuilder(render::BspData& out) : mOut(out) {}

    bool Fail(std::string& error, const char* what) {
        error = what;
        return false;
    }

    // Builds the subtree of the polygons; answers the node (kBspNone for none) and grows the
    // box around everything below.
    std::uint16_t Build(std::vector<Poly> polys, GVector3& lo, GVector3& hi, bool& ok) {
        // Once any branch has cleared ok, the remaining calls return here and the recursion
        // unwinds without adding nodes.
        if (polys.empty() || !ok)
            return render::kBspNone;
        render::BspPlane plane;
        // The first polygon supplies the dividing plane. It has area, because CompileScene refuses
        // faces without any and the splitting below drops such pieces, so the result needs no
        // check.
        PolyPlane(polys[0].corners, plane);
        std::vector<Poly> listA, listB, front, back;
        for (Poly& p : polys) {
            // Corners within kOnPlane of the plane raise neither count, so a polygon that merely
            // touches the plane goes whole to one side.
            int above = 0, below = 0;
            std::vector<float> sides;
            for (const SceneCorner& c : p.corners) {
                sides.push_back(plane.Side(c.position));
                above += sides.back() > kOnPlane;
                below += sides.back() < -kOnPlane;
            }
            // The polygon lies in the plane. The dot product of the normals tells whether it faces
            // the same way (listA) or the opposite way (listB).
            if (above == 0 && below == 0) {
                render::BspPlane own;
                PolyPlane(p.corners, own);
                const float facing = own.a * plane.a + own.b * plane.b + own.c * plane.c;
                (facing > 0.0f ? listA : listB).push_back(std::move(p));
            } else if (below == 0) {
                front.push_back(std::move(p));
            } else if (above == 0) {
                back.push_back(std::move(p));
            } else {
                // The polygon crosses the plane, so both halves are collected in one walk around
                // its corners, which preserves the winding.
                Poly f{{}, p.surface}, b{{}, p.surface};
                for (std::size_t i = 0; i < p.corners.size(); ++i) {
                    const std::size_t j = (i + 1) % p.corners.size();
                    const float si = sides[i], sj = sides[j];
                    // This test and the next both accept a corner lying on the plane, so it goes
                    // into both halves.
                    if (si >= -kOnPlane)
                        f.corners.push_back(p.corners[i]);
                    if (si <= kOnPlane)
                        b.corners.push_back(p.corners[i]);
                    // A new corner is needed only where an edge runs from clearly one side to
                    // clearly the other. An edge ending on the plane already has its shared
                    // corner.
                    if ((si > kOnPlane && sj < -kOnPlane) || (si < -kOnPlane && sj > kOnPlane)) {
                        // The distances have opposite signs, so the divisor cannot be zero: 3 in
                        // front and 1 behind give 3 / (3 + 1), a cut at 0.75 of the edge.
                        const SceneCorner cut = Lerp(p.corners[i], p.corners[j], si / (si - sj));
                        f.corners.push_back(cut);
                        b.corners.push_back(cut);
                    }
                }
                // Slivers without area are dropped: they could not be hit or seen.
                render::BspPlane unused;
                if (f.corners.size() >= 3 && PolyPlane(f.corners, unused))
                    front.push_back(std::move(f));
                if (b.corners.size() >= 3 && PolyPlane(b.corners, unused))
                    back.push_back(std::move(b));
            }
        }
        // kBspNone marks a missing child, so no real node may get that index; planes must stay
        // within 16 bits.
        if (mOut.nodes.size() >= render::kBspNone || mOut.planes.size() >= 0x10000) {
            ok = false;
            return render::kBspNone;
        }
        // The node is kept as an index, not a reference, because the recursion below grows the
        // vector and may move its elements. It is reserved before its children, so the root comes
        // first.
        const auto node = static_cast<std::uint16_t>(mOut.nodes.size());
        mOut.nodes.push_back({});
        mOut.spheres.push_back({});
        mOut.nodes[node].plane = static_cast<std::uint16_t>(mOut.planes.size());
        mOut.planes.push_back(plane);
        // An inverted box: the first corner added replaces both ends.
        GVector3 boxLo(1e30f, 1e30f, 1e30f), boxHi(-1e30f, -1e30f, -1e30f);
        // References into nodes can be passed here because AddList adds no nodes while it runs.
        AddList(listA, mOut.nodes[node].firstA, mOut.nodes[node].countA, boxLo, boxHi, ok);
        AddList(listB, mOut.nodes[node].firstB, mOut.nodes[node].countB, boxLo, boxHi, ok);
        // Both results wait in locals until the recursion has finished growing nodes. The children
        // also widen this node's box, so its sphere encloses the whole subtree.
        const std::uint16_t child0 = Build(std::move(front), boxLo, boxHi, ok);
        const std::uint16_t child1 = Build(std::move(back), boxLo, boxHi, ok);
        mOut.nodes[node].child[0] = child0;
        mOut.nodes[node].child[1] = child1;
        render::BspSphere& sphere = mOut.spheres[node];
        sphere.center = (boxLo + boxHi) * 0.5f;
        // Half the diagonal reaches the corners of the box: a box of 2 by 4 by 4 has a diagonal of
        // 6 and a radius of 3.
        sphere.radius = (boxHi - boxLo).Length() * 0.5f;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], boxLo[k]);
            hi[k] = std::max(hi[k], boxHi[k]);
        }
        return node;
    }

private:
    // Stores the polygons as one run of faces, which the node names by first and count. An empty
    // list leaves both as they were.
    void AddList(const std::vector<Poly>& list, std::uint16_t& first, std::uint16_t& count,
                 GVector3& lo, GVector3& hi, bool& ok) {
        if (list.empty())
            return;
        if (mOut.faces.size() + list.size() > 0xFFFF) {
            ok = false;
            return;
        }
        first = static_cast<std::uint16_t>(mOut.faces.size());
        count = static_cast<std::uint16_t>(list.size());
        for (const Poly& p : list) {
            // Each corner adds one entry to vertices, texCoords and both index lists, so this one
            // check bounds all four.
            if (mOut.vertices.size() + p.corners.size() > 0xFFFF) {
                ok = false;
                return;
            }
            // Vertices and texture coordinates stay parallel (one index names both), as the
            // surface meshes require.
            render::BspFace face;
            // Taken before the corners are pushed, so it names the first of this face's entries in
            // the index lists.
            face.first = static_cast<std::uint16_t>(mOut.vertexList.size());
            face.count = static_cast<std::uint16_t>(p.corners.size());
            face.surface = p.surface;
            for (const SceneCorner& c : p.corners) {
                const auto index = static_cast<std::uint16_t>(mOut.vertices.size());
                mOut.vertices.push_back(c.position);
                mOut.texCoords.push_back({c.u, c.v});
                mOut.vertexList.push_back(index);
                mOut.texCoordList.push_back(index);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], c.position[k]);
                    hi[k] = std::max(hi[k], c.position[k]);
                }
            }
            mOut.faces.push_back(face);
        }
    }

    render::BspData& mOut;
};

// A surface mesh per surface: the fans of every face piece of the surface.
void BuildMeshes(render::BspData& out) {
    out.meshes.assign(out.surfaces.size(), {});
    std::vector<GVector3> lo(out.surfaces.size(), GVector3(1e30f, 1e30f, 1e30f));
    std::vector<GVector3> hi(out.surfaces.size(), GVector3(-1e30f, -1e30f, -1e30f));
    for (const render::BspFace& f : out.faces) {
        render::BspSurfaceMesh& mesh = out.meshes[f.surface];
        // Triangle corners index the mesh's own list, not the scene's vertices. After a piece of
        // four corners the next has base 4, and its first triangle is 4, 5, 6.
        const auto base = static_cast<std::uint16_t>(mesh.indices.size());
        for (std::uint16_t i = 0; i < f.count; ++i) {
            const std::uint16_t index = out.vertexList[f.first + i];
            mesh.indices.push_back(index);
            for (int k = 0; k < 3; ++k) {
                lo[f.surface][k] = std::min(lo[f.surface][k], out.vertices[index][k]);
                hi[f.surface][k] = std::max(hi[f.surface][k], out.vertices[index][k]);
            }
        }
        // A piece of n corners gives n - 2 triangles around its first corner; a quad gives 0, 1, 2
        // and 0, 2, 3.
        for (std::uint16_t i = 1; i + 1 < f.count; ++i)
            for (std::uint16_t c : {std::uint16_t(0), i, std::uint16_t(i + 1)})
                mesh.corners.push_back(static_cast<std::uint16_t>(base + c));
    }
    // A surface may have lost all its pieces as slivers. Its box is then still inverted and would
    // give a huge sphere, so it is skipped.
    for (std::size_t s = 0; s < out.meshes.size(); ++s) {
        if (out.meshes[s].indices.empty())
            continue;
        out.meshes[s].sphere.center = (lo[s] + hi[s]) * 0.5f;
        out.meshes[s].sphere.radius = (hi[s] - lo[s]).Length() * 0.5f;
    }
}

} // namespace

// Reads line by line with one bit of state, whether a face is open. On failure the error names the
// file and line, and out keeps what was read so far.
bool ParseSceneText(const std::string& text, const char* fileName, SceneDesc& out,
                    std::string& error) {
    out = SceneDesc{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Points into out.faces while a face block is open. No other face can be added until "end"
    // clears it, so the vector does not move under it.
    SceneFaceDesc* face = nullptr;
    auto fail = [&](const char* what) {
        error = std::string(fileName) + "(" + std::to_string(number) + "): " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Comments are cut before the line is split into words, so a name can contain neither "#"
        // nor "//".
        for (const char* comment : {"#", "//"})
            if (std::size_t at = line.find(comment); at != std::string::npos)
                line.erase(at);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        // Inside a face only corners and "end" are accepted; a statement such as "light" is an
        // error there.
        if (face != nullptr) {
            if (word == "end") {
                if (face->corners.size() < 3)
                    return fail("a face needs three corners");
                face = nullptr;
                continue;
            }
            SceneCorner c;
            if (word != "v" ||
                !(words >> c.position.x >> c.position.y >> c.position.z >> c.u >> c.v))
                return fail("expected \"v X Y Z U V\" or \"end\"");
            if (!std::isfinite(c.position.x) || !std::isfinite(c.position.y) ||
                !std::isfinite(c.position.z) || !std::isfinite(c.u) || !std::isfinite(c.v))
                return fail("corner is not finite");
            face->corners.push_back(c);
        } else if (word == "bsp") {
            if (!(words >> out.bspName))
                return fail("bsp needs a name");
        } else if (word == "azimuth") {
            if (!(words >> out.azimuth) || !std::isfinite(out.azimuth))
                return fail("azimuth needs a number");
        } else if (word == "light") {
            SceneLight light;
            if (!(words >> light.position.x >> light.position.y >> light.position.z >>
                  light.color.x >> light.color.y >> light.color.z >> light.radius) ||
                !AllFinite({light.position.x, light.position.y, light.position.z, light.color.x,
                            light.color.y, light.color.z, light.radius}) ||
                !(light.radius > 0.0f))
                return fail("light needs X Y Z R G B and a positive radius");
            out.lights.push_back(light);
        } else if (word == "ambient") {
            if (!(words >> out.ambient.x >> out.ambient.y >> out.ambient.z) ||
                !AllFinite({out.ambient.x, out.ambient.y, out.ambient.z}))
                return fail("ambient needs R G B");
            out.hasAmbient = true;
        } else if (word == "lightmap") {
            // The lower bound keeps the divisor in the light mapper's size computation away from
            // zero.
            if (!(words >> out.lightMapUnits) || !std::isfinite(out.lightMapUnits) ||
                !(out.lightMapUnits >= 0.01f))
                return fail("lightmap needs a positive size in world units");
        } else if (word == "detail") {
            if (!(words >> out.detail) || !std::isfinite(out.detail) || !(out.detail > 0.0f))
                return fail("detail needs a positive factor");
        } else if (word == "sky") {
            std::string key, name;
            if (!(words >> key >> name))
                return fail("sky needs a face and a name");
            const auto at = std::find_if(std::begin(kSkyKeys), std::end(kSkyKeys),
                                         [&](const char* k) { return key == k; });
            if (at == std::end(kSkyKeys))
                return fail("sky face must be Left, Right, Front, Back, Up or Down");
            // A repeated key replaces the earlier name.
            out.sky[at - std::begin(kSkyKeys)] = name;
        } else if (word == "face") {
            SceneFaceDesc desc;
            unsigned flags = 0;
            // The flags are read into a wider type so that values above 65535 are refused instead
            // of being cut by the cast below.
            if (!(words >> desc.model >> desc.texture >> flags) || flags > 0xFFFF)
                return fail("face needs a model, a texture and flags");
            if (desc.model.size() >= render::kBspNameSize || desc.texture.size() >= 32)
                return fail("names are at most 31 characters");
            desc.flags = static_cast<std::uint16_t>(flags);
            out.faces.push_back(std::move(desc));
            face = &out.faces.back();
        } else {
            return fail("unknown statement");
        }
    }
    // The text ended inside a block; the line reported is the last one read.
    if (face != nullptr)
        return fail("face without \"end\"");
    return true;
}

// Clears out first. A false return can leave it partly filled, so it is usable only after true.
bool CompileScene(const SceneDesc& desc, render::BspData& out, std::string& error) {
    out = render::BspData{};
    if (desc.faces.size() > 0xFFFF) {
        error = "too many faces";
        return false;
    }
    std::vector<Poly> polys;
    for (const SceneFaceDesc& f : desc.faces) {
        render::BspPlane plane;
        if (f.corners.size() < 3 || !PolyPlane(f.corners, plane)) {
            error = "face of " + f.model + " has no area";
            return false;
        }
        // Faces of the same model share one name, found by a linear search; names keep the order
        // of their first appearance.
        auto name = std::find(out.modelNames.begin(), out.modelNames.end(), f.model);
        if (name == out.modelNames.end())
            name = out.modelNames.insert(out.modelNames.end(), f.model);
        render::BspSurfaceRecord surface;
        surface.model = static_cast<std::uint16_t>(name - out.modelNames.begin());
        surface.texture = f.texture;
        surface.flags = f.flags;
        // Must come before the detail is computed, since DefaultDetail divides by the scales set
        // here.
        MapLightMap(f.corners, surface);
        surface.detail = desc.detail > 0.0f ? desc.detail : DefaultDetail(f.corners, surface);
        // The surface count before the push is this face's surface number, so surface i always
        // belongs to face i. ComputeLightMaps pairs them by that index.
        polys.push_back({f.corners, static_cast<std::uint16_t>(out.surfaces.size())});
        out.surfaces.push_back(surface);
    }
    bool ok = true;
    // Build needs a box to grow; the scene's overall box is not used afterwards.
    GVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    out.root = TreeBuilder(out).Build(std::move(polys), lo, hi, ok);
    if (!ok) {
        error = "the scene needs more faces, nodes or corners than 16-bit indices can name";
        return false;
    }
    BuildMeshes(out);
    return true;
}

// Writes "key=value" lines ending in CR LF. The scene's own name stands in when no bsp name was
// given, and sky faces without a name are left out.
std::string WriteSceneDescription(const SceneDesc& desc, const std::string& sceneName) {
    std::string text = "bsp=" + (desc.bspName.empty() ? sceneName : desc.bspName) + "\r\n";
    text += "version=2\r\n";
    text += "[Skybox]\r\n";
    for (int i = 0; i < 6; ++i)
        if (!desc.sky[i].empty())
            text += std::string(kSkyKeys[i]) + "=" + desc.sky[i] + "\r\n";
    char azimuth[48];
    // %g keeps six significant digits and drops trailing zeros, so 90 is written as "90".
    std::snprintf(azimuth, sizeof azimuth, "Azimuth=%g\r\n", static_cast<double>(desc.azimuth));
    return text + azimuth;
}

} // namespace tools
