/*
 * Ties a scene object to what the engine draws for it: a locked engine model reached by handle, or
 * a mesh of the scene reached by name. Construction loads and locks the model, then sets its
 * visibility, light, ambient ranges and shadow; a load starts from an empty registered object,
 * fills in the persisted fields and takes the same lock. Either way destruction unlocks through
 * the release function stored at registration. The inspect view is the authored one if set, else
 * worked out from the object's bounds, the camera and the floor.
 */
#include "app/anim/model_object.h"

#include "app/anim/anim_world.h"
#include "app/anim/game_model.h"
#include "engine/core/cached_cast.h"
#include "engine/core/math_constants.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxInspectPitch = 0.5235988f;
constexpr float kEyeHeight = 70.0f;
constexpr float kActorTargetDrop = 6.0f;
constexpr float kDefaultAmbient = 0.3f;

// Null without an engine or a handle, and also when the handle's model is of another class, so
// callers test the result.
GameModel* FindGameModel(std::uint32_t handle) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || handle == 0)
        return nullptr;
    return CachedDynamicCast<GameModel>(render::GetModel(*engine, handle));
}

bool IsEngineModelType(int type) {
    return type == ModelType_Ego || type == ModelType_Actor || type == ModelType_Prop ||
           type == ModelType_GasProp;
}

bool ProbeFloorBelow(GVector3& point) {
    return GameModel::ProbeFloor(point, nullptr);
}

} // namespace

float ModelObject::sDefaultModelAmbient = kDefaultAmbient;
float ModelObject::sDefaultActorAmbient = kDefaultAmbient;

// What the describing constructor set up and the destructor gives back.
struct ModelObjectAccess {
    static void Release(ModelObject* object) {
        ModelObject::sRuntimeClass.RemoveInstance(object);
        Ventrix* engine = GetEngine();
        // Unlocks whatever mHandle holds at the end, so the handle must stay the one that was
        // locked.
        if (engine != nullptr && object->mHandle != 0)
            render::UnlockModel(*engine, object->mHandle);
    }
    static void Register(ModelObject* object) {
        ModelObject::sRuntimeClass.AddInstance(object);
        object->mRelease = &Release;
    }
    static void* Create() {
        auto* object = new ModelObject;
        Register(object);
        return object;
    }
};

GRuntimeClass ModelObject::sRuntimeClass("ModelObject", 3, sizeof(ModelObject),
                                         GRuntimeClass::kDefaultOrder, &ModelObjectAccess::Create,
                                         &ModelObject::PersistMembers, nullptr, 0, nullptr,
                                         &DeleteInstance<ModelObject>);

void ModelObject::RegisterModelPart() {
    if (mRelease == nullptr)
        ModelObjectAccess::Register(this);
}

ModelObject::ModelObject(const ModelDesc& desc, std::uint32_t sceneHandle, bool isActor)
    : mName(desc.model), mType(desc.type), mNoun(desc.noun), mbInitHidden(desc.hidden),
      mInitAnim(desc.initAnim), mDefVerb(desc.verb), mSceneHandle(sceneHandle) {
    ModelObjectAccess::Register(this);
    Ventrix* engine = GetEngine();
    if (IsEngineModelType(mType) && engine != nullptr && !mName.empty()) {
        mHandle = render::LoadModel(*engine, mName.c_str(), 0, true);
        if (mHandle != 0)
            render::LockModel(*engine, mHandle);
    }
    if (GameModel* model = FindGameModel(mHandle)) {
        model->SetVisible(!mbInitHidden);
        model->m_ChangeFlags = 0xFFFFFFFFu;
        model->mFixedLighting = desc.fixedLight;
        // The colour fills all four light samples, so for a model without fixed light the first
        // floor sample moves it a quarter of the way from mid grey.
        model->SetLightColor(desc.fixedLight ? desc.fullLight : GVector3(0.5f, 0.5f, 0.5f));
        sDefaultModelAmbient =
            GetAnimWorld().ReadSceneSetting("Model Ambient Range", kDefaultAmbient);
        sDefaultActorAmbient =
            GetAnimWorld().ReadSceneSetting("Actor Ambient Range", sDefaultModelAmbient);
        // A negative range means not given. With both negative, a model setting of 0.4 and no
        // actor setting, an actor gets hw 0.3 and sw 0.4.
        const float hw = desc.ambientRange < 0.0f ? kDefaultAmbient : desc.ambientRange;
        const float sw = desc.swAmbientRange >= 0.0f ? desc.swAmbientRange
                         : isActor                   ? sDefaultActorAmbient
                                                     : sDefaultModelAmbient;
        if (hw != model->m_AmbientRange || sw != model->m_SWAmbientRange) {
            model->m_AmbientRange = hw;
            model->m_SWAmbientRange = sw;
            model->m_ChangeFlags = 0xFFFFFFFFu;
        }
    }
    mbHitTest = mType != ModelType_Scene && mType != ModelType_NoClick;
    SetShadow(desc.shadow);
    SetShadowTexture(desc.shadowTexture);
}

bool ModelObject::IsVisible() const {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return false;
    if (mType == ModelType_Scene)
        return render::IsSceneModelVisible(*engine, mSceneHandle, mName.c_str());
    return mHandle != 0 && render::IsModelVisible(*engine, mHandle);
}

GRect ModelObject::GetScreenRect() const {
    const GameModel* model = FindGameModel(mHandle);
    // Hiding a model does not clear its last drawn rectangle, so visibility has to be tested
    // first.
    if (model == nullptr || !model->IsVisible())
        return GRect();
    return model->GetLastDrawnRect();
}

