// Script commands that look at things: inspecting models, temporary and retyped camera angles,
// the models that block the camera, and the stage's dialogue cameras.
#include "app/actions/action_mgr.h"
#include "app/actions/conversation.h"
#include "app/actions/noun_table.h"
#include "app/world/base/game_enums.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"

#include <string>

namespace {
// Finds angles, scene objects and engine models by name, then moves the camera, changes what
// blocks it or sets the stage's dialogue cameras. Inspecting looks for an object by noun in the
// current scene, whereas blocking searches the engine's loaded models by their own names. Lookups
// give null when a manager, scene or name is absent, and the commands turn that into a return of 1
// before they change anything. Commands that take a notification pass it on with the camera move.
constexpr float kDegreesToRadians = 0.017453292f;
// The engine model's mark for a model that blocks the camera.
constexpr std::uint32_t kModelBlocksCamera = 2;

// Null covers an absent manager, a null name and whatever the manager does not find, so callers
// test one pointer. SetCameraAngleType writes through it.
CameraAngle* NamedAngle(const char* name) {
    const WorldRoots& roots = GetWorldRoots();
    return roots.cameraAngleMgr() != nullptr && name != nullptr
               ? roots.cameraAngleMgr()->GetAngle(name)
               : nullptr;
}

// The scene's object of the noun of that name.
ModelObject* SceneObjectOfNoun(const char* noun) {
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->mpSceneData : nullptr;
    // A null name becomes 0, and 0 is refused without searching the scene.
    const int id = noun != nullptr ? NounTable::GetId(noun) : 0;
    return data != nullptr && id != 0 ? data->FindModelByNoun(id) : nullptr;
}

// Without a notification from the script the camera gets a default one.
GNotification Waiting(GNotification* notify) {
    return notify != nullptr ? *notify : GNotification();
}

// The engine's model of that name (case ignored), 0 when none is loaded.
render::GModelHandle FindEngineModel(Ventrix& engine, const char* name) {
    // The callback captures nothing, so this struct carries the engine and the name in and the
    // found handle out through the void pointer.
    struct Search {
        Ventrix* engine;
        const char* name;
        render::GModelHandle found = 0;
    } search{&engine, name};
    render::ForEachModelHandle(
        engine,
        [](render::GModelHandle h, void* data) {
            auto* s = static_cast<Search*>(data);
            char buffer[260];
            if (render::GetModelName(*s->engine, h, buffer, sizeof buffer) &&
                IsEqualNoCase(buffer, s->name)) {
                s->found = h;
                // Returning 0 marks the search as done, while 1 asks for the next model.
                return 0;
            }
            return 1;
        },
        &search);
    return search.found;
}

int BlockCamera(const char* name, bool block) {
    Ventrix* engine = GetEngine();
    Camera* camera = GetCamera();
    if (engine == nullptr || camera == nullptr || name == nullptr)
        return 1;
    // The handle and the model are both resolved before any change, so an unknown name leaves the
    // flag and the camera's list as they were.
    const render::GModelHandle handle = FindEngineModel(*engine, name);
    render::GModel* model = handle != 0 ? render::GetModel(*engine, handle) : nullptr;
    if (model == nullptr)
        return 1;
    // The block is kept in two places, the model's flag and the camera's boundary models. Both
    // branches change the two together, and a new caller must do so as well.
    if (block) {
        model->m_Flags |= kModelBlocksCamera;
        camera->AddBoundaryModel(handle, false);
    } else {
        // Only this bit is cleared; the model's other flags stay.
        model->m_Flags &= ~kModelBlocksCamera;
        camera->RemoveBoundaryModel(handle);
    }
    return 0;
}

// The dialogue cameras belong to the current stage's conversations, so without a stage there is
// nothing to set or clear.
ConversationMgr* StageConversations() {
    return Stage::mpCurrentStage != nullptr ? Stage::mpCurrentStage->mConversations : nullptr;
}
} // namespace

// Spaces, commas and tabs separate names, and a run of them counts as one, so "A, B,,C" gives A, B
// and C and never an empty name. Names beyond kMaxCameras are dropped without an error.
std::vector<std::string> Generics::SplitCameraNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (names.size() < ConversationData::kMaxCameras) {
        at = text.find_first_not_of(" ,\t", at);
        if (at == std::string_view::npos)
            break;
        // The last name has no separator after it, so the search gives npos and the minimum brings
        // it back to the text's end. For "A, B" the second name starts at 3 and ends at 4.
        const std::size_t end = std::min(text.find_first_of(" ,\t", at), text.size());
        names.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return names;
}

