/*
 * Keeps the contents of one location: its geometry, props, gas props, actors, positions, regions,
 * triggers, camera angles and camera boundaries. A new location is made from a SifData in steps:
 * the constructor locks the geometry, BuildFromSif adds the static contents, and AddActorsFromSif
 * adds the actors. LoadCollision makes the walk world separately. A saved location comes back
 * through PersistMembers instead, which loads the geometry by name and then ties the objects and
 * hulls to the new handles. The object lists and positions hold owning raw pointers, so every path
 * that replaces them deletes the old records first.
 */
#include "app/world/stage/scene_data.h"

#include "app/actors/actor.h"
#include "app/actors/character_table.h"
#include "app/actors/eye_sprite_hooks.h"
#include "app/anim/anim_gas_prop.h"
#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/anim/screen_constants.h"
#include "app/world/base/game_host.h"
#include "app/world/base/ignore_scene_changes.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/model_visibility.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/triggers.h"
#include "app/world/stage/viewport.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/state_cookies.h"
#include "engine/render/model_hull.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

// The y at which the downward probe rays end, so a probe covers what lies below its start point.
constexpr float kFarBelow = -2147483648.0f;

void* CreateSceneData() {
    return new SceneData;
}

bool SameName(const std::string& a, const std::string& b) {
    return EqualNoCase(a, b);
}

// A camera angle as a persisted record.
struct AngleElement {
    InspectAngle angle;
    bool Persist(GPersistState& s, const char* name) {
        GPersistScope scope(s, name, GPersistScope::kMember);
        bool ok = PersistFloat(s, "mHorizAngle", angle.mHorizAngle, 0.0f);
        // The persist call stands before "&& ok" so that it still runs after an earlier failure.
        // With the operands swapped, one bad member would skip the rest of the record.
        ok = PersistFloat(s, "mVertAngle", angle.mVertAngle, 0.0f) && ok;
        ok = PersistVector(s, "mTarget", angle.mTarget, kUnsetVector) && ok;
        ok = PersistFloat(s, "mDistance", angle.mDistance, 1.0f) && ok;
        ok = PersistFloat(s, "mFOV", angle.mFOV, 0.0f) && ok;
        ok = PersistInt(s, "mType", angle.mType, 0) && ok;
        return ok;
    }
};

// Model handles travel by name.
struct ModelElement {
    std::uint32_t handle = 0;
    bool Persist(GPersistState& s, const char* name) { return s.PersistModelAsText(name, handle); }
};

// Records a save holds by pointer are claimed by the loader, or dropped.
template <class T> void KeepClaimed(GPersistState& s, std::vector<T*>& list) {
    // Claim decides per record whether this list becomes its owner. A refused pointer is nulled
    // and erased but not deleted here; without a loader the pointers are kept. For example, {a, b,
    // null} with b refused ends as {a}.
    GPersistLoader* loader = s.GetLoader();
    for (T*& p : list)
        if (p != nullptr && loader != nullptr && !loader->Claim(p))
            p = nullptr;
    std::erase(list, nullptr);
}

// The scene's geometry, locked; 0 when none of its files is there.
std::uint32_t LoadLockedScene(Ventrix& engine, const std::string& name) {
    // Checking for the files first means a missing scene is reported and yields 0 without asking
    // the engine. The lock taken here is paired with the UnlockScene in the destructor or in a
    // load.
    if (!IsSceneThere(name))
        return 0;
    const std::uint32_t scene = render::LoadScene(engine, name.c_str(), nullptr, true);
    if (scene != 0)
        render::LockScene(engine, scene);
    return scene;
}

} // namespace

bool IsSceneThere(const std::string& name) {
    // Without a file manager nothing can be checked, so the scene counts as there. So does any
    // name when default.bsp exists; the report appears only when all three lookups fail.
    if (gFileMgr == nullptr || gFileMgr->Exists((name + ".scn").c_str()) ||
        gFileMgr->Exists((name + ".bsp").c_str()) || gFileMgr->Exists("default.bsp"))
        return true;
    Report(kStreamSeriousError, 0, "Scene %s is missing: neither %s.scn nor %s.bsp is there\n",
           name.c_str(), name.c_str(), name.c_str());
    return false;
}

