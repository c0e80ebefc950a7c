/*
 * Builds coarser versions of a triangle group by merging vertices along edges where that adds
 * little error. One Simplifier holds the group's world-space geometry and runs the passes one
 * after another, so each level continues from the one before and the errors gather in the
 * vertices' quadrics. Vertices, faces and edges refer to one another by index; a collapse marks
 * faces and edges dead rather than erasing them, which keeps those indices valid. Triangles carry
 * the group's vertex numbers until Compact renumbers them at the end.
 */
#include "engine/render/lod_generate.h"

#include "engine/core/geometry.h"
#include "engine/render/model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace render {

// The ten products expand scale * (n.p + d) squared, which is a squared distance only if n has
// unit length. The weight starts at 1 whatever the scale, and the callers here replace it.
GQuadric GQuadric::FromPlane(const GVector3& n, float d, double scale) {
    const double a = n.x, b = n.y, c = n.z, e = d;
    GQuadric r;
    const double v[10] = {a * a, a * b, a * c, a * e, b * b, b * c, b * e, c * c, c * e, e * e};
    for (int i = 0; i < 10; ++i)
        r.q[i] = v[i] * scale;
    r.weight = 1.0;
    return r;
}

GQuadric& GQuadric::operator+=(const GQuadric& o) {
    for (int i = 0; i < 10; ++i)
        q[i] += o.q[i];
    weight += o.weight;
    return *this;
}

// The factor 2 stands for the mirrored half of the symmetric matrix. For the plane z = 1 (n = (0,
// 0, 1), d = -1) with scale 2, a point at z = 4 gives 32 + 2 - 16 = 18, which is 2 times 3
// squared.
double GQuadric::Error(const GVector3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    return q[0] * x * x + q[4] * y * y + q[7] * z * z + q[9] +
           2.0 * (q[1] * x * y + q[2] * x * z + q[3] * x + q[5] * y * z + q[6] * y + q[8] * z);
}

namespace {

// The cost given to removing a border vertex; thresholds have to stay below it for borders to
// hold.
constexpr double kBlocked = 1e20;

// A vertex's lists come from the simplifier's arena: a mesh has thousands of them, each
// grown a few times, and all are dropped together when the simplifier goes.
struct Vertex {
    explicit Vertex(std::pmr::memory_resource* arena) : faces(arena), edges(arena) {}
    GVector3 pos;
    GQuadric quadric;
    // Set by Penalise for both ends of an edge with a single face, and not changed by collapses.
    bool boundary = false;
    // Holds live faces only: Collapse takes a dying face off the lists of its corners.
    std::pmr::vector<int> faces;
    // May hold dead edges, since Collapse cleans only the kept vertex's list; readers must check
    // alive.
    std::pmr::vector<int> edges;
};

struct Face {
    int v[3];
    // Stays the normal of the starting triangle when corners move, so Collapse measures turning
    // against the original surface.
    GVector3 normal;
    float d = 0.0f;
    bool alive = true;
    bool Has(int x) const { return v[0] == x || v[1] == x || v[2] == x; }
};

struct Edge {
    int a, b; // a is kept
    double cost = 0.0;
    bool alive = true;
};

class Simplifier {
public:
    Simplifier(const GMeshGroup& group, const GMatrix& toWorld);
    // One pass at the threshold; the collapses made.
    std::vector<std::uint32_t> Pass(double threshold);
    int FaceCount() const { return mFaceCount; }
    std::vector<GTriangle> Triangles() const;

private:
    void AddEdge(int a, int b);
    void Penalise(Edge& e);
    void Cost(Edge& e);
    bool Collapse(int edgeIndex);
    // Whether a live edge joins x and y. Every live edge is on the lists of both its ends (an
    // edge that moves to the kept vertex joins its list), so x's short list answers without a
    // table of all the edges.
    bool HasEdge(int x, int y) const;

