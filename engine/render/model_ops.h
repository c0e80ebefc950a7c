#pragma once
// The engine's model operations by handle. The rest of the program names models by
// GModelHandle (slot index in the low 16 bits, the model's serial in the high 16 bits) and
// never keeps model pointers; each operation looks the handle up in the engine's model
// table. A handle whose slot no longer holds the model it was made for names no model:
// getters answer 0, false or nothing, setters do nothing.
#include "engine/core/rect.h"
#include "engine/render/model.h"
#include "engine/render/model_hull.h"

#include <cstdint>
#include <memory>
#include <vector>

class Ventrix;

namespace render {

// Makes the engine create plain models of this library for names nobody else creates.
void InstallModelMaker();

GModel* GetModel(Ventrix& engine, GModelHandle h);
GModelHandle LoadModel(Ventrix& engine, const char* name, int creator, bool load);
// The model already named so, or a clone of the source under that name.
GModelHandle CloneModel(Ventrix& engine, GModelHandle source, const char* name);
int LockModel(Ventrix& engine, GModelHandle h);
int UnlockModel(Ventrix& engine, GModelHandle h);
void UnloadModel(Ventrix& engine, GModelHandle h);
void PurgeUnlockedModels(Ventrix& engine);
void SetModelVisible(Ventrix& engine, GModelHandle h, bool visible);
bool IsModelVisible(Ventrix& engine, GModelHandle h);
void SetMeshVisible(Ventrix& engine, GModelHandle h, int mesh, bool visible);
bool IsMeshVisible(Ventrix& engine, GModelHandle h, int mesh);
void SetGroupVisible(Ventrix& engine, GModelHandle h, int mesh, int group, bool visible);
bool IsGroupVisible(Ventrix& engine, GModelHandle h, int mesh, int group);
void SetGroupTexture(Ventrix& engine, GModelHandle h, int mesh, int group, GTextureHandle tex);
void SetModelTransform(Ventrix& engine, GModelHandle h, const GMatrix& matrix, int mesh);
bool GetModelTransform(Ventrix& engine, GModelHandle h, GMatrix& out, int mesh);
bool GetMeshVertices(Ventrix& engine, GModelHandle h, int mesh, int group, GVector3* out, int first,
                     int count, bool world);
// Copies at most length - 1 characters and a NUL; false (empty text) for no model.
bool GetModelName(Ventrix& engine, GModelHandle h, char* buffer, int length);
int GetMeshCount(Ventrix& engine, GModelHandle h);
int GetGroupCount(Ventrix& engine, GModelHandle h, int mesh);
// The world-space bounds; the empty box for no model.
GBox GetModelBounds(Ventrix& engine, GModelHandle h);
void SetModelLodDistance(Ventrix& engine, GModelHandle h, float distance);
float GetModelLodDistance(Ventrix& engine, GModelHandle h);
// Replaces the model's level-of-detail records by simplifying each group.
void GenerateModelLod(Ventrix& engine, GModelHandle h, float threshold, int levels);
bool ModelHasLod(Ventrix& engine, GModelHandle h);
void SetModelSWAmbientRange(Ventrix& engine, GModelHandle h, float range);
void SetModelBlobShadow(Ventrix& engine, GModelHandle h, bool on);
void SetModelShadowTexture(Ventrix& engine, GModelHandle h, GTextureHandle tex);
// Makes the model turn with the camera; its texture is uploaded afresh.
void MakeModelBillboard(Ventrix& engine, GModelHandle h, GTextureHandle texture);
bool IsModelBillboard(Ventrix& engine, GModelHandle h);
void SetModelSmoothNormals(Ventrix& engine, GModelHandle h, bool on);
// Writes "<name>.mod"; a failure shows "Error writing %s" and answers false.
bool SaveModel(Ventrix& engine, GModelHandle h, bool pathIsFinal);

// The closest visible model of the list hit by the segment (its handle, 0 for none).
GModelHandle PickModel(Ventrix& engine, GModelHandle* outHandle, const GModelHandle* handles,
                       int count, const GVector3& start, const GVector3& end, GVector3* outHit);
// The same for the ray through a point of the engine's viewport seen by its camera.
GModelHandle RayTestModels(Ventrix& engine, GModelHandle* outHandle, const GModelHandle* handles,
                           int count, GPoint point, GVector3* outHit);

// A hull of the model's triangles as they lie now, owned by the caller (rebuild flag 0); null
// for a handle that names no model.
std::unique_ptr<GModelHull> CreateModelHull(Ventrix& engine, GModelHandle h, bool withTextureData);
// Sweeps the sphere from pos towards the target through the hulls (see the hull form). A hull
// with its rebuild flag is built again from the model of the handle at the same index first;
// one whose handle names no model is emptied and blocks nothing until its model is back.
void MoveSphere(Ventrix& engine, GVector3& pos, const GVector3& target, float radius,
                GModelHull* const* hulls, const GModelHandle* handles, int count);

// Calls the function for each model in table order; stops and answers false when it answers 0.
bool ForEachModelHandle(Ventrix& engine, int (*function)(GModelHandle h, void* data), void* data);
bool ForEachModel(Ventrix& engine, int (*function)(GModel& model, void* data), void* data);

// Reads a model list file through the file manager: loads (with `load`) each model, shows it
// unless marked "off", and adds handles not yet in the table when one is given.
void LoadModelList(Ventrix& engine, const char* path, std::vector<GModelHandle>* table, bool load);

} // namespace render