// Version 6 saves the walk map with what scripts did to it ("mCollision") and the trigger the
// ego stands in ("mLastTrigger"); a version 5 save reads the map from its file.
GRuntimeClass SceneData::sRuntimeClass("SceneData", 6, sizeof(SceneData),
                                       GRuntimeClass::kDefaultOrder, &CreateSceneData,
                                       &SceneData::PersistMembers, nullptr, 0, nullptr,
                                       &DeleteInstance<SceneData>);

SceneData::SceneData() {
    sRuntimeClass.AddInstance(this);
}

SceneData::SceneData(const SifData& sif) {
    // Both constructors register the instance, and the destructor removes it again. A new
    // constructor has to do the same.
    sRuntimeClass.AddInstance(this);
    mTriggers = new TriggerColl;
    mRegions = new RegionColl;
    Ventrix* engine = GetEngine();
    // With no engine or an empty model name no geometry is loaded; the ray tests then report no
    // hit as long as mCurScene is 0.
    if (engine != nullptr && !sif.mSceneModel.empty())
        mCurScene = LoadLockedScene(*engine, sif.mSceneModel);
    mBoundaryMapName = sif.mBoundary.name;
    mBoundWorldSize = sif.mBoundary.size;
    mBoundWorldOffset = sif.mBoundary.offset;
    mUseSkybox = sif.mUseSkybox;
    if (mUseSkybox)
        mSkyNames = sif.mSkyNames;
    mGblLightPos = sif.mGlobalLight;
    mFloorName = sif.mFloorName;
}

SceneData::~SceneData() {
    // The objects were made with mCurScene, so they go while the geometry is still locked; the
    // unlock comes last.
    DeleteObjects();
    for (auto& [name, position] : mPositions)
        delete position;
    mPositions.clear();
    mSoundTracks.clear();
    delete mRegions;
    delete mTriggers;
    mCameraBoundModels.clear();
    mCameraHulls.clear();
    Ventrix* engine = GetEngine();
    if (engine != nullptr && mCurScene != 0)
        render::UnlockScene(*engine, mCurScene);
    sRuntimeClass.RemoveInstance(this);
}

void SceneData::DeleteObjects() {
    // Must run before the deletes, while the pointers in the lists still refer to live objects.
    ForgetActors();
    for (auto* list : {&mModelObjects, &mActors, &mAnimGasProps}) {
        for (ModelObject* o : *list)
            delete o;
        list->clear();
    }
}

void SceneData::LoadCollision() {
    // Replaces any earlier walk world. The new one keeps to this SceneData, and its map is read in
    // a second step.
    mWalkWorld = std::make_unique<SceneWalkWorld>(*this);
    mWalkWorld->LoadBoundaryMap();
}

void SceneData::AddCameraAngle(const SifCamera& camera, int type, bool withFov) {
    // Angles added without a field of view carry 0 in its place, even when the description gives
    // one. BuildFromSif does this for room and inspect cameras, while dialogue and cinematic
    // cameras keep theirs.
    const float fov = withFov ? camera.fov : 0.0f;
    // A later angle with the same label replaces the earlier one. Since BuildFromSif adds room,
    // inspect, dialogue and cinematic cameras in that order, a cinematic camera wins over a room
    // camera of the same label.
    mCameraAngles.insert_or_assign(
        camera.label, InspectAngle(camera.angle.x, camera.angle.y, camera.pos, 1.0f, fov, type));
    // The camera cuts and glides to the scene's angles by name through the angle table.
    if (CameraAngleMgr* angles = GetCameraAngleMgr())
        angles->AddAngle(camera.label, CameraAngleSpec(camera.angle.x, camera.angle.y, camera.pos,
                                                       1.0f, fov, type));
}

