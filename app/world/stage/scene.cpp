/*
 * Runs the 3D view of one location, from building it out of its description to answering the mouse
 * in it. Load creates the scene data and the viewport, sets up the camera and hooks it in, then
 * starts sound, visibility and models; OnGameLoaded repeats only the links that a save does not
 * carry. Input goes to the hooked camera first, and what it leaves is picked through the viewport
 * and matched by model name to the stage's nouns. Mouse moves are only noted, and OnUpdate works
 * out the cursor from them at intervals. The scene owns its data and viewport but only borrows the
 * camera, which ReleaseCamera must let go before the data is deleted.
 */
#include "app/world/stage/scene.h"

#include "app/actions/action_host.h"
#include "app/actions/noun_list.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/actors/floor_map.h"
#include "app/anim/anim_prop.h"
#include "app/anim/game_model.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/ui_game_hooks.h"
#include "app/world/base/game_host.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/game_constrainer_world.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "app/world/stage/viewport.h"
#include "engine/core/cached_cast.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"

#include <algorithm>

namespace {

constexpr int kGameLayerType = 11;
// The state message of a change of place.
constexpr int kSceneChanged = 2;
constexpr int kVerbInspect = 108;
constexpr int kVerbInspectUndo = 109;

GRuntimeClass* const kSceneBases[] = {&HookControl::sRuntimeClass};

void* CreateScene() {
    return new Scene(Control::LoadPath{});
}

NounList* CurrentNouns() {
    return Stage::mpCurrentStage != nullptr ? Stage::mpCurrentStage->mNouns : nullptr;
}

// Null for handle 0, without an engine, or when the engine's model is of another class, so callers
// need only one test.
GameModel* FindGameModel(std::uint32_t handle) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && handle != 0
               ? CachedDynamicCast<GameModel>(render::GetModel(*engine, handle))
               : nullptr;
}

// Models of these types are shown and hidden through their own engine handle; the others are part
// of the scene's geometry and are reached by name within it. Code that changes visibility must
// choose the path by this test.
bool HasEngineModelType(int type) {
    return type == ModelType_Ego || type == ModelType_Actor || type == ModelType_Prop ||
           type == ModelType_GasProp;
}

// The interface manager asks the scene for its cursor where the pointer is: the look named here
// (the default cursor for no name) is what the player sees over the scene.
void ShowSceneCursor(Scene& scene, const std::string& name) {
    CursorMgr* cursors = UIGame().GetCursorMgr();
    scene.SetCursor(cursors != nullptr
                        ? cursors->GetCursorSpec(name.empty() ? nullptr : name.c_str(), true)
                        : nullptr);
}

} // namespace

Scene* Scene::mpCurrentScene = nullptr;

namespace {
// The current scene, the class's static: the loaded instance it names is made before the
// class's statics are read, so the pointer names the scene this load brings back.
bool PersistSceneStatics(GPersistState& s, int version) {
    // Older saves have no static to read. Returning true leaves the choice of current scene to
    // PersistMembers.
    if (!s.IsSaving() && version < 2)
        return true;
    Scene* current = Scene::mpCurrentScene;
    const bool ok = PersistWeakPointer(s, "mpCurrentScene", current);
    if (!s.IsSaving())
        Scene::mpCurrentScene = current;
    return ok;
}
} // namespace

// Version 2 saves the current scene as the class's static; a version 1 scene makes itself
// current as its members load.
GRuntimeClass Scene::sRuntimeClass("Scene", 2, sizeof(Scene), GRuntimeClass::kDefaultOrder,
                                   &CreateScene, &Scene::PersistMembers, &PersistSceneStatics, 1,
                                   kSceneBases, &DeleteInstance<Scene>);

// Becomes current at once, before Load has run, so code that reads mpCurrentScene can meet a scene
// with no data or viewport yet. The rectangle starts as the whole screen and is narrowed by Load.
Scene::Scene() : HookControl(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    mpCurrentScene = this;
    InstallGameConstrainerWorld();
    // Entering a place may ask for whole frames before incremental drawing takes over.
    StaticConfig* config = GetWorldRoots().staticConfig();
    GameHost& game = GetGameHost();
    if (config != nullptr && game.HasGame()) {
        std::uint32_t cookie = 0;
        config->SelectSectionUnlessCached(cookie, "Vodor");
        game.RequestFullRedraws(config->GetIntCached(cookie, "Scene Enter Inc Render Skip", 0));
    }
}