    // Declared before mVertices so that it is destroyed after the lists that live in it. It frees
    // nothing until then, so a list that outgrows its reserve leaves its old block behind.
    std::pmr::monotonic_buffer_resource mArena;
    std::vector<Vertex> mVertices;
    std::vector<Face> mFaces;
    std::vector<Edge> mEdges;
    int mFaceCount = 0;
};

Simplifier::Simplifier(const GMeshGroup& group, const GMatrix& toWorld) {
    const int n = group.GetVertexCount();
    mVertices.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        mVertices.emplace_back(&mArena);
        mVertices.back().pos =
            toWorld.TransformPoint(group.m_Positions[static_cast<std::size_t>(i)]);
    }
    // Each list is sized once for what the mesh gives it: about as many edges as faces round
    // a vertex, and one more at a border.
    std::vector<int> corners(static_cast<std::size_t>(n), 0);
    for (const GTriangle& t : group.m_Triangles)
        if (t[0] < n && t[1] < n && t[2] < n)
            for (int k = 0; k < 3; ++k)
                ++corners[t[k]];
    for (int i = 0; i < n; ++i) {
        Vertex& v = mVertices[static_cast<std::size_t>(i)];
        v.faces.reserve(static_cast<std::size_t>(corners[static_cast<std::size_t>(i)]));
        v.edges.reserve(static_cast<std::size_t>(corners[static_cast<std::size_t>(i)] + 1));
    }
    mFaces.reserve(group.m_Triangles.size());
    for (const GTriangle& t : group.m_Triangles) {
        // Triangles with a corner outside the vertex array are left out, so a face's index can
        // differ from its triangle's place in the group.
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        Face f{{t[0], t[1], t[2]}, GVector3(), 0.0f, true};
        const GVector3 &p0 = mVertices[t[0]].pos, &p1 = mVertices[t[1]].pos,
                       &p2 = mVertices[t[2]].pos;
        const GPlane plane = MakePlane(p0, p1, p2);
        f.normal = plane.n;
        f.d = plane.d;
        // Twice the triangle's area, so large faces resist change more. Costs are thus area times
        // squared distance: doubling a model's size multiplies them by 16.
        const double w = CrossProduct(p1 - p0, p2 - p0).Length();
        GQuadric q = GQuadric::FromPlane(plane.n, plane.d, w);
        q.weight = w;
        const int index = static_cast<int>(mFaces.size());
        for (int k = 0; k < 3; ++k) {
            Vertex& v = mVertices[static_cast<std::size_t>(f.v[k])];
            v.quadric += q;
            // A triangle that names one vertex twice must still be listed there once, or Collapse
            // would count it off twice.
            if (std::find(v.faces.begin(), v.faces.end(), index) == v.faces.end())
                v.faces.push_back(index);
        }
        mFaces.push_back(f);
    }
    mFaceCount = static_cast<int>(mFaces.size());
    // Joins each corner to the one before it, giving pairs 0-2, 1-0 and 2-1. The order edges are
    // made in is the order Pass tries them.
    for (const Face& f : mFaces)
        for (int k = 0; k < 3; ++k)
            AddEdge(f.v[k], f.v[k == 0 ? 2 : k - 1]);
    // Penalties for the whole mesh come first, because Cost reads quadrics and border marks that
    // other edges at the same vertices also change.
    for (Edge& e : mEdges)
        Penalise(e);
    for (Edge& e : mEdges)
        Cost(e);
}

bool Simplifier::HasEdge(int x, int y) const {
    for (int ei : mVertices[static_cast<std::size_t>(x)].edges) {
        const Edge& e = mEdges[static_cast<std::size_t>(ei)];
        // A live edge on x's list has x at one end, so the ends' exclusive or without x is the
        // other end.
        if (e.alive && (e.a ^ e.b ^ x) == y)
            return true;
    }
    return false;
}

void Simplifier::AddEdge(int a, int b) {
    if (a == b || HasEdge(a, b))
        return;
    const int index = static_cast<int>(mEdges.size());
    mEdges.push_back({a, b, 0.0, true});
    mVertices[static_cast<std::size_t>(a)].edges.push_back(index);
    mVertices[static_cast<std::size_t>(b)].edges.push_back(index);
}

void Simplifier::Penalise(Edge& e) {
    Vertex& u = mVertices[static_cast<std::size_t>(e.a)];
    Vertex& v = mVertices[static_cast<std::size_t>(e.b)];
    const Face* shared[2] = {nullptr, nullptr};
    int count = 0;
    for (int f : u.faces) {
        if (!mFaces[static_cast<std::size_t>(f)].Has(e.b))
            continue;
        if (count < 2)
            shared[count] = &mFaces[static_cast<std::size_t>(f)];
        ++count;
    }
    GVector3 n;
    double p = 0.0;
    if (count == 1) {
        u.boundary = v.boundary = true;
        n = shared[0]->normal;
        p = 1000.0;
    } else if (count == 2) {
        const float dot = DotProduct(shared[0]->normal, shared[1]->normal);
        if (dot > 0.0f)
            return;
        n = shared[0]->normal - shared[1]->normal;
        p = -static_cast<double>(dot) * 1000.0;
    } else {
        return;
    }
    GVector3 normal = CrossProduct(v.pos - u.pos, n);
    const float len = normal.Length();
    if (!(len > 1e-12f))
        return;
    normal = normal * (1.0f / len);
    const float d = -DotProduct(normal, u.pos);
    const double lengthSquared = DotProduct(u.pos - v.pos, u.pos - v.pos);
    // Squared edge length matches the area scale of the face quadrics. For a border edge of length
    // 2 the scale is 4000, so moving 0.1 off the plane costs 40.
    GQuadric q = GQuadric::FromPlane(normal, d, lengthSquared * p);
    q.weight = 0.0;
    u.quadric += q;
    v.quadric += q;
}