// The script gives its angles in degrees and the camera takes radians, so 90 becomes about 1.571.
// Distance, field of view and type are taken over from the present angle.
int Generics::CutToCameraAngleX(float horiz, float vert, float x, float y, float z) {
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return 1;
    const CameraAngle& now = camera->GetAngle();
    const CameraAngle angle(CameraAngleSpec(horiz * kDegreesToRadians, vert * kDegreesToRadians,
                                            GVector3(x, y, z), now.mDistance, now.mFOV, now.mType));
    // Boundaries are off only during the cut. The earlier setting is put back before the result is
    // returned, so a failed cut restores it too, and boundaries that were already off stay off.
    const bool bounded = camera->UsesBoundaries();
    camera->SetUseBoundaries(false);
    const bool cut = camera->CutTo(angle, false, true);
    camera->SetUseBoundaries(bounded);
    return cut ? 0 : 1;
}

int Generics::DefaultInspect(GNotification* notify, const char* noun) {
    Camera* camera = GetCamera();
    ModelObject* object = SceneObjectOfNoun(noun);
    if (camera == nullptr || object == nullptr)
        return 1;
    // The view comes from the object itself, so no named angle is needed, and the camera glides to
    // it instead of cutting.
    const InspectAngle view = object->GetInspectAngle();
    const CameraAngle angle(CameraAngleSpec(view.mHorizAngle, view.mVertAngle, view.mTarget,
                                            view.mDistance, view.mFOV, view.mType));
    camera->GlideTo(angle, Waiting(notify), false, 0.0f, true);
    return 0;
}

int Generics::InspectModelUsingAngle(const char* noun, const char* cameraName) {
    Camera* camera = GetCamera();
    ModelObject* object = SceneObjectOfNoun(noun);
    CameraAngle* angle = NamedAngle(cameraName);
    if (camera == nullptr || object == nullptr || angle == nullptr)
        return 1;
    // The command takes no notification, so a script cannot wait for this move to end.
    camera->InspectAngle(object, *angle, GNotification());
    return 0;
}

int Generics::InspectObject(GNotification* notify) {
    Camera* camera = GetCamera();
    ActionMgr* actions = GetActionMgr();
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->mpSceneData : nullptr;
    // The object is looked up only when camera, action manager and scene data all exist, so the
    // single null test below covers all of them. The noun is that of the action now current.
    ModelObject* object = camera != nullptr && actions != nullptr && data != nullptr
                              ? data->FindModelByNoun(actions->GetCurrentAction().mNoun)
                              : nullptr;
    if (object == nullptr)
        return 1;
    camera->Inspect(object, Waiting(notify));
    return 0;
}

int Generics::UnInspect(GNotification* notify) {
    Camera* camera = GetCamera();
    // Without a last object there is no inspection to end; the notification is then not passed on
    // and the command returns 1.
    if (camera == nullptr || camera->GetLastObject() == nullptr)
        return 1;
    camera->EndInspect(Waiting(notify));
    return 0;
}

int Generics::SetCameraAngleType(const char* cameraName, const char* type) {
    CameraAngle* angle = NamedAngle(cameraName);
    if (angle == nullptr)
        return 1;
    int value = kCameraUnknown;
    // A null or unknown type is no error: the angle is set to kCameraUnknown and the command
    // returns 0. Assigning again after a failed parse makes the result independent of what
    // FromString left in value.
    if (!kCameraType.FromString(type != nullptr ? type : "", value))
        value = kCameraUnknown;
    angle->mType = value;
    return 0;
}

int Generics::CameraBoundaryBlockModel(const char* name) {
    return BlockCamera(name, true);
}

int Generics::CameraBoundaryUnblockModel(const char* name) {
    return BlockCamera(name, false);
}

int Generics::SetDialogueCameras(const char* names) {
    ConversationMgr* conversations = StageConversations();
    if (conversations == nullptr)
        return 1;
    // The new names replace the old list instead of adding to it, so a null or empty text leaves
    // the stage with no dialogue cameras.
    conversations->ClearDialogueCameras();
    for (const std::string& name : SplitCameraNames(names != nullptr ? names : ""))
        conversations->AddDialogueCamera(name);
    return 0;
}

int Generics::ClearDialogueCameras() {
    ConversationMgr* conversations = StageConversations();
    if (conversations == nullptr)
        return 1;
    conversations->ClearDialogueCameras();
    return 0;
}