Scene::Scene(LoadPath path) : HookControl(path) {
    sRuntimeClass.AddInstance(this);
    // A load makes the current scene this way.
    InstallGameConstrainerWorld();
}

// The camera goes first because ReleaseCamera recognises its own scene by comparing the camera's
// pointer with mpSceneData, which is null after the next two lines.
Scene::~Scene() {
    ReleaseCamera();
    delete mpSceneData;
    mpSceneData = nullptr;
    GetGameScreenHooks().DropCenter(this);
    // A load may have let the game view go before this scene: its list no longer holds us.
    if (mHost != nullptr && std::find(mListedBy.begin(), mListedBy.end(), mHost) != mListedBy.end())
        mHost->RemoveChild(this);
    delete mpViewport;
    mpViewport = nullptr;
    // A large location may have grown the renderer's buffers; the next one starts at the
    // usual sizes.
    render::TrimSceneBuffers();
    // A following scene may already have made itself current in its constructor; its pointer must
    // not be cleared here.
    if (mpCurrentScene == this)
        mpCurrentScene = nullptr;
    sRuntimeClass.RemoveInstance(this);
}

// The order matters. The rectangle is fitted before CreateViewport, which takes mRect as it
// stands. The data is built before SetupCamera, which reads the boundaries, clip distances and
// default angle from it. Actors are added before visibility is applied and before StartModels
// dresses them and starts their fidgets.
void Scene::Load(const SifData& sif) {
    BusyScope busy;
    AttachToGameLayer();
    delete mpSceneData;
    mpSceneData = new SceneData(sif);
    FitToAspectSetting();
    Show(true);
    mpSceneData->LoadCollision();
    mpViewport = CreateViewport();
    mpSceneData->BuildFromSif(sif);
    mpSceneData->AddActorsFromSif(sif);
    SetupCamera();
    HookCamera();
    StartAmbientSound();
    ApplyInitialVisibility();
    StartModels();
    OnLoaded();
}

void Scene::AttachToGameLayer() {
    // The scene is the centre of the scene view.
    if (mHost != nullptr)
        return;
    if (ParentControl* layer = GetGameScreenHooks().ShowCenter(kGameLayerType, this))
        mHost = layer;
}

// Clears out the place but deletes neither the data nor the viewport; the destructor does that.
// OnUnloading runs while the actors are still there, so its code can use them.
void Scene::Unload() {
    // A load that replaces this scene has already given the camera the saved controllers.
    if (const WorldRoots& roots = GetWorldRoots();
        roots.camera() != nullptr && !roots.camera()->IsFilledByLoad())
        roots.camera()->PopAllButBottom();
    OnUnloading();
    if (mpSceneData != nullptr)
        mpSceneData->RemoveActors();
}

void Scene::OnCameraMoveStart() {
    if (mpViewport != nullptr)
        mpViewport->OnCameraMoveStart();
}

void Scene::OnCameraMoveEnd() {
    if (mpViewport != nullptr)
        mpViewport->OnCameraMoveEnd();
}

void Scene::InvalidateHotSpots() {
    if (mpViewport != nullptr)
        mpViewport->Invalidate();
    // The cursor shown is worked out again at the next drawing, not at the next move of the
    // mouse.
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->InvalidateHover(nullptr);
    // Without this flag UpdateHotSpot would return early for a mouse that has not moved, and the
    // old cursor would stay over a changed scene.
    mHotSpotInvalid = true;
}

