/*
 * Carries out model operations for callers that hold only handles. Most look the model up through
 * GetModel, do nothing or return a neutral value when it yields null, and otherwise forward to the
 * model. Setters that write model fields directly also raise bit 2 of m_ChangeFlags when the value
 * really changes. Picking, hull building and sphere sweeps resolve handles here and leave the
 * geometry to the model and hull code. The list loader joins the file manager, the list parser and
 * the model table.
 */
#include "engine/render/model_ops.h"

#include "engine/core/cached_cast.h"
#include "engine/core/file_origin.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"
#include "engine/core/ventrix.h"
#include "engine/core/view.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_list.h"
#include "engine/render/render_error.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <string>

namespace render {

// Stores a factory in the shared table of resource makers, so it has to run before the engine
// needs to create a plain model by name.
void InstallModelMaker() {
    ResourceKindMakers().model = [](const char* name) -> GResource* {
        return new GModel(name, -1);
    };
}

// A table entry that is some other kind of resource also gives null, so callers have one test for
// both cases.
GModel* GetModel(Ventrix& engine, GModelHandle h) {
    return CachedDynamicCast<GModel>(engine.m_Models.Get(h));
}

GModelHandle LoadModel(Ventrix& engine, const char* name, int creator, bool load) {
    return engine.LoadModel(name, creator, load);
}

// The source must name a model even when the wanted name is already in the table, because the
// lookup comes first. The clone is made inside the callback, so none is created for a name already
// taken.
GModelHandle CloneModel(Ventrix& engine, GModelHandle source, const char* name) {
    GModel* model = GetModel(engine, source);
    if (model == nullptr || name == nullptr)
        return 0;
    GResource* made = Ventrix::FindOrMake(
        engine.m_Models, name, [&](const char* n) -> GResource* { return model->Clone(n); });
    return engine.m_Models.GetHandle(made);
}

int LockModel(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->Lock() : 0;
}

int UnlockModel(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->Unlock() : 0;
}

// A model that still has locks is left loaded; the call doesn't wait or take effect later, so the
// caller has to ask again after unlocking.
void UnloadModel(Ventrix& engine, GModelHandle h) {
    if (GModel* m = GetModel(engine, h); m != nullptr && m->GetLockCount() <= 0)
        m->Unload();
}

// Works on the resource interface, without a cast to GModel. Entries are unloaded but stay in the
// table, so the loop's indices hold.
void PurgeUnlockedModels(Ventrix& engine) {
    for (int i = 0; i < engine.m_Models.GetCount(); ++i)
        if (GResource* r = engine.m_Models.GetAt(i); r != nullptr && r->GetLockCount() < 1)
            r->Unload();
}

void SetModelVisible(Ventrix& engine, GModelHandle h, bool visible) {
    if (GModel* m = GetModel(engine, h))
        m->SetVisible(visible);
}

bool IsModelVisible(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->IsVisible();
}

void SetMeshVisible(Ventrix& engine, GModelHandle h, int mesh, bool visible) {
    if (GModel* m = GetModel(engine, h))
        m->SetMeshVisible(mesh, visible);
}

bool IsMeshVisible(Ventrix& engine, GModelHandle h, int mesh) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->IsMeshVisible(mesh);
}

void SetGroupVisible(Ventrix& engine, GModelHandle h, int mesh, int group, bool visible) {
    if (GModel* m = GetModel(engine, h))
        m->SetGroupVisible(mesh, group, visible);
}

bool IsGroupVisible(Ventrix& engine, GModelHandle h, int mesh, int group) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->IsGroupVisible(mesh, group);
}

void SetGroupTexture(Ventrix& engine, GModelHandle h, int mesh, int group, GTextureHandle tex) {
    if (GModel* m = GetModel(engine, h))
        m->SetGroupTexture(mesh, group, tex);
}

void SetModelTransform(Ventrix& engine, GModelHandle h, const GMatrix& matrix, int mesh) {
    if (GModel* m = GetModel(engine, h))
        m->SetMeshTransform(matrix, mesh);
}

bool GetModelTransform(Ventrix& engine, GModelHandle h, GMatrix& out, int mesh) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->GetMeshTransform(out, mesh);
}

bool GetMeshVertices(Ventrix& engine, GModelHandle h, int mesh, int group, GVector3* out, int first,
                     int count, bool world) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->GetMeshVertices(mesh, group, out, first, count, world);
}

bool GetModelName(Ventrix& engine, GModelHandle h, char* buffer, int length) {
    if (buffer == nullptr || length <= 0)
        return false;
    GModel* m = GetModel(engine, h);
    CopyTextBounded(buffer, m != nullptr ? m->GetName() : "", static_cast<size_t>(length));
    return m != nullptr;
}

int GetMeshCount(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->GetMeshCount() : 0;
}

int GetGroupCount(Ventrix& engine, GModelHandle h, int mesh) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->GetGroupCount(mesh) : 0;
}

