// Script commands that make an actor look at something: another actor's head, a model or one
// of its meshes, a piece of the scene's geometry, a point, the player's eye or the mouse; and
// the holds, releases and the cancel of a look. Each builds the target and hands it to the
// actor's look-at with one mode per part the components text names.
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/character_info.h"
#include "app/actors/look_target.h"
#include "app/anim/model_object.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/mouse_painter.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace {

// An actor's look at another actor without a head mesh aims this far below its top.
constexpr float kTopOfModelDrop = -6.0f;

struct LookParts {
    bool eyes = false;
    bool head = false;
    bool body = false;
};

// The parts a components text names, read up to its first character that names none.
LookParts ReadParts(const char* text) {
    LookParts parts;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        const int letter = std::toupper(static_cast<unsigned char>(*c));
        if (letter == 'E')
            parts.eyes = true;
        else if (letter == 'H')
            parts.head = true;
        else if (letter == 'B')
            parts.body = true;
        else if (letter == 'A')
            parts.eyes = parts.head = parts.body = true;
        else
            break;
    }
    return parts;
}

// Seconds to whole milliseconds, the fraction dropped; false for a negative or non-finite
// time. A time past what the clock counts lasts as long as it can.
bool ToMilliseconds(float seconds, int& ms) {
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return false;
    const double value = static_cast<double>(seconds) * 1000.0;
    ms = value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
    return true;
}

// Hands a look to the actor: `mode` for each named part. 1 when the actor is unknown, has
// no look-at, or the duration is no time.
int Look(const char* actorName, const RefHolder<LookTarget>& target, const char* components,
         float seconds, int quick, int mode) {
    Actor* actor = cast::FindActor(actorName);
    int ms = 0;
    if (actor == nullptr || actor->GetLookit() == nullptr || !ToMilliseconds(seconds, ms))
        return 1;
    const LookParts parts = ReadParts(components);
    actor->Lookit(parts.eyes ? mode : kLookLeave, parts.head ? mode : kLookLeave,
                  parts.body ? mode : kLookLeave, target, ms, quick);
    return 0;
}

int Follow(const char* actorName, const RefHolder<LookTarget>& target, const char* components,
           float seconds, int quick) {
    return target ? Look(actorName, target, components, seconds, quick, kLookFollow) : 1;
}

SceneData* CurrentSceneData() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
}

// The centre of a piece of the current scene's geometry, which never moves.
RefHolder<LookTarget> SceneModelTarget(const char* name) {
    SceneData* data = CurrentSceneData();
    Ventrix* engine = GetEngine();
    if (data == nullptr || engine == nullptr || name == nullptr || *name == '\0' ||
        !render::HasSceneModel(*engine, data->mCurScene, name))
        return RefHolder<LookTarget>();
    GVector3 low, high;
    render::GetSceneModelBounds(*engine, data->mCurScene, name, low, high);
    return RefHolder<LookTarget>(new LookTarget((low + high) * 0.5f));
}

// A model of the scene as a whole; one without an engine model of its own is a piece of
// the scene's geometry.
RefHolder<LookTarget> ModelTarget(const char* name) {
    ModelObject* model = cast::FindModel(name);
    if (model == nullptr)
        return RefHolder<LookTarget>();
    if (!model->HasEngineModel())
        return SceneModelTarget(model->mName.c_str());
    return RefHolder<LookTarget>(
        new ModelLookTarget(model->mHandle, -1, kLookAnchorCenter, GVector3()));
}

RefHolder<LookTarget> ModelMeshTarget(const char* name, int mesh, const char* anchorName,
                                      const GVector3& offset) {
    ModelObject* model = cast::FindModel(name);
    Ventrix* engine = GetEngine();
    int anchor = kLookAnchorCenter;
    if (model == nullptr || !model->HasEngineModel() || engine == nullptr ||
        !ParseLookAnchor(anchorName, anchor))
        return RefHolder<LookTarget>();
    render::GModel* engineModel = render::GetModel(*engine, model->mHandle);
    if (engineModel == nullptr || mesh < 0 || mesh >= engineModel->GetMeshCount())
        return RefHolder<LookTarget>();
    return RefHolder<LookTarget>(new ModelLookTarget(model->mHandle, mesh, anchor, offset));
}

// Another actor's head: its character's head mesh, else a little below the top of its model.
RefHolder<LookTarget> ActorTarget(const char* name) {
    Actor* other = cast::FindActor(name);
    if (other == nullptr || !other->HasEngineModel())
        return RefHolder<LookTarget>();
    int headMesh = -1;
    StageMgr* stages = GetStageMgr();
    if (stages != nullptr) {
        const RefHolder<CharacterInfo> character = stages->GetCharacterInfo(other->mName);
        if (character)
            headMesh = character->mHeadMeshIndex;
    }
    if (headMesh >= 0)
        return RefHolder<LookTarget>(
            new ModelLookTarget(other->mHandle, headMesh, kLookAnchorCenter, GVector3()));
    return RefHolder<LookTarget>(new ModelLookTarget(other->mHandle, -1, kLookAnchorTop,
                                                     GVector3(0.0f, kTopOfModelDrop, 0.0f)));
}