// Hit-test models start hidden whatever their initial flag says, since they exist to be picked and
// not seen. A model of an engine type without a handle matches none of the branches and is left
// alone.
void Scene::ApplyInitialVisibility() {
    if (mpSceneData == nullptr)
        return;
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    const std::uint32_t scene = mpSceneData->mCurScene;
    mpSceneData->ForEachObject([&](ModelObject& o) {
        if (o.mType == ModelType_HitTest)
            render::SetSceneModelVisible(*engine, scene, o.mName.c_str(), false);
        else if (HasEngineModelType(o.mType) && o.mHandle != 0)
            render::SetModelVisible(*engine, o.mHandle, !o.mbInitHidden);
        else if (!HasEngineModelType(o.mType))
            render::SetSceneModelVisible(*engine, scene, o.mName.c_str(), !o.mbInitHidden);
    });
}

// The function name is not used here: the notification is simply sent on, so that a caller waiting
// for it goes on. It is copied because the parameter is const.
void Scene::CallSceneFunction(const std::string&, const GNotification& notify) {
    GNotification posted = notify;
    if (posted.IsValid())
        posted.Send();
}

Viewport* Scene::CreateViewport() {
    return new Viewport(mpSceneData, mRect);
}

// The camera is given the scene before anything else, since the settings that follow are about
// that scene. Clip distances of 0 or less mean the scene names none, and the camera keeps its own.
void Scene::SetupCamera() {
    if (mpSceneData == nullptr)
        return;
    const WorldRoots& roots = GetWorldRoots();
    if (roots.camera() != nullptr) {
        Camera& camera = *roots.camera();
        camera.SetScene(mpSceneData);
        // Asking for boundaries the scene does not have is ignored.
        if (!mpSceneData->mCameraBoundModels.empty())
            camera.SetUseBoundaries(true);
        if (mpSceneData->mFrontClip > 0.0f)
            camera.SetFront(mpSceneData->mFrontClip);
        if (mpSceneData->mBackClip > 0.0f)
            camera.SetBack(mpSceneData->mBackClip);
        if (!mpSceneData->mDefaultCam.empty() && roots.cameraAngleMgr() != nullptr)
            roots.cameraAngleMgr()->CutToCameraAngle(mpSceneData->mDefaultCam, false, false);
        // Set after the cut, so the scene's default field of view holds whatever the cut may have
        // done to it.
        camera.SetFOV(mpSceneData->mDefaultFOV);
        camera.SetForceCameraCuts(false);
        // The camera takes the mouse over the whole screen; it projects into the view.
        camera.SetRect(GetScreenRect());
        return;
    }
    // Without the game's camera the engine camera is placed at the default room camera.
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    // With no such angle the engine camera stays where it was.
    const InspectAngle* angle = mpSceneData->FindCameraAngle(mpSceneData->mDefaultCam);
    if (angle == nullptr)
        return;
    render::GCamera& camera = render::GetCamera(*engine);
    camera.SetHorizAngle(angle->mHorizAngle, false);
    camera.SetVertAngle(angle->mVertAngle, false);
    camera.SetViewDist(angle->mDistance, false);
    camera.SetTargetPos(angle->mTarget, false);
    camera.Update();
}

void Scene::HookCamera() {
    const WorldRoots& roots = GetWorldRoots();
    if (roots.camera() == nullptr)
        return;
    Camera* camera = roots.camera();
    // The camera hears the scene's input and messages through the hook alone: a place it took
    // elsewhere (the title picture's view) is given up.
    const std::vector<ParentControl*> holders = camera->mListedBy;
    for (ParentControl* holder : holders)
        holder->RemoveChild(camera);
    SetHook(camera, true);
}

