// A model in a saved game holds only what may differ from its file: the flags, lighting and
// transforms, per mesh its flags and transform, per group its texture, colour, flags and,
// when actions moved them, its vertices. The difference record says which parts follow.
#include "engine/render/model.h"
#include "engine/render/render_error.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/value_persist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace render {

namespace {

// Tells a load which parts follow for one mesh. In mMeshDiffs, bit 1 stands for the lock and flags
// and bit 2 for the transform. mMeshGroups has one entry per group, where bit 1 means texture,
// colour and flags and bit 2 means vertices.
struct GMeshDiffs {
    std::uint32_t mMeshDiffs = 0;
    std::vector<std::uint32_t> mMeshGroups;

    bool Persist(GPersistState& s, const char* name) {
        GPersistScope scope(s, name, GPersistScope::kGroup);
        bool ok = PersistHexInt(s, "mMeshDiffs", mMeshDiffs, 0);
        // The call stands before "&& ok" so that the sequence is still processed after a failed
        // first member; the other way round, short-circuiting would skip it. GModel::Persist uses
        // the same order throughout.
        return PersistSequence(s, "mMeshGroups", mMeshGroups) && ok;
    }
};

// Falls back to the known name when the handle is 0, no name hook is installed or the hook returns
// null.
std::string TextureName(GTextureHandle texture, const std::string& known) {
    const GTextureSeam& seam = RenderHooks().textures;
    if (texture != 0 && seam.name != nullptr)
        if (const char* name = seam.name(texture))
            return name;
    return known;
}

// Gives 0 for an empty name or without a load hook, so callers must accept 0 as "no texture".
GTextureHandle TextureByName(const std::string& name) {
    const GTextureSeam& seam = RenderHooks().textures;
    return !name.empty() && seam.load != nullptr ? seam.load(name.c_str()) : 0;
}

// Each point becomes 24 digits, its x, y and z bytes in memory order, so the exact float bits
// survive. On a little-endian machine 1.0f (0x3F800000) is written as "0000803F".
std::string ToHex(const std::vector<GVector3>& points) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(points.size() * 24);
    for (const GVector3& p : points) {
        unsigned char bytes[12];
        std::memcpy(bytes, &p.x, 4);
        std::memcpy(bytes + 4, &p.y, 4);
        std::memcpy(bytes + 8, &p.z, 4);
        for (unsigned char b : bytes) {
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
    }
    return text;
}

// Takes lower case too, although ToHex writes capitals; -1 marks a character that is no digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False, leaving the points as they are, unless the text holds exactly as many points.
bool FromHex(const std::string& text, std::vector<GVector3>& points) {
    if (text.size() != points.size() * 24)
        return false;
    // Decoding goes to a scratch buffer first, because a bad digit may turn up late in the text
    // and the points must still be whole then. "3F" becomes 3 * 16 + 15 = 63.
    std::vector<unsigned char> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    for (std::size_t v = 0; v < points.size(); ++v) {
        std::memcpy(&points[v].x, &bytes[v * 12], 4);
        std::memcpy(&points[v].y, &bytes[v * 12 + 4], 4);
        std::memcpy(&points[v].z, &bytes[v * 12 + 8], 4);
    }
    return true;
}

// Goes through an int because that is what PersistInt works on; the cast back keeps the low eight
// bits.
bool PersistByte(GPersistState& s, const char* name, std::uint8_t& value) {
    int v = value;
    const bool ok = PersistInt(s, name, v, value);
    value = static_cast<std::uint8_t>(v);
    return ok;
}

} // namespace

