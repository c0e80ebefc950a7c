// Script commands that walk and turn actors, dress their walk and keep the boundary map. The
// requests carry the script's wait to the walker, which posts it when the walk ends or is
// refused; a request for the ego skips out of the camera's view.
#include "app/actions/action_mgr.h"
#include "app/actors/actor.h"
#include "app/actors/boundary_map.h"
#include "app/actors/model_walk_figure.h"
#include "app/actors/walk_world.h"
#include "app/anim/model_object.h"
#include "app/world/base/game_host.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

#include <string>

namespace {
// The longest script text a region clearing may run as an action.
constexpr std::size_t kClearRegionTextMax = 303;
constexpr int kFirstRegion = 128;
constexpr int kLastRegion = 254;

WalkFlags Flags(const Actor& actor) {
    return WalkFlags::Script(cast::IsEgo(actor));
}

// The scene's boundary map when it has one.
Collision* SceneMap(WalkWorld*& world) {
    world = cast::FindWalkWorld();
    Collision* map = world != nullptr ? world->GetCollision() : nullptr;
    return map != nullptr && map->HasMap() ? map : nullptr;
}

// A walk to a model of the scene; unknown actor or model: 1.
template <class Request>
int ModelWalk(GNotification* notify, const char* actorName, const char* modelName,
              Request request) {
    Actor* actor = cast::FindActor(actorName);
    ModelObject* model = cast::FindModel(modelName);
    if (actor == nullptr || model == nullptr)
        return 1;
    return request(*actor, *model, cast::TakeWait(notify)) ? 0 : 1;
}

bool HasQuote(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text == '"' || *text == '\\' || *text == '\n' || *text == '\r')
            return true;
    return false;
}
} // namespace

int Generics::WalkTo(GNotification* notify, const char* actorName, const char* positionName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || positionName == nullptr)
        return 1;
    return actor->WalkTo(positionName, cast::TakeWait(notify), Flags(*actor)) ? 0 : 1;
}

int Generics::WalkNear(GNotification* notify, const char* actorName, const char* positionName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || positionName == nullptr)
        return 1;
    return actor->WalkNear(positionName, cast::TakeWait(notify), Flags(*actor)) ? 0 : 1;
}

int Generics::WalkNearModel(GNotification* notify, const char* actorName, const char* modelName) {
    return ModelWalk(notify, actorName, modelName,
                     [](Actor& a, ModelObject& m, GAutoNotification n) {
                         return a.WalkNearModel(m, n, Flags(a));
                     });
}

int Generics::WalkToSeeModel(GNotification* notify, const char* actorName, const char* modelName) {
    return ModelWalk(notify, actorName, modelName,
                     [](Actor& a, ModelObject& m, GAutoNotification n) {
                         return a.WalkToSeeModel(m, n, Flags(a));
                     });
}

int Generics::TurnToModel(GNotification* notify, const char* actorName, const char* modelName) {
    return ModelWalk(notify, actorName, modelName,
                     [](Actor& a, ModelObject& m, GAutoNotification n) {
                         a.TurnToModel(m, n, true);
                         return true;
                     });
}

int Generics::WalkToAnimation(int preload, GNotification* notify, const char* actorName,
                              const char* animationName) {
    if (preload) {
        Ventrix* engine = GetEngine();
        return engine != nullptr && animationName != nullptr && *animationName != '\0' &&
                       render::LoadAnimation(*engine, animationName, -1, true) != 0
                   ? 0
                   : 1;
    }
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || animationName == nullptr)
        return 1;
    return actor->WalkToAnimation(animationName, cast::TakeWait(notify), Flags(*actor)) ? 0 : 1;
}

int Generics::WalkToXZ(GNotification* notify, const char* actorName, float xPos, float zPos) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr)
        return 1;
    const GVector3 point(xPos, actor->GetWalkerPosition().y, zPos);
    return actor->WalkToPoint(point, cast::TakeWait(notify), Flags(*actor)) ? 0 : 1;
}

int Generics::ClearRegion(GNotification* notify, const char* actorName, int regionId, float,
                          const char* exitPosition) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || actor->GetWalkerMgr() == nullptr || exitPosition == nullptr)
        return 1;
    const WalkFlags flags = Flags(*actor);
    return actor->GetWalkerMgr()->ClearRegion(regionId, exitPosition, cast::TakeWait(notify),
                                              flags.startIdle, flags.skipToView)
               ? 0
               : 1;
}

// Clearing a region as an action keeps the player's hands off while the actor walks out.
int Generics::ActionWaitClearRegion(GNotification* notify, const char* actorName, int regionId,
                                    float destAccuracy, const char* exitPosition) {
    Actor* actor = cast::FindActor(actorName);
    GVector3 point;
    float heading = 0.0f;
    if (actor == nullptr || !cast::FindPosition(*actor, exitPosition, point, heading))
        return 1;
    // Only an idle game takes the walk as an action; while anything else holds the game (an
    // action, a movie, hands off) the walk simply starts.
    ActionMgr* actions = GetActionMgr();
    if (actions == nullptr || !GetGameHost().IsGameIdle())
        return ClearRegion(notify, actorName, regionId, destAccuracy, exitPosition);
    // The names become script text: a quote would end the string and change the script.
    if (HasQuote(actorName) || HasQuote(exitPosition))
        return 1;
    std::string text = notify != nullptr ? "Wait" : "";
    text += " ClearRegion(\"" + std::string(actorName) + "\", " + std::to_string(regionId) + ", " +
            std::to_string(destAccuracy) + ", \"" + exitPosition + "\")";
    if (text.size() > kClearRegionTextMax)
        return 1;
    // A refused action has already sent the waiter on: the call itself went through.
    actions->ExecuteVexilCommand(text, false, notify);
    return 0;
}