// Puts back the links between objects that were read separately. The host comes first, then the
// viewport's scene, the rectangle, the camera's scene and last the hook. Work that Load does from
// the description, such as building models and starting sound, is not repeated here.
void Scene::OnGameLoaded() {
    // Neither the scene's place in the game view, the camera's scene nor the hook travel in a
    // save, nor authored inspect angles.
    AttachToGameLayer();
    // The engine's scene was made again by name after the viewport was read.
    if (mpViewport != nullptr && mpSceneData != nullptr) {
        mpViewport->mSceneData = mpSceneData;
        mpViewport->SetScene(mpSceneData->mCurScene, true, true);
    }
    if (mpSceneData != nullptr)
        mpSceneData->OnGameLoaded();
    FitToAspectSetting();
    Show(true);
    if (mpViewport != nullptr) {
        // Given directly, so a loaded viewport gets the rectangle even if fitting left the scene's
        // own rectangle as it was.
        mpViewport->SetRect(mRect);
        mpViewport->Show(true);
    }
    if (const WorldRoots& roots = GetWorldRoots();
        roots.camera() != nullptr && mpSceneData != nullptr)
        roots.camera()->SetScene(mpSceneData);
    HookCamera();
    // Inspect angles come from the stage's description, so they are applied only when the current
    // stage really holds this scene.
    if (mpSceneData != nullptr && Stage::mpCurrentStage != nullptr &&
        Stage::mpCurrentStage->mScene == this && Stage::mpCurrentStage->mSifData != nullptr)
        mpSceneData->ApplyInspectAngles(*Stage::mpCurrentStage->mSifData);
}

// Each part is undone only if it is still ours. When the next scene has already taken the camera,
// GetScene no longer returns our data, and that scene's boundaries and settings must stay.
void Scene::ReleaseCamera() {
    const WorldRoots& roots = GetWorldRoots();
    Camera* camera = roots.camera();
    if (mHook != nullptr && mHook == camera)
        ClearHook();
    if (camera != nullptr && mpSceneData != nullptr && camera->GetScene() == mpSceneData) {
        // The boundaries and dialogue angle a load gave the camera belong to the loaded scene.
        if (!camera->IsFilledByLoad()) {
            camera->ClearBoundaryModels();
            camera->SetDefaultDialogueAngle("");
        }
        camera->SetScene(nullptr);
    }
}

// The tracks of the previous place are stopped even when this one lists none, so such a place
// begins without sound tracks.
void Scene::StartAmbientSound() {
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (tracks == nullptr || mpSceneData == nullptr)
        return;
    tracks->StopAllSoundTracks();
    for (const std::string& name : mpSceneData->mSoundTracks)
        tracks->PlaySoundTrack(name.c_str(), true);
}

// The animation is loaded, used and unloaded within this one call, so no handle is left to look
// after. A name that fails to load gives 0 and is passed over; the lighting below is brought up to
// date either way.
void Scene::StartInitialAnim(ModelObject& o) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    if (!o.mInitAnim.empty() && o.mHandle != 0) {
        const render::GAnimationHandle anim =
            render::LoadAnimation(*engine, o.mInitAnim.c_str(), -1, true);
        if (anim != 0) {
            render::DetachAnimationModel(*engine, anim, o.mHandle);
            render::UnloadAnimation(*engine, anim);
        }
    }
    if (GameModel* model = FindGameModel(o.mHandle)) {
        model->Touch();
        model->UpdateLighting();
    }
}

void Scene::StartModels() {
    if (mpSceneData == nullptr)
        return;
    for (ModelObject* o : mpSceneData->mModelObjects)
        StartInitialAnim(*o);
    // Actors are dressed for the time block, then begin with their idle fidgets.
    for (ModelObject* o : mpSceneData->mActors) {
        StartInitialAnim(*o);
        auto* actor = dynamic_cast<Actor*>(o);
        if (actor == nullptr)
            continue;
        actor->PlayClothesAnim();
        actor->StartFidget(ActorFidget::kKindIdle);
    }
    // Props idle once the scene stands; one whose script already runs (a load) goes on.
    for (ModelObject* o : mpSceneData->mAnimGasProps) {
        StartInitialAnim(*o);
        if (auto* prop = dynamic_cast<AnimProp*>(o))
            prop->Start();
    }
}

// Returning false means the click was not taken, so OnClick goes on to HandleClick. The hot spot
// version below works the same way for the cursor.
bool Scene::HandleCustomClick(GPoint, int, const std::string&, const GVector3&) {
    return false;
}

bool Scene::HandleCustomHotSpot(GPoint, const std::string&) {
    return false;
}