// Uses mRegions and mTriggers without a check, so they must exist already, as they do after
// construction from a SifData. Actors are not added here; AddActorsFromSif does that.
void SceneData::BuildFromSif(const SifData& sif) {
    mCameraRadius = kCameraRadius;
    Ventrix* engine = GetEngine();
    if (!sif.mCamBounds.names.empty()) {
        for (std::size_t i = 0; i < sif.mCamBounds.names.size(); ++i) {
            // The flag list may be shorter than the name list; a boundary without a flag counts as
            // not dynamic. Three names with the single flag true give the types 1, 0, 0.
            const bool dynamic =
                i < sif.mCamBounds.bIsDynamics.size() && sif.mCamBounds.bIsDynamics[i];
            mCameraBoundTypes.push_back(dynamic ? 1 : 0);
            // A 0 is stored when there is no engine, so that models and types keep the same index
            // for the same boundary.
            mCameraBoundModels.push_back(
                engine != nullptr
                    ? render::LoadModel(*engine, sif.mCamBounds.names[i].c_str(), 0, true)
                    : 0);
        }
        // Needs the complete model and type lists, because it builds the hulls by index from both.
        UpdateCameraBounds();
    }
    mDefaultFOV = sif.mDefaultFOV;
    // Zero and negative clip distances are both stored as 0, so later code has one value to test
    // for "not given".
    mFrontClip = sif.mFrontClip > 0.0f ? sif.mFrontClip : 0.0f;
    mBackClip = sif.mBackClip > 0.0f ? sif.mBackClip : 0.0f;
    mCameraAngles.clear();
    // The angle table is reached through a global getter and is emptied together with
    // mCameraAngles. Otherwise labels from before would still be found by name next to the ones
    // added below.
    if (CameraAngleMgr* angles = GetCameraAngleMgr())
        angles->Clear();
    for (const SifCamera& c : sif.mRoomCams)
        AddCameraAngle(c, kCameraRoom, false);
    mDefaultCam = sif.mDefaultCam;
    for (const SifInspectCamera& c : sif.mInspectCams)
        AddCameraAngle(c, kCameraInspect, false);
    for (const SifDialogueCamera& c : sif.mDlgCams)
        AddCameraAngle(c, kCameraDialogue, true);
    for (const SifCamera& c : sif.mCineCams)
        AddCameraAngle(c, kCameraCinematic, true);
    mSoundTracks = sif.mSoundTrks;
    for (const SifPosition& p : sif.mPositions)
        AddPosition(p);
    for (const SifRegion& r : sif.mRegions)
        mRegions->Add(r.label, r.rect);
    for (const SifTrigger& t : sif.mTriggers)
        mTriggers->Add(std::make_unique<Trigger>(t.noun, t.rect, true));
    for (const ModelDesc& m : sif.mModels)
        AddModel(m);
    mGroups = sif.mGroups;
}

void SceneData::AddActorsFromSif(const SifData& sif) {
    // The animator lets go of its actors before new ones are added; doing this after the loop
    // would remove the new ones too.
    if (HasAnimator())
        GetAnimator()->RemoveActors();
    for (const SifActor& a : sif.mActors)
        AddActor(a);
    if (!sif.mEgo.model.empty())
        AddActor(sif.mEgo);
    // The eyes of the place left behind go; those of the actors here stay shared.
    if (EyeSpriteTable* eyes = GetEyeSpriteTable())
        eyes->ReleaseUnused();
    // Comes last because it looks the objects up by noun or name: an actor added afterwards would
    // get no inspect angle from the description.
    ApplyInspectAngles(sif);
}

void SceneData::ApplyInspectAngles(const SifData& sif) {
    for (const SifInspectCamera& c : sif.mInspectCams) {
        const InspectAngle angle(c.angle.x, c.angle.y, c.pos, 1.0f, 0.0f, kCameraInspect);
        // A noun gives the angle to every object carrying it, while a model name reaches only the
        // first match of FindModel. When both are given the noun decides and the model name is not
        // looked at.
        if (c.noun != 0) {
            ForEachObject([&](ModelObject& o) {
                if (o.mNoun == c.noun)
                    o.SetInspectAngle(angle);
            });
        } else if (ModelObject* o = FindModel(c.model)) {
            o->SetInspectAngle(angle);
        }
    }
}