void ModelObject::UpdateLighting() {
    if (GameModel* model = FindGameModel(mHandle))
        model->UpdateLighting();
}

void ModelObject::SetShadow(bool on) {
    if (GameModel* model = FindGameModel(mHandle))
        model->SetShadowEnabled(on);
}

void ModelObject::SetShadowTexture(const std::string& name) {
    if (GameModel* model = FindGameModel(mHandle)) {
        model->m_ShadowTexture = name.empty() ? 0 : render::LoadTexture(name.c_str());
        model->m_ChangeFlags = 0xFFFFFFFFu;
    }
}

InspectAngle ModelObject::GetInspectAngle() const {
    if (mInspectAngle.IsSet())
        return mInspectAngle;
    // The computed view is not stored, so an object without an authored one is worked out afresh
    // at each call.
    Ventrix* engine = GetEngine();
    GBox box{};
    if (mHandle != 0 && engine != nullptr)
        box = render::GetModelBounds(*engine, mHandle);
    else if (engine != nullptr)
        render::GetSceneModelBounds(*engine, mSceneHandle, mName.c_str(), box.pmin, box.pmax);
    float heading = 0.0f;
    // GetHeading fills heading as it is tested; an actor type that gives none is viewed like a
    // prop.
    const bool isActor =
        mHandle != 0 && (mType == ModelType_Ego || mType == ModelType_Actor) && GetHeading(heading);
    const GVector3 eye = engine != nullptr ? render::GetCamera(*engine).GetEyePos() : GVector3{};
    AnimWorld& world = GetAnimWorld();
    if (!world.CameraUsesBoundaries())
        return ComputeInspectAngle(box, isActor, heading, eye, &ProbeFloorBelow);
    return ComputeInspectAngle(
        box, isActor, heading, eye, &ProbeFloorBelow,
        [&world](const GVector3& p) { return world.InsideCameraBoundaries(p); });
}

InspectAngle ComputeInspectAngle(const GBox& box, bool isActor, float actorHeading,
                                 const GVector3& cameraEye, bool (*probeFloor)(GVector3& point),
                                 const std::function<bool(const GVector3&)>& inside) {
    GVector3 target = box.GetCenter();
    const GVector3 diagonal = box.pmax - box.pmin;
    float distance =
        std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z);
    // An infinite or NaN size is replaced before the clamp, which would let NaN through.
    if (!std::isfinite(distance))
        distance = ModelObject::kMaxInspectDistance;
    if (isActor)
        target.y = box.pmax.y - kActorTargetDrop;
    distance =
        std::clamp(distance, ModelObject::kMinInspectDistance, ModelObject::kMaxInspectDistance);
    float horiz = std::atan2(target.x - cameraEye.x, target.z - cameraEye.z);
    if (isActor) {
        // Half a turn from the actor's heading, so the camera looks it in the face. Halving after
        // the clamp gives actors 12.5 to 100 units, below the usual minimum.
        horiz = std::remainder(actorHeading + kPi, 2.0f * kPi);
        distance *= 0.5f;
    }
    GVector3 floor = target;
    const float eyeHeight =
        probeFloor != nullptr && probeFloor(floor) ? floor.y + kEyeHeight : kEyeHeight;
    // With the floor at 0, a target at 40 and distance 100, the pitch is atan(30 / 100), about
    // 0.29; a target at 10 and distance 25 gives 1.18, cut to 0.52.
    const float vert = std::clamp(std::atan((eyeHeight - target.y) / distance), -kMaxInspectPitch,
                                  kMaxInspectPitch);
    const auto from = [&](float heading) {
        InspectAngle angle(std::remainder(heading, 2.0f * kPi), vert, target, distance, 0.0f, 0);
        // The eye is worked out from the looked-at point and the full distance, so this comes
        // before the distance becomes 1. From here on mTarget is the eye, which is what the
        // boundary test checks.
        angle.mTarget = angle.GetCameraPosition();
        angle.mDistance = 1.0f;
        return angle;
    };
    InspectAngle angle = from(horiz);
    if (!inside)
        return angle;
    // Each pass tests the view left by the one before, starting with the plain heading. The
    // closing 0 is the way back: if the half turn fails too, the plain heading is restored.
    for (const float turn : {kPi / 2, -kPi / 2, kPi, 0.0f}) {
        if (inside(angle.mTarget))
            break;
        angle = from(horiz + turn);
    }
    return angle;
}

bool ModelObject::PersistMembers(void* object, GPersistState& s, int) {
    auto* o = static_cast<ModelObject*>(object);
    bool ok = PersistString(s, "mName", o->mName, "");
    // The call stands left of && so that an earlier failure does not keep the later fields from
    // being read or written.
    ok = s.PersistNounTypeAsText("mType", o->mType, ModelType_Scene) && ok;
    ok = s.PersistNounAsText("mNoun", o->mNoun, 0) && ok;
    ok = PersistBool(s, "mbInitHidden", o->mbInitHidden, false) && ok;
    ok = PersistString(s, "mInitAnim", o->mInitAnim, "") && ok;
    ok = s.PersistModelAsText("mHandle", o->mHandle) && ok;
    ok = PersistBool(s, "mbHitTest", o->mbHitTest, true) && ok;
    ok = s.PersistVerbAsText("mDefVerb", o->mDefVerb, 0) && ok;
    // The destructor gives back the lock a loaded object holds like a built one.
    Ventrix* engine = GetEngine();
    // A save takes no lock, since the release gives back only one.
    if (!s.IsSaving() && o->mHandle != 0 && engine != nullptr)
        render::LockModel(*engine, o->mHandle);
    return ok;
}
