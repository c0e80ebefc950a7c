/*
 * Keeps a model's geometry in memory and serves loading, locking, visibility, transform, bounds
 * and picking requests on it. Load and LoadFromMemory both end in ReadModel, one with bytes from
 * the file manager and the other with the caller's. Mesh and group indexes are checked in GetMesh
 * and GetGroup, which many other methods build on. Setters note what they changed in the mesh
 * flags and in m_ChangeFlags, and GetBounds uses those marks to rebuild only outdated boxes.
 * RayTest starts from that box and then walks the triangles. Texture locks follow the lock count
 * of the base class, taken at the first lock and given back at the last unlock.
 */
#include "engine/render/model.h"

#include "engine/core/file_origin.h"
#include "engine/core/geometry.h"
#include "engine/core/ventrix.h"
#include "engine/render/render_error.h"
#include "engine/storage/file_mgr.h"

#include <cmath>
#include <cstring>
#include <string>

namespace render {

// Grows the box to hold the point. std::fmin and std::fmax return the other operand when one is
// NaN, so a NaN coordinate leaves that axis of the box as it was.
void MergePoint(GBox& box, const GVector3& p) {
    box.pmin = GVector3(std::fmin(box.pmin.x, p.x), std::fmin(box.pmin.y, p.y),
                        std::fmin(box.pmin.z, p.z));
    box.pmax = GVector3(std::fmax(box.pmax.x, p.x), std::fmax(box.pmax.y, p.y),
                        std::fmax(box.pmax.z, p.z));
}

GModel::GModel(const char* name, int creatorArg) : ::GModel(name), m_CreatorArg(creatorArg) {}

GModel::GModel(int, const char* name, int creatorArg) : GModel(name, creatorArg) {}

GModel::GModel(GModel& source, const char* name)
    : ::GModel(name != nullptr ? name : source.GetName()) {
    // The source stays locked while its fields and meshes are copied, and the matching Unlock
    // below gives the lock back.
    source.Lock();
    m_Flags = source.m_Flags;
    m_ShadowTexture = source.m_ShadowTexture;
    m_ShadowPos = source.m_ShadowPos;
    m_LodDistance = source.m_LodDistance;
    m_AmbientRange = source.m_AmbientRange;
    m_SWAmbientRange = source.m_SWAmbientRange;
    m_LightColor = source.m_LightColor;
    m_Transform = source.m_Transform;
    m_ForwardCenter = source.m_ForwardCenter;
    m_CreatorArg = source.m_CreatorArg;
    m_TypeId = source.m_TypeId;
    m_Meshes = source.m_Meshes;
    for (GMesh& mesh : m_Meshes) {
        // The copied meshes still point at the source model, so each must be redirected to this
        // one.
        mesh.m_Model = this;
        mesh.m_IsLocked = false; // a copy starts with no texture locks of its own
        mesh.m_LockCount = 0;    // nor posed by anything at first
    }
    source.Unlock();
    // The meshes came from the source, so Load must return early rather than read a file. m_Bounds
    // and m_ChangeFlags were not copied: they keep their initial values, which makes the first
    // GetBounds build the box anew.
    m_Loaded = true;
}

GModel::~GModel() {
    // A model destroyed while still locked gives its texture locks back here; the meshes must
    // still exist at this point.
    if (m_LockCount > 0)
        UnlockTextures();
}

GModel* GModel::Clone(const char* name) {
    return new GModel(*this, name);
}

// Reads "<name>.mod" whole into a buffer and hands it to ReadModel. When that file cannot be
// opened, the engine is told and "default.mod" takes its place; an error is raised only if that
// fails too.
void GModel::Load() {
    if (m_Loaded)
        return;
    ::GModel::Load();
    std::string path = std::string(GetName()) + ".mod";
    if (gFileMgr == nullptr)
        RaiseFileError("Error opening %s%s", path.c_str(), FileOriginNote(path.c_str()).c_str());
    std::uint32_t file = 0;
    gFileMgr->Open(file, path.c_str(), GFileMgr::kModeRead);
    if (file == 0) {
        if (Ventrix* engine = GetEngine())
            engine->NoteMissingResource(GetTypeName(), path.c_str());
        const std::string wanted = path;
        // From here on path names the substitute, so later read errors report the file really in
        // use; wanted keeps the original name for the message below.
        path = "default.mod";
        gFileMgr->Open(file, path.c_str(), GFileMgr::kModeRead);
        if (file == 0)
            RaiseFileError("Error opening %s%s in place of %s", path.c_str(),
                           FileOriginNote(path.c_str()).c_str(), wanted.c_str());
    }
    const std::int32_t size = gFileMgr->GetSize(file);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    // A size of zero counts as read without calling Read, and a negative size counts as a failure.
    // An empty file therefore reaches ReadModel with no bytes and is judged there.
    const bool read = size >= 0 && (size == 0 || gFileMgr->Read(file, bytes.data(), size, 1) == 1);
    // Closed before the result is looked at, so that raising the error does not leave the handle
    // open.
    gFileMgr->Close(file);
    if (!read)
        RaiseFileError("Error reading %s%s", path.c_str(), FoundFileNote(path.c_str()).c_str());
    ReadModel(bytes.data(), bytes.size(), path.c_str());
}

void GModel::LoadFromMemory(const std::uint8_t* data, std::size_t size, const char* path) {
    ::GModel::Load();
    ReadModel(data, size, path);
}

int GModel::Unload() {
    // The base class decides whether this call really unloads. The geometry is dropped only once
    // m_Loaded is off, so a model that stays loaded keeps its meshes.
    const int count = ::GModel::Unload();
    if (!m_Loaded)
        FreeMeshes();
    return count;
}

void GModel::FreeMeshes() {
    // Pointers handed out earlier by GetMesh, GetGroup or GetMeshTransformPointer for a mesh end
    // here, since they point into this vector.
    m_Meshes.clear();
    m_CurAction = nullptr;
    m_Bounds = kEmptyBox;
    m_ChangeFlags = 0xFFFFFFFFu;
}

int GModel::Lock() {
    const int count = ::GModel::Lock();
    // Only the step from 0 to 1 locks the textures; nested locks just raise the count.
    if (count == 1)
        LockTextures();
    return count;
}

int GModel::Unlock() {
    // Taken before the base call changes the count. An Unlock on a model that was not locked
    // leaves before at 0, so the textures are not released a second time.
    const int before = m_LockCount;
    const int count = ::GModel::Unlock();
    if (before > 0 && count == 0)
        UnlockTextures();
    return count;
}

// Meshes carry a flag that stops a second lock on their group textures. The shadow texture has no
// such flag, so it depends on this method and UnlockTextures being called in pairs. Either hook
// may be null, in which case that step is skipped.
void GModel::LockTextures() {
    const GTextureSeam& seam = RenderHooks().textures;
    for (GMesh& mesh : m_Meshes) {
        if (mesh.m_IsLocked)
            continue;
        for (GMeshGroup& group : mesh.m_Groups)
            if (group.m_Texture != 0 && seam.lock != nullptr)
                seam.lock(group.m_Texture);
        mesh.m_IsLocked = true;
    }
    if (m_ShadowTexture != 0 && seam.lock != nullptr)
        seam.lock(m_ShadowTexture);
}

void GModel::UnlockTextures() {
    const GTextureSeam& seam = RenderHooks().textures;
    for (GMesh& mesh : m_Meshes) {
        if (!mesh.m_IsLocked)
            continue;
        for (GMeshGroup& group : mesh.m_Groups)
            if (group.m_Texture != 0 && seam.unlock != nullptr)
                seam.unlock(group.m_Texture);
        mesh.m_IsLocked = false;
    }
    if (m_ShadowTexture != 0 && seam.unlock != nullptr)
        seam.unlock(m_ShadowTexture);
}

// True needs three things at once: the model flag, a visible mesh, and a visible group inside that
// same mesh. It does not call Touch, so a model without meshes in memory reports false even with
// its flag set.
bool GModel::IsVisible() const {
    if (!(m_Flags & kModelVisible))
        return false;
    for (const GMesh& mesh : m_Meshes) {
        if (!(mesh.m_MeshFlags & kMeshVisible))
            continue;
        for (const GMeshGroup& group : mesh.m_Groups)
            if (group.m_Flags & kGroupVisible)
                return true;
    }
    return false;
}

void GModel::SetVisible(bool visible) {
    // Compared with the combined result of IsVisible, not with the flag alone, so a request to
    // show goes on even when the flag is set but no group shows.
    if (visible == IsVisible())
        return;
    if (visible) {
        m_Flags |= kModelVisible;
        Touch();
    } else {
        m_Flags &= ~kModelVisible;
    }
    // Only the bit of value 2 is raised. GetBounds looks at the bit of value 1, so the cached box
    // survives, which is right because the box does not depend on the model flag.
    m_ChangeFlags |= 2;
}

void GModel::SetLightColor(const GVector3& color) {
    if (color.IsNearlyEqual(m_LightColor))
        return;
    m_LightColor = color;
    m_ChangeFlags |= 2;
}

// Resets the change marks of each visible mesh to the visible bit alone. The same marks in
// m_TotalMeshFlags are left in place, so that field keeps a running record of what ever changed.
void GModel::Tick() {
    if (!m_Loaded || !IsVisible())
        return;
    for (GMesh& mesh : m_Meshes)
        if (mesh.m_MeshFlags & kMeshVisible)
            mesh.m_MeshFlags = kMeshVisible;
}

// Marks the model as used through Touch before looking at the vector, then returns null for an
// index out of range. The pointer is borrowed from m_Meshes.
GMesh* GModel::GetMesh(int mesh) {
    Touch();
    return mesh >= 0 && mesh < static_cast<int>(m_Meshes.size()) ? &m_Meshes[mesh] : nullptr;
}

GMeshGroup* GModel::GetGroup(int mesh, int group) {
    GMesh* m = GetMesh(mesh);
    return m != nullptr && group >= 0 && group < m->GetGroupCount() ? &m->m_Groups[group] : nullptr;
}

int GModel::GetMeshCount() {
    Touch();
    return static_cast<int>(m_Meshes.size());
}

int GModel::GetGroupCount(int mesh) {
    const GMesh* m = GetMesh(mesh);
    return m != nullptr ? m->GetGroupCount() : 0;
}

int GModel::GetGroupVertexCount(int mesh, int group) {
    const GMeshGroup* g = GetGroup(mesh, group);
    return g != nullptr ? g->GetVertexCount() : 0;
}

int GModel::GetTriangleCount() {
    Touch();
    int count = 0;
    for (const GMesh& mesh : m_Meshes)
        for (const GMeshGroup& group : mesh.m_Groups)
            count += group.GetTriangleCount();
    return count;
}

// Applies the mesh transform first and the model transform after it. With an identity model
// transform the product is skipped and the mesh matrix is returned unchanged.
GMatrix GModel::MeshToWorld(const GMesh& mesh) const {
    GMatrix m = mesh.m_Transform;
    if (!(m_Transform == GMatrix::kIdentity))
        m.Multiply(m_Transform);
    return m;
}

bool GModel::GetMeshVertices(int mesh, int group, GVector3* out, int first, int count, bool world) {
    const GMeshGroup* g = GetGroup(mesh, group);
    // Written as a subtraction so that first + count cannot overflow. With 10 vertices and first
    // 8, a count of 2 passes and 3 fails; a first of 12 gives -2, so even a count of 0 fails.
    if (g == nullptr || first < 0 || count < 0 || count > g->GetVertexCount() - first)
        return false;
    if (world)
        MeshToWorld(m_Meshes[mesh])
            .TransformPoints(out, g->m_Positions.data() + first, count, sizeof(GVector3));
    else
        for (int i = 0; i < count; ++i)
            out[i] = g->m_Positions[first + i];
    return true;
}

bool GModel::SetGroupVertices(int mesh, int group, const GVector3* points, int first, int count) {
    GMeshGroup* g = GetGroup(mesh, group);
    if (g == nullptr || first < 0 || count < 0 || count > g->GetVertexCount() - first)
        return false;
    for (int i = 0; i < count; ++i)
        g->m_Positions[first + i] = points[i];
    // The stale mark makes GetBounds measure this mesh again from the new positions. Indexing
    // m_Meshes directly is fine because GetGroup has already accepted the index.
    m_Meshes[mesh].m_MeshFlags |= kMeshVerticesReplaced | kMeshBoundsStale;
    m_Meshes[mesh].m_TotalMeshFlags |= kMeshVerticesReplaced | kMeshBoundsStale;
    m_ChangeFlags = 0xFFFFFFFFu;
    return true;
}

// Writing through the returned pointer sets no change flags; SetMeshTransform is the way that
// does. For mesh -1 it returns without calling Touch.
GMatrix* GModel::GetMeshTransformPointer(int mesh) {
    if (mesh == -1)
        return &m_Transform;
    GMesh* m = GetMesh(mesh);
    return m != nullptr ? &m->m_Transform : nullptr;
}

bool GModel::GetMeshTransform(GMatrix& out, int mesh) {
    const GMatrix* m = GetMeshTransformPointer(mesh);
    if (m == nullptr)
        return false;
    out = *m;
    return true;
}

bool GModel::SetMeshTransform(const GMatrix& matrix, int mesh) {
    GMatrix* m = GetMeshTransformPointer(mesh);
    if (m == nullptr)
        return false;
    *m = matrix;
    // Mesh -1 has no mesh flags to set. The mesh box is kept in mesh space and so does not go
    // stale when a transform changes; only the model box must be rebuilt, which the full
    // m_ChangeFlags brings about.
    if (mesh >= 0) {
        m_Meshes[mesh].m_MeshFlags |= kMeshTransformChanged;
        m_Meshes[mesh].m_TotalMeshFlags |= kMeshTransformChanged;
    }
    m_ChangeFlags = 0xFFFFFFFFu;
    return true;
}

bool GModel::SetGroupTexture(int mesh, int group, GTextureHandle texture) {
    GMesh* m = GetMesh(mesh);
    if (m == nullptr || group < -1 || group >= m->GetGroupCount())
        return false;
    const GTextureSeam& seam = RenderHooks().textures;
    // Handle and name are copied before the loop because the loop overwrites the chosen group
    // itself. If groups 0 and 2 share texture 7, asking for group 0 changes group 0 first, and
    // group 2 can then only be matched against the saved 7.
    const GTextureHandle match = group >= 0 ? m->m_Groups[group].m_Texture : 0;
    const std::string matchName = group >= 0 ? m->m_Groups[group].m_TextureName : std::string();
    const char* name = texture != 0 && seam.name != nullptr ? seam.name(texture) : nullptr;
    for (GMeshGroup& g : m->m_Groups) {
        if (group >= 0 && (g.m_Texture != match || g.m_TextureName != matchName))
            continue;
        // The new texture is locked before the old one is released, so putting the same texture
        // back never drops its lock in between. An unlocked mesh takes no locks here; LockTextures
        // does that later.
        if (m->m_IsLocked) {
            if (texture != 0 && seam.lock != nullptr)
                seam.lock(texture);
            if (g.m_Texture != 0 && seam.unlock != nullptr)
                seam.unlock(g.m_Texture);
        }
        g.m_Texture = texture;
        if (texture == 0)
            g.m_TextureName.clear();
        else if (name != nullptr)
            g.m_TextureName = name;
        // The large-triangle flag depends on whether the group is textured, so it must be worked
        // out again after the handle and name have changed.
        UpdateLargeTriangles(*m, g);
    }
    m_ChangeFlags |= 2;
    return true;
}

bool GModel::SetMeshVisible(int mesh, bool visible) {
    GMesh* m = GetMesh(mesh);
    if (m == nullptr)
        return false;
    if (visible) {
        m->m_MeshFlags |= kMeshVisible;
        m->m_TotalMeshFlags |= kMeshVisible;
    } else {
        // Hiding clears the bit only in m_MeshFlags; m_TotalMeshFlags keeps it.
        m->m_MeshFlags &= static_cast<std::uint8_t>(~kMeshVisible);
    }
    m_ChangeFlags = 0xFFFFFFFFu;
    return true;
}

bool GModel::IsMeshVisible(int mesh) {
    const GMesh* m = GetMesh(mesh);
    return m != nullptr && (m->m_MeshFlags & kMeshVisible);
}

bool GModel::SetGroupVisible(int mesh, int group, bool visible) {
    GMeshGroup* g = GetGroup(mesh, group);
    if (g == nullptr)
        return false;
    if (visible)
        g->m_Flags |= kGroupVisible;
    else
        g->m_Flags &= ~kGroupVisible;
    // UpdateMeshBounds measures visible groups only, so showing or hiding one changes the mesh box
    // itself, unlike SetMeshVisible, which affects only the model box.
    m_Meshes[mesh].m_MeshFlags |= kMeshBoundsStale;
    m_Meshes[mesh].m_TotalMeshFlags |= kMeshBoundsStale;
    m_ChangeFlags = 0xFFFFFFFFu;
    return true;
}

bool GModel::IsGroupVisible(int mesh, int group) {
    const GMeshGroup* g = GetGroup(mesh, group);
    return g != nullptr && (g->m_Flags & kGroupVisible);
}

void GModel::SetLodDistance(float distance) {
    Touch();
    m_LodDistance = distance;
}

float GModel::GetLodDistance() {
    Touch();
    return m_LodDistance;
}

const GVector3& GModel::GetForwardCenter() {
    Touch();
    return m_ForwardCenter;
}

bool GModel::HasLod() {
    Touch();
    for (const GMesh& mesh : m_Meshes)
        for (const GMeshGroup& group : mesh.m_Groups)
            if (!group.m_Lods.empty())
                return true;
    return false;
}

// With device3D set, every textured group gets the flag without measuring. Otherwise one edge
// longer than 18 units is enough. Lengths are taken after the mesh transform but without the model
// transform. m_Transformed serves as scratch space and loses what RayTest left in it.
void GModel::UpdateLargeTriangles(GMesh& mesh, GMeshGroup& group) {
    group.m_Flags &= ~kGroupLargeTriangles;
    if (!group.IsTextured())
        return;
    if (RenderHooks().device3D) {
        group.m_Flags |= kGroupLargeTriangles;
        return;
    }
    group.m_Transformed.resize(group.m_Positions.size());
    mesh.m_Transform.TransformPoints(group.m_Transformed.data(), group.m_Positions.data(),
                                     group.GetVertexCount(), sizeof(GVector3));
    for (const GTriangle& t : group.m_Triangles) {
        for (int e = 0; e < 3; ++e) {
            const GVector3 d = group.m_Transformed[t[e]] - group.m_Transformed[t[(e + 1) % 3]];
            // Squared lengths avoid a square root, 324 being 18 * 18. An edge of (18, 0, 0) gives
            // 324 and does not count; (18, 1, 0) gives 325 and does.
            if (DotProduct(d, d) > 324.0f) {
                group.m_Flags |= kGroupLargeTriangles;
                return;
            }
        }
    }
}

// Measures the visible groups in mesh space, using only the vertices GetGeometryCount covers. With
// nothing visible the box stays empty, and GetBounds then passes the mesh over.
void GModel::UpdateMeshBounds(GMesh& mesh) {
    GBox box = kEmptyBox;
    for (const GMeshGroup& group : mesh.m_Groups) {
        if (!(group.m_Flags & kGroupVisible))
            continue;
        for (int i = 0; i < group.GetGeometryCount(); ++i)
            MergePoint(box, group.m_Positions[i]);
    }
    if (!IsEmptyBox(box)) {
        const GVector3 centre = box.GetCenter();
        // The box grows by a tenth about its centre. An x range of 0 to 10 has centre 5 and half
        // size 5.5, which gives -0.5 to 10.5.
        const GVector3 half = (box.pmax - box.pmin) * 0.5f * 1.1f;
        box.pmin = centre - half;
        box.pmax = centre + half;
    }
    mesh.m_Bounds = box;
    mesh.m_MeshFlags &= static_cast<std::uint8_t>(~kMeshBoundsStale);
    m_ChangeFlags = 0xFFFFFFFFu;
}

const GBox& GModel::GetBounds() {
    Touch();
    // Must come before the test of m_ChangeFlags, because UpdateMeshBounds raises the very bit
    // tested there.
    for (GMesh& mesh : m_Meshes)
        if (mesh.m_MeshFlags & kMeshBoundsStale)
            UpdateMeshBounds(mesh);
    if (!(m_ChangeFlags & 1))
        return m_Bounds;
    GBox bounds = kEmptyBox;
    for (const GMesh& mesh : m_Meshes) {
        if (!(mesh.m_MeshFlags & kMeshVisible) || IsEmptyBox(mesh.m_Bounds))
            continue;
        const GMatrix m = MeshToWorld(mesh);
        if (m == GMatrix::kIdentity) {
            MergePoint(bounds, mesh.m_Bounds.pmin);
            MergePoint(bounds, mesh.m_Bounds.pmax);
            continue;
        }
        // A turned box needs all eight corners, as any of them may become an extreme. The bits of
        // corner choose the side per axis: 5 is binary 101 and takes pmax.x, pmin.y and pmax.z.
        for (int corner = 0; corner < 8; ++corner) {
            const GVector3 p((corner & 1) ? mesh.m_Bounds.pmax.x : mesh.m_Bounds.pmin.x,
                             (corner & 2) ? mesh.m_Bounds.pmax.y : mesh.m_Bounds.pmin.y,
                             (corner & 4) ? mesh.m_Bounds.pmax.z : mesh.m_Bounds.pmin.z);
            MergePoint(bounds, m.TransformPoint(p));
        }
    }
    m_Bounds = bounds;
    // Clears only the bit for the model box; the other change bits stay set for their own readers.
    m_ChangeFlags &= ~1u;
    return m_Bounds;
}

namespace {

// Bytewise comparison tells 0.0 from -0.0 and finds a NaN equal to an identical NaN. The empty
// test keeps memcmp from being given null pointers.
bool SameBytes(const auto& a, const auto& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

} // namespace

// The planes of the group's triangles through its world-space corners (m_Transformed), made
// again only when the corners or the triangles differ from those of the last test. The bytes
// are compared, not the values: equal bytes make the same plane bit for bit.
const std::vector<GPlane>& GModel::RayPlanes(GMeshGroup& group) {
    if (SameBytes(group.m_RayCorners, group.m_Transformed) &&
        SameBytes(group.m_RayTriangles, group.m_Triangles) &&
        group.m_RayPlanes.size() == group.m_Triangles.size())
        return group.m_RayPlanes;
    // Copies are kept because m_Transformed is overwritten at each ray test, so only a copy can
    // show whether the corners moved.
    group.m_RayCorners = group.m_Transformed;
    group.m_RayTriangles = group.m_Triangles;
    group.m_RayPlanes.resize(group.m_Triangles.size());
    for (std::size_t i = 0; i < group.m_Triangles.size(); ++i) {
        const GTriangle& t = group.m_Triangles[i];
        group.m_RayPlanes[i] = MakePlane(group.m_Transformed[t[0]], group.m_Transformed[t[1]],
                                         group.m_Transformed[t[2]]);
    }
    return group.m_RayPlanes;
}

// Gives up early when the segment misses the model box or enters it beyond maxDistance. After that
// each accepted hit lowers maxDistance, so the nearest one remains at the end. When the result is
// false, maxDistance and outHit are unchanged.
bool GModel::RayTest(const GVector3& start, const GVector3& end, float& maxDistance,
                     GVector3& outHit) {
    const GBox bounds = GetBounds();
    GVector3 entry;
    if (IsEmptyBox(bounds) || !SegmentHitsBox(start, end, bounds, &entry) ||
        start.DistanceTo(entry) > maxDistance)
        return false;
    const GTextureSeam& seam = RenderHooks().textures;
    bool lowered = false;
    for (GMesh& mesh : m_Meshes) {
        if (!(mesh.m_MeshFlags & kMeshVisible))
            continue;
        const GMatrix m = MeshToWorld(mesh);
        for (GMeshGroup& group : mesh.m_Groups) {
            if (!(group.m_Flags & kGroupVisible))
                continue;
            // RayPlanes reads m_Transformed, so the world positions must be filled in before it is
            // called.
            group.m_Transformed.resize(group.m_Positions.size());
            m.TransformPoints(group.m_Transformed.data(), group.m_Positions.data(),
                              group.GetVertexCount(), sizeof(GVector3));
            const std::vector<GPlane>& planes = RayPlanes(group);
            for (std::size_t i = 0; i < group.m_Triangles.size(); ++i) {
                const GTriangle& t = group.m_Triangles[i];
                const GVector3 corners[3] = {group.m_Transformed[t[0]], group.m_Transformed[t[1]],
                                             group.m_Transformed[t[2]]};
                const GPlane& plane = planes[i];
                // Skips triangles seen from behind or with the start on their plane. The negated
                // form also skips a plane whose distance comes out as NaN.
                if (!(plane.Distance(start) > 0.001f))
                    continue;
                const GFloatPoint uvs[3] = {{group.m_UVs[t[0]][0], group.m_UVs[t[0]][1]},
                                            {group.m_UVs[t[1]][0], group.m_UVs[t[1]][1]},
                                            {group.m_UVs[t[2]][0], group.m_UVs[t[2]][1]}};
                GVector3 hit;
                GFloatPoint uv;
                if (!SegmentHitsPolygon(start, end, corners, 3, plane, &hit, uvs, &uv))
                    continue;
                // A hit on a transparent spot of the texture does not count, so the ray goes on to
                // whatever lies behind.
                if (group.m_Texture != 0 && seam.isTransparentAt != nullptr &&
                    seam.isTransparentAt(group.m_Texture, uv.x, uv.y))
                    continue;
                const float distance = start.DistanceTo(hit);
                if (distance < maxDistance) {
                    maxDistance = distance;
                    outHit = hit;
                    lowered = true;
                }
            }
        }
    }
    return lowered;
}

int GModel::FindReferenceGroup(int mesh, int* outFirstVertex) {
    const GMesh* m = GetMesh(mesh);
    if (m != nullptr)
        for (int g = 0; g < m->GetGroupCount(); ++g) {
            const GMeshGroup& group = m->m_Groups[g];
            // The reference vertices are the last four of the group, so one with 20 vertices
            // reports 16. Requiring at least four keeps the index from going negative.
            if ((group.m_Flags & kGroupReferenceVertices) && group.GetVertexCount() >= 4) {
                if (outFirstVertex != nullptr)
                    *outFirstVertex = group.GetVertexCount() - 4;
                return g;
            }
        }
    if (outFirstVertex != nullptr)
        *outFirstVertex = 0;
    return -1;
}

bool GModel::FindSpecialVertex(int mesh, const GVector3& direction, int* outGroup, int* outVertex) {
    *outGroup = 0;
    *outVertex = 0;
    int first = 0;
    const int refGroup = FindReferenceGroup(mesh, &first);
    if (refGroup < 0)
        return false;
    const GMesh& m = m_Meshes[mesh];
    // Mesh space only: the model transform takes no part.
    const GVector3 origin = m.m_Transform.TransformPoint(m.m_Groups[refGroup].m_Positions[first]);
    float best = -99999.0f;
    bool found = false;
    for (int g = 0; g < m.GetGroupCount(); ++g) {
        const GMeshGroup& group = m.m_Groups[g];
        for (int v = 0; v < group.GetGeometryCount(); ++v) {
            GVector3 offset = m.m_Transform.TransformPoint(group.m_Positions[v]) - origin;
            // Vertices less than one unit from the reference point in x and z are skipped,
            // whatever their height. This also keeps a zero offset away from Normalize.
            if (offset.x * offset.x + offset.z * offset.z < 1.0f)
                continue;
            // With unit length the dot product rates how well a vertex lines up with the
            // direction, not how far off it is. For direction (0, 0, -1) an offset of (0, 0, -2)
            // scores 1, while (10, 0, -10) scores about 0.71. On a tie the earlier vertex stays.
            offset.Normalize();
            const float dot = DotProduct(offset, direction);
            if (dot > best) {
                best = dot;
                *outGroup = g;
                *outVertex = v;
                found = true;
            }
        }
    }
    return found;
}

} // namespace render