int Generics::HandsOffWalker(GNotification* notify, const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || actor->GetWalkerMgr() == nullptr)
        return 1;
    actor->GetWalkerMgr()->SetHandsOffNotify(notify != nullptr ? *notify : GNotification());
    return 0;
}

int Generics::SetWalkAnim(int preload, const char* actorName, const char* start, const char* cont,
                          const char* startTurnLeft, const char* startTurnRight) {
    const char* names[] = {start, cont, startTurnLeft, startTurnRight};
    if (preload) {
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return 1;
        for (const char* name : names)
            if (name != nullptr && *name != '\0')
                render::LoadAnimation(*engine, name, -1, true);
        return 0;
    }
    Actor* actor = cast::FindActor(actorName);
    auto* figure = actor != nullptr && actor->GetWalkerMgr() != nullptr
                       ? dynamic_cast<ModelWalkFigure*>(actor->GetWalkerMgr()->GetFigure())
                       : nullptr;
    for (const char* name : names)
        if (name == nullptr)
            return 1;
    if (figure == nullptr)
        return 1;
    return figure->SetWalkAnims(start, cont, startTurnLeft, startTurnRight) ? 0 : 1;
}

int Generics::ChangeShoes(const char* actorName, const char* shoeType) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || shoeType == nullptr)
        return 1;
    actor->SetShoeType(shoeType);
    return 0;
}

int Generics::ClownShoes(const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || actor->GetWalkerMgr() == nullptr)
        return 1;
    if (!actor->GetWalkerMgr()->HasClownShoes())
        actor->GetWalkerMgr()->SetClownShoes(true);
    return 0;
}

int Generics::NormalShoes(const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || actor->GetWalkerMgr() == nullptr)
        return 1;
    if (actor->GetWalkerMgr()->HasClownShoes())
        actor->GetWalkerMgr()->SetClownShoes(false);
    return 0;
}

int Generics::SetBoundaryMap(const char* boundaryMapName, float worldX, float worldY, float offsetX,
                             float offsetY) {
    Scene* scene = Scene::mpCurrentScene;
    SceneData* data = scene != nullptr ? scene->GetSceneData() : nullptr;
    if (data == nullptr)
        return 0;
    if (boundaryMapName == nullptr || *boundaryMapName == '\0')
        return 1;
    // The scene names the map it walks on now, and a save or a rebuild of its walkers takes
    // that one.
    data->mBoundaryMapName = boundaryMapName;
    data->mBoundWorldSize = GFloatPoint(worldX, worldY);
    data->mBoundWorldOffset = GFloatPoint(offsetX, offsetY);
    // A new map in place of the old: what scripts blocked on the old one stays with it. A scene
    // that walked without a map has one from now on.
    if (data->GetWalkWorld() == nullptr)
        data->LoadCollision();
    else
        data->GetWalkWorld()->LoadBoundaryMap();
    return data->GetWalkWorld()->GetCollision() != nullptr ? 0 : 1;
}

int Generics::WalkerBoundaryBlockModel(const char* modelName) {
    WalkWorld* world = nullptr;
    Collision* map = SceneMap(world);
    ModelObject* model = cast::FindModel(modelName);
    GBox box;
    if (map == nullptr || model == nullptr || !world->GetModelBox(*model, box))
        return 1;
    map->BlockModel(model->mHandle, box);
    return 0;
}

int Generics::WalkerBoundaryUnblockModel(const char* modelName) {
    WalkWorld* world = nullptr;
    Collision* map = SceneMap(world);
    ModelObject* model = cast::FindModel(modelName);
    if (map == nullptr || model == nullptr)
        return 1;
    map->UnblockModel(model->mHandle);
    return 0;
}

int Generics::WalkerBoundaryBlockRegion(int regionIndex, int regionBoundaryIndex) {
    WalkWorld* world = nullptr;
    Collision* map = SceneMap(world);
    if (map == nullptr || regionIndex < kFirstRegion || regionIndex > kLastRegion)
        return 1;
    map->BlockRegion(regionIndex, regionBoundaryIndex);
    return 0;
}

int Generics::WalkerBoundaryUnblockRegion(int regionIndex, int regionBoundaryIndex) {
    WalkWorld* world = nullptr;
    Collision* map = SceneMap(world);
    if (map == nullptr || regionIndex < kFirstRegion || regionIndex > kLastRegion)
        return 1;
    map->UnblockRegion(regionIndex, regionBoundaryIndex);
    return 0;
}