// Prices keeping either end with both quadrics added, then orders the edge so that a is the
// cheaper end to keep. Keeping u removes v, which is why v's border mark blocks cu. With both ends
// on a border the cost is kBlocked either way.
void Simplifier::Cost(Edge& e) {
    const Vertex& u = mVertices[static_cast<std::size_t>(e.a)];
    const Vertex& v = mVertices[static_cast<std::size_t>(e.b)];
    GQuadric q = u.quadric;
    q += v.quadric;
    const double cu = v.boundary ? kBlocked : q.Error(u.pos);
    const double cv = u.boundary ? kBlocked : q.Error(v.pos);
    if (cu < cv) {
        e.cost = cu;
    } else {
        std::swap(e.a, e.b);
        e.cost = cv;
    }
}

// Merges b into a, or returns false with nothing changed when a surviving face would turn over.
// Vertices keep their numbers; the removed one merely ends up with empty lists.
bool Simplifier::Collapse(int edgeIndex) {
    const Edge collapsed = mEdges[static_cast<std::size_t>(edgeIndex)];
    const int k = collapsed.a, r = collapsed.b;
    Vertex& kept = mVertices[static_cast<std::size_t>(k)];
    Vertex& removed = mVertices[static_cast<std::size_t>(r)];
    // Runs in full before the first change, so a refusal needs no undoing. Faces that also hold k
    // are skipped because they vanish with the edge.
    for (int fi : removed.faces) {
        const Face& f = mFaces[static_cast<std::size_t>(fi)];
        if (f.Has(k))
            continue;
        GVector3 p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = mVertices[static_cast<std::size_t>(f.v[c] == r ? k : f.v[c])].pos;
        const GVector3 n = CrossProduct(p[1] - p[0], p[2] - p[0]);
        // Negated so that a face squeezed to zero area, or with a NaN normal, also refuses the
        // collapse.
        if (!(DotProduct(n, f.normal) > 0.0f))
            return false;
    }
    kept.quadric += removed.quadric;
    for (int fi : removed.faces) {
        Face& f = mFaces[static_cast<std::size_t>(fi)];
        if (f.Has(k)) {
            for (int c = 0; c < 3; ++c) {
                // The removed vertex's own list is being walked here, so it is cleared after the
                // loop instead.
                if (f.v[c] == r)
                    continue;
                auto& list = mVertices[static_cast<std::size_t>(f.v[c])].faces;
                list.erase(std::remove(list.begin(), list.end(), fi), list.end());
            }
            f.alive = false;
            --mFaceCount;
        } else {
            for (int c = 0; c < 3; ++c)
                if (f.v[c] == r)
                    f.v[c] = k;
            if (std::find(kept.faces.begin(), kept.faces.end(), fi) == kept.faces.end())
                kept.faces.push_back(fi);
        }
    }
    removed.faces.clear();
    // The collapsed edge goes; the others of r move to k unless k already has that edge.
    mEdges[static_cast<std::size_t>(edgeIndex)].alive = false;
    // If r has edges to k, x and y and k already has one to x, then r-x dies and r-y becomes k-y.
    // Edge r-y keeps its index, so y's list needs no change.
    for (int ei : removed.edges) {
        Edge& e = mEdges[static_cast<std::size_t>(ei)];
        if (!e.alive || ei == edgeIndex)
            continue;
        const int other = e.a == r ? e.b : e.a;
        if (other == k || HasEdge(k, other)) {
            e.alive = false;
            continue;
        }
        (e.a == r ? e.a : e.b) = k;
        kept.edges.push_back(ei);
    }
    removed.edges.clear();
    auto& ke = kept.edges;
    ke.erase(std::remove_if(ke.begin(), ke.end(),
                            [&](int ei) { return !mEdges[static_cast<std::size_t>(ei)].alive; }),
             ke.end());
    std::sort(ke.begin(), ke.end());
    ke.erase(std::unique(ke.begin(), ke.end()), ke.end());
    // Only k's quadric has changed, so only its edges need new prices; this may also swap which
    // end each would keep.
    for (int ei : ke)
        Cost(mEdges[static_cast<std::size_t>(ei)]);
    return true;
}