// A name counts as floor if it is the scene's floor model, compared without case, or if it has a
// known floor type and is no noun. The noun test comes first so that an object with a floor type,
// such as a rug the player can look at, still answers as an object.
bool Scene::IsFloorClick(const std::string& name) const {
    if (name.empty())
        return false;
    if (mpSceneData != nullptr && !mpSceneData->mFloorName.empty() &&
        EqualNoCase(name, mpSceneData->mFloorName))
        return true;
    // The walker finds the floor's other models below the floor model's holes; a click on
    // them would otherwise answer nothing where the player plainly sees floor.
    NounList* nouns = CurrentNouns();
    if (nouns != nullptr && nouns->FindNounId(name) != 0)
        return false;
    StageMgr* stages = GetStageMgr();
    return stages != nullptr && stages->GetFloorType(name) != FloorMap::kUnknownFloorType;
}

bool Scene::HandleClick(GPoint point, int flags, const std::string& name, const GVector3& hit) {
    // Ctrl counts only on its own: Ctrl with Shift or Alt is handled as a plain click.
    const bool ctrl =
        (flags & kFlagCtrl) != 0 && (flags & kFlagShift) == 0 && (flags & kFlagAlt) == 0;
    ActionHost& actions = GetActionHost();
    // Ctrl asks for an inspection, and a floor has nothing to inspect, so that click is left
    // unhandled instead of making the ego walk.
    if (IsFloorClick(name)) {
        if (ctrl)
            return false;
        actions.WalkEgoTo(hit);
        return true;
    }
    NounList* nouns = CurrentNouns();
    const int noun = nouns != nullptr ? nouns->FindNounId(name) : 0;
    NounObject* object = nouns != nullptr ? nouns->FindObjectByName(name) : nullptr;
    if (noun == 0 || object == nullptr)
        return false;
    // A plain click runs the default verb if there is one and otherwise opens the chooser. A Ctrl
    // click skips the default verb and goes on to the inspection below.
    if (!ctrl) {
        const int verb = object->GetDefaultVerb();
        if (verb != 0) {
            actions.ExecuteClickAction(noun, verb, object);
            return true;
        }
    }
    if (!object->HasValidVerb())
        return false;
    if (!ctrl) {
        actions.OpenVerbChooserOn(object, noun, point);
        return true;
    }
    // A refused inspection still uses up the click, so nothing else acts on it.
    if (RefusesInspection(noun, name))
        return true;
    // Ctrl-clicking the object already under inspection ends the inspection. For another object it
    // starts one only if an inspect case is valid now; if not, nothing runs but the click still
    // counts as handled.
    if (EqualNoCase(actions.GetInspectTarget(), object->GetName()))
        actions.ExecuteClickAction(noun, kVerbInspectUndo, object);
    else if (actions.HasValidCase(noun, kVerbInspect))
        actions.ExecuteClickAction(noun, kVerbInspect, object);
    return true;
}

// There are three reasons to refuse: the noun is an actor whose walker is not idle, the camera is
// being forced to cut, or the inspect view would lie outside the camera's boundaries. Without a
// camera only the first can apply.
bool Scene::RefusesInspection(int noun, const std::string& name) const {
    if (mpSceneData != nullptr)
        for (ModelObject* object : mpSceneData->mActors) {
            const auto* actor = dynamic_cast<Actor*>(object);
            if (actor != nullptr && actor->mNoun == noun && actor->GetWalkerMgr() != nullptr &&
                actor->GetWalkerMgr()->GetState() != ActorWalker::kIdle)
                return true;
        }
    const WorldRoots& roots = GetWorldRoots();
    Camera* camera = roots.camera();
    if (camera == nullptr)
        return false;
    if (camera->IsForcingCuts())
        return true;
    // The clicked name may be only one of several models for a noun, so the noun itself is tried
    // when the name finds nothing.
    ModelObject* model = mpSceneData != nullptr ? mpSceneData->FindModel(name) : nullptr;
    if (model == nullptr && mpSceneData != nullptr)
        model = mpSceneData->FindModelByNoun(noun);
    return !IsInspectViewInside(model);
}