GBox GetModelBounds(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->GetBounds() : kEmptyBox;
}

void SetModelLodDistance(Ventrix& engine, GModelHandle h, float distance) {
    if (GModel* m = GetModel(engine, h))
        m->SetLodDistance(distance);
}

float GetModelLodDistance(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr ? m->GetLodDistance() : 0.0f;
}

void GenerateModelLod(Ventrix& engine, GModelHandle h, float threshold, int levels) {
    if (GModel* m = GetModel(engine, h))
        m->GenerateLod(threshold, levels);
}

bool ModelHasLod(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    return m != nullptr && m->HasLod();
}

void SetModelSWAmbientRange(Ventrix& engine, GModelHandle h, float range) {
    // Setting the value it already has leaves the change bits untouched, so repeating the call
    // doesn't mark the model as changed.
    if (GModel* m = GetModel(engine, h); m != nullptr && m->m_SWAmbientRange != range) {
        m->m_SWAmbientRange = range;
        m->m_ChangeFlags |= 2;
    }
}

namespace {
// Compares the whole flag word before and after: turning on flag 2 in flags 5 gives 7 and marks a
// change, while doing it again gives 7 and marks nothing.
void SetFlag(GModel& m, std::uint32_t flag, bool on) {
    const std::uint32_t flags = on ? (m.m_Flags | flag) : (m.m_Flags & ~flag);
    if (flags != m.m_Flags) {
        m.m_Flags = flags;
        m.m_ChangeFlags |= 2;
    }
}
} // namespace

void SetModelBlobShadow(Ventrix& engine, GModelHandle h, bool on) {
    if (GModel* m = GetModel(engine, h)) {
        // Touched even when the flag already has the wanted value, in which case SetFlag does
        // nothing.
        m->Touch();
        SetFlag(*m, kModelBlobShadow, on);
    }
}

// While the model is locked it holds a lock on its shadow texture, so replacing the texture has to
// move that lock along with it. On an unlocked model only the handle changes.
void SetModelShadowTexture(Ventrix& engine, GModelHandle h, GTextureHandle tex) {
    GModel* m = GetModel(engine, h);
    if (m == nullptr)
        return;
    m->Touch();
    // Returning here for the same texture also avoids a needless lock and unlock pair.
    if (m->m_ShadowTexture == tex)
        return;
    // Either hook may be unset; its half of the exchange is then skipped and the handle is still
    // stored.
    const GTextureSeam& seam = RenderHooks().textures;
    if (m->IsLocked()) {
        // Handle 0 means no texture and takes no lock, so setting 0 just releases the old one.
        if (tex != 0 && seam.lock != nullptr)
            seam.lock(tex);
        if (m->m_ShadowTexture != 0 && seam.unlock != nullptr)
            seam.unlock(m->m_ShadowTexture);
    }
    m->m_ShadowTexture = tex;
    m->m_ChangeFlags |= 2;
}

// The flag is set whether or not the texture handle resolves; the texture is only marked as
// changed, not assigned to the model.
void MakeModelBillboard(Ventrix& engine, GModelHandle h, GTextureHandle texture) {
    GModel* m = GetModel(engine, h);
    if (m == nullptr)
        return;
    SetFlag(*m, kModelBillboard, true);
    if (GTexture* t = GetTexture(engine, texture))
        t->MarkChanged();
}

bool IsModelBillboard(Ventrix& engine, GModelHandle h) {
    GModel* m = GetModel(engine, h);
    if (m == nullptr)
        return false;
    // Asking counts as a use of the model, unlike the plain visibility queries above.
    m->Touch();
    return (m->m_Flags & kModelBillboard) != 0;
}

void SetModelSmoothNormals(Ventrix& engine, GModelHandle h, bool on) {
    if (GModel* m = GetModel(engine, h))
        SetFlag(*m, kModelSmoothNormals, on);
}

bool SaveModel(Ventrix& engine, GModelHandle h, bool pathIsFinal) {
    GModel* m = GetModel(engine, h);
    if (m == nullptr)
        return false;
    // The model's name is the base of the path: "tree" is written as "tree.mod". pathIsFinal goes
    // to Save unchanged.
    const std::string path = std::string(m->GetName()) + ".mod";
    if (m->Save(path.c_str(), pathIsFinal))
        return true;
    // A failed write is only shown as a message; the program goes on, and the caller learns of it
    // from the return value.
    engine.ShowMessage("Error writing %s", path.c_str());
    return false;
}