// One path serves both directions: saving fills the difference records and writes them first,
// loading reads them and lets their bits choose which members to read. Members must therefore stay
// in the same order and under the same bits for both.
bool GModel::Persist(GPersistState& s) {
    const bool loading = !s.IsSaving();
    // Taken on entry, before unloading or reading can change m_Flags; it is put back at the end of
    // a load.
    const std::uint32_t smoothBefore = m_Flags & kModelSmoothNormals;
    if (loading && m_Loaded)
        Unload();
    bool ok = ::GModel::Persist(s);

    std::uint32_t modelDiffs = 0;
    std::vector<GMeshDiffs> meshDiffs;
    if (!loading) {
        // A save always writes all four model parts: 1 is the flags, 2 the shadow and LOD
        // distance, 4 the lighting, 8 the transform and forward centre.
        modelDiffs = 0xF;
        for (const GMesh& mesh : m_Meshes) {
            GMeshDiffs d;
            d.mMeshDiffs = 3;
            // Vertices are written only for meshes whose total flags say they were altered. Such
            // groups get 3 (1 + 2), the others 1, and then keep the positions from the model file.
            const bool moved = (mesh.m_TotalMeshFlags &
                                (kMeshDeltas | kMeshVerticesReplaced | kMeshSaveVertices)) != 0;
            d.mMeshGroups.assign(mesh.m_Groups.size(), moved ? 3u : 1u);
            meshDiffs.push_back(std::move(d));
        }
    }
    {
        GPersistScope scope(s, "Differences", GPersistScope::kGroup);
        ok = PersistHexInt(s, "mModelDiffs", modelDiffs, 0) && ok;
        ok = PersistSequence(s, "mMeshes", meshDiffs) && ok;
    }
    // The differences apply to the geometry of the file.
    if (loading && !meshDiffs.empty())
        Touch();

    if (modelDiffs & 1)
        ok = PersistHexInt(s, "m_Flags", m_Flags, m_Flags) && ok;
    if (modelDiffs & 2) {
        std::string shadow = TextureName(m_ShadowTexture, "");
        ok = PersistStringOrEmpty(s, "m_ShadowTexture", shadow) && ok;
        // An empty name, or one that gives no handle, leaves the present shadow texture in place.
        if (loading && !shadow.empty())
            if (const GTextureHandle t = TextureByName(shadow))
                m_ShadowTexture = t;
        ok = PersistVector(s, "m_ShadowPos", m_ShadowPos, m_ShadowPos) && ok;
        ok = PersistFloat(s, "m_LodDistance", m_LodDistance, m_LodDistance) && ok;
    }
    if (modelDiffs & 4) {
        ok = PersistFloat(s, "m_AmbientRange", m_AmbientRange, m_AmbientRange) && ok;
        ok = PersistFloat(s, "m_SWAmbientRange", m_SWAmbientRange, m_SWAmbientRange) && ok;
        ok = PersistVector(s, "m_LightColor", m_LightColor, m_LightColor) && ok;
    }
    if (modelDiffs & 8) {
        ok = PersistMatrix(s, "m_Transform", m_Transform) && ok;
        ok = PersistVector(s, "m_ForwardCenter", m_ForwardCenter, m_ForwardCenter) && ok;
    }

    // The file may now have another number of meshes than when the game was saved. With 5 records
    // and 3 meshes only the first 3 are visited; the groups below are limited in the same way.
    const std::size_t meshes = std::min(meshDiffs.size(), m_Meshes.size());
    for (std::size_t i = 0; i < meshes; ++i) {
        GMesh& mesh = m_Meshes[i];
        const GMeshDiffs& d = meshDiffs[i];
        const std::string index = std::to_string(i);
        {
            GPersistScope scope(s, ("mesh " + index).c_str(), GPersistScope::kGroup);
            if (d.mMeshDiffs & 1) {
                ok = PersistBool(s, "m_IsLocked", mesh.m_IsLocked, mesh.m_IsLocked) && ok;
                ok = PersistByte(s, "m_MeshFlags", mesh.m_MeshFlags) && ok;
                ok = PersistByte(s, "m_TotalMeshFlags", mesh.m_TotalMeshFlags) && ok;
            }
            if (d.mMeshDiffs & 2)
                ok = PersistMatrix(s, "m_Transform", mesh.m_Transform) && ok;
            const std::size_t groups = std::min(d.mMeshGroups.size(), mesh.m_Groups.size());
            for (std::size_t g = 0; g < groups; ++g) {
                GMeshGroup& group = mesh.m_Groups[g];
                // Group 0 of mesh 2 gets the pair "2-0", which makes its scope and vertex member
                // names unique within the model.
                const std::string pair = index + "-" + std::to_string(g);
                {
                    GPersistScope groupScope(s, ("mesh group " + pair).c_str(),
                                             GPersistScope::kGroup);
                    if (d.mMeshGroups[g] & 1) {
                        std::string texture = TextureName(group.m_Texture, group.m_TextureName);
                        ok = PersistStringOrEmpty(s, "m_Texture", texture) && ok;
                        // Unlike the shadow texture, both name and handle are replaced here even
                        // when the result is empty or 0.
                        if (loading) {
                            group.m_TextureName = texture;
                            group.m_Texture = TextureByName(texture);
                        }
                        ok = PersistHexInt(s, "m_Color", group.m_Color, group.m_Color) && ok;
                        ok = PersistHexInt(s, "m_Flags", group.m_Flags, group.m_Flags) && ok;
                    }
                }
                if (d.mMeshGroups[g] & 2) {
                    // The positions' bytes as hexadecimal text: the member carries its own
                    // length, so a block that no longer fits the group (its file changed) is
                    // refused without reading the rest of a binary save out of step.
                    std::string block;
                    // The conversion is needed only for saving; a load starts from an empty
                    // string.
                    if (!loading)
                        block = ToHex(group.m_Positions);
                    const std::string member = "vertices " + pair;
                    ok = PersistStringOrEmpty(s, member.c_str(), block) && ok;
                    // A refused block leaves the positions from the model file and is only logged;
                    // it does not turn the result false.
                    if (loading && !FromHex(block, group.m_Positions))
                        LogRenderProblem("Saved vertices of model %s, group %s do not fit it",
                                         GetName(), pair.c_str());
                }
                // Comes after the mesh transform and the group's positions have been read, so it
                // works on the restored values.
                if (loading)
                    UpdateLargeTriangles(mesh, group);
            }
        }
        // Must follow the reading of both flag bytes, which would otherwise overwrite the stale
        // bit with the saved one.
        if (loading) {
            mesh.m_MeshFlags |= kMeshBoundsStale;
            mesh.m_TotalMeshFlags |= kMeshBoundsStale;
        }
    }
    if (loading) {
        // The smooth-normals bit comes from the model as it was on entry, not from the save; the
        // other bits are the loaded ones.
        const std::uint32_t flags = (m_Flags & ~kModelSmoothNormals) | smoothBefore;
        if (flags != m_Flags)
            m_ChangeFlags |= 2;
        m_Flags = flags;
        m_ChangeFlags = 0xFFFFFFFFu;
        if (m_Loaded)
            GetBounds();
    }
    return ok;
}

} // namespace render