// Where there is nothing to test (no camera, model, scene data or inspect angle) the answer is
// true, so a missing angle does not block an inspection.
bool Scene::IsInspectViewInside(ModelObject* model) const {
    const WorldRoots& roots = GetWorldRoots();
    Camera* camera = roots.camera();
    CameraAngleSpec view;
    if (camera == nullptr || model == nullptr || mpSceneData == nullptr ||
        !mpSceneData->GetInspectAngle(model, view))
        return true;
    return camera->IsInsideBoundaries(view.GetCameraPosition());
}

bool Scene::OnClick(GPoint point, int flags) {
    // The hook, normally the camera, has the first say. Its yes counts only while a hook is still
    // set; otherwise the click goes on to be picked in the scene.
    if (HookControl::OnClick(point, flags) && mHook != nullptr)
        return true;
    if (mpViewport == nullptr)
        return false;
    std::string name, second;
    GVector3 hit;
    if (mpViewport->Pick(point, name, second, hit) == Viewport::kPickNothing)
        return false;
    if (HandleCustomClick(point, flags, name, hit))
        return true;
    return HandleClick(point, flags, name, hit);
}

// A move the hook takes leaves the hot spot alone. Otherwise the point is only stored, because
// picking a model on every mouse message would repeat work that UpdateHotSpot does at intervals.
bool Scene::OnMouseMove(GPoint point, GPoint movement, int flags) {
    if (mHook != nullptr && HookControl::OnMouseMove(point, movement, flags))
        return true;
    mHotSpotInvalid = true;
    mMouse = point;
    return false;
}

void Scene::OnUpdate(int time) {
    UpdateHotSpot(mMouse, time);
    // The location is drawn afresh every frame, or where models change when the view keeps
    // its background.
    if (mpViewport != nullptr && mpViewport->GetMode() == Viewport::kModeIncremental)
        mpViewport->InvalidateChangedModels();
    else
        Invalidate();
}

// Worked out on demand and kept until InvalidateBoundaryBox is called. Without an engine or scene
// data the flag stays set, so the next call tries again.
void Scene::UpdateBoundaryBox() {
    if (!mBoundaryBoxInvalid)
        return;
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mpSceneData == nullptr)
        return;
    render::GetSceneModelBounds(*engine, mpSceneData->mCurScene, nullptr, mLastBoundaryBox.pmin,
                                mLastBoundaryBox.pmax);
    mBoundaryBoxInvalid = false;
}

// Incremental drawing also needs the viewport redrawn, as it would otherwise keep showing its
// stored background.
void Scene::InvalidateBoundaryBox() {
    mBoundaryBoxInvalid = true;
    if (GetGameHost().IsIncrementalRendering() && mpViewport != nullptr)
        mpViewport->Invalidate();
}

void Scene::OnStateMessage(int state) {
    HookControl::OnStateMessage(state);
    // Lighting is redone only for a change of place; other messages need nothing beyond the base
    // class.
    if (state == kSceneChanged && mpSceneData != nullptr)
        mpSceneData->UpdateLighting();
}

void Scene::OnScreenChange(GSize size, const GRect& rect1, const GRect& rect2) {
    HookControl::OnScreenChange(size, rect1, rect2);
    FitToAspectSetting();
    // The game's camera keeps the view rectangle of the screen it was saved on: the engine's
    // viewport and the camera's projection take the new screen, as a scene set up on it has.
    const WorldRoots& roots = GetWorldRoots();
    // Another scene may hold the camera by now, and its view must not be changed from here.
    if (roots.camera() != nullptr && mpSceneData != nullptr &&
        roots.camera()->GetScene() == mpSceneData)
        roots.camera()->SetViewRect(GetScreenRect(), true);
}