// Returns null when the same list already has an object of that type and name, compared without
// case. The same name with another type is accepted, and FindModel then returns whichever comes
// first in its search order. The list owns the new object; the returned pointer is only borrowed.
ModelObject* SceneData::AddModel(const ModelDesc& desc) {
    const bool gas = desc.type == ModelType_GasProp;
    std::vector<ModelObject*>& list = gas ? mAnimGasProps : mModelObjects;
    const bool taken = std::any_of(list.begin(), list.end(), [&](const ModelObject* o) {
        return o->mType == desc.type && SameName(o->mName, desc.model);
    });
    if (taken)
        return nullptr;
    if (gas)
        list.push_back(new AnimGasProp(desc, mCurScene));
    else
        list.push_back(new ModelObject(desc, mCurScene, false));
    return list.back();
}

bool SceneData::AddPosition(const SifPosition& p) {
    // The first position with a label stays and later ones are refused, the opposite of
    // AddCameraAngle. Overwriting the entry here would leak the Position it owns.
    if (mPositions.count(p.label) != 0)
        return false;
    mPositions[p.label] = new Position(p.pos, p.heading, p.camera);
    return true;
}

// Searches props, then gas props, then actors, and returns the first match, so a prop hides an
// actor with the same noun. Noun 0 gets no special treatment and matches an object whose mNoun is
// 0.
ModelObject* SceneData::FindModelByNoun(int noun) const {
    for (const auto* list : {&mModelObjects, &mAnimGasProps, &mActors})
        for (ModelObject* o : *list)
            if (o->mNoun == noun)
                return o;
    return nullptr;
}

ModelObject* SceneData::FindModel(const std::string& name) const {
    for (const auto* list : {&mModelObjects, &mAnimGasProps, &mActors})
        for (ModelObject* o : *list)
            if (SameName(o->mName, name))
                return o;
    return nullptr;
}

ModelObject* SceneData::FindGasPropByNoun(int noun) const {
    for (ModelObject* o : mAnimGasProps)
        if (o->mNoun == noun)
            return o;
    return nullptr;
}

ModelObject* SceneData::FindGasPropByName(const std::string& name) const {
    for (ModelObject* o : mAnimGasProps)
        if (SameName(o->mName, name))
            return o;
    return nullptr;
}

const Position* SceneData::FindPosition(const std::string& name) const {
    const auto it = mPositions.find(name);
    return it != mPositions.end() ? it->second : nullptr;
}

const InspectAngle* SceneData::FindCameraAngle(const std::string& name) const {
    const auto it = mCameraAngles.find(name);
    return it != mCameraAngles.end() ? &it->second : nullptr;
}

bool SceneData::ProbeFloor(GVector3& point) const {
    if (mFloorName.empty())
        return false;
    GVector3 hit;
    std::string name;
    // The ray starts at the point itself and runs straight down, so a floor above the point is not
    // found. From (10, 50, 20) over a floor at height 3 the point becomes (10, 3, 20). On a miss
    // it keeps its old value, since the hit goes into a local first.
    const bool found =
        RayTestModel(point, GVector3(point.x, kFarBelow, point.z), mFloorName.c_str(), hit, name);
    if (found)
        point = hit;
    return found;
}

bool SceneData::RayTestModel(const GVector3& from, const GVector3& to, const char* model,
                             GVector3& hit, std::string& name) const {
    // Cleared before the early return, so a caller does not read a name left from an earlier test.
    name.clear();
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mCurScene == 0)
        return false;
    // The model may be hidden (a floor often is); it takes part in the test only: the cookie
    // hides it again, also when the test throws, and the switch is no change of the scene.
    const IgnoreSceneChanges ignore;
    GameModelVisibility visibility(mCurScene);
    // The order of these three locals matters: they are destroyed in reverse, so the cookie
    // restores the visibility while the visibility object still exists and scene changes are still
    // ignored.
    SceneModelVisCookie shown(visibility);
    if (model != nullptr)
        shown.SetVisible(model, true, false);
    char found[64] = {};
    const bool any = render::RayTestScene(*engine, mCurScene, from, to, found, sizeof found, &hit,
                                          model, nullptr, nullptr, nullptr);
    name = found;
    return any;
}