// No distances are compared here. Each model that RayTest accepts replaces the earlier hit, so the
// result is the closest only because maxDistance is handed from one test to the next and RayTest
// narrows it. Hidden models are skipped before the test. On a miss outHandle receives 0 and outHit
// is left as it was.
GModelHandle PickModel(Ventrix& engine, GModelHandle* outHandle, const GModelHandle* handles,
                       int count, const GVector3& start, const GVector3& end, GVector3* outHit) {
    float maxDistance = 2147483648.0f;
    GModelHandle hit = 0;
    GVector3 point;
    for (int i = 0; i < count; ++i) {
        GModel* m = GetModel(engine, handles[i]);
        if (m != nullptr && m->IsVisible() && m->RayTest(start, end, maxDistance, point))
            hit = handles[i];
    }
    if (outHandle != nullptr)
        *outHandle = hit;
    if (hit != 0 && outHit != nullptr)
        *outHit = point;
    return hit;
}

GModelHandle RayTestModels(Ventrix& engine, GModelHandle* outHandle, const GModelHandle* handles,
                           int count, GPoint point, GVector3* outHit) {
    // Cleared up front because the return below, taken when no ray can be formed, never reaches
    // PickModel, which otherwise sets it.
    if (outHandle != nullptr)
        *outHandle = 0;
    GVector3 start, end;
    if (!ScreenPointToWorldRay(engine, point, start, end))
        return 0;
    return PickModel(engine, outHandle, handles, count, start, end, outHit);
}

std::unique_ptr<GModelHull> CreateModelHull(Ventrix& engine, GModelHandle h, bool withTextureData) {
    GModel* m = GetModel(engine, h);
    if (m == nullptr)
        return nullptr;
    auto hull = std::make_unique<GModelHull>();
    // A rebuild flag of 0 keeps this hull as it is now: MoveSphere won't rebuild it when the model
    // moves.
    hull->Build(*m, withTextureData, 0);
    return hull;
}

// Brings the flagged hulls up to date from their handles, then passes them all to the hull form.
// Hulls with another flag value are used as they stand, even if their handle names no model.
// handles may be null, but hulls must hold count entries, each of which may be null.
void MoveSphere(Ventrix& engine, GVector3& pos, const GVector3& target, float radius,
                GModelHull* const* hulls, const GModelHandle* handles, int count) {
    std::vector<GModelHull*> list;
    for (int i = 0; i < count; ++i) {
        GModelHull* hull = hulls[i];
        list.push_back(hull);
        if (hull == nullptr || hull->m_Rebuild != 1)
            continue;
        if (GModel* m = handles != nullptr ? GetModel(engine, handles[i]) : nullptr)
            hull->Build(*m, false, 1);
        else
            hull->Clear();
    }
    // Rebuilt above: the hull form has no models to rebuild from.
    MoveSphere(pos, target, radius, list, {});
}

// The count is read again on each turn, so models the function adds at the end of the table are
// visited as well. A zero handle marks a slot to skip.
bool ForEachModelHandle(Ventrix& engine, int (*function)(GModelHandle h, void* data), void* data) {
    for (int i = 0; i < engine.m_Models.GetCount(); ++i) {
        const GModelHandle h = engine.m_Models.GetHandle(i);
        if (h != 0 && function(h, data) == 0)
            return false;
    }
    return true;
}

bool ForEachModel(Ventrix& engine, int (*function)(GModel& model, void* data), void* data) {
    for (int i = 0; i < engine.m_Models.GetCount(); ++i) {
        // The cast gives null both for an empty slot and for a resource that is not a GModel, and
        // either is passed over without ending the walk.
        GModel* m = dynamic_cast<GModel*>(engine.m_Models.GetAt(i));
        if (m != nullptr && function(*m, data) == 0)
            return false;
    }
    return true;
}

// Opens the file, then loads, shows and records each model as its line is parsed. An error halfway
// through the list leaves the models before it loaded and in the table.
void LoadModelList(Ventrix& engine, const char* path, std::vector<GModelHandle>* table, bool load) {
    std::uint32_t file = 0;
    if (gFileMgr != nullptr)
        gFileMgr->Open(file, path, GFileMgr::kModeRead);
    // A missing file manager ends here too, since file is still 0. Past this point gFileMgr is
    // set, which Closer relies on.
    if (file == 0)
        RaiseFileError("Error opening %s%s", path, FileOriginNote(path).c_str());
    // Closes the file however the function is left, including when an exception passes through. It
    // is declared before the source, so the source is destroyed while the file is still open.
    struct Closer {
        std::uint32_t file;
        ~Closer() { gFileMgr->Close(file); }
    } closer{file};
    FileLineSource source(file);
    ReadModelList(source, path, [&](const char* name, bool shown) {
        const GModelHandle h = engine.LoadModel(name, -1, load);
        // "off" only skips the show call, so a model that was already visible stays visible.
        if (shown)
            SetModelVisible(engine, h, true);
        // A handle met twice is stored once, which also covers handles the table held before the
        // call. Failed loads, with handle 0, are left out.
        if (table != nullptr && h != 0 &&
            std::find(table->begin(), table->end(), h) == table->end())
            table->push_back(h);
    });
}

} // namespace render