void Scene::UpdateHotSpot(GPoint point, int time) {
    // A still mouse over an unchanged scene costs no pick.
    if (!mHotSpotInvalid && point == mLastCursorUpdate)
        return;
    // Returns before the flag is cleared, so a request that comes too soon is kept and served by a
    // later update. The gap must be greater than the interval; an equal one still waits.
    if (time - mLastHotSpotUpdate <= kHotSpotInterval)
        return;
    mHotSpotInvalid = false;
    mLastCursorUpdate = point;
    mLastHotSpotUpdate = time;
    std::string name, second;
    GVector3 hit;
    const bool picked = mpViewport != nullptr &&
                        mpViewport->Pick(point, name, second, hit) != Viewport::kPickNothing;
    NounList* nouns = CurrentNouns();
    NounObject* object = picked && nouns != nullptr ? nouns->FindObjectByName(name) : nullptr;
    // A custom hot spot sets its own cursor. The selection is forgotten, so coming back to a noun
    // with a choice of verbs sets that noun's cursor again.
    if (picked && HandleCustomHotSpot(point, name)) {
        mSelectNoun = 0;
        mFirstSelectCursor = false;
        return;
    }
    if (object != nullptr && object->GetDefaultVerb() != 0) {
        mHotSpotCursor = VerbTable::Get().GetCursorName(object->GetDefaultVerb());
        ShowSceneCursor(*this, mHotSpotCursor);
        mSelectNoun = 0;
        mFirstSelectCursor = false;
        return;
    }
    if (object != nullptr && object->HasActions()) {
        // The two zoom cursors take turns, so that moving straight from one noun to the next shows
        // a change. From a cleared state, noun A gets "c_zoom", B right after it "c_zoom_2", and C
        // "c_zoom" again. Staying on the same noun changes nothing, so its cursor is not set again
        // on each update.
        if (object->GetNoun() != mSelectNoun) {
            mHotSpotCursor = mFirstSelectCursor ? "c_zoom_2" : "c_zoom";
            ShowSceneCursor(*this, mHotSpotCursor);
            mFirstSelectCursor = !mFirstSelectCursor;
            mSelectNoun = object->GetNoun();
        }
        return;
    }
    // Nothing usable is under the mouse: an empty name gives the default cursor, and the next noun
    // starts again with "c_zoom".
    mHotSpotCursor.clear();
    ShowSceneCursor(*this, mHotSpotCursor);
    mSelectNoun = 0;
    mFirstSelectCursor = false;
}

bool Scene::ProbeFloor(GVector3& point) const {
    return mpSceneData != nullptr && mpSceneData->ProbeFloor(point);
}

// Tells whether the group exists, not whether a model changed: a known group gives true even
// without an engine. Members that are unknown to the scene data, or are not of an engine type, are
// tried by name in the scene geometry.
bool Scene::ShowModelGroup(const std::string& name, bool show) {
    Ventrix* engine = GetEngine();
    if (mpSceneData == nullptr)
        return false;
    const auto group = mpSceneData->mGroups.find(name);
    if (group == mpSceneData->mGroups.end())
        return false;
    if (engine == nullptr)
        return true;
    for (const std::string& model : group->second.groupModelList) {
        ModelObject* o = mpSceneData->FindModel(model);
        if (o != nullptr && HasEngineModelType(o->mType))
            render::SetModelVisible(*engine, o->mHandle, show);
        else
            ShowSceneModel(model, show);
    }
    return true;
}

// False, with no redraw, when the scene has no model of that name.
bool Scene::ShowSceneModel(const std::string& name, bool show) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mpSceneData == nullptr ||
        !render::HasSceneModel(*engine, mpSceneData->mCurScene, name.c_str()))
        return false;
    render::SetSceneModelVisible(*engine, mpSceneData->mCurScene, name.c_str(), show);
    // Incremental drawing keeps the scene's background as it was drawn: draw it again.
    if (mpViewport != nullptr)
        mpViewport->Invalidate();
    return true;
}

const Position* Scene::GetPosition(const std::string& name) const {
    return mpSceneData != nullptr ? mpSceneData->FindPosition(name) : nullptr;
}

RegionColl* Scene::GetRegions() const {
    return mpSceneData != nullptr ? mpSceneData->mRegions : nullptr;
}

TriggerColl* Scene::GetTriggers() const {
    return mpSceneData != nullptr ? mpSceneData->mTriggers : nullptr;
}