bool SceneData::GetFloorHeight(const GVector3& point, float& outHeight) const {
    // With a floor name only that model counts, and a miss is final even if other geometry lies
    // below. Without one, the first geometry the ray meets gives the height. outHeight is written
    // only on success.
    GVector3 floor = point;
    if (!mFloorName.empty()) {
        if (!ProbeFloor(floor))
            return false;
    } else if (!RayTest(point, GVector3(point.x, kFarBelow, point.z), floor)) {
        return false;
    }
    outHeight = floor.y;
    return true;
}

// Unlike RayTestModel, this changes no visibility: the scene is tested with its models shown or
// hidden as they are at the moment.
bool SceneData::RayTest(const GVector3& start, const GVector3& end, GVector3& outHit) const {
    Ventrix* engine = GetEngine();
    return engine != nullptr && mCurScene != 0 &&
           render::RayTestScene(*engine, mCurScene, start, end, nullptr, 0, &outHit, nullptr,
                                nullptr, nullptr, nullptr);
}

std::vector<render::GModelHandle> SceneData::GetBoundaryModels() const {
    return {mCameraBoundModels.begin(), mCameraBoundModels.end()};
}

// The pointers are borrowed and last only until the next UpdateCameraBounds or the end of this
// object. An entry may be null; its index still matches the one in GetBoundaryModels.
std::vector<render::GModelHull*> SceneData::GetBoundaryHulls() const {
    std::vector<render::GModelHull*> hulls;
    for (const auto& hull : mCameraHulls)
        hulls.push_back(hull.get());
    return hulls;
}

bool SceneData::GetInspectAngle(ModelObject* object, CameraAngleSpec& outAngle) const {
    if (object == nullptr)
        return false;
    // Every inspection of one object takes one view: the Ctrl-click's check, the camera's
    // inspection, a script's default inspect and the camera bar's thumbnail all agree.
    return ToInspectSpec(object->GetInspectAngle(), outAngle);
}

bool SceneData::ToInspectSpec(const InspectAngle& a, CameraAngleSpec& outAngle) {
    // An unset angle leaves outAngle untouched. A set one is passed on as an inspect angle,
    // whatever its own mType says.
    if (!a.IsSet())
        return false;
    outAngle = CameraAngleSpec(a.mHorizAngle, a.mVertAngle, a.mTarget, a.mDistance, a.mFOV,
                               kCameraInspect);
    return true;
}

void SceneData::OnCameraMotion(bool begins) {
    Scene* scene = Scene::mpCurrentScene;
    // Scene data that does not belong to the current scene must not drive that scene, so its
    // camera events are dropped.
    if (scene == nullptr || scene->GetSceneData() != this)
        return;
    if (begins)
        scene->OnCameraMoveStart();
    else
        scene->OnCameraMoveEnd();
}

void SceneData::OnCameraChanged() {
    Scene* scene = Scene::mpCurrentScene;
    if (scene != nullptr && scene->GetSceneData() == this)
        if (Viewport* viewport = scene->GetViewport())
            viewport->OnCameraChanged();
}

void SceneData::UpdateCameraBounds() {
    mCameraHulls.clear();
    Ventrix* engine = GetEngine();
    for (std::size_t i = 0; i < mCameraBoundModels.size(); ++i) {
        std::unique_ptr<render::GModelHull> hull;
        // The hull is rebuilt from scratch for each model, so this has to run again whenever
        // mCameraBoundModels or mCameraBoundTypes change.
        if (engine != nullptr)
            hull = render::CreateModelHull(*engine, mCameraBoundModels[i], false);
        if (hull != nullptr && i < mCameraBoundTypes.size())
            hull->m_Rebuild = mCameraBoundTypes[i] != 0;
        // A null hull is stored as well. Skipping it would shift the later hulls: if model 1 of 0,
        // 1, 2 failed, the hull of model 2 would land at index 1.
        mCameraHulls.push_back(std::move(hull));
    }
}

