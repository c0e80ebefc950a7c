#pragma once
// The engine's 3D model resource: named, cached, loaded on first need from "<name>.mod"
// through the file manager, animated by model actions and drawn by the renderer. It derives
// from the engine core's model base, which gives the engine its per-frame tick.
#include "engine/core/rect.h"
#include "engine/core/render_services.h"
#include "engine/render/mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

class GModelAction;

class GModel : public ::GModel {
public:
    explicit GModel(const char* name, int creatorArg = -1);
    // The form the model creators use; the first argument is ignored.
    GModel(int ignored, const char* name, int creatorArg);
    // A loaded copy of the source under the name (the source's name when null).
    GModel(GModel& source, const char* name);
    ~GModel() override;

    // ---- resource ----
    void Load() override;
    int Unload() override;
    int Lock() override;
    int Unlock() override;
    virtual GModel* Clone(const char* name);
    virtual void SetVisible(bool visible);
    virtual void SetLightColor(const GVector3& color);
    // The segment start -> end against the visible triangles; a hit nearer than maxDistance
    // lowers it and stores the point. True when some hit lowered it.
    virtual bool RayTest(const GVector3& start, const GVector3& end, float& maxDistance,
                         GVector3& outHit);
    void Tick() override;
    // Draws the model into the open render level; the screen rectangle it covered goes to
    // rect when given (model_draw.cpp).
    virtual void Draw(GRect* rect);
    // Replaces every group's level-of-detail records by simplifying it (lod_generate.cpp).
    void GenerateLod(float threshold, int levels);
    // What may differ from the model's file, in a saved game.
    bool Persist(GPersistState& state) override;

    // ---- reading and writing ----
    // Reads a ".mod" image (the path names it in messages). Raises the file errors.
    void ReadModel(const std::uint8_t* data, std::size_t size, const char* path);
    // Loads the model from a ".mod" image already in memory instead of its file.
    void LoadFromMemory(const std::uint8_t* data, std::size_t size, const char* path);
    // The model as a ".mod" image of version 1.09 (face lists built where missing).
    std::string WriteModel();
    // Writes "<path>"; without pathIsFinal the path is looked up through the file manager
    // and must exist. The file is replaced in one step. False on failure.
    bool Save(const char* path, bool pathIsFinal);

    // ---- queries and setters (load the model when needed) ----
    bool IsVisible() const;
    const GBox& GetBounds();
    int GetMeshCount();
    int GetGroupCount(int mesh);
    GMeshGroup* GetGroup(int mesh, int group);
    GMesh* GetMesh(int mesh);
    int GetGroupVertexCount(int mesh, int group);
    int GetTriangleCount();
    bool GetMeshVertices(int mesh, int group, GVector3* out, int first, int count, bool world);
    bool SetGroupVertices(int mesh, int group, const GVector3* points, int first, int count);
    // Mesh -1 is the model transform.
    bool GetMeshTransform(GMatrix& out, int mesh);
    GMatrix* GetMeshTransformPointer(int mesh);
    bool SetMeshTransform(const GMatrix& matrix, int mesh);
    // Group -1: every group of the mesh; otherwise every group sharing that group's texture.
    bool SetGroupTexture(int mesh, int group, GTextureHandle texture);
    bool SetMeshVisible(int mesh, bool visible);
    bool IsMeshVisible(int mesh);
    bool SetGroupVisible(int mesh, int group, bool visible);
    bool IsGroupVisible(int mesh, int group);
    void SetLodDistance(float distance);
    float GetLodDistance();
    // Like every query, marks the model used this frame.
    const GVector3& GetForwardCenter();
    bool HasLod();
    void BuildFaceLists();
    // Turns the model about the vertical axis through its forward centre by the camera's
    // horizontal angle (billboards); every change flag is set when the transform changed.
    void UpdateBillboard(float cameraHorizAngle);
    // The face normals of every group from its transformed (world-space) positions.
    void UpdateFaceNormals();
    // The mesh's world-space vertex normals from the face normals of the triangles that share
    // each vertex (face lists are built first when a group has none).
    void UpdateSmoothNormals(GMesh& mesh);
    // The first group of the mesh with reference points and its first reference vertex;
    // -1 when there is none.
    int FindReferenceGroup(int mesh, int* outFirstVertex);
    // The geometry vertex of the mesh lying farthest along the direction as seen from the
    // reference point; false (both 0) without a reference group.
    bool FindSpecialVertex(int mesh, const GVector3& direction, int* outGroup, int* outVertex);
    bool FindSpecialVertex(int mesh, int* outGroup, int* outVertex) {
        return FindSpecialVertex(mesh, GVector3(0, 0, -1), outGroup, outVertex);
    }
    // Recomputes the large-triangle flag of a group from its positions.
    void UpdateLargeTriangles(GMesh& mesh, GMeshGroup& group);
    // Drops the geometry (after an unload).
    void FreeMeshes();

    std::uint32_t m_Flags = 0;
    GTextureHandle m_ShadowTexture = 0;
    GVector3 m_ShadowPos;
    float m_LodDistance = 0.0f;
    float m_AmbientRange = 0.3f;
    float m_SWAmbientRange = 0.07f;
    GVector3 m_LightColor{0.5f, 0.5f, 0.5f};
    GMatrix m_Transform;
    GVector3 m_ForwardCenter;
    std::vector<GMesh> m_Meshes;
    int m_CreatorArg = -1;
    GModelAction* m_CurAction = nullptr;
    std::uint32_t m_ChangeFlags = 0xFFFFFFFFu;
    GBox m_Bounds = kEmptyBox;

private:
    void UpdateMeshBounds(GMesh& mesh);
    static const std::vector<GPlane>& RayPlanes(GMeshGroup& group);
    // The transform that takes mesh space to world space.
    GMatrix MeshToWorld(const GMesh& mesh) const;
    void LockTextures();
    void UnlockTextures();
};

} // namespace render