GRect Scene::FitRect(const GRect& screen, float ratio) {
    GRect r = screen;
    // A ratio of about 0 means no narrowing, so the whole screen is used. Writing the test as a
    // negated "at least" also catches a value that is not a number, for which each plain
    // comparison is false.
    if (!(std::abs(ratio) >= 1.0e-6f) || !std::isfinite(ratio))
        return r;
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    if (height <= 0 || width <= 0)
        return r;
    // The side that is too long for the ratio is shortened and centred.
    if (static_cast<float>(width) / static_cast<float>(height) > ratio) {
        const int w = std::max(4, static_cast<int>(static_cast<float>(height) * ratio));
        r.left = screen.left + (width - w) / 2;
        r.right = r.left + w;
    } else {
        const int h = std::max(4, static_cast<int>(static_cast<float>(width) / ratio));
        r.top = screen.top + (height - h) / 2;
        r.bottom = r.top + h;
    }
    return r;
}

void Scene::FitToAspect(float ratio) {
    SetRect(FitRect(GetScreenRect(), ratio));
}

void Scene::FitToAspectSetting() {
    const Registry* settings = GetGameHost().GetRegistry();
    // Without settings the ratio is 0, which FitRect takes as the whole screen.
    FitToAspect(settings != nullptr ? settings->GetAspectRatio() : 0.0f);
}

void Scene::SetIncrementalRendering(bool on) {
    if (mpViewport != nullptr)
        mpViewport->SetIncrementalRendering(on);
}

// Drawn from back to front: the black strips, the location, then whatever the base class draws on
// top. Strips that are not valid, as when the scene fills the screen on that side, are skipped.
void Scene::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // The strips outside a narrowed scene are black.
    for (const GRect& strip : {mLeftBorder, mTopBorder, mRightBorder, mBottomBorder})
        if (strip.IsValid())
            FillOnto(target, 0, &strip, 1.0f);
    if (mpViewport != nullptr)
        mpViewport->Draw(target, clip);
    HookControl::Draw(target, clip);
}

// Keeps all that depends on the rectangle in step: the viewport gets the new one and the strips
// around it are cut again from the screen. The camera gets the full screen instead, so the mouse
// also works over the black strips.
void Scene::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    HookControl::OnRectChanged(oldRect, newRect);
    if (mpViewport != nullptr)
        mpViewport->SetRect(newRect);
    GetScreenRect().SplitAround(newRect, mLeftBorder, mTopBorder, mRightBorder, mBottomBorder);
    if (Camera* camera = GetWorldRoots().camera())
        camera->SetRect(GetScreenRect());
}

// The viewport and the scene data are saved as objects of their own and only linked here. The
// mouse position is not saved, and mHotSpotInvalid defaults to true, so a save without that member
// has its cursor worked out again.
bool Scene::PersistMembers(void* object, GPersistState& s, int version) {
    auto* c = static_cast<Scene*>(object);
    bool ok = PersistPointer(s, "mpViewport", c->mpViewport);
    ok = PersistPointer(s, "mpSceneData", c->mpSceneData) && ok;
    ok = PersistBool(s, "mHotSpotInvalid", c->mHotSpotInvalid, true) && ok;
    ok = PersistInt(s, "mLastHotSpotUpdate", c->mLastHotSpotUpdate, 0) && ok;
    ok = PersistPoint(s, "mLastCursorUpdate", c->mLastCursorUpdate, GPoint()) && ok;
    ok = s.PersistNounAsText("mSelectNoun", c->mSelectNoun, 0) && ok;
    ok = PersistBool(s, "mFirstSelectCursor", c->mFirstSelectCursor, false) && ok;
    ok = PersistRect(s, "mLeftBorder", c->mLeftBorder, GRect()) && ok;
    ok = PersistRect(s, "mTopBorder", c->mTopBorder, GRect()) && ok;
    ok = PersistRect(s, "mRightBorder", c->mRightBorder, GRect()) && ok;
    ok = PersistRect(s, "mBottomBorder", c->mBottomBorder, GRect()) && ok;
    // A version 1 save has no static naming the current scene, so the scene names itself. A newer
    // one does so only while no scene is current.
    if (!s.IsSaving() && (version < 2 || mpCurrentScene == nullptr))
        mpCurrentScene = c;
    return ok;
}