void SceneData::UpdateLighting() const {
    ForEachObject([](ModelObject& o) { o.UpdateLighting(); });
}

namespace {

// The walkers' map and the trigger the ego stands in. Loading makes the scene's walk world
// with them; the end of the load keeps it.
bool PersistWalkState(GPersistState& s, SceneData& d, std::unique_ptr<SceneWalkWorld>& world) {
    Collision* map = world != nullptr ? world->GetCollision() : nullptr;
    bool ok = PersistPointer(s, "mCollision", map);
    // The trigger is only compared: one a script removed since is no object to save.
    Trigger* last = world != nullptr ? const_cast<Trigger*>(world->GetLastTrigger()) : nullptr;
    // The pointer is looked up among the registered triggers first; a trigger that is gone is
    // saved as null.
    if (s.IsSaving() && last != nullptr &&
        Trigger::GetRuntimeClassStatic()->FindInstance(last) == nullptr)
        last = nullptr;
    ok = PersistWeakPointer(s, "mLastTrigger", last) && ok;
    if (!s.IsSaving()) {
        GPersistLoader* loader = s.GetLoader();
        std::unique_ptr<Collision> owned;
        // The map becomes owned only when the loader hands it over. Otherwise "owned" stays empty
        // and the walk world is made without a loaded map.
        if (map != nullptr && loader != nullptr && loader->Claim(map))
            owned.reset(map);
        world = std::make_unique<SceneWalkWorld>(d);
        world->AdoptLoadedMap(std::move(owned), last);
    }
    return ok;
}

} // namespace

