#include "app/world/stage/viewport.h"

#include "app/anim/game_model.h"
#include "app/world/base/game_host.h"
#include "app/world/base/ignore_scene_changes.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/model_visibility.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/cached_cast.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_draw.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_context.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

GRuntimeClass* const kViewportBases[] = {&Control::sRuntimeClass};

void* CreateViewport() {
    return new Viewport(Control::LoadPath{});
}

constexpr int kMeshNameLength = 32;
// The model's change bit that its drawing clears: set, it moved, animated or was re-lit since.
constexpr std::uint32_t kModelChangedSinceDraw = 2;
// Models that must be drawn again whenever anything is drawn over their area.
constexpr std::uint32_t kModelOverlapSensitive = 0x10;

GameModel* FindGameModel(Ventrix& engine, std::uint32_t handle) {
    return CachedDynamicCast<GameModel>(render::GetModel(engine, handle));
}

bool Holds(const GRect& r, GPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

GRect Clip(const GRect& r, const GRect& to) {
    GRect c;
    c.IntersectOrEmpty(r, to);
    return c;
}

// Changed since the frame began: moved, animated, even when the animation only moves the
// model's parts and leaves the model's own transform alone, or still taking on new light (its
// drawing blends the samples in and clears the change bit as it goes).
bool ChangedThisFrame(const GameModel& model) {
    constexpr std::uint8_t kMeshChanges = render::kMeshDeltas | render::kMeshTransformChanged |
                                          render::kMeshVerticesReplaced | render::kMeshBoundsStale;
    if ((model.m_ChangeFlags & kModelChangedSinceDraw) || model.IsRelighting())
        return true;
    return std::any_of(model.m_Meshes.begin(), model.m_Meshes.end(), [](const render::GMesh& mesh) {
        return (mesh.m_MeshFlags & kMeshChanges) != 0;
    });
}

float DistanceSquared(const GVector3& a, const GVector3& b) {
    const GVector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

// Version 3 saves the geometry's name ("mSceneHandle") before the scene data.
GRuntimeClass Viewport::sRuntimeClass("Viewport", 3, sizeof(Viewport), GRuntimeClass::kDefaultOrder,
                                      &CreateViewport, &Viewport::PersistMembers, nullptr, 1,
                                      kViewportBases, &DeleteInstance<Viewport>);

Viewport::Viewport(SceneData* sceneData, const GRect& rect) : Control(rect), mSceneData(sceneData) {
    sRuntimeClass.AddInstance(this);
    if (sceneData != nullptr) {
        SetScene(sceneData->mCurScene, false, true);
        if (Ventrix* engine = GetEngine())
            engine->SetLightPos(sceneData->mGblLightPos);
    }
    SetRect(rect);
    Show(true);
    SetIncrementalRendering(GetGameHost().IsIncrementalRendering());
}

Viewport::Viewport(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

Viewport::~Viewport() {
    sRuntimeClass.RemoveInstance(this);
}

void Viewport::SetScene(std::uint32_t sceneHandle, bool keep, bool prepare) {
    if (!keep && sceneHandle == mSceneHandle)
        return;
    // What the story hid or showed in the old geometry stays so in the new one, mesh by name.
    std::vector<std::pair<std::string, bool>> shown;
    Ventrix* engine = GetEngine();
    if (render::GScene* old = engine != nullptr && mSceneHandle != 0
                                  ? render::GetScene(*engine, mSceneHandle)
                                  : nullptr)
        old->ForEachModel(
            [](const char* name, bool visible, void* user) {
                static_cast<std::vector<std::pair<std::string, bool>>*>(user)->emplace_back(
                    name, visible);
                return true;
            },
            &shown);
    mSceneHandle = sceneHandle;
    // Prepared, the geometry's textures are made ready for drawing now rather than at its first
    // frame (a script's swap may ask to leave that to the first frame).
    if (prepare && engine != nullptr && sceneHandle != 0)
        render::PreloadSceneTextures(*engine, sceneHandle);
    if (engine != nullptr && sceneHandle != 0)
        for (const auto& [name, visible] : shown)
            if (render::HasSceneModel(*engine, sceneHandle, name.c_str()))
                render::SetSceneModelVisible(*engine, sceneHandle, name.c_str(), visible);
    GameModel::SetFloorScene(sceneHandle);
    if (mSceneData != nullptr)
        mSceneData->UpdateLighting();
    Invalidate();
}

void Viewport::SetIncrementalRendering(bool on) {
    // Incremental drawing puts the kept background back, depth included; a display that
    // cannot keep its depth buffer draws every frame whole.
    Ventrix* engine = GetEngine();
    const bool capable = engine != nullptr && (engine->m_DisplayFlags & kDisplayZSaveRestore);
    mMode = on && capable ? kModeCapture : kModeFull;
}

void Viewport::OnCameraMoveStart() {
    if (mMode != kModeFull)
        mMode = kModeMoving;
}

void Viewport::OnCameraMoveEnd() {
    if (mMode != kModeFull)
        mMode = kModeCapture;
}

void Viewport::OnCameraChanged() {
    if (mMode == kModeIncremental)
        mMode = kModeCapture;
}

void Viewport::Invalidate() {
    Control::Invalidate();
    if (mMode == kModeIncremental)
        mMode = kModeCapture;
}

void Viewport::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Control::OnRectChanged(oldRect, newRect);
    // The camera projects into the view: a narrowed view narrows the picture, not cuts it.
    if (Camera* camera = GetWorldRoots().camera())
        camera->SetViewRect(newRect, false);
}

int Viewport::GetBufferCount() const {
    Ventrix* engine = GetEngine();
    const int buffers = engine != nullptr ? engine->GetScreenBufferCount() : 1;
    return std::clamp(buffers, 1, GameModel::kScreenBuffers);
}

void Viewport::ForEachModel(const std::function<void(ModelObject&, GameModel&)>& f) const {
    Ventrix* engine = GetEngine();
    if (mSceneData == nullptr || engine == nullptr)
        return;
    // Drawn in this order: the room's models, then the actors, then the props; the order
    // decides which of two models at equal depth shows.
    const auto each = [&](const std::vector<ModelObject*>& objects) {
        for (ModelObject* o : objects)
            if (GameModel* model = FindGameModel(*engine, o->mHandle))
                f(*o, *model);
    };
    each(mSceneData->mModelObjects);
    each(mSceneData->mActors);
    each(mSceneData->mAnimGasProps);
}

void Viewport::InvalidateChangedModels() {
    if (!mVisible)
        return;
    if (mMode != kModeIncremental) {
        Invalidate();
        return;
    }
    // Only the areas of models still counting as changed are drawn again; the view adds where
    // they land when it draws them.
    const int buffer = mFrame % GetBufferCount();
    ForEachModel([&](ModelObject&, GameModel& model) {
        if (ChangedThisFrame(model) || model.mChangedUntil > mFrame)
            if (const GRect r = model.GetDrawnRect(buffer); r.IsValid())
                UIHooks().InvalidateRect(r);
    });
}

void Viewport::Draw(std::uint32_t target, const GRegion* clip) {
    (void)target;
    Ventrix* engine = GetEngine();
    if (!mVisible || engine == nullptr)
        return;
    const int buffers = GetBufferCount();
    const int buffer = mFrame % buffers;
    const bool incremental = mMode == kModeCapture || mMode == kModeIncremental;
    // The frame's dirty region belongs to the display update and is handed to every control
    // in drawing order: what the view redraws joins it, so the controls above draw there again.
    GRegion local;
    GRegion& dirty = clip != nullptr ? const_cast<GRegion&>(*clip) : local;
    engine->BeginRender();
    render::StartRender(*engine, render::GetFrameSettings(*engine));
    if (mMode != kModeIncremental) {
        engine->ClearViewport(0, true, true);
        if (mSceneHandle != 0)
            render::RenderScene(*engine, mSceneHandle, 0);
        dirty.AddRect(mRect);
    }
    GRegion restore = dirty;
    struct Drawn {
        std::uint32_t handle;
        GameModel* model;
    };
    std::vector<Drawn> models;
    ForEachModel([&](ModelObject& o, GameModel& model) {
        models.push_back({o.mHandle, &model});
        if (ChangedThisFrame(model) || mMode != kModeIncremental)
            model.mChangedUntil = mFrame + buffers;
        if (incremental && model.mChangedUntil > mFrame)
            if (const GRect r = model.GetDrawnRect(buffer); r.IsValid()) {
                dirty.AddRect(r);
                restore.AddRect(r);
            }
    });
    // A view that draws more than the scene's objects adds their models here.
    std::vector<std::uint32_t> extra;
    CollectRenderModels(extra);
    for (std::uint32_t handle : extra)
        if (GameModel* model = handle != 0 ? FindGameModel(*engine, handle) : nullptr)
            models.push_back({handle, model});
    if (incremental)
        for (const Drawn& d : models)
            if ((d.model->m_Flags & kModelOverlapSensitive) &&
                dirty.Intersects(d.model->GetDrawnRect(buffer))) {
                dirty.AddRect(d.model->GetDrawnRect(buffer));
                restore.AddRect(d.model->GetDrawnRect(buffer));
            }
    if (mMode == kModeCapture) {
        // The capture may take long: the game's clock does not run on meanwhile.
        engine->FreezeTime();
        engine->SaveViewport();
        engine->ThawTime();
    } else if (mMode == kModeIncremental) {
        engine->RestoreViewportRects(restore);
        engine->RestoreDepthRects(restore);
    }
    GRegion drawnModels;
    for (const Drawn& d : models) {
        GameModel& model = *d.model;
        if (incremental && model.mChangedUntil <= mFrame &&
            !dirty.Intersects(model.GetDrawnRect(buffer)))
            continue;
        GRect drawn;
        if (model.IsVisible())
            render::RenderModels(*engine, &d.handle, 1, &drawn);
        const GRect clipped = Clip(drawn, mRect);
        model.SetDrawnRect(buffer, clipped);
        if (clipped.IsValid())
            drawnModels.AddRect(clipped);
    }
    OnRenderPass();
    if (incremental)
        dirty.AddRegion(drawnModels);
    render::EndRender();
    engine->EndRender();
    if (mMode == kModeCapture)
        mMode = kModeIncremental;
    ++mFrame;
}

int Viewport::Pick(GPoint point, std::string& name, std::string& secondName, GVector3& hit) {
    name.clear();
    secondName.clear();
    Ventrix* engine = GetEngine();
    if (engine == nullptr || !Holds(mRect, point))
        return kPickNothing;
    const render::GCamera& camera = render::GetCamera(*engine);
    const GVector3 eye = camera.GetEyePos();
    char mesh[kMeshNameLength + 1] = "";
    GVector3 meshHit;
    bool meshFound = false;
    if (mSceneHandle != 0) {
        // Hit-test meshes take part in the test only: the cookie gives every mesh its
        // visibility back, the last change first, also when the test throws, and the scene
        // is not told of a change it never shows.
        const IgnoreSceneChanges ignore;
        GameModelVisibility visibility(mSceneHandle);
        SceneModelVisCookie shown(visibility);
        if (mSceneData != nullptr)
            for (ModelObject* o : mSceneData->mModelObjects)
                if (o->mType == ModelType_HitTest || o->mType == ModelType_NoClick)
                    shown.SetVisible(o->mName, o->mType == ModelType_HitTest && o->mbHitTest,
                                     false);
        meshFound = render::PickScene(*engine, mSceneHandle, camera, engine->GetViewportRect(),
                                      point, mesh, nullptr, sizeof mesh, &meshHit);
    }

    std::vector<std::uint32_t> candidates;
    if (mSceneData != nullptr)
        mSceneData->ForEachObject([&](ModelObject& o) {
            if (o.mHandle != 0 && o.mbHitTest && Holds(o.GetScreenRect(), point))
                candidates.push_back(o.mHandle);
        });
    std::uint32_t picked = 0;
    GVector3 modelHit;
    if (!candidates.empty())
        render::RayTestModels(*engine, &picked, candidates.data(),
                              static_cast<int>(candidates.size()), point, &modelHit);
    const bool modelWins = picked != 0 && (!meshFound || DistanceSquared(modelHit, eye) <=
                                                             DistanceSquared(meshHit, eye));
    if (modelWins) {
        // The scene's own name of the object (the engine keeps model names in capitals).
        mSceneData->ForEachObject([&](ModelObject& o) {
            if (o.mHandle == picked && name.empty())
                name = o.mName;
        });
        hit = modelHit;
        return kPickModel;
    }
    if (meshFound) {
        name = mesh;
        hit = meshHit;
        return kPickMesh;
    }
    return kPickNothing;
}

bool Viewport::PersistMembers(void* object, GPersistState& s, int version) {
    auto* v = static_cast<Viewport*>(object);
    Ventrix* engine = GetEngine();
    // The geometry by the engine's name of it: a load finds the scene of that name again.
    // Saves before version 3 did not hold it, and take the scene data's.
    std::string scene;
    if (s.IsSaving() && engine != nullptr && v->mSceneHandle != 0) {
        char name[256] = "";
        render::GetSceneName(*engine, v->mSceneHandle, name, sizeof name);
        scene = name;
    }
    bool ok = true;
    if (s.IsSaving() || version >= 3)
        ok = PersistString(s, "mSceneHandle", scene, "");
    ok = PersistPointer(s, "mSceneData", v->mSceneData) && ok;
    if (!s.IsSaving()) {
        GResource* named = engine != nullptr && !scene.empty()
                               ? engine->m_Scenes.FindByName(scene.c_str(), nullptr)
                               : nullptr;
        if (named != nullptr)
            v->mSceneHandle = engine->m_Scenes.GetHandle(named);
        else
            v->mSceneHandle = v->mSceneData != nullptr ? v->mSceneData->mCurScene : 0;
        v->SetIncrementalRendering(GetGameHost().IsIncrementalRendering());
    }
    return ok;
}