// Walks the edges once. One that is refused, or grows cheap enough after its turn, waits for the
// next pass. Removing 7 into 3 is recorded as 0x00030007; the records must be applied in order,
// since a vertex kept by one may be removed by a later one.
std::vector<std::uint32_t> Simplifier::Pass(double threshold) {
    std::vector<std::uint32_t> collapses;
    for (std::size_t i = 0; i < mEdges.size(); ++i) {
        const Edge& e = mEdges[i];
        if (!e.alive || !(e.cost <= threshold))
            continue;
        const int k = e.a, r = e.b;
        if (Collapse(static_cast<int>(i)))
            collapses.push_back(static_cast<std::uint32_t>(r) |
                                (static_cast<std::uint32_t>(k) << 16));
    }
    return collapses;
}

std::vector<GTriangle> Simplifier::Triangles() const {
    std::vector<GTriangle> out;
    for (const Face& f : mFaces)
        if (f.alive)
            out.push_back({static_cast<std::uint16_t>(f.v[0]), static_cast<std::uint16_t>(f.v[1]),
                           static_cast<std::uint16_t>(f.v[2]), 0});
    return out;
}

// Triangles (7, 3, 9) and (9, 3, 4) become (0, 1, 2) and (2, 1, 3) with the map 7, 3, 9, 4. With
// no triangles, most stays -1 and both tables are empty.
void Compact(GMeshLod& lod) {
    // Each vertex's place in the level's own list, by the order the triangles first use it.
    int most = -1;
    for (const GTriangle& t : lod.triangles)
        most = std::max(
            {most, static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
    std::vector<int> position(static_cast<std::size_t>(most + 1), -1);
    lod.vertexMap.clear();
    for (GTriangle& t : lod.triangles) {
        for (int c = 0; c < 3; ++c) {
            int& at = position[t[c]];
            if (at < 0) {
                at = static_cast<int>(lod.vertexMap.size());
                lod.vertexMap.push_back(t[c]);
            }
            t[c] = static_cast<std::uint16_t>(at);
        }
    }
    // Collapses name vertices by the group's numbers, which no longer fit the renumbered
    // triangles.
    lod.collapses.clear();
}

} // namespace

// Old records go even when levels is zero or less, which is how a group loses its levels. A
// threshold of 0.01 with three levels runs passes at 0.01, 0.04 and 0.16.
void GenerateGroupLod(GMeshGroup& group, float threshold, int levels, const GMatrix& toWorld) {
    group.m_Lods.clear();
    if (levels <= 0)
        return;
    levels = std::min(levels, kMaxLodLevels);
    Simplifier s(group, toWorld);
    std::vector<GMeshLod> records(1);
    double t = threshold;
    for (int i = 1; i <= levels; ++i) {
        std::vector<std::uint32_t> collapses = s.Pass(t);
        // When no triangles are left, this level and its collapses are dropped and the earlier
        // records stand.
        if (s.FaceCount() == 0)
            break;
        GMeshLod next;
        next.triangles = s.Triangles();
        records.back().collapses = std::move(collapses);
        records.push_back(std::move(next));
        t *= 4.0;
    }
    // Waits until the loop is over, because each pass writes its collapses into the record before
    // it; compacting sooner would leave them there.
    for (std::size_t i = 1; i < records.size(); ++i)
        Compact(records[i]);
    group.m_Lods = std::move(records);
}

void GModel::GenerateLod(float threshold, int levels) {
    GetBounds(); // loads the model
    for (GMesh& mesh : m_Meshes) {
        // Mesh and model transforms are combined so that one threshold means the same world-space
        // error for each mesh.
        GMatrix toWorld = mesh.m_Transform;
        toWorld.Multiply(m_Transform);
        for (GMeshGroup& group : mesh.m_Groups)
            GenerateGroupLod(group, threshold, levels, toWorld);
    }
    m_ChangeFlags = 0xFFFFFFFFu;
}

} // namespace render