bool SceneData::PersistMembers(void* object, GPersistState& s, int version) {
    auto* d = static_cast<SceneData*>(object);
    const bool loading = !s.IsSaving();
    if (loading) {
        // The lists and positions own their records through raw pointers, so the old ones are
        // deleted before loading overwrites the pointers.
        d->DeleteObjects();
        for (auto& [name, position] : d->mPositions)
            delete position;
        d->mPositions.clear();
    }
    // The engine's scenes are made again by name after a load.
    Ventrix* engine = GetEngine();
    char sceneName[256] = "";
    if (engine != nullptr && d->mCurScene != 0)
        render::GetSceneName(*engine, d->mCurScene, sceneName, sizeof sceneName);
    // A handle means nothing in a later run, so "mCurScene" is saved as the scene's name. When
    // loading, this string is replaced by the saved name, and the geometry is loaded from it at
    // the end.
    std::string scene = sceneName;
    bool ok = PersistString(s, "mCurScene", scene, "");
    ok = PersistString(s, "mFloorName", d->mFloorName, "") && ok;
    ok = PersistString(s, "mDefaultCam", d->mDefaultCam, "") && ok;
    ok = PersistFloat(s, "mDefaultFOV", d->mDefaultFOV, 1.0471975f) && ok;
    ok = PersistString(s, "mBoundaryMapName", d->mBoundaryMapName, "") && ok;
    ok = PersistFloatPoint(s, "mBoundWorldSize", d->mBoundWorldSize, kUnsetFloatPoint) && ok;
    ok = PersistFloatPoint(s, "mBoundWorldOffset", d->mBoundWorldOffset, kUnsetFloatPoint) && ok;
    // Saving writes the walk state whatever the version argument says. Loading a version below 6
    // drops the walk world, which then stays null until LoadCollision makes one.
    if (s.IsSaving() || version >= 6)
        ok = PersistWalkState(s, *d, d->mWalkWorld) && ok;
    else if (loading)
        d->mWalkWorld.reset();
    ok = PersistVector(s, "mGblLightPos", d->mGblLightPos, GVector3(1.0f, 1.0f, 1.0f)) && ok;
    ok = PersistBool(s, "mUseSkybox", d->mUseSkybox, false) && ok;
    std::vector<std::string> sky(d->mSkyNames.begin(), d->mSkyNames.end());
    ok = PersistSequence(s, "mSkyNames", sky) && ok;
    // mSkyNames has a fixed number of slots while the saved list can have any length. Slots beyond
    // the list become empty, and surplus names are ignored.
    for (std::size_t i = 0; i < d->mSkyNames.size(); ++i)
        d->mSkyNames[i] = i < sky.size() ? sky[i] : std::string();
    for (auto [name, list] :
         {std::pair{"mModelObjects", &d->mModelObjects},
          std::pair{"mAnimGasProps", &d->mAnimGasProps}, std::pair{"mActors", &d->mActors}}) {
        bool autoDelete = true;
        ok = PersistOwningSequence(s, name, *list, autoDelete) && ok;
        // Runs right after each list is read, so that the list holds no record the loader kept
        // from it and no null that a later loop would call through.
        if (loading)
            KeepClaimed(s, *list);
    }
    ok = PersistMap(s, "mGroups", d->mGroups) && ok;
    ok = PersistFloat(s, "mCameraRadius", d->mCameraRadius, kCameraRadius) && ok;
    ok = PersistSequence(s, "mCameraBoundTypes", d->mCameraBoundTypes) && ok;
    std::vector<ModelElement> bounds;
    for (std::uint32_t h : d->mCameraBoundModels)
        bounds.push_back({h});
    ok = PersistSequence(s, "mCameraBoundModels", bounds) && ok;
    if (loading) {
        d->mCameraBoundModels.clear();
        for (const ModelElement& m : bounds)
            d->mCameraBoundModels.push_back(m.handle);
    }
    ok = PersistPointer(s, "mTriggers", d->mTriggers) && ok;
    ok = PersistPointer(s, "mRegions", d->mRegions) && ok;
    ok = PersistSequence(s, "mSoundTracks", d->mSoundTracks) && ok;
    // A copy of the map, not of the positions. It starts empty when loading, because mPositions
    // was cleared above; the loaded pointers stay here until they are claimed.
    std::map<std::string, Position*, NoCaseLess> positions = d->mPositions;
    ok = PersistMap(s, "mPositions", positions) && ok;
    std::map<std::string, AngleElement> angleMap;
    for (const auto& [name, angle] : d->mCameraAngles)
        angleMap[name] = {angle};
    ok = PersistMap(s, "mCameraAngles", angleMap) && ok;
    ok = PersistSequence(s, "mActorRecords", d->mActorRecords) && ok;
    if (loading) {
        // The lock on the old geometry is given back while its handle is still known. The handle
        // is then set to 0, so that a scene that cannot be loaded leaves no stale handle behind.
        if (engine != nullptr && d->mCurScene != 0)
            render::UnlockScene(*engine, d->mCurScene);
        d->mCurScene = 0;
        if (engine != nullptr && !scene.empty())
            d->mCurScene = LoadLockedScene(*engine, scene);
        d->mPositions.clear();
        GPersistLoader* loader = s.GetLoader();
        // A position is taken over only if the loader yields it, since the destructor deletes
        // everything in mPositions.
        for (auto& [name, position] : positions)
            if (position != nullptr && (loader == nullptr || loader->Claim(position)))
                d->mPositions[name] = position;
        d->mCameraAngles.clear();
        for (const auto& [name, element] : angleMap)
            d->mCameraAngles[name] = element.angle;
        // Has to follow the loading of the geometry: the objects were read earlier and need the
        // new handle.
        d->ForEachObject([&](ModelObject& o) { o.mSceneHandle = d->mCurScene; });
        // Hulls are not saved. They are made anew from the boundary models and types read above,
        // so this must come after both.
        d->UpdateCameraBounds();
    }
    return ok;
}