// The scene's model of the noun: geometry by its box, anything else as a model.
RefHolder<LookTarget> NounTarget(const char* noun) {
    SceneData* data = CurrentSceneData();
    const int id = data != nullptr && noun != nullptr ? NounTable::GetId(noun) : 0;
    ModelObject* model = id != 0 ? data->FindModelByNoun(id) : nullptr;
    if (model == nullptr)
        return RefHolder<LookTarget>();
    if (model->mType == ModelType_Scene)
        return SceneModelTarget(model->mName.c_str());
    return ModelTarget(model->mName.c_str());
}

// Where the player looks from.
RefHolder<LookTarget> PlayerTarget() {
    return RefHolder<LookTarget>(new FollowLookTarget([](GVector3& position) {
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return false;
        position = render::GetCameraEyePos(*engine);
        return true;
    }));
}

// The near end of the ray through the pointer.
RefHolder<LookTarget> MouseTarget() {
    return RefHolder<LookTarget>(new FollowLookTarget([](GVector3& position) {
        Ventrix* engine = GetEngine();
        GVector3 far;
        return engine != nullptr &&
               render::ScreenPointToWorldRay(*engine, GMouse::Get().GetMousePos(), position, far);
    }));
}

} // namespace

int Generics::LookitActor(const char* actorName, const char* otherActor, const char* components,
                          float seconds) {
    return Follow(actorName, ActorTarget(otherActor), components, seconds, 0);
}

int Generics::LookitActorQuick(const char* actorName, const char* otherActor,
                               const char* components, float seconds) {
    return Follow(actorName, ActorTarget(otherActor), components, seconds, 1);
}

int Generics::LookitModel(const char* actorName, const char* modelName, const char* components,
                          float seconds) {
    return Follow(actorName, ModelTarget(modelName), components, seconds, 0);
}

int Generics::LookitModelQuick(const char* actorName, const char* modelName, const char* components,
                               float seconds) {
    return Follow(actorName, ModelTarget(modelName), components, seconds, 1);
}

int Generics::LookitModelX(const char* actorName, const char* modelName, int mesh,
                           const char* anchor, float offsetX, float offsetY, float offsetZ,
                           const char* components, float seconds) {
    return Follow(actorName,
                  ModelMeshTarget(modelName, mesh, anchor, GVector3(offsetX, offsetY, offsetZ)),
                  components, seconds, 0);
}

int Generics::LookitModelQuickX(const char* actorName, const char* modelName, int mesh,
                                const char* anchor, float offsetX, float offsetY, float offsetZ,
                                const char* components, float seconds) {
    return Follow(actorName,
                  ModelMeshTarget(modelName, mesh, anchor, GVector3(offsetX, offsetY, offsetZ)),
                  components, seconds, 1);
}

int Generics::LookitNoun(const char* actorName, const char* noun, const char* components,
                         float seconds) {
    return Follow(actorName, NounTarget(noun), components, seconds, 0);
}

int Generics::LookitNounQuick(const char* actorName, const char* noun, const char* components,
                              float seconds) {
    return Follow(actorName, NounTarget(noun), components, seconds, 1);
}

int Generics::LookitSceneModel(const char* actorName, const char* modelName, const char* components,
                               float seconds) {
    return Follow(actorName, SceneModelTarget(modelName), components, seconds, 0);
}

int Generics::LookitSceneModelQuick(const char* actorName, const char* modelName,
                                    const char* components, float seconds) {
    return Follow(actorName, SceneModelTarget(modelName), components, seconds, 1);
}

int Generics::LookitPoint(const char* actorName, float x, float y, float z, const char* components,
                          float seconds) {
    return Follow(actorName, RefHolder<LookTarget>(new LookTarget(GVector3(x, y, z))), components,
                  seconds, 0);
}

int Generics::LookitPlayer(const char* actorName, const char* components, float seconds) {
    return Follow(actorName, PlayerTarget(), components, seconds, 0);
}

int Generics::LookitMouse(const char* actorName, const char* components, float seconds) {
    return Follow(actorName, MouseTarget(), components, seconds, 0);
}

int Generics::LookitLock(const char* actorName, const char* components, float seconds) {
    return Look(actorName, RefHolder<LookTarget>(), components, seconds, 0, kLookHold);
}

int Generics::LookitUnlock(const char* actorName, const char* components) {
    return Look(actorName, RefHolder<LookTarget>(), components, 0.0f, 0, kLookRelease);
}

int Generics::LookitCancel(const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr)
        return 1;
    actor->LookitCancel();
    return 0;
}
